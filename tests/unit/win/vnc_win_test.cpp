// The server build choice, UltraVNC.ini as written beside the server, and launches through the
// shell.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kalvane_settings.h"
#include "platform/Failure.h"
#include "tests/unit/FailureOf.h"
#include "vnc/Launcher.h"
#include "vnc/ServerSetup.h"

using namespace vnc;

namespace {

namespace fs = std::filesystem;

// A fresh temporary folder made the working directory for one test, restored afterwards.
class InTemporaryFolder : public testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        // The process id keeps two test programs running at once apart, and the tick count
        // separates this run from folders an earlier one may have left behind.
        folder_ =
            fs::temp_directory_path() / (L"kalvane-vnc-" + std::to_wstring(GetCurrentProcessId()) +
                                         L"-" + std::to_wstring(GetTickCount()));
        fs::create_directories(folder_);
        fs::current_path(folder_);
    }
    void TearDown() override {
        // The working directory has to move away first: Windows does not remove a folder that is a
        // process's current directory.
        fs::current_path(previous_);
        std::error_code ignored;
        // The overload with an error code does not throw when something is still in use, such as
        // the folder of a cmd.exe that has not quite exited, so cleaning up cannot fail a test.
        fs::remove_all(folder_, ignored);
    }
    static std::wstring Read(const std::wstring& path, const wchar_t* section, const wchar_t* key) {
        wchar_t buffer[256] = {};
        GetPrivateProfileStringW(section, key, L"<none>", buffer, 256, path.c_str());
        return buffer;
    }

    fs::path previous_;
    fs::path folder_;
};

TEST(ServerSetup, ThisBuildPicksTheServerBuildOfItsWindows) {
#if defined(_WIN64)
    // A 64-bit program runs on 64-bit Windows only, and never under WOW64.
    EXPECT_FALSE(RunsUnderWow64());
    EXPECT_EQ(GetSystemBits(), L"64");
#else
    // A 32-bit build can meet either Windows: under WOW64 the system is 64-bit although the
    // program is not, so the expected answer follows the system and not the pointer size.
    EXPECT_EQ(GetSystemBits(), RunsUnderWow64() ? L"64" : L"32");
#endif
    EXPECT_EQ(VncDirFor(L"C:\\Kalvane\\"), L"C:\\Kalvane\\" + GetSystemBits() + L"\\");
}

using WriteServerSettingsTest = InTemporaryFolder;

TEST_F(WriteServerSettingsTest, WritesTheValuesBesideTheServerAndKeepsTheRest) {
    // The server lies in a folder of its own; the working directory has a "64" and a "32" folder
    // of its own, which must stay empty.
    const fs::path server = folder_ / L"programme" / GetSystemBits();
    fs::create_directories(server);
    fs::create_directory(folder_ / L"64");
    fs::create_directory(folder_ / L"32");
    const std::wstring path = (server / L"UltraVNC.ini").wstring();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the settings are written into it. Binary mode keeps each CR LF as typed; text mode
    // would turn it into CR CR LF.
    std::ofstream(fs::path(path), std::ios::binary)
        << "[UltraVNC]\r\npasswd=OLD\r\nother=kept\r\n"
           "[admin]\r\nRemoveAero=0\r\nSocketConnect=1\r\nPort=5900\r\n[poll]\r\nx=y\r\n";
    WriteServerSettings(server.wstring() + L"\\",
                        ServerSettingValues({.password = settings::VncServerPassword}, L"64"));
    EXPECT_EQ(Read(path, L"UltraVNC", L"passwd"), settings::VncServerPassword);
    // RemoveAero starts as 0 in the file and must be changed, while the other four keys are absent
    // and must be added, so the loop covers both cases.
    for (const wchar_t* key : {L"Pollfullscreen", L"RemoveWallpaper", L"FileTransferEnabled",
                               L"BlankMonitorEnabled", L"RemoveAero"}) {
        EXPECT_EQ(Read(path, L"admin", key), L"1") << key;
    }
    EXPECT_EQ(Read(path, L"admin", L"SocketConnect"), L"0");
    EXPECT_EQ(Read(path, L"admin", L"HTTPConnect"), L"0");
    EXPECT_EQ(Read(path, L"UltraVNC", L"other"), L"kept");
    EXPECT_EQ(Read(path, L"admin", L"Port"), L"5900");
    EXPECT_EQ(Read(path, L"poll", L"x"), L"y");
    EXPECT_TRUE(fs::is_empty(folder_ / L"64"));
    EXPECT_TRUE(fs::is_empty(folder_ / L"32"));
}

TEST_F(WriteServerSettingsTest, FailsWhenTheServerFolderIsMissing) {
    const std::wstring server = (folder_ / L"absent").wstring() + L"\\";
    // The folder is passed with its final backslash, but the message names it without one, hence
    // the substr that drops the last character.
    EXPECT_EQ(FailureOf([&] { WriteServerSettings(server, ServerSettingValues({}, L"64")); }),
              L"Impossible d'\u00e9crire dans " + server.substr(0, server.size() - 1) +
                  L" : un administrateur doit pr\u00e9parer ce dossier (voir la documentation).");
    // The failed write must not have created the folder as a side effect.
    EXPECT_FALSE(fs::exists(folder_ / L"absent"));
}

using LaunchProgramTest = InTemporaryFolder;

TEST_F(LaunchProgramTest, StartsTheFileWithItsParametersInTheFolder) {
    const fs::path target = folder_ / L"sub";
    fs::create_directory(target);
    // The output file is named relatively, so it appears under "sub" only if the folder argument
    // really becomes the working directory of the launched program; the test itself runs one level
    // higher.
    const uint32_t code = LaunchProgram(L"cmd.exe", L"/c echo launched> out.txt", target.wstring(),
                                        TLaunchShowState::lsHidden, nullptr);
    EXPECT_GT(code, 32u);
    // The launch returns without waiting for cmd.exe to finish, so the file is polled every 50 ms.
    // The 20 s limit only matters on failure, as the loop ends once the file exists.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(target / L"out.txt") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(fs::exists(target / L"out.txt"));
}

TEST_F(LaunchProgramTest, EmptyTextsAndMissingFiles) {
    // Empty parameters and folder reach the shell as empty strings: the launch works.
    EXPECT_GT(LaunchProgram(L"cmd.exe", L"/c exit", L"", TLaunchShowState::lsHidden, nullptr), 32u);
    EXPECT_GT(LaunchProgram(L"rundll32.exe", L"", L"", TLaunchShowState::lsHidden, nullptr), 32u);
    // The shell reports success with a value above 32; 2 is its code for a file that was not
    // found, handed back to the caller unchanged.
    EXPECT_EQ(LaunchProgram((folder_ / L"missing.exe").wstring(), L"-run", folder_.wstring(),
                            TLaunchShowState::lsNormal, nullptr),
              2u);
}

}  // namespace
