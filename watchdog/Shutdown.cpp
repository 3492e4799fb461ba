// The shutdown sequence and the leftover cleanup, over WatchdogPort.
#include "watchdog/Shutdown.h"

#include "platform/Wait.h"

namespace watchdog {

bool StopVncProcesses(WatchdogPort& port, const std::function<bool()>& giveUp) {
    const auto gaveUp = [&] { return giveUp && giveUp(); };
    port.AppendLine(StopRequestedLine);
    port.RequestServerStop();  // not checked: without a server the polling sees it all the same
    const uint32_t start = port.Tick();
    bool found = false;
    for (;;) {
        port.AppendLine(CheckPassLine);
        port.ProcessMessagesOnce();
        port.WaitPumping(PollPauseMs);
        if (gaveUp()) return false;
        found = port.ScanVncProcesses();
        // The bound is tested after the scan, so the last pass may end past the 5000 ms mark.
        if (platform::TickElapsed(start, port.Tick()) > PollBoundMs || !found) break;
    }
    if (!found) return true;

    port.AppendLine(ForcingLine);
    // A copy: the list refills whenever a nested handler rescans during a kill's wait.
    const std::vector<VncProcess> listed = port.ListedProcesses();
    for (const VncProcess& process : listed) {
        port.AppendLine(KillingPrefix + process.entry);
        port.KillListedProcess(process);
        if (gaveUp()) return false;
    }
    return !port.ScanVncProcesses();
}

bool RunShutdownSequence(WatchdogPort& port) {
    return StopVncProcesses(port) || port.AskQuitAnyway();
}

void RemoveLeftoverVncProcesses(WatchdogPort& port) {
    if (!port.ScanVncProcesses()) return;
    const std::vector<VncProcess> listed = port.ListedProcesses();
    for (const VncProcess& process : listed) port.KillListedProcess(process);
    if (port.ScanVncProcesses()) port.ShowLeftoverMessage();
}

bool ShutdownGuard::Run(WatchdogPort& port) {
    if (running_) return false;
    running_ = true;
    // Reset on every way out, a failure escaping a port call included.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{running_};
    return RunShutdownSequence(port);
}

}  // namespace watchdog
