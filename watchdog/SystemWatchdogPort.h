// The system's half of WatchdogPort: the tick counter, the waits that keep the window
// answering, and the termination of a listed process. An adapter of the window derives from it
// and supplies what is the window's: its log pane, its process list, its messages and
// questions, and the server's stop.
#pragma once

#include "watchdog/Shutdown.h"

namespace watchdog {

class SystemWatchdogPort : public WatchdogPort {
  public:
    uint32_t Tick() override;
    void ProcessMessagesOnce() override;
    void WaitPumping(uint32_t boundMs) override;
    void KillListedProcess(const std::wstring& entry) override;
};

}  // namespace watchdog
