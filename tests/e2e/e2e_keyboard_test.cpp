// End-to-end: the window's keyboard with real key presses (xdotool) on the real window. Tab and
// Shift+Tab walk the keyboard order on every page, into and out of the log pane, through every
// command; Escape, Enter and Space in every control that takes the focus do what a user expects
// and never close, hide or destroy a control nor touch a file; Enter and Space on a command do
// what a click does; Ctrl+Tab turns the pages; the tabs still answer the mouse after an arrow
// key turned the page; Escape in the log pane followed by "S" saves what the pane shows; Alt+F4
// runs the close sequence.
#include <gtest/gtest.h>

#include <map>

#include "Harness.h"
#include "Scramble.h"
#include "app/ControlIds.h"

using namespace e2e;

namespace {

const std::string kDirectory = "[techniciens]\r\nAlice Martin=41424344\r\nBruno Petit=45464748\r\n";
const wchar_t* const kQuestion = L"\u00cates vous s\u00fbr de mettre \u00e0 jour le fichier INI?";
constexpr Millis kKeyTimeout = 10s;

// The keyboard order on each page: the log area, the page control, the active page with its
// commands after its other controls, then the command of the top band.
const std::vector<std::vector<int>> kOrderOnPage = {
    {IDC_Memo2, IDC_Button1, IDC_Button3, IDC_PageControl1, IDC_ListBox1, IDC_chk_gardeconnection,
     IDC_connect_quindo, IDC_ImgBtn1, IDC_live_btn},
    {IDC_Memo2, IDC_Button1, IDC_Button3, IDC_PageControl1, IDC_id_display,
     IDC_chk_gardeconnection2, IDC_connect_rpeteur, IDC_live_btn},
    {IDC_Memo2, IDC_Button1, IDC_Button3, IDC_PageControl1, IDC_list_process, IDC_voir_ip,
     IDC_imgbtn_1, IDC_live_btn},
};

// What Enter and Space do in a focused control. A command (an image button) does what its click
// does: a connection, a download, a web page; the tests below and the update and web shortcut
// tests press them.
enum class Effect { None, Typed, ClearsPane, AsksToSave, Toggles, MayAskToStop, Command };

Effect EffectOfKey(int id, const std::wstring& key) {
    switch (id) {
        case IDC_live_btn:
        case IDC_fin_session:
        case IDC_connect_quindo:
        case IDC_ImgBtn1:
        case IDC_connect_rpeteur:
        case IDC_voir_ip:
        case IDC_imgbtn_1:
            return Effect::Command;
        // Space in a list without a selection may select the focused item (Wine does): in the
        // process list, a selection asks whether to stop that process.
        case IDC_list_process:
            return key == L"space" ? Effect::MayAskToStop : Effect::None;
        case IDC_Memo2:
            return Effect::Typed;
        case IDC_Button1:
            return Effect::ClearsPane;
        case IDC_Button3:
            return Effect::AsksToSave;
        case IDC_chk_gardeconnection:
        case IDC_chk_gardeconnection2:
            return Effect::Toggles;
        default:
            return Effect::None;
    }
}

std::string NameOf(int id) {
    static const std::map<int, std::string> names = {
        {IDC_Memo2, "Memo2"},
        {IDC_Button1, "Button1"},
        {IDC_Button3, "Button3"},
        {IDC_PageControl1, "PageControl1"},
        {IDC_ListBox1, "ListBox1"},
        {IDC_chk_gardeconnection, "chk_gardeconnection"},
        {IDC_id_display, "id_display"},
        {IDC_chk_gardeconnection2, "chk_gardeconnection2"},
        {IDC_list_process, "list_process"},
        {IDC_live_btn, "live_btn"},
        {IDC_fin_session, "fin_session"},
        {IDC_connect_quindo, "connect_quindo"},
        {IDC_ImgBtn1, "ImgBtn1"},
        {IDC_connect_rpeteur, "connect_rpeteur"},
        {IDC_voir_ip, "voir_ip"},
        {IDC_imgbtn_1, "imgbtn_1"},
    };
    auto found = names.find(id);
    return found == names.end() ? std::to_string(id) : found->second;
}

// Which controls exist and which are shown.
std::map<int, std::pair<bool, bool>> ControlsOf(HWND form) {
    std::map<int, std::pair<bool, bool>> state;
    // Every control of the window has its identifier, from the first to the last.
    for (int id = IDC_Panel3; id <= IDC_fin_session; ++id) {
        HWND hwnd = FindControl(form, id);
        state[id] = {hwnd && IsWindow(hwnd), hwnd && IsWindowVisible(hwnd)};
    }
    return state;
}

// The edit selection as (start, end).
std::pair<int, int> SelectionOf(HWND edit) {
    DWORD_PTR packed = 0;
    SendMessageTimeoutW(edit, EM_GETSEL, 0, 0, SMTO_NORMAL, 5000, &packed);
    return {int(LOWORD(packed)), int(HIWORD(packed))};
}

// Lets the program take what was typed: a moment, then a message it answers after its queue.
void Settle(HWND form) {
    Sleep(250ms);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
}

// A started program in a folder whose directory file is known; every test ends it again.
struct Started {
    explicit Started(const std::string& directoryText = kDirectory)
        : directory(WriteDirectory(folder, directoryText)), program(folder.Exe()) {
        form = program.WaitForMainWindow();
        if (!form) return;
        // Without a window manager the keys go to the window under the pointer: it rests on an
        // empty spot of the top band.
        POINT spot{320, 8};
        ClientToScreen(form, &spot);
        EXPECT_TRUE(MouseMove(spot.x, spot.y)) << "xdotool cannot be run";
    }
    static fs::path WriteDirectory(const ProgramFolder& folder, const std::string& text) {
        fs::path file = folder.ProgramDir() / L"kalvane.ini";
        WriteFileBytes(file, text);
        return file;
    }
    HWND Control(int id) const {
        HWND hwnd = FindControl(form, id);
        EXPECT_NE(hwnd, nullptr) << "no control " << NameOf(id);
        return hwnd;
    }
    HWND Focused() const { return FocusedWindow(form); }
    // A real click into the log pane, which gives it the focus.
    bool ClickIntoPane() {
        HWND memo = Control(IDC_Memo2);
        const POINT inPane = CentreOnScreen(memo);
        return MouseClick(inPane.x, inPane.y) &&
               WaitUntil([&] { return Focused() == memo; }, kKeyTimeout);
    }
    // Presses the keys and waits for the focus to land on `id`.
    bool PressAndFocus(const wchar_t* keys, int id) {
        EXPECT_TRUE(PressKeys(keys));
        HWND target = Control(id);
        return WaitUntil([&] { return Focused() == target; }, kKeyTimeout);
    }
    // Tabs forward until `id` has the focus.
    bool TabTo(int id) {
        for (int i = 0; i < 12 && Focused() != Control(id); ++i) PressAndFocus(L"Tab", id);
        return Focused() == Control(id);
    }

