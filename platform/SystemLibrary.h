// Functions of system DLLs bound at their first use, so that a DLL needed only by one action
// (the HTTPS download, the alert sound) is not loaded, with its own dependencies, at every start.
#pragma once

#include <windows.h>

#include "platform/Failure.h"

// Loads a DLL from the Windows system folder only (never from the program folder), once.
HMODULE LoadSystemLibrary(const wchar_t* dll);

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
    return reinterpret_cast<F>(reinterpret_cast<void*>(proc));
}

// Calls the declared function `fn` of `dll` through a pointer bound once per call site.
#define KALVANE_SYSTEM_CALL(dll, fn) \
    (*[] { static const auto bound = SystemFunction<decltype(&::fn)>(dll, #fn); return bound; }())
