// The watchdog's questions answered by the main window and the application's message boxes.
#include "app/FormWatchdogPort.h"

#include "app/Unit1.h"
#include "ui/Application.h"
#include "vnc/Launcher.h"
#include "watchdog/ProcessEntry.h"

void FormWatchdogPort::AppendLine(const std::wstring& line) { form_.Memo2->AppendLine(line); }

void FormWatchdogPort::RequestServerStop() {
    // The file name is appended as it stands, so VncDir must end with a backslash. The launch's
    // result is dropped: the caller isn't told here whether the server was reached.
    vnc::LaunchProgram(form_.VncDir + L"WinVNC.exe", L"-kill", form_.VncDir,
                       vnc::TLaunchShowState::lsNormal, ui::ApplicationHandle());
}

bool FormWatchdogPort::ScanVncProcesses() { return form_.ScanVncProcesses(); }

// Every item of the window's list as it stands now; nothing is scanned again here.
std::vector<std::wstring> FormWatchdogPort::ListedEntries() { return form_.list_process->Items(); }

bool FormWatchdogPort::AskQuitAnyway() {
    // Only Yes lets the program quit; any other answer gives false.
    return ui::AskInformation(watchdog::ShutdownQuestion) == ui::Answer::Yes;
}

void FormWatchdogPort::ShowLeftoverMessage() { ui::ShowMessage(watchdog::LeftoverMessage); }

void FormWatchdogPort::ShowCannotStop(const std::wstring& entry) {
    ui::ShowMessage(watchdog::CannotStopMessage(entry));
}
