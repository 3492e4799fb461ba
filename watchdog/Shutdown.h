// The shutdown sequence (may the main window close?) and the start's removal of leftover VNC
// processes, written over a port so that they run against fake processes and clocks in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace watchdog {

// What the two algorithms need from the window and the system.
struct WatchdogPort {
    virtual ~WatchdogPort() = default;
    virtual void AppendLine(const std::wstring& line) = 0;  // the log pane
    virtual void RequestServerStop() = 0;                   // "-kill" to WinVNC.exe in VncDir
    virtual uint32_t Tick() = 0;                            // the millisecond tick counter
    virtual void ProcessMessagesOnce() = 0;
    virtual void WaitPumping(uint32_t boundMs) = 0;  // lasts until more than boundMs have passed
    virtual bool ScanVncProcesses() = 0;             // refills the list; true when one matched
    virtual std::vector<std::wstring> ListedEntries() = 0;          // the list's current items
    virtual void KillListedProcess(const std::wstring& entry) = 0;  // terminate, then 2000 ms
    virtual bool AskQuitAnyway() = 0;        // ShutdownQuestion in the "Informations" box; Yes
    virtual void ShowLeftoverMessage() = 0;  // LeftoverMessage in a plain box
};

inline constexpr wchar_t StopRequestedLine[] = L"Arr\u00eat proccess Viewer";
inline constexpr wchar_t CheckPassLine[] = L"..Check proccess Viewer";
inline constexpr wchar_t ForcingLine[] = L"Il resiste !, Killing proccess Viewer";
inline constexpr wchar_t KillingPrefix[] = L"Killing :";  // followed directly by the entry

inline constexpr wchar_t ShutdownQuestion[] =
    L"Je n'ai pas pu \"killer\" les process VNC viewer.\r\nVoulez vous quitter ?";
inline constexpr wchar_t LeftoverMessage[] =
    L"Je n'ai pas pu \"killer\" les process VNC viewer restants.\r\nVoulez devriez redemarrer le "
    L"PC";

inline constexpr uint32_t PollPauseMs = 500;
inline constexpr uint32_t PollBoundMs = 5000;

// Asks the server to stop, polls until no VNC process is left or the bound has passed, kills
// what remains and, if one survives, asks. Returns whether the window may close.
bool RunShutdownSequence(WatchdogPort& port);

// Start: kills every VNC process the scan lists, rescans and shows LeftoverMessage once if one
// survives. Writes nothing to the log pane.
void RemoveLeftoverVncProcesses(WatchdogPort& port);

// The shutdown sequence waits with the window's messages flowing, so a second close request
// (the close button again, Windows asking to log off) can arrive inside it. Run() lets only
// the outer request run the sequence; a nested one is answered "may not close" at once, so
// nothing runs twice and the window cannot close under the running sequence. The outer run's
// answer decides.
class ShutdownGuard {
  public:
    bool Run(WatchdogPort& port);
    bool Running() const { return running_; }

  private:
    bool running_ = false;
};

}  // namespace watchdog
