// Pictures from the program's data resources: inflated, checked, then copied into a bitmap.
#include "app/Pictures.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>

#include "app/BmpFile.h"
#include "directory/Gzip.h"
#include "platform/Failure.h"

namespace {

// Far above the largest picture of the program (the logo, some 24 KB inflated).
constexpr size_t kMaxPictureBytes = 1 << 20;

}  // namespace

platform::OwnedBitmap LoadPictureResource(const wchar_t* name) {
    const HMODULE program = GetModuleHandleW(nullptr);
    const HRSRC found = FindResourceW(program, name, RT_RCDATA);
    const HGLOBAL loaded = found ? LoadResource(program, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = found ? SizeofResource(program, found) : 0;
    if (!data || !size) return {};
    // The file is inflated into pages of its own, given back to the system once the bitmap has
    // its pixels: a buffer of the heap would stay with the program for its whole life.
    struct Pages {
        void* base;
        ~Pages() {
            if (base) VirtualFree(base, 0, MEM_RELEASE);
        }
    } pages{nullptr};
    std::string_view file;
    try {
        const std::string_view compressed(static_cast<const char*>(data), size);
        const size_t bytes = directory::GzipMemberSize(compressed, kMaxPictureBytes);
        pages.base = VirtualAlloc(nullptr, bytes + 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!pages.base) return {};
        directory::InflateGzipMemberInto(compressed, static_cast<char*>(pages.base), bytes);
        file = std::string_view(static_cast<const char*>(pages.base), bytes);
    } catch (const platform::Failure&) {
        // Swallowed on purpose: a picture that does not inflate is one that cannot be read,
        // which gives none, as a missing one does; the control then shows nothing.
        return {};
    }
    const auto layout = bmp_file::Read(file);
    if (!layout) return {};
    // The header as the file has it, then its colour table: a picture of few colours keeps its
    // pixels as indices into it, a third or a sixth of the memory of 24 bits of colour.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    std::memcpy(&info.header, file.data() + layout->infoOffset, sizeof(info.header));
    info.header.biSize = sizeof(info.header);
    info.header.biClrUsed = DWORD(layout->colours);
    std::memcpy(info.colours, file.data() + layout->colourOffset, 4 * layout->colours);
    void* bits = nullptr;
    platform::OwnedBitmap bitmap(CreateDIBSection(
        nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap.Get() || !bits) return {};
    std::memcpy(bits, file.data() + layout->pixelOffset, layout->pixelBytes);
    return bitmap;
}
