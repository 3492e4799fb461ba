// The log pane's lines while the pane's text is a directory on its way to the file: the update's
// download and question, and "S". Lines written meanwhile wait here and follow once the text is
// saved (or refused), so that a saved directory never holds a session's lines.
#pragma once

#include <string>
#include <vector>

#include "watchdog/Shutdown.h"

namespace session {

// The pane as the session's lines reach it: AppendLine writes through, or waits while a Hold
// lives. Everything else goes to the port as it is, so that the watchdog's sequences may write
// through it too.
class HeldLines final : public watchdog::WatchdogPort {
  public:
    explicit HeldLines(watchdog::WatchdogPort& port) : port_(port) {}

    // While one lives, lines wait; the last one to end writes them, in order. Holds nest (the
    // update's save runs inside the update).
    class Hold {
      public:
        explicit Hold(HeldLines& lines) : lines_(lines) { ++lines_.holds_; }
        ~Hold() { lines_.Release(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        HeldLines& lines_;
    };

    void AppendLine(const std::wstring& line) override;
    void RequestServerStop() override { port_.RequestServerStop(); }
    uint32_t Tick() override { return port_.Tick(); }
    void ProcessMessagesOnce() override { port_.ProcessMessagesOnce(); }
    void WaitPumping(uint32_t boundMs) override { port_.WaitPumping(boundMs); }
    bool ScanVncProcesses() override { return port_.ScanVncProcesses(); }
    std::vector<watchdog::VncProcess> ListedProcesses() override { return port_.ListedProcesses(); }
    void KillListedProcess(const watchdog::VncProcess& process) override {
        port_.KillListedProcess(process);
    }
    bool AskQuitAnyway() override { return port_.AskQuitAnyway(); }
    void ShowLeftoverMessage() override { port_.ShowLeftoverMessage(); }

  private:
    void Release();

    watchdog::WatchdogPort& port_;
    int holds_ = 0;
    std::vector<std::wstring> held_;
};

}  // namespace session
