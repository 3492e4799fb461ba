// Entry point: fixes the version, records it for the other programs of the installation,
// then creates the main window and processes messages until it has closed.
#include <windows.h>

#include <commctrl.h>

#include "app/Unit1.h"
#include "app/VersionRecord.h"
#include "kalvane_version.h"
#include "platform/DllSearch.h"
#include "platform/IniFile.h"
#include "platform/Wait.h"
#include "ui/Application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything can load a DLL: none from the program's folder, wherever it was run from.
    platform::KeepDllSearchToSystemFolder();
    AppVersion = KALVANE_VERSION_WIDE;

    try {
        platform::IniFile record(version_record::PathFor(ui::ExeName()));
        record.WriteString(version_record::kSection, version_record::KeyFor(ui::ExeName()),
                           AppVersion);
    } catch (...) {
        // Recording the version must never stop the program: any failure is swallowed.
    }

    INITCOMMONCONTROLSEX controls{sizeof(controls),
                                  ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    ui::ApplicationHandle();

    TForm1 form;
    Form1 = &form;
    form.Show();

    // The window's keyboard, in this loop and in the waits that process messages.
    platform::SetMessageFilter(&ui::Form::HandleKeyboard);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (platform::FilterMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    Form1 = nullptr;
    return 0;
}
