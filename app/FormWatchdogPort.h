// The watchdog's port on the main window: what the start's cleanup, the shutdown sequence and
// the process list ask of the window (its log pane, its process list, its message boxes, the
// server's "-kill"). The system's half, SystemWatchdogPort, gives the clock, the waits and the
// termination.
#pragma once

#include <string>
#include <vector>

#include "watchdog/SystemWatchdogPort.h"

class TForm1;

class FormWatchdogPort final : public watchdog::SystemWatchdogPort {
  public:
    explicit FormWatchdogPort(TForm1& form) : form_(form) {}

    void AppendLine(const std::wstring& line) override;
    void RequestServerStop() override;
    bool ScanVncProcesses() override;
    std::vector<std::wstring> ListedEntries() override;
    bool AskQuitAnyway() override;
    void ShowLeftoverMessage() override;
    void ShowCannotStop(const std::wstring& entry) override;

  private:
    TForm1& form_;
};
