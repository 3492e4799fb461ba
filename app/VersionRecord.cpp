// Version record path and key.
#include "app/VersionRecord.h"

#include "platform/PathText.h"

namespace version_record {

std::wstring PathFor(const std::wstring& exeName) {
    return platform::FolderOf(exeName) + L"..\\versions.ini";
}

std::wstring KeyFor(const std::wstring& exeName) { return platform::FileNameOf(exeName); }

}  // namespace version_record
