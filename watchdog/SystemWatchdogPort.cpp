// The watchdog's system half on the real system.
#include "watchdog/SystemWatchdogPort.h"

#include "platform/Wait.h"
#include "watchdog/ProcessScan.h"

namespace watchdog {

uint32_t SystemWatchdogPort::Tick() { return platform::SystemTick(); }

void SystemWatchdogPort::ProcessMessagesOnce() { platform::ProcessMessagesOnce(); }

void SystemWatchdogPort::WaitPumping(uint32_t boundMs) { platform::WaitPumpingMessages(boundMs); }

ProcessList SystemWatchdogPort::ScanProcesses() { return ScanProcessList(sessionOf_); }

void SystemWatchdogPort::TerminateProcess(uint32_t pid) { TerminateProcessId(pid); }

}  // namespace watchdog
