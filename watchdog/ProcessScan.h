// The Windows side of the watchdog: the system's process snapshot, the sessions of processes
// and process termination.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "watchdog/ProcessEntry.h"

namespace watchdog {

// The Windows session a process runs in; nullopt when Windows does not tell.
using SessionOfProcess = std::optional<uint32_t> (*)(uint32_t pid);

// ProcessIdToSessionId; nullopt when it fails (a process that has ended, or that the user may
// not query: another user's, a service's).
std::optional<uint32_t> ProcessSessionId(uint32_t pid);

// The session of this program: the user's own.
uint32_t OwnSessionId();

// The running processes whose file name contains "vnc" in any case, in snapshot order, each
// with its entry (ProcessEntry.h), its id and its session as `sessionOf` gives it (tests pass
// their own). The snapshot functions are looked up in kernel32 at the first call and kept. The
// snapshot holds the processes only. No function found or no snapshot: an empty list, nothing
// reported.
std::vector<VncProcess> SnapshotVncProcesses(SessionOfProcess sessionOf = ProcessSessionId);

// One scan as the process list holds it: the snapshot and the user's own session.
ProcessList ScanProcessList(SessionOfProcess sessionOf = ProcessSessionId);

// Opens the process with full access and terminates it with exit code 0. A process that has
// ended already or that the user may not touch is left alone without a report.
void TerminateProcessId(uint32_t pid);

}  // namespace watchdog
