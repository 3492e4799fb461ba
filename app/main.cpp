// Entry point: fixes the version, records it for the other programs of the installation,
// then creates the main window and processes messages until it has closed.
#include <windows.h>

#include <commctrl.h>

#include <cstdlib>

#include "app/SingleInstance.h"
#include "app/Unit1.h"
#include "app/VersionRecord.h"
#include "kalvane_version.h"
#include "platform/DllSearch.h"
#include "platform/IniFile.h"
#include "platform/Wait.h"
#include "ui/Application.h"

// The C++ run-time's default end for an exception that nothing catches writes the exception's
// demangled type to the standard error, which a windowed program does not have, and its
// demangler is a tenth of the program. Every handler of the window shows what escapes it in the
// default error box, so this end only comes with a fault: stop at once, as the default handler
// does after writing.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything else: a second start must not write the version record, clean up VNC
    // processes or start the server while a session of the first may run.
    if (!single_instance::TakeOrHandOver()) return 0;
    // Before anything can load a DLL: none from the program's folder, wherever it was run from.
    platform::KeepDllSearchToSystemFolder();
    const std::wstring appVersion = KALVANE_VERSION_WIDE;

    try {
        platform::IniFile record(version_record::PathFor(ui::ExeName()));
        record.WriteString(version_record::kSection, version_record::KeyFor(ui::ExeName()),
                           appVersion);
    } catch (...) {
        // Recording the version must never stop the program: any failure is swallowed.
    }

    INITCOMMONCONTROLSEX controls{sizeof(controls),
                                  ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    ui::ApplicationHandle();

    TForm1 form(appVersion);
    form.Show();

    // The window's keyboard, in this loop and in the waits that process messages.
    platform::SetMessageFilter(&ui::Form::HandleKeyboard);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (platform::FilterMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
