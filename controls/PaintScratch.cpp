// The drawing buffers that all image buttons share.
#include "controls/PaintScratch.h"

#include <algorithm>

namespace imgbtn {

HBITMAP NewDibBitmap(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    // CreateDIBSection fails on a zero dimension, so a missing glyph, measured as 0 by 0, still
    // gets a 1 by 1 bitmap.
    info.bmiHeader.biWidth = width > 0 ? width : 1;
    info.bmiHeader.biHeight = -(height > 0 ? height : 1);  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

PaintScratch& PaintScratch::Get() {
    static PaintScratch scratch;
    return scratch;
}

void PaintScratch::Release() {
    // Needs one earlier Acquire per call. The object itself stays, and a later paint makes its
    // contents again.
    if (--users_ == 0) {
        frame_.reset();
        back_.Reset();
        picture_.Reset();
    }
}

HDC PaintScratch::Frame(HBITMAP frame) {
    if (!frame_) frame_ = std::make_unique<platform::BitmapDC>(nullptr);
    frame_->Select(frame);
    return frame_->Get();
}

HDC PaintScratch::Buffer::Get(int w, int h) {
    if (!dc_ || w > size_.cx || h > size_.cy) {
        size_ = SIZE{std::max<LONG>(w, size_.cx), std::max<LONG>(h, size_.cy)};
        dc_.reset();
        bitmap_.Reset(NewDibBitmap(size_.cx, size_.cy));
        dc_ = std::make_unique<platform::BitmapDC>(nullptr, bitmap_.Get());
    }
    return dc_->Get();
}

DWORD* PaintScratch::Buffer::Pixels(int& stride) {
    DIBSECTION dib{};
    if (!bitmap_.Get() || GetObjectW(bitmap_.Get(), sizeof(dib), &dib) != sizeof(dib) ||
        !dib.dsBm.bmBits)
        return nullptr;
    GdiFlush();  // drawing still queued for the bitmap lands before its pixels change
    // The row length is the buffer's, not the picture's: 32 pixels drawn in a 100-wide buffer
    // still step 100 values per row.
    stride = dib.dsBm.bmWidthBytes / 4;
    return static_cast<DWORD*>(dib.dsBm.bmBits);
}

void PaintScratch::Buffer::Reset() {
    dc_.reset();
    bitmap_.Reset();
    // Without this, the next buffer would start at the old largest size.
    size_ = SIZE{0, 0};
}

}  // namespace imgbtn
