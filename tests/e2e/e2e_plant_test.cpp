// End-to-end: DLLs planted beside the program, as a web page may drop them into a Downloads
// folder, never run inside it. tests/https/run_e2e_plant.sh builds the mark DLLs (each writes
// NAME.dll.mark beside itself when a process loads it), sets Windows' search order for their
// names (native first, from the program's folder) and serves the directory update; it names the
// folder of the marks in KALVANE_PLANT_MARKS. Without it these tests are skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>

#include "Harness.h"
#include "Scramble.h"
#include "WatchdogHarness.h"
#include "app/ControlIds.h"
#include "tests/https/ServerAnswer.h"

using namespace e2e;

namespace {

const wchar_t* const kClosingLine = L"Mise \u00e0 jour du INI termin\u00e9!";

std::optional<fs::path> EnvPath(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return fs::path(WindowsPathOf(value));
}

// Puts every mark DLL of `marks` into `folder`.
void Plant(const fs::path& marks, const fs::path& folder) {
    ASSERT_TRUE(fs::is_directory(marks)) << Narrow(marks.wstring());
    int planted = 0;
    for (const auto& entry : fs::directory_iterator(marks)) {
        if (entry.path().extension() != L".dll") continue;
        fs::copy_file(entry.path(), folder / entry.path().filename());
        ++planted;
    }
    ASSERT_GT(planted, 0) << "no mark DLL in " << Narrow(marks.wstring());
}

// Each mark under `folder`: the DLL that ran and the programs that loaded it.
std::vector<std::string> MarksUnder(const fs::path& folder) {
    std::vector<std::string> marks;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != L".mark") continue;
        const std::string bytes = ReadFileBytes(entry.path());
        const std::wstring loaders(reinterpret_cast<const wchar_t*>(bytes.data()),
                                   bytes.size() / sizeof(wchar_t));
        marks.push_back(Narrow(entry.path().stem().wstring()) + " ran in " + Narrow(loaders));
    }
    return marks;
}

// Runs `exe` with `arguments` in its folder and returns its exit code (STILL_ACTIVE when it
// does not end in time).
DWORD RunToEnd(const fs::path& exe, const std::wstring& arguments) {
    StartedProcess started = StartProcess(exe, arguments, exe.parent_path());
    if (!started.process) return STILL_ACTIVE;
    WaitForSingleObject(started.process.Get(), DWORD(Stretched(60s).count()));
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(started.process.Get(), &code);
    if (code == STILL_ACTIVE) TerminateProcess(started.process.Get(), 1);
    return code;
}

class Planting : public ::testing::Test {
  protected:
    void SetUp() override {
        marks_ = EnvPath("KALVANE_PLANT_MARKS");
        if (!marks_)
            GTEST_SKIP() << "KALVANE_PLANT_MARKS is not set: run tests/https/run_e2e_plant.sh";
    }
    fs::path Marks(const wchar_t* program) const { return *marks_ / program; }

  private:
    std::optional<fs::path> marks_;
};

// Kalvane in a program folder full of planted DLLs, with one technician, started.
struct PlantedKalvane {
    explicit PlantedKalvane(const fs::path& marks) {
        WriteFileBytes(folder.ProgramDir() / L"kalvane.ini",
                       "[techniciens]\r\nAlbert=" + Scramble("a.example.com") + "\r\n");
        Plant(marks, folder.ProgramDir());
        program.emplace(folder.Exe());
        form = program->WaitForMainWindow(Stretched(60s));
    }
    fs::path ServerDir() const { return folder.ProgramDir() / WindowsBits(); }
    std::string Commands() const { return ReadFileBytes(ServerDir() / L"commands.log"); }
    bool ServerReceived(const std::string& commands) const {
        return WaitUntil([&] { return Commands() == commands; }, 20s);
    }
    void CloseAndExpectNoMark() {
        ASSERT_TRUE(program->CloseAndWait(Stretched(60s))) << "the program did not end";
        EXPECT_EQ(program->ExitCode(), 0u);
        EXPECT_EQ(MarksUnder(folder.Root()), std::vector<std::string>{});
    }

    ProgramFolder folder;
    std::optional<Program> program;
    HWND form = nullptr;
};

}  // namespace

