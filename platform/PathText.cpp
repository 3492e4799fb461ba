// Splitting of file names at their last folder separator.
#include "platform/PathText.h"

namespace platform {

namespace {

constexpr wchar_t kSeparators[] = L"\\/:";

std::wstring::size_type FileNameStart(const std::wstring& path) {
    const auto separator = path.find_last_of(kSeparators);
    return separator == std::wstring::npos ? 0 : separator + 1;
}

}  // namespace

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, FileNameStart(path)); }

std::wstring FileNameOf(const std::wstring& path) { return path.substr(FileNameStart(path)); }

std::wstring WithExtension(const std::wstring& path, const std::wstring& extension) {
    const auto dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos || dot < FileNameStart(path)) return path + extension;
    return path.substr(0, dot) + extension;
}

}  // namespace platform
