// Process entries: the text the watchdog lists for one running process, made from its id, and
// which processes are the user's own. Pure rules, no Windows: the Windows side
// (ProcessScan.h) feeds them the snapshot and the sessions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace watchdog {

// The single line that the process list shows when no VNC process runs; it names no process.
inline constexpr wchar_t NoVncProcessLine[] = L"Pas de processus VNC d\u00e9tect\u00e9";

// file name + "-" + file name without folder + "(" + pid + ")". exeFile is the snapshot's
// fixed 260-character field: it is read up to its first NUL, and never past 260 characters.
std::wstring MakeProcessEntry(const wchar_t* exeFile, uint32_t pid);

// True when the entry, with only the letters A-Z lowered, contains "vnc".
bool IsVncEntry(const std::wstring& entry);

// "Ne peux pas arrêter le processus \"" + entry + "\" ne contient pas de \"(\""
std::wstring CannotStopMessage(const std::wstring& entry);

// "Arrêter le processus" + entry: the confirmation asked before a termination, no blank between.
std::wstring StopQuestion(const std::wstring& entry);

// One VNC process as a scan found it. The id and the session travel beside the entry, so that
// nothing is read back from a text to decide what to terminate.
struct VncProcess {
    std::wstring entry;  // MakeProcessEntry of its file name and id
    uint32_t pid = 0;
    // The Windows session it runs in; nullopt when Windows does not tell (no right to ask).
    std::optional<uint32_t> session;
};

// The mark of a listed process that is not the user's: another user's, a service's (session 0),
// or one whose session Windows does not tell.
inline constexpr wchar_t OtherSessionSuffix[] = L" (autre session)";

// Told when the user picks a process of another session: it is not offered to be stopped.
std::wstring OtherSessionMessage(const std::wstring& entry);

// True when the process runs in the user's own session. Only those are counted, waited for and
// terminated; a process whose session is unknown is not the user's (a process that the user may
// not even query could not be terminated either).
bool IsOwnProcess(const VncProcess& process, uint32_t ownSession);

// What the process list holds after one scan: the processes found, in snapshot order, and the
// user's session. A line's process is found by its place in the list, never from its text.
class ProcessList {
  public:
    ProcessList() = default;
    ProcessList(std::vector<VncProcess> found, uint32_t ownSession);

    // The lines shown: each entry, with OtherSessionSuffix when not the user's; the single
    // NoVncProcessLine when nothing was found.
    std::vector<std::wstring> Lines() const;
    // Whether one of the user's own processes was found: what the scans answer.
    bool AnyOwn() const;
    // The user's own processes: the only ones ever terminated.
    std::vector<VncProcess> OwnProcesses() const;
    std::vector<uint32_t> OwnIds() const;
    // Whether this scan found `process` (its id and entry) among the user's own.
    bool ListsOwn(const VncProcess& process) const;
    // Line `index` as Lines() gives it; out of range, the list's index error.
    std::wstring LineAt(int index) const;
    // The process shown on line `index`; nullopt for a line that names none (NoVncProcessLine).
    std::optional<VncProcess> ProcessAt(int index) const;
    // The message for a click on line `index` when that line may not be offered to be stopped
    // (a process of another session); nullopt for the other lines.
    std::optional<std::wstring> RefusalAt(int index) const;

  private:
    std::vector<VncProcess> found_;
    uint32_t ownSession_ = 0;
};

}  // namespace watchdog