// The test's own check: a planted DLL that a program does load leaves its mark.
TEST_F(Planting, AMarkTellsThatAPlantedDllRan) {
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    ProgramFolder folder({.exeName = L"victim.exe", .program = self, .serverFolders = false});
    Plant(Marks(L"self"), folder.ProgramDir());
    EXPECT_EQ(RunToEnd(folder.Exe(), L" --load winmm.dll"), 0u);
    const std::vector<std::string> marks = MarksUnder(folder.Root());
    ASSERT_EQ(marks.size(), 1u) << testing::PrintToString(marks);
    EXPECT_EQ(marks[0].rfind("winmm.dll ran in ", 0), 0u) << marks[0];
    EXPECT_NE(marks[0].find("victim.exe"), std::string::npos) << marks[0];
}

TEST_F(Planting, NoPlantedDllRunsFromStartToClose) {
    PlantedKalvane app(Marks(L"kalvane"));
    ASSERT_NE(app.form, nullptr) << testing::PrintToString(MarksUnder(app.folder.Root()));
    EXPECT_EQ(TextOf(app.form), MainCaption());
    EXPECT_TRUE(app.ServerReceived("-run\r\n")) << app.Commands();
    app.CloseAndExpectNoMark();
}

TEST_F(Planting, NoPlantedDllRunsThroughConnectAndUpdate) {
    const std::optional<fs::path> scenario = EnvPath("KALVANE_TEST_SCENARIO");
    if (!scenario)
        GTEST_SKIP() << "KALVANE_TEST_SCENARIO is not set: run tests/https/run_e2e_plant.sh";
    ASSERT_TRUE(
        test_server::WriteScenario(*scenario, {.body = "[techniciens]\r\nNouveau=4a4b\r\n"}));
    PlantedKalvane app(Marks(L"kalvane"));
    ASSERT_NE(app.form, nullptr) << testing::PrintToString(MarksUnder(app.folder.Root()));
    ASSERT_TRUE(app.ServerReceived("-run\r\n")) << app.Commands();

    ClickImageButton(FindControl(app.form, IDC_connect_quindo));
    EXPECT_TRUE(app.ServerReceived("-run\r\n-connect a.example.com\r\n")) << app.Commands();

    HWND memo = FindControl(app.form, IDC_Memo2);
    HWND list = FindControl(app.form, IDC_ListBox1);
    ClickImageButton(FindControl(app.form, IDC_ImgBtn1));
    std::optional<MessageBoxView> box = WaitForMessageBox(app.program->Pid(), Stretched(60s));
    ASSERT_TRUE(box) << "no confirmation: " << Narrow(TextOf(memo));
    ASSERT_TRUE(PressMessageBoxButton(*box, L"&Oui"));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(memo) == std::wstring(kClosingLine) + L"\r\n"; }))
        << Narrow(TextOf(memo));
    EXPECT_EQ(ListItems(list), std::vector<std::wstring>{L"Nouveau"});
    app.CloseAndExpectNoMark();
}

TEST_F(Planting, NoPlantedDllRunsInTheDirectoryToolsCheck) {
    const fs::path kalvdir = Marks(L"kalvdir") / L"kalvdir.exe";
    ProgramFolder folder({.exeName = L"kalvdir.exe", .program = kalvdir, .serverFolders = false});
    Plant(Marks(L"kalvdir"), folder.ProgramDir());
    fs::copy_file(SourceDir() / L"tests" / L"plant" / L"signed-directory.ini",
                  folder.ProgramDir() / L"kalvane.ini");
    std::string key = ReadFileBytes(SourceDir() / L"tests" / L"keys" / L"directory-test-1.pub");
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    // Exit code 0: every technician accepted and the signature verified (bcrypt.dll).
    EXPECT_EQ(RunToEnd(folder.Exe(), L" check kalvane.ini --public-key " + Widen(key)), 0u);
    EXPECT_EQ(MarksUnder(folder.Root()), std::vector<std::string>{});
}

// The program of AMarkTellsThatAPlantedDllRan's victim: "--load NAME" loads the DLL NAME as any
// program would, by its bare name, and ends.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--load") return LoadLibraryA(argv[2]) ? 0 : 1;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
