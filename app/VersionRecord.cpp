// Version record path and key.
#include "app/VersionRecord.h"

namespace version_record {

namespace {
std::wstring::size_type FolderEnd(const std::wstring& exeName) {
    auto slash = exeName.find_last_of(L"\\/:");
    return slash == std::wstring::npos ? 0 : slash + 1;
}
}  // namespace

std::wstring PathFor(const std::wstring& exeName) {
    return exeName.substr(0, FolderEnd(exeName)) + L"..\\versions.ini";
}

std::wstring KeyFor(const std::wstring& exeName) { return exeName.substr(FolderEnd(exeName)); }

}  // namespace version_record
