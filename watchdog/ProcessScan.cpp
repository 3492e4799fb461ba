// Process snapshot and termination over kernel32, with the snapshot functions bound at run time.
#include "watchdog/ProcessScan.h"

#include <windows.h>
// tlhelp32.h needs the types of windows.h first.
#include <tlhelp32.h>

#include "platform/SystemLibrary.h"
#include "watchdog/ProcessEntry.h"

namespace {

// Owns a kernel handle; the snapshot reports failure as INVALID_HANDLE_VALUE, OpenProcess as
// null, so both count as "no handle".
class KernelHandle {
  public:
    explicit KernelHandle(HANDLE handle) : handle_(handle) {}
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;
    ~KernelHandle() {
        if (valid()) CloseHandle(handle_);
    }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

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
        LoadedFunction<CreateSnapshotFn>(L"kernel32.dll", "CreateToolhelp32Snapshot"),
        LoadedFunction<WalkFn>(L"kernel32.dll", "Process32FirstW"),
        LoadedFunction<WalkFn>(L"kernel32.dll", "Process32NextW"),
    };
    return functions;
}

// Heap lists, processes, threads and modules.
constexpr DWORD FullSnapshotFlags = 15;

}  // namespace

std::vector<std::wstring> SnapshotVncEntries(bool fullSnapshot) {
    std::vector<std::wstring> entries;
    const SnapshotFunctions& fn = Functions();
    if (!fn.create || !fn.first || !fn.next) return entries;
    const KernelHandle snapshot(
        fn.create(fullSnapshot ? FullSnapshotFlags : TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid()) return entries;
    PROCESSENTRY32W process{};
    process.dwSize = sizeof process;
    for (BOOL more = fn.first(snapshot.get(), &process); more;
         more = fn.next(snapshot.get(), &process)) {
        std::wstring entry = MakeProcessEntry(process.szExeFile, process.th32ProcessID);
        if (IsVncEntry(entry)) entries.push_back(std::move(entry));
    }
    return entries;
}

void TerminateProcessId(uint32_t pid) {
    // Results are ignored on purpose: an ended or protected process simply stays listed
    // (or not) at the next scan.
    const KernelHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid));
    if (process.valid()) TerminateProcess(process.get(), 0);
}