    ProgramFolder folder;
    fs::path directory;
    Program program;
    HWND form = nullptr;
};

}  // namespace

// The whole keyboard of the window: on each page, every control of the keyboard order gets
// Escape, Enter and Space, then Shift+Tab and Tab lead to its neighbours in that order. After
// each key every control is still there and shown as before, and the directory file is as it
// was.
TEST(Keyboard, EveryKeyInEveryControlOnEveryPageKeepsTheWindowAndTheFile) {
    Started app;
    ASSERT_NE(app.form, nullptr);
    HWND memo = app.Control(IDC_Memo2);
    HWND pages = app.Control(IDC_PageControl1);
    // The window opens with the focus on the first control of the keyboard order.
    ASSERT_TRUE(WaitUntil([&] { return app.Focused() == memo; }, kKeyTimeout))
        << "focus on " << ClassNameOf(app.Focused());

    for (int page = 0; page < int(kOrderOnPage.size()); ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        if (page > 0) {
            // The page control takes the focus and its arrow keys pick the next page.
            ASSERT_TRUE(app.TabTo(IDC_PageControl1));
            ASSERT_TRUE(PressKeys(L"Right"));
            ASSERT_TRUE(WaitUntil([&] { return TabSelection(pages) == page; }, kKeyTimeout));
            ASSERT_TRUE(app.TabTo(IDC_Memo2));
        }
        const std::vector<int>& order = kOrderOnPage[size_t(page)];
        const auto shown = ControlsOf(app.form);
        for (size_t i = 0; i < order.size(); ++i) {
            const int id = order[i];
            SCOPED_TRACE(NameOf(id));
            HWND control = app.Control(id);
            ASSERT_EQ(app.Focused(), control);

            // Escape: nothing at all, also in the log pane.
            SetWindowTextW(memo, L"ligne une\r\nligne deux\r\n");
            const bool checked = IsChecked(control);
            ASSERT_TRUE(PressKeys(L"Escape"));
            Settle(app.form);
            EXPECT_EQ(TextOf(memo), L"ligne une\r\nligne deux\r\n");
            EXPECT_TRUE(MessageBoxes(app.program.Pid()).empty());
            EXPECT_EQ(ControlsOf(app.form), shown);

            // Enter and Space: a click on a push button or a check box, typing in the pane.
            for (const wchar_t* key : {L"Return", L"space"}) {
                SCOPED_TRACE(Narrow(key));
                if (EffectOfKey(id, key) == Effect::Command) continue;
                const std::wstring before = L"ligne une\r\n";
                SetWindowTextW(memo, before.c_str());
                const bool wasChecked = IsChecked(control);
                ASSERT_TRUE(PressKeys(key));
                switch (EffectOfKey(id, key)) {
                    case Effect::Typed:
                        EXPECT_TRUE(WaitUntil([&] { return TextOf(memo) != before; }, kKeyTimeout));
                        break;
                    case Effect::ClearsPane:
                        EXPECT_TRUE(WaitUntil([&] { return TextOf(memo).empty(); }, kKeyTimeout));
                        break;
                    case Effect::AsksToSave: {
                        auto box = WaitForMessageBox(app.program.Pid(), kKeyTimeout);
                        ASSERT_TRUE(box) << "no confirmation";
                        EXPECT_EQ(box->text, kQuestion);
                        ASSERT_TRUE(PressMessageBoxButton(*box, L"&Non"));
                        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box->hwnd); }));
                        break;
                    }
                    case Effect::Toggles:
                        EXPECT_TRUE(WaitUntil([&] { return IsChecked(control) != wasChecked; },
                                              kKeyTimeout));
                        break;
                    case Effect::MayAskToStop:
                        if (auto box = WaitForMessageBox(app.program.Pid(), 2s)) {
                            EXPECT_EQ(box->text.rfind(L"Arr\u00eater le processus", 0), 0u)
                                << Narrow(box->text);
                            ASSERT_TRUE(PressMessageBoxButton(*box, L"&Non"));
                            EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box->hwnd); }));
                        }
                        break;
                    case Effect::None:
                    case Effect::Command:
                        Settle(app.form);
                        EXPECT_EQ(TextOf(memo), before);
                        break;
                }
                EXPECT_TRUE(MessageBoxes(app.program.Pid()).empty());
                EXPECT_EQ(ControlsOf(app.form), shown);
                // The focus stays; after a box it comes back to the button.
                EXPECT_TRUE(WaitUntil([&] { return app.Focused() == control; }, kKeyTimeout));
            }
            // Enter and Space clicked twice: a check box ends as it began.
            EXPECT_EQ(IsChecked(control), checked);

            // Shift+Tab and Tab: the neighbours in the keyboard order, around the ends.
            const int previous = order[(i + order.size() - 1) % order.size()];
            const int next = order[(i + 1) % order.size()];
            if (id == IDC_Button1) {
                // Entering the pane by keyboard leaves its text unselected, caret at the end.
                SendMessageTimeoutW(memo, EM_SETSEL, 0, -1, SMTO_NORMAL, 5000, nullptr);
            }
            EXPECT_TRUE(app.PressAndFocus(L"shift+Tab", previous)) << "not on " << NameOf(previous);
            if (previous == IDC_Memo2) {
                const int length = int(TextOf(memo).size());
                EXPECT_EQ(SelectionOf(memo), std::make_pair(length, length));
            }
            ASSERT_TRUE(app.PressAndFocus(L"Tab", id));
            if (next == IDC_Memo2)
                SendMessageTimeoutW(memo, EM_SETSEL, 0, -1, SMTO_NORMAL, 5000, nullptr);
            ASSERT_TRUE(app.PressAndFocus(L"Tab", next)) << "not on " << NameOf(next);
            if (next == IDC_Memo2) {
                const int length = int(TextOf(memo).size());
                EXPECT_EQ(SelectionOf(memo), std::make_pair(length, length));
            }
            EXPECT_EQ(ControlsOf(app.form), shown);
        }
    }

    EXPECT_EQ(ReadFileBytes(app.directory), kDirectory);
    for (const auto& [id, state] : ControlsOf(app.form)) EXPECT_TRUE(state.first) << NameOf(id);
    EXPECT_TRUE(IsWindow(app.form));
}

