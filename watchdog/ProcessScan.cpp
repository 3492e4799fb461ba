// Process snapshot and termination over kernel32, with the snapshot functions bound at run time.
#include "watchdog/ProcessScan.h"

#include <windows.h>
// tlhelp32.h needs the types of windows.h first.
#include <tlhelp32.h>

#include "platform/Handles.h"
#include "platform/SystemLibrary.h"
#include "watchdog/ProcessEntry.h"

namespace watchdog {

namespace {

using CreateSnapshotFn = HANDLE(WINAPI*)(DWORD flags, DWORD processId);
using WalkFn = BOOL(WINAPI*)(HANDLE snapshot, PROCESSENTRY32W* entry);

struct SnapshotFunctions {
    CreateSnapshotFn create = nullptr;
    WalkFn first = nullptr;
    WalkFn next = nullptr;
};

// Bound once, at the first scan, and kept until the program ends.
const SnapshotFunctions& Functions() {
    static const SnapshotFunctions functions{
        platform::LoadedFunction<CreateSnapshotFn>(L"kernel32.dll", "CreateToolhelp32Snapshot"),
        platform::LoadedFunction<WalkFn>(L"kernel32.dll", "Process32FirstW"),
        platform::LoadedFunction<WalkFn>(L"kernel32.dll", "Process32NextW"),
    };
    return functions;
}

}  // namespace

std::optional<uint32_t> ProcessSessionId(uint32_t pid) {
    DWORD session = 0;
    if (!ProcessIdToSessionId(pid, &session)) return std::nullopt;
    return session;
}

uint32_t OwnSessionId() {
    // Windows always tells a program its own session; 0 is never reached in practice.
    return ProcessSessionId(GetCurrentProcessId()).value_or(0);
}

std::vector<VncProcess> SnapshotVncProcesses(SessionOfProcess sessionOf) {
    std::vector<VncProcess> found;
    const SnapshotFunctions& fn = Functions();
    if (!fn.create || !fn.first || !fn.next) return found;
    const platform::OwnedSnapshot snapshot(fn.create(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return found;
    PROCESSENTRY32W process{};
    process.dwSize = sizeof process;
    for (BOOL more = fn.first(snapshot.Get(), &process); more;
         more = fn.next(snapshot.Get(), &process)) {
        std::wstring entry = MakeProcessEntry(process.szExeFile, process.th32ProcessID);
        // Only the few matching processes are asked for their session.
        if (IsVncEntry(entry))
            found.push_back(
                {std::move(entry), process.th32ProcessID, sessionOf(process.th32ProcessID)});
    }
    return found;
}

ProcessList ScanProcessList(SessionOfProcess sessionOf) {
    return ProcessList(SnapshotVncProcesses(sessionOf), OwnSessionId());
}

void TerminateProcessId(uint32_t pid) {
    // Results are ignored on purpose: an ended or protected process simply stays listed
    // (or not) at the next scan.
    const platform::OwnedHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid));
    if (process) TerminateProcess(process.Get(), 0);
}

}  // namespace watchdog
