// The watchdog's port on the real system.
#include "watchdog/SystemWatchdogPort.h"

#include "platform/Wait.h"
#include "watchdog/ProcessScan.h"

uint32_t SystemWatchdogPort::Tick() { return SystemTick(); }

void SystemWatchdogPort::ProcessMessagesOnce() { ::ProcessMessagesOnce(); }

void SystemWatchdogPort::WaitPumping(uint32_t boundMs) { WaitPumpingMessages(boundMs); }

void SystemWatchdogPort::KillListedProcess(const std::wstring& entry) {
    ::KillListedProcess(entry);
}
