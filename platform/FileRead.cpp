#include "platform/FileRead.h"

#include <windows.h>

#include "platform/Handles.h"

namespace platform {

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
    const OwnedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    LARGE_INTEGER size{};
    std::string bytes;
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0 && size.QuadPart < MAXDWORD)
        bytes.reserve(static_cast<size_t>(size.QuadPart));
    // Read to the end whatever the size said: the file may grow or shrink meanwhile.
    char chunk[16384];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), chunk, sizeof chunk, &read, nullptr)) return std::nullopt;
        if (read == 0) return bytes;
        bytes.append(chunk, read);
    }
}

}  // namespace platform
