// The watchdog's port on the real system.
#include "watchdog/SystemWatchdogPort.h"

#include "platform/Wait.h"
#include "watchdog/ProcessEntry.h"
#include "watchdog/ProcessScan.h"

namespace watchdog {

uint32_t SystemWatchdogPort::Tick() { return platform::SystemTick(); }

void SystemWatchdogPort::ProcessMessagesOnce() { platform::ProcessMessagesOnce(); }

void SystemWatchdogPort::WaitPumping(uint32_t boundMs) { platform::WaitPumpingMessages(boundMs); }

void KillListedProcessAndWait(WatchdogPort& port, const ProcessList& listed,
                              const std::wstring& entry) {
    if (!HasOpeningParenthesis(entry)) {
        port.ShowCannotStop(entry);
        return;
    }
    // The id comes from the scan, beside the entry: only the user's own processes have one.
    const std::optional<uint32_t> pid = listed.OwnIdOf(entry);
    if (!pid) return;
    TerminateProcessId(*pid);
    // The wait lets the ended process leave the system's list before the caller rescans.
    port.WaitPumping(2000);
}

}  // namespace watchdog
