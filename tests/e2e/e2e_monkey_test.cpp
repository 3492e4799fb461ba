// End-to-end monkey test: a seeded random stream of real input (xdotool clicks anywhere in the
// window, on every page, on list items, Ctrl-clicks on the logo, keys) on the real program, with
// the server stand-in and the loopback HTTPS directory of tests/https/run_e2e_monkey.sh, every box
// that appears answered at random. Throughout and at the end:
//   - the process lives and answers a message within a second (longer only while a directory
//     download is under way, which the server's request log shows);
//   - no control of the window is destroyed;
//   - the directory file changes only after "&Oui" to the update question, and then to the text
//     the pane held;
//   - every command line the server stand-in receives is one the program may send;
//   - every box shows one of the program's own messages.
// KALVANE_MONKEY_EVENTS (default 300) and KALVANE_MONKEY_SEED (default: from the clock) choose
// the stream; a failure names the seed that replays it (scripts/monkey.sh EVENTS SEED).
// clang-format off
#include "Harness.h"
#include <commctrl.h>  // needs windows.h first
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "Scramble.h"
#include "app/ControlIds.h"
#include "directory/DirectoryReader.h"
#include "kalvane_settings.h"
#include "tests/https/ServerAnswer.h"

using namespace e2e;

namespace {

const std::wstring kUpdateQuestion =
    L"\u00cates vous s\u00fbr de mettre \u00e0 jour le fichier INI?";
const std::wstring kCloseQuestion =
    L"Je n'ai pas pu \"killer\" les process VNC viewer.\r\nVoulez vous quitter ?";
const std::wstring kStopPrefix = L"Arr\u00eater le processus";

// The beginnings of every text a box of the program may show in this setting.
const std::vector<std::wstring> kKnownMessages = {
    kUpdateQuestion,
    kCloseQuestion,
    kStopPrefix,
    L"Impossible de lancer VNC je ne l'ai pas trouv\u00e9 la:",
    L"Impossible de lancer VNC je ne l'ai pas trouv\u00e9 !!\rR\u00e9installer le programme ",
    L"Technicien non configur\u00e9 !",
    L"Adresse du technicien invalide : ",
    L"Index de liste hors limites (",
    L"Ne peux pas arr\u00eater le processus \"",
    L"Une erreur est survenue lors de l'ouverture du fichier : \r",
    L"Une erreur inconnue est survenue.",
    L"Le texte ne contient aucun technicien : le fichier INI n'a pas \u00e9t\u00e9 modifi\u00e9.",
    // A connect click with nothing chosen in the list of its page.
    L"Choisissez d'abord un technicien dans la liste.",
    L"Choisissez d'abord un canal dans la liste.",
    // A connect click while "Terminer la session" waits for the server to stop.
    L"Fin de session en cours : r\u00e9essayez dans un instant.",
};

// Technicians: valid addresses, one that the address rule refuses, one without an address.
const std::vector<std::string> kStartAddresses = {"10.0.0.5", "support.example.com:1"};
const std::vector<std::string> kServedAddresses = {"192.168.7.9::5500", "[fe80::1]"};
const std::string kRefusedAddress = "10.0.0.9 -kill";

std::string DirectoryText(const std::vector<std::string>& names,
                          const std::vector<std::string>& addresses) {
    std::string text = "[techniciens]\r\n";
    for (size_t i = 0; i < names.size(); ++i)
        text += names[i] + "=" + Scramble(addresses[i]) + "\r\n";
    return text + "Refus\xC3\xA9=" + Scramble(kRefusedAddress) + "\r\nSans Adresse=\r\n";
}

std::wstring WithoutLineBreaks(std::wstring text) {
    std::erase_if(text, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
    return text;
}

bool IsKnownMessage(const std::wstring& text) {
    const std::wstring shown = WithoutLineBreaks(text);
    for (const auto& known : kKnownMessages)
        if (shown.starts_with(WithoutLineBreaks(known))) return true;
    return false;
}

// The command lines the program may send: "-run", "-kill", a connection to one of the listed
// technicians' valid addresses, and the repeater form for the ten channels.
std::set<std::string> AllowedCommands() {
    std::set<std::string> allowed = {"-run", "-kill"};
    std::vector<std::string> addresses = kStartAddresses;
    addresses.insert(addresses.end(), kServedAddresses.begin(), kServedAddresses.end());
    for (const auto& address : addresses) {
        allowed.insert("-connect " + address);
        allowed.insert("-autoreconnect -connect " + address);
    }
    const std::string repeater = " -connect " + Narrow(settings::RepeaterHost) + "::80";
    for (int channel = 1; channel <= 10; ++channel) {
        allowed.insert("-id:88" + std::to_string(channel) + repeater);
        allowed.insert(" -autoreconnect -id:88" + std::to_string(channel) + repeater);
    }
    return allowed;
}

std::optional<fs::path> ScenarioFile() {
    const char* value = std::getenv("KALVANE_TEST_SCENARIO");
    if (!value || !*value) return std::nullopt;
    return fs::path(WindowsPathOf(value));
}

long EnvNumber(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

size_t LineCount(const std::string& text) {
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Keeps a process whose name holds "vnc" running from a folder of its own: restarted whenever it
// ends, so that the close sequence always meets a survivor and asks its question.
class Survivor {
  public:
    explicit Survivor(const fs::path& exe) : exe_(exe) {
        Start();
        thread_ = std::thread([this] {
            while (!stop_) {
                if (WaitForSingleObject(process_.Get(), 50) == WAIT_OBJECT_0) {
                    Start();
                }
            }
        });
    }
    ~Survivor() {
        stop_ = true;
        thread_.join();
        if (process_) {
            TerminateProcess(process_.Get(), 1);
            WaitForSingleObject(process_.Get(), 5000);
        }
    }
    Survivor(const Survivor&) = delete;
    Survivor& operator=(const Survivor&) = delete;

  private:
    void Start() { process_ = StartProcess(exe_, L" -run", exe_.parent_path()).process; }
    fs::path exe_;
    platform::OwnedHandle process_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Wine's browser launcher set to a program that does nothing, so that the web shortcuts send no
// traffic; the setting is put back afterwards.
class QuietBrowser {
  public:
    QuietBrowser() {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                            &key_, nullptr) != ERROR_SUCCESS)
            return;
        DWORD size = 0;
        if (RegQueryValueExW(key_, kValue, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
            previous_.emplace(size, '\0');
            RegQueryValueExW(key_, kValue, nullptr, &type_,
                             reinterpret_cast<BYTE*>(previous_->data()), &size);
        }
        const std::wstring program = L"/bin/true";
        RegSetValueExW(key_, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                       DWORD((program.size() + 1) * sizeof(wchar_t)));
    }
    ~QuietBrowser() {
        if (!key_) return;
        if (previous_)
            RegSetValueExW(key_, kValue, 0, type_, reinterpret_cast<const BYTE*>(previous_->data()),
                           DWORD(previous_->size()));
        else
            RegDeleteValueW(key_, kValue);
        RegCloseKey(key_);
    }
    QuietBrowser(const QuietBrowser&) = delete;
    QuietBrowser& operator=(const QuietBrowser&) = delete;

  private:
    static constexpr const wchar_t* kKey = L"Software\\Wine\\WineBrowser";
    static constexpr const wchar_t* kValue = L"Browsers";
    HKEY key_ = nullptr;
    std::optional<std::string> previous_;
    DWORD type_ = REG_SZ;
};

void Serve(const std::string& body) {
    ASSERT_TRUE(test_server::WriteScenario(*ScenarioFile(), {.body = body}));
}

class Monkey {
  public:
    Monkey(uint32_t seed, HWND form, DWORD pid, HANDLE process, fs::path directory,
           fs::path commandsLog, fs::path requestsLog)
        : random_(seed),
          form_(form),
          pid_(pid),
          process_(process),
          directory_(std::move(directory)),
          commandsLog_(std::move(commandsLog)),
          requestsLog_(std::move(requestsLog)),
          allowed_(AllowedCommands()) {
        for (int id = IDC_Panel3; id <= IDC_fin_session; ++id)
            controls_[id] = FindControl(form_, id);
        expectedDirectory_ = ReadFileBytes(directory_);
        requests_ = Requests();
    }

    // One event; false once a finding stops the stream.
    bool Step(int index) {
        event_ = index;
        const std::string what = Act();
        Settle(what);
        return Check(what);
    }

    std::string Summary() const {
        return std::to_string(boxes_) + " boxes answered, " + std::to_string(saves_) +
               " directory saves, " + std::to_string(commands_) + " server commands, " +
               std::to_string(closes_) + " close questions";
    }

  private:
    int Uniform(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }
    // A control of a page not shown yet is made at the page's first show: looked up again until
    // then.
    HWND Control(int id) {
        HWND& hwnd = controls_.at(id);
        if (!hwnd) hwnd = FindControl(form_, id);
        return hwnd;
    }

    // A real click at a point of the form's client area (or of a control's).
    std::string ClickAt(HWND window, int x, int y, const std::string& what) {
        POINT point{x, y};
        ClientToScreen(window, &point);
        MouseClick(point.x, point.y);
        return what + " at " + std::to_string(x) + "," + std::to_string(y);
    }

    std::string ClickInside(int id, const std::string& name) {
        HWND control = Control(id);
        RECT r = ClientRectOf(control);
        if (Width(r) <= 0 || Height(r) <= 0) return "nothing (" + name + " has no area)";
        return ClickAt(control, Uniform(0, Width(r) - 1), Uniform(0, Height(r) - 1),
                       "click in " + name);
    }

    std::string Act() {
        const int pick = Uniform(0, 99);
        if (pick < 25) {
            RECT r = ClientRectOf(form_);
            return ClickAt(form_, Uniform(0, Width(r) - 1), Uniform(0, Height(r) - 1), "click");
        }
        if (pick < 33) {
            HWND tabs = Control(IDC_PageControl1);
            const int tab = Uniform(0, 2);
            RECT r = TabItemRect(tabs, tab);
            return ClickAt(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                           "click on tab " + std::to_string(tab));
        }
        if (pick < 45) {
            // A list item of the page shown (the lists of hidden pages take no click).
            static const std::pair<int, const char*> lists[] = {{IDC_ListBox1, "ListBox1"},
                                                                {IDC_id_display, "id_display"},
                                                                {IDC_list_process, "list_process"}};
            const auto& [id, name] =
                lists[std::clamp(TabSelection(Control(IDC_PageControl1)), 0, 2)];
            HWND list = Control(id);
            const int items = std::max(1, int(ListItems(list).size()));
            RECT r = ClientRectOf(list);
            const int rows = std::min(items, std::max(1, Height(r) / 13));
            const int row = Uniform(0, rows - 1);
            return ClickAt(list, Uniform(2, std::max(2, Width(r) - 3)), row * 13 + 6,
                           std::string("click on an item of ") + name);
        }
        if (pick < 62) {
            static const std::pair<int, const char*> targets[] = {
                {IDC_connect_quindo, "connect_quindo"},
                {IDC_ImgBtn1, "ImgBtn1"},
                {IDC_connect_rpeteur, "connect_rpeteur"},
                {IDC_voir_ip, "voir_ip"},
                {IDC_imgbtn_1, "imgbtn_1"},
                {IDC_live_btn, "live_btn"},
                {IDC_Button1, "Button1"},
                {IDC_Button3, "Button3"},
                {IDC_chk_gardeconnection, "chk_gardeconnection"},
                {IDC_chk_gardeconnection2, "chk_gardeconnection2"},
                {IDC_Memo2, "Memo2"}};
            const auto& [id, name] = targets[Uniform(0, int(std::size(targets)) - 1)];
            if (!IsWindowVisible(Control(id))) return std::string("nothing (") + name + " hidden)";
            return ClickInside(id, name);
        }
        if (pick < 66) {
            HWND logo = Control(IDC_Image1);
            RECT r = ClientRectOf(logo);
            POINT point{Uniform(0, Width(r) - 1), Uniform(0, Height(r) - 1)};
            ClientToScreen(logo, &point);
            MouseMove(point.x, point.y);
            RunUnix(L"/usr/bin/xdotool keydown ctrl click 1 keyup ctrl");
            return "ctrl-click on the logo";
        }
        static const wchar_t* const keys[] = {L"Escape", L"Tab",    L"shift+Tab", L"Return",
                                              L"space",  L"ctrl+a", L"Delete"};
        if (pick == 99) {
            PressKeys(L"alt+F4");
            closing_ = true;
            return "Alt+F4";
        }
        if (pick < 80) {
            const std::wstring key = keys[Uniform(0, int(std::size(keys)) - 1)];
            PressKeys(key);
            return "key " + Narrow(key);
        }
        std::wstring letters;
        for (int n = Uniform(1, 4); n > 0; --n) letters += wchar_t(L'a' + Uniform(0, 25));
        RunUnix(L"/usr/bin/xdotool type --delay 20 " + letters);
        return "letters " + Narrow(letters);
    }

    size_t Requests() const {
        std::error_code error;
        if (!fs::exists(requestsLog_, error)) return 0;
        return LineCount(ReadFileBytes(requestsLog_));
    }

    // Waits until the window answers and no box is left open, answering each box.
    void Settle(const std::string& what) {
        Sleep(150ms);
        // The close sequence polls for about 5.5 s and stops the survivor (2 s) before it asks.
        if (closing_) {
            WaitUntil([&] { return !MessageBoxes(pid_).empty() || HasExited(); }, 60s);
            closing_ = false;
        }
        for (int quiet = 0; quiet < 2 && !HasExited();) {
            if (!Answers(what)) return;
            auto boxes = MessageBoxes(pid_);
            if (boxes.empty()) {
                ++quiet;
                Sleep(100ms);
                continue;
            }
            quiet = 0;
            Answer(boxes.front(), what);
        }
    }

    bool HasExited() const { return WaitForSingleObject(process_, 0) != WAIT_TIMEOUT; }

    // The window answers a message within a second; longer only while a download is under way.
    bool Answers(const std::string& what) {
        DWORD_PTR ignored = 0;
        if (SendMessageTimeoutW(form_, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &ignored)) {
            requests_ = Requests();
            return true;
        }
        const auto start = std::chrono::steady_clock::now();
        // The test build's download deadline is 10 s; the answer must follow it.
        const bool answered = WaitUntil(
            [&] {
                return SendMessageTimeoutW(form_, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &ignored) != 0;
            },
            20s);
        const auto waited =
            std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start);
        const bool downloaded = Requests() > requests_;
        requests_ = Requests();
        if (!answered)
            Finding("the window did not answer for " + std::to_string(waited.count()) +
                    " ms after " + what);
        else if (!downloaded)
            Finding("the window took " + std::to_string(waited.count() + 1000) +
                    " ms to answer after " + what + ", with no download under way");
        return answered;
    }

    void Answer(const MessageBoxView& box, const std::string& what) {
        ++boxes_;
        if (!IsKnownMessage(box.text))
            Finding("a box shows an unknown text after " + what + ": \"" + Narrow(box.caption) +
                    "\": " + Narrow(box.text));
        std::wstring button = box.buttons.empty() ? L"" : box.buttons.front();
        const std::wstring text = WithoutLineBreaks(box.text);
        if (text == WithoutLineBreaks(kCloseQuestion)) {
            ++closes_;
            button = L"&Non";
        } else if (text == WithoutLineBreaks(kUpdateQuestion)) {
            static const wchar_t* const answers[] = {L"&Oui", L"&Non", L"Annuler"};
            button = answers[Uniform(0, 2)];
            if (button == L"&Oui") {
                // A text without technicians never replaces a directory that has some.
                const std::wstring pane = TextOf(Control(IDC_Memo2));
                if (directory::SavedTextNamesATechnician(pane) ||
                    !directory::SavedTextNamesATechnician(Widen(ReadFileBytes(directory_)))) {
                    expectedDirectory_ = Narrow(pane);
                    ++saves_;
                }
            }
        } else if (text.starts_with(kStopPrefix)) {
            button = Uniform(0, 1) ? L"&Oui" : L"&Non";
        }
        if (!PressMessageBoxButton(box, button))
            Finding("no button " + Narrow(button) + " in the box \"" + Narrow(box.text) + "\"");
        WaitUntil([&] { return !IsWindow(box.hwnd) || !IsWindowVisible(box.hwnd); }, 10s);
    }

    bool Check(const std::string& what) {
        if (HasExited()) Finding("the program ended after " + what);
        for (const auto& [id, hwnd] : controls_)
            if (Control(id) && !IsWindow(hwnd))
                Finding("control " + std::to_string(id) + " was destroyed after " + what);
        const std::string directory = ReadFileBytes(directory_);
        if (directory != expectedDirectory_) {
            Finding(
                "the directory file changed without \"&Oui\" (or not to the pane's text) after " +
                what + ":\n" + directory);
            expectedDirectory_ = directory;
        }
        const std::string log = ReadFileBytes(commandsLog_);
        const std::vector<std::string> lines = Lines(log);
        for (size_t i = commands_; i < lines.size(); ++i)
            if (!allowed_.contains(lines[i]))
                Finding("the server received \"" + lines[i] + "\" after " + what);
        commands_ = lines.size();
        return !::testing::Test::HasFailure();
    }

    void Finding(const std::string& text) { ADD_FAILURE() << "event " << event_ << ": " << text; }

    std::mt19937 random_;
    HWND form_;
    DWORD pid_;
    HANDLE process_;
    fs::path directory_, commandsLog_, requestsLog_;
    std::set<std::string> allowed_;
    std::map<int, HWND> controls_;
    std::string expectedDirectory_;
    size_t requests_ = 0, commands_ = 0;
    int event_ = 0, boxes_ = 0, saves_ = 0, closes_ = 0;
    bool closing_ = false;
};

}  // namespace

TEST(Monkey, RandomInputKeepsTheProgramSound) {
    if (!ScenarioFile())
        GTEST_SKIP() << "KALVANE_TEST_SCENARIO is not set: run tests/https/run_e2e_monkey.sh";
    const auto stub = VncStubExe();
    if (!stub) GTEST_SKIP() << "this build has no server stand-in";
    const long events = EnvNumber("KALVANE_MONKEY_EVENTS", 300);
    const uint32_t seed =
        uint32_t(EnvNumber("KALVANE_MONKEY_SEED", long(GetTickCount() % 1000000)));
    std::printf("monkey: %ld events, seed %u\n", events, seed);
    std::fflush(stdout);
    SCOPED_TRACE("replay with: scripts/monkey.sh " + std::to_string(events) + " " +
                 std::to_string(seed));

    Serve(DirectoryText({"Nouvelle Une", "Nouveau Deux"}, kServedAddresses));
    QuietBrowser browser;
    ProgramFolder folder;
    const fs::path directory = fs::path(folder.Exe()).replace_extension(L".ini");
    WriteFileBytes(directory,
                   DirectoryText({"Alice Martin", "Bruno Lef\xC3\xA8vre"}, kStartAddresses));
    const fs::path survivorDir = folder.Root() / L"garde";
    fs::create_directories(survivorDir);
    fs::copy_file(*stub, survivorDir / L"vncgarde.exe");

    Program program(folder.Exe());
    HWND form = program.WaitForMainWindow();
    ASSERT_NE(form, nullptr);
    Survivor survivor(survivorDir / L"vncgarde.exe");
    POINT spot{320, 8};
    ClientToScreen(form, &spot);
    ASSERT_TRUE(MouseMove(spot.x, spot.y)) << "xdotool cannot be run";

    const fs::path commands = folder.ProgramDir() / WindowsBits() / L"commands.log";
    const fs::path requests = ScenarioFile()->parent_path() / L"requests.log";
    Monkey monkey(seed, form, program.Pid(), program.Process(), directory, commands, requests);
    const auto start = std::chrono::steady_clock::now();
    long done = 0;
    while (done < events && monkey.Step(int(done))) {
        if (++done % 500 == 0) {
            std::printf("monkey: %ld events done, seed %u\n", done, seed);
            std::fflush(stdout);
        }
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    std::printf("monkey: %ld of %ld events in %lld s, seed %u: %s\n", done, events,
                (long long)seconds.count(), seed, monkey.Summary().c_str());
    EXPECT_EQ(done, events) << "stopped at the first finding";
}
