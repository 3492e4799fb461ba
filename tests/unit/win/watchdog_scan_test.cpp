// The real process snapshot and termination, on a suspended stand-in process whose file name
// holds "vnc" (a copy of this test program, never run past its creation).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/Handles.h"
#include "watchdog/ProcessEntry.h"
#include "watchdog/ProcessScan.h"
#include "watchdog/SystemWatchdogPort.h"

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
        STARTUPINFOW si{};
        si.cb = sizeof si;
        ASSERT_TRUE(CreateProcessW(path_.c_str(), nullptr, nullptr, nullptr, FALSE,
                                   CREATE_SUSPENDED, nullptr, nullptr, &si, &process_));
    }
    void TearDown() override {
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 5000);
        const platform::OwnedHandle thread(process_.hThread), process(process_.hProcess);
        DeleteFileW(path_.c_str());
    }
    bool Listed(const std::wstring& entry) {
        const std::vector<std::wstring> entries = SnapshotVncEntries();
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }

    std::wstring path_;
    PROCESS_INFORMATION process_{};
};

TEST_F(StandIn, ScanListsItInTheSnapshotsCaseAndTerminationEndsIt) {
    const std::wstring entry = MakeProcessEntry(L"KalvaneStandInVnC.exe", process_.dwProcessId);
    EXPECT_TRUE(Listed(entry));
    for (const std::wstring& e : SnapshotVncEntries()) EXPECT_TRUE(IsVncEntry(e)) << e;

    TerminateProcessId(ProcessIdOfEntry(entry));
    ASSERT_EQ(WaitForSingleObject(process_.hProcess, 5000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(process_.hProcess, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(Listed(entry));

    // An ended (or never existing) process is no failure.
    TerminateProcessId(process_.dwProcessId);
    TerminateProcessId(0xFFFFFFF0u);
}

// The window's half of the port, reduced to a record of what the system's half asks of it.
class RecordingPort : public SystemWatchdogPort {
  public:
    void AppendLine(const std::wstring&) override {}
    void RequestServerStop() override {}
    bool ScanVncProcesses() override { return false; }
    std::vector<std::wstring> ListedEntries() override { return {}; }
    bool AskQuitAnyway() override { return false; }
    void ShowLeftoverMessage() override {}
    void ShowCannotStop(const std::wstring& entry) override { told.push_back(entry); }
    void WaitPumping(uint32_t boundMs) override { waits.push_back(boundMs); }

    std::vector<std::wstring> told;
    std::vector<uint32_t> waits;
};

TEST_F(StandIn, KillListedProcessEndsItOrTellsTheUserWhyNot) {
    RecordingPort port;
    port.KillListedProcess(NoVncProcessLine);
    EXPECT_EQ(port.told, std::vector<std::wstring>{NoVncProcessLine});
    EXPECT_TRUE(port.waits.empty());
    EXPECT_EQ(WaitForSingleObject(process_.hProcess, 0), WAIT_TIMEOUT);

    port.KillListedProcess(MakeProcessEntry(L"KalvaneStandInVnC.exe", process_.dwProcessId));
    EXPECT_EQ(WaitForSingleObject(process_.hProcess, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(port.told.size(), 1u);
    EXPECT_EQ(port.waits, std::vector<uint32_t>{2000});
}

}  // namespace
