// The Windows side of the watchdog: the system's process snapshot and process termination.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace watchdog {

// The entries (ProcessEntry.h) of the running processes whose file name contains "vnc" in any
// case, in snapshot order. The snapshot functions are looked up in kernel32 at the first call
// and kept. The snapshot holds the processes only. No function found or no snapshot: an empty
// list, nothing reported.
std::vector<std::wstring> SnapshotVncEntries();

// Opens the process with full access and terminates it with exit code 0. A process that has
// ended already or that the user may not touch is left alone without a report.
void TerminateProcessId(uint32_t pid);

}  // namespace watchdog
