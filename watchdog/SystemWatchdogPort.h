// The system's half of WatchdogPort: the tick counter, the waits that keep the window
// answering, and the termination of a listed process. An adapter of the window derives from it
// and supplies what is the window's: its log pane, its process list, its messages and
// questions, and the server's stop.
#pragma once

#include "watchdog/ProcessEntry.h"
#include "watchdog/Shutdown.h"

namespace watchdog {

// Ends the user's own process that `listed` (the last scan) holds under this entry, then lets
// 2000 ms pass on port.WaitPumping so that it leaves the system's list before the caller
// rescans. An entry that names no process (no "(") is told to the user through
// port.ShowCannotStop instead; one that is not among the user's own processes of the scan (of
// another session, or gone since) is left alone without a report or a wait. The system's
// KillListedProcess, for every port on the real system.
void KillListedProcessAndWait(WatchdogPort& port, const ProcessList& listed,
                              const std::wstring& entry);

class SystemWatchdogPort : public WatchdogPort {
  public:
    uint32_t Tick() override;
    void ProcessMessagesOnce() override;
    void WaitPumping(uint32_t boundMs) override;
};

}  // namespace watchdog
