// End-to-end: the directory download of the real program over networks as users meet them: a
// server that trickles its answer for ever, and a company network whose only way out is the
// proxy of the user's Internet Options. tests/https/run_e2e_network.sh serves the directory
// (server.py, on a free port), runs a CONNECT proxy that sends every host to that server
// (proxy.py), and passes their whereabouts in the environment; without it these tests are
// skipped. The test build takes the directory's address from KALVANE_TEST_DIRECTORY_URL.
// clang-format off
#include "Harness.h"
#include <winhttp.h>  // needs windows.h first
// clang-format on

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "app/ControlIds.h"
#include "directory/DownloadError.h"
#include "tests/https/ServerAnswer.h"

using namespace directory;

using namespace e2e;

namespace {

// A name under .invalid resolves nowhere: only the proxy can reach it.
const wchar_t* const kUnresolvableUrl =
    L"https://directory.kalvane.invalid/_media/download/kalvane.ini";
const std::string kOldDirectory = "[techniciens]\r\nAncien Un=41424344\r\nAncien Deux=45464748\r\n";
const std::string kNewDirectory = "[techniciens]\r\nPar Proxy=4a4b\r\nAutre=4c4d\r\n";
const wchar_t* const kClosingLine = L"Mise \u00e0 jour du INI termin\u00e9!\r\n";

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// How the test server answers: the body, trickled `trickleMs` apart when not 0.
void Serve(const std::string& body, int trickleMs = 0) {
    ASSERT_TRUE(test_server::WriteScenario(WindowsPathOf(Environment("KALVANE_TEST_SCENARIO")),
                                           {.body = body, .trickleMs = trickleMs}));
}

// Sets the user's proxy in Internet Options with tests/standins/proxyset ("--direct" for none).
void SetUsersProxy(const std::wstring& arguments) {
    const fs::path tool = WindowsPathOf(Environment("KALVANE_TEST_PROXYSET"));
    StartedProcess started = StartProcess(tool, L" " + arguments, tool.parent_path());
    ASSERT_TRUE(started.process);
    WaitForSingleObject(started.process.Get(), 60000);
    DWORD code = 1;
    GetExitCodeProcess(started.process.Get(), &code);
    ASSERT_EQ(code, 0u) << "proxyset " << Narrow(arguments);
}

std::string ProxyLog() {
    return ReadFileBytes(WindowsPathOf(Environment("KALVANE_TEST_PROXY_LOG")));
}

// The program, started with the old directory beside it, downloading from `url`.
struct Session {
    explicit Session(const std::wstring& url)
        : directory(fs::path(folder.Exe()).replace_extension(L".ini")) {
        WriteFileBytes(directory, kOldDirectory);
        SetEnvironmentVariableW(L"KALVANE_TEST_DIRECTORY_URL", url.c_str());
        program.emplace(folder.Exe());
        SetEnvironmentVariableW(L"KALVANE_TEST_DIRECTORY_URL", nullptr);
        form = program->WaitForMainWindow();
        if (!form) return;
        memo = FindControl(form, IDC_Memo2);
        list = FindControl(form, IDC_ListBox1);
        update = FindControl(form, IDC_ImgBtn1);
    }
    bool Ready() const { return form && memo && list && update; }

    // Clicks "Récupérer liste à jour" and answers the box that follows with `button`;
    // returns that box.
    std::optional<MessageBoxView> Update(const std::wstring& button, Millis timeout = 60s) {
        ClickImageButton(update);
        auto box = WaitForMessageBox(program->Pid(), timeout);
        if (!box) {
            ADD_FAILURE() << "no message box appeared";
            return box;
        }
        // A box can be found before it has its texts: read it again once it has them.
        WaitUntil([&] {
            auto boxes = MessageBoxes(program->Pid());
            if (!boxes.empty()) box = boxes.front();
            return !box->caption.empty() && !box->buttons.empty() && !box->buttons.front().empty();
        });
        EXPECT_TRUE(PressMessageBoxButton(*box, button)) << Narrow(box->text);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box->hwnd) || !IsWindowVisible(box->hwnd); }));
        return box;
    }
    void ExpectFailedAndNothingChanged(const MessageBoxView& box) {
        EXPECT_EQ(box.caption, L"kalvane");
        EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
        Sleep(700ms);
        EXPECT_TRUE(MessageBoxes(program->Pid()).empty()) << "a box followed the failure";
        EXPECT_EQ(TextOf(memo), L"");
        EXPECT_EQ(ReadFileBytes(directory), kOldDirectory);
        EXPECT_EQ(ListItems(list), (std::vector<std::wstring>{L"Ancien Un", L"Ancien Deux"}));
    }

    ProgramFolder folder;
    fs::path directory;
    std::optional<Program> program;
    HWND form = nullptr, memo = nullptr, list = nullptr, update = nullptr;
};

class NetworkDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name :
             {"KALVANE_TEST_SCENARIO", "KALVANE_TEST_HTTPS_PORT", "KALVANE_TEST_PROXY",
              "KALVANE_TEST_PROXY_LOG", "KALVANE_TEST_PROXYSET"})
            if (Environment(name).empty())
                GTEST_SKIP() << name << " is not set: run tests/https/run_e2e_network.sh";
    }
    void TearDown() override {
        if (!IsSkipped()) SetUsersProxy(L"--direct");
    }
    static std::wstring LocalUrl() {
        return L"https://localhost:" + Widen(Environment("KALVANE_TEST_HTTPS_PORT")) +
               L"/_media/download/kalvane.ini";
    }
};

}  // namespace

// An answer that keeps trickling in is abandoned at the deadline, like a time-out.
TEST_F(NetworkDownload, TrickledAnswerFailsAtTheDeadline) {
    SetUsersProxy(L"--direct");
    Serve(kNewDirectory, 1000);  // a byte a second: each wait is short, the whole is not
    Session app(LocalUrl());
    ASSERT_TRUE(app.Ready());

    const auto start = std::chrono::steady_clock::now();
    auto box = app.Update(L"OK");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, DownloadErrorText(ERROR_WINHTTP_TIMEOUT) + L".");  // the box adds the stop
    const Millis deadline(KALVANE_TEST_DOWNLOAD_DEADLINE_MS);
    EXPECT_GE(elapsed, deadline);
    EXPECT_LT(elapsed, deadline + 5s);
    app.ExpectFailedAndNothingChanged(*box);
    Serve(kNewDirectory);
}

// The directory's host resolves nowhere: the update can only succeed through the proxy.
TEST_F(NetworkDownload, UpdateGoesThroughTheUsersProxy) {
    SetUsersProxy(Widen(Environment("KALVANE_TEST_PROXY")) + L" *.example.net;<local>");
    Serve(kNewDirectory);
    Session app(kUnresolvableUrl);
    ASSERT_TRUE(app.Ready());

    auto box = app.Update(L"&Oui");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, L"Confirmer") << Narrow(box->text);
    EXPECT_TRUE(WaitUntil([&] { return TextOf(app.memo) == kClosingLine; }));
    EXPECT_EQ(ReadFileBytes(app.directory), kNewDirectory);
    EXPECT_EQ(ListItems(app.list), (std::vector<std::wstring>{L"Par Proxy", L"Autre"}));
    EXPECT_NE(ProxyLog().find("CONNECT directory.kalvane.invalid:443"), std::string::npos)
        << ProxyLog();
}

// A proxy that cannot be reached, and one that refuses the tunnel (403 to CONNECT).
TEST_F(NetworkDownload, ProxyThatFailsChangesNothing) {
    const fs::path refuses = WindowsPathOf(Environment("KALVANE_TEST_PROXY_REFUSES"));
    const struct Case {
        const char* label;
        std::wstring proxy;
        bool refuse;
    } cases[] = {
        {"nothing listens", L"127.0.0.1:1", false},  // port 1 of the loopback
        {"refuses", Widen(Environment("KALVANE_TEST_PROXY")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUsersProxy(c.proxy);
        if (c.refuse) WriteFileBytes(refuses, "");
        Session app(kUnresolvableUrl);
        ASSERT_TRUE(app.Ready());

        auto box = app.Update(L"OK");
        fs::remove(refuses);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text.rfind(L"Le serveur mandataire (proxy) " + c.proxy + L" ", 0), 0u)
            << Narrow(box->text);
        app.ExpectFailedAndNothingChanged(*box);
    }
}

// A host in the bypass list is reached directly: here it resolves nowhere, so the update fails
// without the proxy ever being asked.
TEST_F(NetworkDownload, BypassListIsHonoured) {
    SetUsersProxy(Widen(Environment("KALVANE_TEST_PROXY")) + L" *.kalvane.invalid");
    const std::string before = ProxyLog();
    Session app(kUnresolvableUrl);
    ASSERT_TRUE(app.Ready());

    auto box = app.Update(L"OK");
    ASSERT_TRUE(box);
    app.ExpectFailedAndNothingChanged(*box);
    EXPECT_EQ(ProxyLog(), before);
}
