// The real process snapshot, sessions and termination, on suspended stand-in processes whose
// file name holds "vnc" (copies of this test program, never run past their creation).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/Handles.h"
#include "watchdog/ProcessEntry.h"
#include "watchdog/ProcessScan.h"
#include "watchdog/Shutdown.h"
#include "watchdog/SystemWatchdogPort.h"
#include "watchdog/Watchdog.h"

using namespace watchdog;

namespace {

class StandIn : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + L"KalvaneStandInVnC.exe";
        ASSERT_TRUE(CopyFileW(self, path_.c_str(), FALSE));
        Start(process_);
    }
    void Start(PROCESS_INFORMATION& process) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        ASSERT_TRUE(CreateProcessW(path_.c_str(), nullptr, nullptr, nullptr, FALSE,
                                   CREATE_SUSPENDED, nullptr, nullptr, &si, &process));
    }
    static void End(PROCESS_INFORMATION& process) {
        if (!process.hProcess) return;
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
        const platform::OwnedHandle thread(process.hThread), handle(process.hProcess);
        process = {};
    }
    void TearDown() override {
        End(process_);
        DeleteFileW(path_.c_str());
    }
    static bool Ended(const PROCESS_INFORMATION& process) {
        return WaitForSingleObject(process.hProcess, 5000) == WAIT_OBJECT_0;
    }
    std::wstring Entry(const PROCESS_INFORMATION& process) const {
        return MakeProcessEntry(L"KalvaneStandInVnC.exe", process.dwProcessId);
    }
    bool Listed(const std::wstring& entry) {
        const std::vector<VncProcess> found = SnapshotVncProcesses();
        return std::any_of(found.begin(), found.end(),
                           [&](const VncProcess& p) { return p.entry == entry; });
    }

    std::wstring path_;
    PROCESS_INFORMATION process_{};
};

TEST_F(StandIn, ScanListsItWithItsIdAndSessionAndTerminationEndsIt) {
    const std::wstring entry = Entry(process_);
    const std::vector<VncProcess> found = SnapshotVncProcesses();
    const auto it = std::find_if(found.begin(), found.end(),
                                 [&](const VncProcess& p) { return p.entry == entry; });
    ASSERT_NE(it, found.end());
    EXPECT_EQ(it->pid, process_.dwProcessId);
    // A child runs in its parent's session. Under Wine every process of the prefix, its
    // services included, reports the same session: nothing there is of another session.
    EXPECT_EQ(it->session, std::optional<uint32_t>(OwnSessionId()));
    for (const VncProcess& p : found) EXPECT_TRUE(IsVncEntry(p.entry)) << p.entry;
    // Windows does not tell the session of a process that does not exist.
    EXPECT_EQ(ProcessSessionId(0xFFFFFFF0u), std::nullopt);

    TerminateProcessId(it->pid);
    ASSERT_TRUE(Ended(process_));
    DWORD code = 1;
    GetExitCodeProcess(process_.hProcess, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(Listed(entry));

    // An ended (or never existing) process is no failure.
    TerminateProcessId(process_.dwProcessId);
    TerminateProcessId(0xFFFFFFF0u);
}

// The watchdog over the real system half, whose session lookup a test may replace, and a view
// that records what the sequences ask of the user.
class RecordingView : public WatchdogView {
  public:
    void AppendLine(const std::wstring&) override {}
    void ShowProcesses(const std::vector<std::wstring>& lines) override { shown = lines; }
    bool AskQuitAnyway() override {
        told.push_back(L"quit anyway?");
        return false;
    }
    void ShowLeftoverMessage() override { told.push_back(L"leftover"); }

    std::vector<std::wstring> shown, told;
};

class RecordingSystem : public SystemWatchdogPort {
  public:
    using SystemWatchdogPort::SystemWatchdogPort;
    void WaitPumping(uint32_t boundMs) override {
        waits.push_back(boundMs);
        SystemWatchdogPort::WaitPumping(boundMs);
    }

    std::vector<uint32_t> waits;
};

struct ScanningPort {
    explicit ScanningPort(SessionOfProcess sessionOf = ProcessSessionId) : system(sessionOf) {}
    RecordingView view;
    RecordingSystem system;
    Watchdog watchdog{view, system, [] {}};
};

TEST_F(StandIn, KillListedProcessEndsOnlyWhatTheLastScanFound) {
    ScanningPort port;
    const VncProcess standIn{Entry(process_), process_.dwProcessId, OwnSessionId()};
    // Not listed by a scan: nothing ends and nothing waits.
    port.watchdog.KillListedProcess(standIn);
    EXPECT_EQ(WaitForSingleObject(process_.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(port.system.waits.empty());

    ASSERT_TRUE(port.watchdog.ScanVncProcesses());
    EXPECT_EQ(port.view.shown, port.watchdog.Listed().Lines());
    port.watchdog.KillListedProcess(standIn);
    EXPECT_TRUE(Ended(process_));
    EXPECT_TRUE(port.view.told.empty());
    EXPECT_EQ(port.system.waits, std::vector<uint32_t>{2000});
}

// Wine gives every process of a prefix one session, so the lookup is replaced: this process
// is said to run in another session, as another user's or a service's would.
DWORD g_elsewhere = 0;

std::optional<uint32_t> SessionWithOneElsewhere(uint32_t pid) {
    if (pid == g_elsewhere) return OwnSessionId() + 1;
    return ProcessSessionId(pid);
}

TEST_F(StandIn, AnotherSessionsProcessIsListedMarkedAndNeverStopped) {
    PROCESS_INFORMATION other{};
    Start(other);
    g_elsewhere = other.dwProcessId;
    ScanningPort port(SessionWithOneElsewhere);

    // The start's cleanup: the user's own leftover ends; the other session's stays, and is no
    // reason for the restart message.
    RemoveLeftoverVncProcesses(port.watchdog);
    EXPECT_TRUE(Ended(process_));
    EXPECT_EQ(WaitForSingleObject(other.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(port.view.told.empty());
    EXPECT_EQ(port.system.waits, std::vector<uint32_t>{2000});

    // Listed, marked, and refused at a click.
    const std::vector<std::wstring> lines = port.view.shown;
    const auto line = std::find(lines.begin(), lines.end(), Entry(other) + L" (autre session)");
    ASSERT_NE(line, lines.end());
    EXPECT_EQ(port.watchdog.Listed().RefusalAt(int(line - lines.begin())),
              OtherSessionMessage(Entry(other)));

    // The close: one pass finds nothing of the user's, so no forcing and no question.
    EXPECT_TRUE(RunShutdownSequence(port.watchdog));
    EXPECT_TRUE(port.view.told.empty());
    // Even named directly, as the user's own, it is not terminated.
    port.watchdog.KillListedProcess({Entry(other), other.dwProcessId, OwnSessionId()});
    EXPECT_EQ(WaitForSingleObject(other.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_EQ(port.system.waits, (std::vector<uint32_t>{2000, PollPauseMs}));
    End(other);
}

}  // namespace
