// The image button's glyph: kept as a copy, cut into its four frames, and the size that it gives
// the button.
#include "controls/ImgButton.h"
#include "controls/PaintScratch.h"

namespace {

// The bitmap's size; none has size 0 by 0.
SIZE SizeOf(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObjectW(bitmap, sizeof(bm), &bm)) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

// One cutting of bitmaps from a source: the copies go through two memory contexts taken once.
class Cutting {
  public:
    explicit Cutting(HBITMAP source) : from_(nullptr, source), to_(nullptr, nullptr) {}
    Cutting(const Cutting&) = delete;
    Cutting& operator=(const Cutting&) = delete;

    HDC Source() const { return from_.Get(); }
    // Copies the block of the source at (left, top) into the whole of target, w by h.
    void Copy(HBITMAP target, int w, int h, int left, int top) {
        to_.Select(target);
        BitBlt(to_.Get(), 0, 0, w, h, from_.Get(), left, top, SRCCOPY);
        to_.Select(nullptr);
    }

  private:
    platform::BitmapDC from_, to_;
};

}  // namespace

void TImgBtn::SetGlyph(platform::BorrowedBitmap strip) {
    StoreGlyph(strip);
    ApplyGlyph();
}

void TImgBtn::StoreGlyph(platform::BorrowedBitmap strip) {
    const SIZE size = SizeOf(strip.Get());
    Cutting cutting(strip.Get());
    platform::OwnedBitmap copy(imgbtn::NewDibBitmap(size.cx, size.cy));
    cutting.Copy(copy.Get(), size.cx, size.cy, 0, 0);
    GlyphImg = std::move(copy);
}

SIZE TImgBtn::StripFrame() const {
    const SIZE strip = SizeOf(GlyphImg.Get());
    return SIZE{strip.cx, imgbtn::FrameHeight(strip.cy)};
}

void TImgBtn::ApplyGlyph() {
    ResetFrames();
    FitToFrame();
}

void TImgBtn::ResetFrames() {
    frameSize_ = StripFrame();
    if (GlyphImg.Get()) {
        const platform::BitmapDC strip(nullptr, GlyphImg.Get());
        FColor = glyphCorner_ = GetPixel(strip.Get(), 0, 0);
    }
    // Each frame is cut from the kept glyph the first time it is drawn: a button that is never
    // pressed, hovered or disabled never has those frames.
    for (int i = 0; i < 4; ++i) FrameSlot(static_cast<imgbtn::Frame>(i)).Reset();
    framesCut_ = true;
}

platform::OwnedBitmap& TImgBtn::FrameSlot(imgbtn::Frame which) {
    platform::OwnedBitmap* frames[] = {&UpImg, &HotImg, &DownImg, &DisaImg};
    return *frames[static_cast<int>(which)];
}

HBITMAP TImgBtn::Frame(imgbtn::Frame which) {
    platform::OwnedBitmap& frame = FrameSlot(which);
    const int index = static_cast<int>(which);
    if (!frame.Get()) {
        const int w = frameSize_.cx, h = frameSize_.cy;
        frame.Reset(imgbtn::NewDibBitmap(w, h));
        if (GlyphImg.Get()) Cutting(GlyphImg.Get()).Copy(frame.Get(), w, h, 0, index * h);
    }
    return frame.Get();
}

void TImgBtn::FitToFrame() {
    // Before the frames are cut, the frame that the kept strip will give.
    const SIZE frame = framesCut_ ? frameSize_ : StripFrame();
    Resize(imgbtn::ScaledSize(frame.cx, scaleFactor_), imgbtn::ScaledSize(frame.cy, scaleFactor_));
}

void TImgBtn::Resize(int width, int height) {
    RECT r;
    GetWindowRect(hwnd_, &r);
    if (r.right - r.left != width || r.bottom - r.top != height)
        SetWindowPos(hwnd_, nullptr, 0, 0, width, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
