// The watchdog's port on the real system.
#include "watchdog/SystemWatchdogPort.h"

#include "platform/Wait.h"
#include "watchdog/ProcessScan.h"

namespace watchdog {

uint32_t SystemWatchdogPort::Tick() { return platform::SystemTick(); }

void SystemWatchdogPort::ProcessMessagesOnce() { platform::ProcessMessagesOnce(); }

void SystemWatchdogPort::WaitPumping(uint32_t boundMs) { platform::WaitPumpingMessages(boundMs); }

void SystemWatchdogPort::KillListedProcess(const std::wstring& entry) {
    watchdog::KillListedProcess(entry);
}

}  // namespace watchdog