// A container never closes on its own when a child asks it to, as a multi-line text box asks
// its parent on Escape in a dialog: only the whole window closes, through its close sequence.
TEST(Keyboard, ContainersStayWhenAChildAsksThemToClose) {
    Started app;
    ASSERT_NE(app.form, nullptr);
    // Every page and its controls made, so that each container is there to be asked.
    ASSERT_TRUE(ShowEveryPage(app.Control(IDC_PageControl1)));
    const auto before = ControlsOf(app.form);
    for (int id : {IDC_grp_1, IDC_Panel3, IDC_Panel2, IDC_PageControl1, IDC_Tab_zet,
                   IDC_tab_repeteur, IDC_TabSheet1})
        PostMessageW(app.Control(id), WM_CLOSE, 0, 0);
    Settle(app.form);
    EXPECT_EQ(ControlsOf(app.form), before);
    EXPECT_TRUE(IsWindow(app.form));
    EXPECT_TRUE(MessageBoxes(app.program.Pid()).empty());
}

// Escape in the log pane, then "S" and "&Oui": the file holds exactly what the pane shows.
TEST(Keyboard, EscapeInThePaneThenSaveWritesWhatThePaneShows) {
    Started app;
    ASSERT_NE(app.form, nullptr);
    HWND memo = app.Control(IDC_Memo2);
    SetWindowTextW(memo, L"[techniciens]\r\nCarla Roux=4950\r\n");
    ASSERT_TRUE(app.ClickIntoPane());
    ASSERT_TRUE(PressKeys(L"Escape"));
    Settle(app.form);
    ASSERT_TRUE(IsWindow(memo));
    ASSERT_TRUE(IsWindowVisible(memo));

    POINT save = CentreOnScreen(app.Control(IDC_Button3));
    ASSERT_TRUE(MouseClick(save.x, save.y));
    auto box = WaitForMessageBox(app.program.Pid());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, kQuestion);
    const std::wstring shown = TextOf(memo);
    ASSERT_FALSE(shown.empty());
    ASSERT_TRUE(PressMessageBoxButton(*box, L"&Oui"));

    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(app.directory) != kDirectory; }));
    EXPECT_EQ(ReadFileBytes(app.directory), Narrow(shown));
    EXPECT_TRUE(WaitUntil([&] {
        return ListItems(app.Control(IDC_ListBox1)) == std::vector<std::wstring>{L"Carla Roux"};
    }));
}

