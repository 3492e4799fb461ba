// Functions of system DLLs bound at run time: those of a DLL needed only by one action (the
// HTTPS download, the alert sound), so that it is not loaded with its own dependencies at every
// start, and those that not every Windows version has.
#pragma once

#include <windows.h>

#include <string>

#include "platform/Failure.h"

namespace platform {

// Loads a DLL from the Windows system folder only (never from the program folder), once.
HMODULE LoadSystemLibrary(const wchar_t* dll);

// Windows' own text for an error code, from the message table of `module` and then of the
// system, without its line end; empty when neither has one.
std::wstring SystemMessage(unsigned long error, HMODULE module = nullptr);

// An exported function as the type F, through void(*)(): the one function-pointer type that
// converts to any other without a warning.
template <class F>
F AsFunction(FARPROC proc) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
}

// The function `name` of a DLL the process has loaded already (kernel32, user32), or null
// where this Windows lacks it: for functions that later Windows versions added.
template <class F>
F LoadedFunction(const wchar_t* dll, const char* name) {
    HMODULE module = GetModuleHandleW(dll);
    return module ? AsFunction<F>(GetProcAddress(module, name)) : nullptr;
}

// The function `name` of `dll`, with the type of its declaration; throws a Failure naming it
// when the system lacks it.
template <class F>
F SystemFunction(const wchar_t* dll, const char* name) {
    HMODULE module = LoadSystemLibrary(dll);
    FARPROC proc = module ? GetProcAddress(module, name) : nullptr;
    if (!proc) {
        std::string n(name);
        throw Failure(L"Fonction syst\u00e8me introuvable : " + std::wstring(n.begin(), n.end()));
    }
    return AsFunction<F>(proc);
}

}  // namespace platform

// Calls the declared function `fn` of `dll` through a pointer bound once per call site.
#define KALVANE_SYSTEM_CALL(dll, fn)                                                     \
    (*[] {                                                                               \
        static const auto bound = ::platform::SystemFunction<decltype(&::fn)>(dll, #fn); \
        return bound;                                                                    \
    }())
