// The DLL search of the process, at its start and in its PE load configuration.
#include "platform/DllSearch.h"

#include <windows.h>

#include <cstddef>

#include "platform/SystemLibrary.h"

// The PE load configuration, at which the build points the image's load-configuration
// directory (cmake/pe_load_config.py). Windows 10 (version 1607) and later apply its
// DependentLoadFlags to the static imports: they are taken from the system folder even before the
// entry point runs. This header's structure is the older layout, which calls that field Reserved1
// (a WORD at offset 54 in the 32-bit structure, 78 in the 64-bit one); everything else stays zero
// (no SafeSEH table, no security cookie, no control flow guard), as in an image without the
// directory.
namespace {

constexpr IMAGE_LOAD_CONFIG_DIRECTORY LoadConfiguration() {
    IMAGE_LOAD_CONFIG_DIRECTORY configuration{};
    configuration.Size = sizeof configuration;
    configuration.Reserved1 = LOAD_LIBRARY_SEARCH_SYSTEM32;  // DependentLoadFlags
    return configuration;
}

static_assert(offsetof(IMAGE_LOAD_CONFIG_DIRECTORY, Reserved1) == (sizeof(void*) == 4 ? 54 : 78),
              "DependentLoadFlags lies where Windows reads it");

}  // namespace

extern "C" {
extern __attribute__((used)) constinit const IMAGE_LOAD_CONFIG_DIRECTORY _load_config_used =
    LoadConfiguration();
}

namespace platform {

void KeepDllSearchToSystemFolder() {
    // SetDefaultDllDirectories comes with Windows 8 and, for Windows 7, with update KB2533623.
    // A Windows 7 without that update lacks it: the program carries on as before there, with
    // Windows' usual search (the program's folder first), less the current folder, below.
    using SetDefault = BOOL(WINAPI*)(DWORD);
    if (auto setDefault = LoadedFunction<SetDefault>(L"kernel32.dll", "SetDefaultDllDirectories"))
        setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // The current folder out of Windows' usual search, for the case above.
    SetDllDirectoryW(L"");
}

}  // namespace platform
