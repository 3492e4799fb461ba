// The watchdog put together from its two halves: the system's (processes by id, the clock, the
// waits) and the window's (the log pane, the process list, the questions). It keeps the last scan
// as the process list shows it, so that a process is ended by the id its scan found.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "watchdog/ProcessEntry.h"
#include "watchdog/Shutdown.h"

namespace watchdog {

class Watchdog final : public WatchdogPort {
  public:
    // `requestServerStop` asks the server to stop (its owner knows where the server lies).
    Watchdog(WatchdogView& view, WatchdogSystem& system, std::function<void()> requestServerStop)
        : view_(view), system_(system), requestServerStop_(std::move(requestServerStop)) {}

    // The last scan, as the process list shows it.
    const ProcessList& Listed() const { return listed_; }

    void AppendLine(const std::wstring& line) override { view_.AppendLine(line); }
    void RequestServerStop() override { requestServerStop_(); }
    uint32_t Tick() override { return system_.Tick(); }
    void ProcessMessagesOnce() override { system_.ProcessMessagesOnce(); }
    void WaitPumping(uint32_t boundMs) override { system_.WaitPumping(boundMs); }
    // ScanVncProcesses: a fresh scan, kept and shown.
    bool ScanVncProcesses() override;
    std::vector<VncProcess> ListedProcesses() override { return listed_.OwnProcesses(); }
    // KillListedProcess: the process is ended only while the last scan lists it among the user's
    // own (a nested rescan may have dropped it, and its id may be another program's by now); the
    // wait then lets it leave the system's list before the caller scans again.
    void KillListedProcess(const VncProcess& process) override;
    bool AskQuitAnyway() override { return view_.AskQuitAnyway(); }
    void ShowLeftoverMessage() override { view_.ShowLeftoverMessage(); }

  private:
    WatchdogView& view_;
    WatchdogSystem& system_;
    std::function<void()> requestServerStop_;
    ProcessList listed_;
};

}  // namespace watchdog
