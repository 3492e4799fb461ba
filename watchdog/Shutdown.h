// The shutdown sequence (may the main window close?) and the start's removal of leftover VNC
// processes, written over a port so that they run against fake processes and clocks in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "watchdog/ProcessEntry.h"

namespace watchdog {

// The system's half of what the watchdog needs: the clock, the waits that keep the window
// answering, and the VNC processes by id (SystemWatchdogPort on the real system).
struct WatchdogSystem {
    virtual ~WatchdogSystem() = default;
    // A millisecond counter that wraps; only differences are used (TickElapsed).
    virtual uint32_t Tick() = 0;
    // Lets what is pending run once, so that the lines shown so far are on the screen.
    virtual void ProcessMessagesOnce() = 0;
    // Returns once more than boundMs have passed on Tick, the window answering meanwhile.
    virtual void WaitPumping(uint32_t boundMs) = 0;
    // The VNC processes running now, each with its id and session, and the user's session.
    virtual ProcessList ScanProcesses() = 0;
    // Ends the process with this id; one that has ended or that the user may not touch is left
    // alone without a report.
    virtual void TerminateProcess(uint32_t pid) = 0;
};

// The window's half: what the watchdog shows and asks.
struct WatchdogView {
    virtual ~WatchdogView() = default;
    // Shows one line of progress where the user reads it.
    virtual void AppendLine(const std::wstring& line) = 0;
    // The process list's lines after a scan (ProcessList::Lines).
    virtual void ShowProcesses(const std::vector<std::wstring>& lines) = 0;
    // Whether the user quits although a VNC process survived (ShutdownQuestion, Yes or No).
    virtual bool AskQuitAnyway() = 0;
    // Tells the user that VNC processes survived the start's cleanup (LeftoverMessage).
    virtual void ShowLeftoverMessage() = 0;
};

// What the shutdown sequence and the start's cleanup need from the world around them (Watchdog
// puts it together from the two halves). Both wait with the window's messages flowing, so a call
// may run nested handlers of the window (a page change that rescans, a second close request).
struct WatchdogPort {
    virtual ~WatchdogPort() = default;
    virtual void AppendLine(const std::wstring& line) = 0;
    // Asks the VNC server to stop itself. Whether it does is seen by polling, never answered.
    virtual void RequestServerStop() = 0;
    virtual uint32_t Tick() = 0;
    virtual void ProcessMessagesOnce() = 0;
    virtual void WaitPumping(uint32_t boundMs) = 0;
    // Looks for VNC processes anew and lists what it found; true when one of them runs in the
    // user's own Windows session (another user's or a service's process is listed, not counted).
    virtual bool ScanVncProcesses() = 0;
    // The user's own processes as listed now (a nested rescan may have changed them since the
    // last scan).
    virtual std::vector<VncProcess> ListedProcesses() = 0;
    // Ends a listed process of the user's own, by the id its scan found, then gives it 2000 ms to
    // leave the system.
    virtual void KillListedProcess(const VncProcess& process) = 0;
    virtual bool AskQuitAnyway() = 0;
    virtual void ShowLeftoverMessage() = 0;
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

// Asks the server to stop, polls until no VNC process is left or the bound has passed, and
// kills what remains. Returns whether no VNC process survived. `giveUp`, asked after each wait,
// ends it there at once (false): what a nested handler did meanwhile (a close) has taken over.
bool StopVncProcesses(WatchdogPort& port, const std::function<bool()>& giveUp = {});

// StopVncProcesses and, if a VNC process survives, asks. Returns whether the window may close.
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
