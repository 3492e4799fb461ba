// The system's half of the watchdog on the real system: the tick counter, the waits that keep the
// window answering, the process snapshot and termination. The session's system port derives from
// it; the window supplies the other half (WatchdogView).
#pragma once

#include "watchdog/ProcessEntry.h"
#include "watchdog/ProcessScan.h"
#include "watchdog/Shutdown.h"

namespace watchdog {

// Virtual: a port that extends WatchdogSystem with more of the system takes these answers.
class SystemWatchdogPort : public virtual WatchdogSystem {
  public:
    // `sessionOf` gives the processes' sessions (tests pass their own).
    explicit SystemWatchdogPort(SessionOfProcess sessionOf = ProcessSessionId)
        : sessionOf_(sessionOf) {}

    uint32_t Tick() override;
    void ProcessMessagesOnce() override;
    void WaitPumping(uint32_t boundMs) override;
    ProcessList ScanProcesses() override;
    void TerminateProcess(uint32_t pid) override;

  private:
    SessionOfProcess sessionOf_;
};

}  // namespace watchdog