// Alt+F4, with the focus in the log pane, runs the close sequence: the server is told
// "-kill" and the program ends.
TEST(Keyboard, AltF4RunsTheCloseSequence) {
    Started app;
    ASSERT_NE(app.form, nullptr);
    const std::wstring caption = TextOf(app.form);
    const fs::path server =
        app.folder.ProgramDir() / (caption.substr(caption.size() - 2) == L"32" ? L"32" : L"64");
    // The server was launched, not awaited: it records its "-run" once it runs.
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(server / L"commands.log") == "-run\r\n"; }));
    ASSERT_TRUE(app.ClickIntoPane());

    ASSERT_TRUE(PressKeys(L"alt+F4"));
    EXPECT_TRUE(app.program.WaitForExit(30s));
    EXPECT_EQ(ReadFileBytes(server / L"commands.log"), "-run\r\n-kill\r\n");
    EXPECT_EQ(ReadFileBytes(app.directory), kDirectory);
}

// Enter and Space on the focused "Lancer la kalvane", with a technician chosen, give the server
// the command line that a click gives.
TEST(Keyboard, EnterAndSpaceOnTheConnectButtonLaunchAsAClickDoes) {
    Started app("[techniciens]\r\nAlbert=" + Scramble("a.example.com") +
                "\r\nZoe=" + Scramble("192.168.1.2::5500") + "\r\n");
    ASSERT_NE(app.form, nullptr);
    const fs::path log = app.folder.ProgramDir() / WindowsBits() / L"commands.log";
    auto lines = [&] {
        std::vector<std::string> result;
        std::string text = ReadFileBytes(log);
        for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            result.push_back(text.substr(at, end - at));
        return result;
    };
    ASSERT_TRUE(WaitUntil([&] { return lines().size() == 1; })) << "no -run";
    SelectListItem(app.Control(IDC_ListBox1), 1);
    HWND connect = app.Control(IDC_connect_quindo);

    ClickImageButton(connect);
    ASSERT_TRUE(WaitUntil([&] { return lines().size() == 2; })) << "the click launched nothing";
    ASSERT_TRUE(TabUntilFocused(connect));
    ASSERT_TRUE(PressKeys(L"Return"));
    ASSERT_TRUE(WaitUntil([&] { return lines().size() == 3; })) << "Enter launched nothing";
    ASSERT_TRUE(PressKeys(L"space"));
    ASSERT_TRUE(WaitUntil([&] { return lines().size() == 4; })) << "Space launched nothing";

    const std::vector<std::string> launched = lines();
    EXPECT_NE(launched[1].find("192.168.1.2::5500"), std::string::npos) << launched[1];
    EXPECT_EQ(launched[2], launched[1]);
    EXPECT_EQ(launched[3], launched[1]);
    EXPECT_EQ(app.Focused(), connect);
    EXPECT_TRUE(MessageBoxes(app.program.Pid()).empty());
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages around both ends. The focus stays where it was,
// unless it was on the page that goes: then the tabs take it.
TEST(Keyboard, CtrlTabTurnsThePagesAroundBothWays) {
    Started app;
    ASSERT_NE(app.form, nullptr);
    HWND memo = app.Control(IDC_Memo2);
    HWND pages = app.Control(IDC_PageControl1);
    ASSERT_TRUE(WaitUntil([&] { return app.Focused() == memo; }, kKeyTimeout));
    const int pageIds[] = {IDC_Tab_zet, IDC_tab_repeteur, IDC_TabSheet1};
    const struct Step {
        const wchar_t* keys;
        int page;
    } steps[] = {{L"ctrl+Tab", 1},
                 {L"ctrl+Tab", 2},
                 {L"ctrl+Tab", 0},
                 {L"ctrl+shift+Tab", 2},
                 {L"ctrl+shift+Tab", 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(Narrow(step.keys) + " to page " + std::to_string(step.page));
        ASSERT_TRUE(PressKeys(step.keys));
        EXPECT_TRUE(WaitUntil([&] { return TabSelection(pages) == step.page; }, kKeyTimeout));
        EXPECT_TRUE(WaitUntil(
            [&] { return IsWindowVisible(app.Control(pageIds[step.page])) != FALSE; }, 5s));
        EXPECT_EQ(app.Focused(), memo);
    }

    ASSERT_TRUE(TabUntilFocused(app.Control(IDC_chk_gardeconnection2)));
    ASSERT_TRUE(PressKeys(L"ctrl+Tab"));
    EXPECT_TRUE(WaitUntil([&] { return TabSelection(pages) == 2; }, kKeyTimeout));
    EXPECT_TRUE(WaitUntil([&] { return app.Focused() == pages; }, kKeyTimeout));
    EXPECT_TRUE(MessageBoxes(app.program.Pid()).empty());
}

// Once an arrow key has turned the page, a click on a tab header still turns it: the mouse and
// the keyboard take turns, as a newcomer uses them.
TEST(Keyboard, TabsAnswerClicksAfterAnArrowKeyTurnedThePage) {
    Started app;
    ASSERT_NE(app.form, nullptr);
    HWND pages = app.Control(IDC_PageControl1);
    const int pageIds[] = {IDC_Tab_zet, IDC_tab_repeteur, IDC_TabSheet1};
    auto shows = [&](int page) {
        return WaitUntil(
            [&] {
                return TabSelection(pages) == page &&
                       IsWindowVisible(app.Control(pageIds[page])) != FALSE;
            },
            kKeyTimeout);
    };
    const struct Step {
        const char* what;
        int clickTab;  // -1: a key instead
        const wchar_t* key;
        int page;  // shown afterwards
    } steps[] = {
        {"click", 1, nullptr, 1},   {"Right", -1, L"Right", 2}, {"click", 0, nullptr, 0},
        {"Right", -1, L"Right", 1}, {"click", 2, nullptr, 2},   {"Left", -1, L"Left", 1},
        {"Left", -1, L"Left", 0},   {"click", 1, nullptr, 1},   {"click", 0, nullptr, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.what) + " to page " + std::to_string(step.page));
        if (step.clickTab >= 0)
            ASSERT_TRUE(RealClickOnTab(pages, step.clickTab));
        else
            ASSERT_TRUE(PressKeys(step.key));
        EXPECT_TRUE(shows(step.page));
    }
    EXPECT_TRUE(MessageBoxes(app.program.Pid()).empty());
}
