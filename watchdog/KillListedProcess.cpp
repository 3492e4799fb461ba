// Termination of one listed entry, with its message for the no-match line and its wait.
#include "platform/Wait.h"
#include "ui/Application.h"
#include "watchdog/ProcessEntry.h"
#include "watchdog/ProcessScan.h"

namespace watchdog {

void KillListedProcess(const std::wstring& entry) {
    if (!HasOpeningParenthesis(entry)) {
        ui::ShowMessage(CannotStopMessage(entry));
        return;
    }
    TerminateProcessId(ProcessIdOfEntry(entry));
    // The wait lets the ended process leave the system's list before the caller rescans.
    platform::WaitPumpingMessages(2000);
}

}  // namespace watchdog
