// End-to-end: kalvane.exe started in a temporary program folder; its version record and its
// window (controls, texts, the logo's pixels, layout at 96 and 144 dots per inch, resizing, the
// log pane's "x" and "S") checked from outside.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "Harness.h"
#include "app/ControlIds.h"

using namespace e2e;

namespace {

std::wstring IniValue(const fs::path& file, const wchar_t* section, const wchar_t* key) {
    wchar_t value[256] = {};
    GetPrivateProfileStringW(section, key, L"<missing>", value, DWORD(std::size(value)),
                             file.c_str());
    return value;
}

std::vector<std::wstring> IniSections(const fs::path& file) {
    wchar_t names[1024] = {};
    DWORD length = GetPrivateProfileSectionNamesW(names, DWORD(std::size(names)), file.c_str());
    std::vector<std::wstring> sections;
    for (const wchar_t* p = names; p < names + length && *p; p += wcslen(p) + 1)
        sections.emplace_back(p);
    return sections;
}

// The pixels of a BMP of 4 bits per pixel with its colour table (the logo as drawn by
// resources/draw_artwork.py), read here by the fields' places in the format.
Picture LoadBmp4(const fs::path& file) {
    const std::string b = ReadFileBytes(file);
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(b.at(at))) | uint32_t(uint8_t(b.at(at + 1))) << 8 |
               uint32_t(uint8_t(b.at(at + 2))) << 16 | uint32_t(uint8_t(b.at(at + 3))) << 24;
    };
    Picture picture;
    if (b.size() < 54 || (uint8_t(b[28]) | uint8_t(b[29]) << 8) != 4) return picture;
    const size_t pixels = u32(10), table = 14 + u32(14);
    picture.width = int(u32(18));
    picture.height = int(u32(22));  // bottom row first
    const size_t stride = (size_t(picture.width + 1) / 2 + 3) & ~size_t(3);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t pair =
                uint8_t(b.at(pixels + stride * size_t(picture.height - 1 - y) + size_t(x) / 2));
            const size_t entry = table + 4 * size_t(x % 2 ? pair & 15 : pair >> 4);
            picture.pixels.push_back(
                RGB(uint8_t(b.at(entry + 2)), uint8_t(b.at(entry + 1)), uint8_t(b.at(entry))));
        }
    return picture;
}

// A started program whose main window is there; every test ends it again.
struct Started {
    explicit Started(ProgramFolder::Options options = {}) : folder(options), program(folder.Exe()) {
        form = program.WaitForMainWindow();
    }
    HWND Control(int id) const {
        HWND hwnd = FindControl(form, id);
        EXPECT_NE(hwnd, nullptr) << "no control with identifier " << id;
        return hwnd;
    }
    ProgramFolder folder;
    Program program;
    HWND form = nullptr;
};

}  // namespace

// ---- Version record ------------------------------------------------------------------------

TEST(VersionRecord, WritesOwnKeyAndKeepsEveryOtherSectionAndKey) {
    ProgramFolder folder;
    fs::path record = folder.Root() / L"versions.ini";
    WriteFileBytes(record,
                   "[autre]\r\ncle=valeur\r\n"
                   "[programmes]\r\nqorvel.exe=5.1\r\nkalvane.exe=1.00\r\n");
    Program program(folder.Exe());
    ASSERT_NE(program.WaitForMainWindow(), nullptr);

    EXPECT_EQ(IniValue(record, L"programmes", L"kalvane.exe"), L"2.06");
    EXPECT_EQ(IniValue(record, L"programmes", L"qorvel.exe"), L"5.1");
    EXPECT_EQ(IniValue(record, L"autre", L"cle"), L"valeur");
    EXPECT_EQ(IniSections(record), (std::vector<std::wstring>{L"autre", L"programmes"}));
    // Nothing is written beside the program itself.
    EXPECT_FALSE(fs::exists(folder.ProgramDir() / L"versions.ini"));
}

TEST(VersionRecord, KeyIsTheProgramFileNameAndTheFileIsCreated) {
    ProgramFolder folder({.exeName = L"Aide.exe"});
    fs::path record = folder.Root() / L"versions.ini";
    Program program(folder.Exe());
    ASSERT_NE(program.WaitForMainWindow(), nullptr);

    EXPECT_EQ(IniValue(record, L"programmes", L"Aide.exe"), L"2.06");
    EXPECT_EQ(IniValue(record, L"programmes", L"kalvane.exe"), L"<missing>");
}

// The process runs as root in CI, where a read-only parent folder would still be writable, so
// the record is made unwritable the two ways Windows refuses a write to an existing path.
TEST(VersionRecord, UnwritableRecordLeavesTheWindowToOpen) {
    {
        SCOPED_TRACE("versions.ini is a folder");
        ProgramFolder folder;
        fs::create_directories(folder.Root() / L"versions.ini");
        Program program(folder.Exe());
        EXPECT_NE(program.WaitForMainWindow(), nullptr);
        EXPECT_TRUE(fs::is_directory(folder.Root() / L"versions.ini"));
    }
    {
        SCOPED_TRACE("versions.ini is locked by another program");
        ProgramFolder folder;
        fs::path record = folder.Root() / L"versions.ini";
        const std::string before = "[programmes]\r\nkalvane.exe=1.00\r\n";
        WriteFileBytes(record, before);
        platform::OwnedFile lock(CreateFileW(record.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                             nullptr));
        ASSERT_TRUE(lock);
        Program program(folder.Exe());
        EXPECT_NE(program.WaitForMainWindow(), nullptr);
        lock.Reset();
        EXPECT_EQ(ReadFileBytes(record), before);
    }
}

// ---- The window's controls and texts ---------------------------------------------------------

TEST(MainWindow, ControlsCarryTheirDesignedTexts) {
    Started app;
    ASSERT_NE(app.form, nullptr);

    // The startup sequence puts the version and the bits into the caption.
    EXPECT_EQ(TextOf(app.form), MainCaption());
    // The design size, scaled to the screen the program started on (a pixel either way once
    // scaled).
    const int dpi = ScreenDotsPerInch();
    const double scale = dpi / 96.0;
    RECT client = ClientRectOf(app.form);
    EXPECT_LE(std::abs(Width(client) - 423 * scale), dpi == 96 ? 0 : 1) << Width(client);
    EXPECT_LE(std::abs(Height(client) - 292 * scale), dpi == 96 ? 0 : 1) << Height(client);

    // The hidden pages make their controls when they are first shown: none at the start.
    HWND pages = app.Control(IDC_PageControl1);
    for (int id : {IDC_id_display, IDC_chk_gardeconnection2, IDC_connect_rpeteur, IDC_Label1,
                   IDC_voir_ip, IDC_Label8, IDC_imgbtn_1, IDC_list_process})
        EXPECT_EQ(FindControl(app.form, id), nullptr) << "control " << id << " made at the start";
    // "..." until the startup sequence writes the client code line; this folder has no
    // qorvel.ini, so the code is "000".
    HWND clientCode = app.Control(IDC_entref_lbl);
    WaitUntil([&] { return TextOf(clientCode) != L"..."; });
    EXPECT_EQ(TextOf(clientCode), L"Code Client:000");
    Screenshot(L"main-window-" + std::to_wstring(dpi) + L"dpi-at-start.png");
    ASSERT_TRUE(ShowEveryPage(pages));

    struct Row {
        int id;
        const wchar_t* text;
    };
    const Row texts[] = {
        {IDC_Label3, L"Temps de connexion :"},
        {IDC_Label2, L"00:00:00"},
        {IDC_chk_gardeconnection, L"Garder la connexion"},
        {IDC_chk_gardeconnection2, L"Garder la connexion"},
        {IDC_Label1, L"Verifier ma connexion internet "},
        {IDC_Label8, L"Charger TeamViewer"},
        {IDC_grp_1, L"Boite de dialogue"},
        {IDC_Button1, L"x"},
        {IDC_Button3, L"S"},
        // Image buttons carry their hint as their text.
        {IDC_live_btn, L"Mise à jour"},
        {IDC_connect_quindo, L"Lancer la kalvane"},
        {IDC_ImgBtn1, L"Récupérer liste à jour"},
        {IDC_connect_rpeteur, L"Lancer la kalvane"},
        {IDC_voir_ip, L"Tester la connexion internet"},
        {IDC_imgbtn_1, L"Accès au site TeamViewer"},
    };
    for (const Row& row : texts) {
        HWND hwnd = app.Control(row.id);
        EXPECT_EQ(TextOf(hwnd), row.text) << "control " << row.id;
    }
    for (int id : {IDC_live_btn, IDC_connect_quindo, IDC_ImgBtn1, IDC_connect_rpeteur, IDC_voir_ip,
                   IDC_imgbtn_1})
        EXPECT_EQ(ClassNameOf(app.Control(id)), L"TImgBtn") << "control " << id;

    EXPECT_EQ(ClassNameOf(pages), L"SysTabControl32");
    EXPECT_EQ(TabItems(pages),
              (std::vector<std::wstring>{L"Mode standard", L"Mode avancé", L"Outils"}));
    EXPECT_EQ(TabSelection(pages), 0);
    for (int id : {IDC_Tab_zet, IDC_tab_repeteur, IDC_TabSheet1})
        EXPECT_EQ(ClassNameOf(app.Control(id)), L"TTabSheet") << "page " << id;
    EXPECT_TRUE(IsWindowVisible(app.Control(IDC_Tab_zet)));
    EXPECT_FALSE(IsWindowVisible(app.Control(IDC_tab_repeteur)));

    HWND channels = app.Control(IDC_id_display);
    std::vector<std::wstring> expected;
    for (int i = 1; i <= 10; ++i) expected.push_back(L"Canal " + std::to_wstring(i));
    EXPECT_EQ(ListItems(channels), expected);
    EXPECT_EQ(ListSelection(channels), -1);

    EXPECT_FALSE(IsChecked(app.Control(IDC_chk_gardeconnection)));
    EXPECT_FALSE(IsChecked(app.Control(IDC_chk_gardeconnection2)));
    // The log pane starts with one empty line; the startup's lines come under it.
    EXPECT_EQ(TextOf(app.Control(IDC_Memo2)).substr(0, 2), L"\r\n");
}

TEST(MainWindow, TheLogoShowsEachPixelOfItsPicture) {
    if (ScreenDotsPerInch() != 96) GTEST_SKIP() << "drawn one to one at 96 dots per inch only";
    const Picture logo = LoadBmp4(SourceDir() / L"resources" / L"logo.bmp");
    ASSERT_EQ(logo.width, 148);
    ASSERT_EQ(logo.height, 40);
    Started app;
    ASSERT_NE(app.form, nullptr);
    SetForegroundWindow(app.form);
    RECT r{};
    GetWindowRect(app.Control(IDC_Image1), &r);
    ASSERT_EQ(Width(r), logo.width);
    ASSERT_EQ(Height(r), logo.height);
    // Its colours as stored, each pixel in its place: a misread table or order of the two
    // pixels of a byte shows here.
    std::vector<COLORREF> screen;
    EXPECT_TRUE(WaitUntil([&] { return (screen = ScreenPixels(r)) == logo.pixels; }, 5s));
    size_t wrong = 0;
    for (size_t i = 0; i < screen.size() && i < logo.pixels.size(); ++i)
        wrong += screen[i] != logo.pixels[i];
    EXPECT_EQ(wrong, 0u) << "of " << logo.pixels.size() << " pixels";
}

TEST(MainWindow, ClickingATabShowsItsPageAlone) {
    Started app;
    ASSERT_NE(app.form, nullptr);
    HWND pages = app.Control(IDC_PageControl1);
    const int pageIds[] = {IDC_Tab_zet, IDC_tab_repeteur, IDC_TabSheet1};
    // A page has a window from its first show on: one not shown yet is not there to be seen.
    auto shown = [&](int page) { return IsWindowVisible(FindControl(app.form, pageIds[page])); };
    EXPECT_EQ(FindControl(app.form, IDC_tab_repeteur), nullptr);
    EXPECT_EQ(FindControl(app.form, IDC_TabSheet1), nullptr);
    for (int tab : {1, 2, 0}) {
        ClickTab(pages, tab);
        EXPECT_TRUE(WaitUntil([&] { return shown(tab) != FALSE; }, 5s)) << "page " << tab;
        EXPECT_EQ(TabSelection(pages), tab);
        for (int other = 0; other < 3; ++other) {
            if (other == tab) continue;
            EXPECT_FALSE(shown(other)) << other;
        }
    }
}

// ---- Layout at 96 and 144 dots per inch -------------------------------------------------------

namespace {

// Position of a control in its parent's client area at 96 dots per inch; a size of -1 is not
// checked (labels size themselves to their text, whose width depends on font hinting). The
// controls docked inside the pages are checked against the page area instead, whose size
// depends on the tab row's height in the platform's theme.
struct Placement {
    int id;
    int parent;  // 0: the form
    int x, y, width, height;
};

const Placement kPlacements[] = {
    {IDC_Panel3, 0, 0, 0, 423, 49},
    {IDC_Image1, IDC_Panel3, 3, 4, 148, 40},
    {IDC_entref_lbl, IDC_Panel3, 166, 4, -1, 13},
    {IDC_Label3, IDC_Panel3, 166, 20, -1, 13},
    {IDC_Label2, IDC_Panel3, 172, 31, -1, 13},
    {IDC_live_btn, IDC_Panel3, 380, 11, 36, 28},
    {IDC_PageControl1, 0, 0, 49, 423, 122},
    {IDC_connect_quindo, IDC_Panel2, 6, 0, 36, 28},
    {IDC_ImgBtn1, IDC_Panel2, 6, 34, 36, 28},
    {IDC_connect_rpeteur, IDC_tab_repeteur, 376, 20, 36, 28},
    {IDC_Label1, IDC_TabSheet1, 1, 5, -1, 13},
    {IDC_voir_ip, IDC_TabSheet1, 156, 3, 36, 28},
    {IDC_Label8, IDC_TabSheet1, 3, 43, -1, 13},
    {IDC_imgbtn_1, IDC_TabSheet1, 156, 37, 36, 28},
    {IDC_list_process, IDC_TabSheet1, 198, 3, 214, 88},
    {IDC_grp_1, 0, 0, 171, 423, 121},
    {IDC_Memo2, IDC_grp_1, 2, 15, 419, 104},
    {IDC_Button1, IDC_grp_1, 186, 4, 21, 13},
    {IDC_Button3, IDC_grp_1, 394, -1, 21, 17},
};

class Layout : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(Layout, ControlsSitWhereDesignedScaledToTheScreen) {
    const int dpi = GetParam();
    ScreenDpi screen{DWORD(dpi)};
    Started app;
    ASSERT_NE(app.form, nullptr);
    ASSERT_TRUE(ShowEveryPage(app.Control(IDC_PageControl1)));

    // Scaling rounds each figure on its own, and docked sizes are differences of rounded
    // figures: one pixel either way is allowed once scaled.
    const double scale = dpi / 96.0;
    const int tolerance = dpi == 96 ? 0 : 1;
    auto expectNear = [&](int actual, int designed, const char* what, int id) {
        EXPECT_LE(std::abs(actual - designed * scale), tolerance + 0.5)
            << what << " of control " << id << ": " << actual << " for " << designed
            << " at 96 dpi";
    };

    RECT client = ClientRectOf(app.form);
    expectNear(Width(client), 423, "client width", 0);
    expectNear(Height(client), 292, "client height", 0);
    for (const Placement& p : kPlacements) {
        HWND hwnd = app.Control(p.id);
        HWND parent = p.parent ? app.Control(p.parent) : app.form;
        // A control that is missing fails here (Control), and is not measured.
        if (!hwnd || !parent) continue;
        RECT r = RectIn(hwnd, parent);
        // Nothing is cut off by its parent (the "S" button sits on the group's frame, by design).
        RECT inside = ClientRectOf(parent);
        if (p.x >= 0 && p.y >= 0) {
            EXPECT_GE(r.left, 0) << "control " << p.id;
            EXPECT_GE(r.top, 0) << "control " << p.id;
            EXPECT_LE(r.right, inside.right) << "control " << p.id;
            EXPECT_LE(r.bottom, inside.bottom) << "control " << p.id;
        }
        expectNear(r.left, p.x, "left", p.id);
        expectNear(r.top, p.y, "top", p.id);
        if (p.width >= 0) expectNear(Width(r), p.width, "width", p.id);
        expectNear(Height(r), p.height, "height", p.id);
    }

    // The three pages share one area inside the page control, below the tabs; the docked
    // controls divide it: check boxes along the bottom, Panel2 on the right, the lists in the
    // rest (ListBox1) or along the left (id_display).
    HWND pageControl = app.Control(IDC_PageControl1);
    RECT area = RectIn(app.Control(IDC_Tab_zet), pageControl);
    EXPECT_GT(area.top, 0);
    EXPECT_LE(area.right, Width(ClientRectOf(pageControl)));
    EXPECT_LE(area.bottom, Height(ClientRectOf(pageControl)));
    for (int page : {IDC_tab_repeteur, IDC_TabSheet1}) {
        RECT other = RectIn(app.Control(page), pageControl);
        EXPECT_TRUE(EqualRect(&area, &other)) << "page " << page;
    }
    const int pageWidth = Width(area), pageHeight = Height(area);
    struct Docked {
        int id, page;
        RECT expected;
    };
    const int check = int(std::lround(17 * scale)), panel = int(std::lround(61 * scale));
    const Docked docked[] = {
        {IDC_ListBox1, IDC_Tab_zet, {0, 0, pageWidth - panel, pageHeight - check}},
        {IDC_Panel2, IDC_Tab_zet, {pageWidth - panel, 0, pageWidth, pageHeight - check}},
        {IDC_chk_gardeconnection, IDC_Tab_zet, {0, pageHeight - check, pageWidth, pageHeight}},
        {IDC_id_display,
         IDC_tab_repeteur,
         {0, 0, int(std::lround(354 * scale)), pageHeight - check}},
        {IDC_chk_gardeconnection2,
         IDC_tab_repeteur,
         {0, pageHeight - check, pageWidth, pageHeight}},
    };
    for (const Docked& d : docked) {
        RECT r = RectIn(app.Control(d.id), app.Control(d.page));
        EXPECT_LE(std::abs(r.left - d.expected.left), tolerance) << "left of " << d.id;
        EXPECT_LE(std::abs(r.top - d.expected.top), tolerance) << "top of " << d.id;
        EXPECT_LE(std::abs(r.right - d.expected.right), tolerance) << "right of " << d.id;
        EXPECT_LE(std::abs(r.bottom - d.expected.bottom), tolerance) << "bottom of " << d.id;
    }
    // The ten channels fill the list's two columns of five, inside its client area, with no
    // scroll bar: "Canal 10", the last, is in view.
    HWND channels = app.Control(IDC_id_display);
    EXPECT_EQ(GetWindowLongW(channels, GWL_STYLE) & WS_HSCROLL, 0) << "a horizontal scroll bar";
    const RECT channelsClient = ClientRectOf(channels);
    for (int item : {4, 5, 9}) {
        RECT r{};
        ASSERT_NE(SendMessageW(channels, LB_GETITEMRECT, item, LPARAM(&r)), LB_ERR);
        RECT inside{};
        IntersectRect(&inside, &r, &channelsClient);
        EXPECT_TRUE(EqualRect(&inside, &r))
            << "item " << item << " at " << r.left << "," << r.top << "-" << r.right << ","
            << r.bottom << " outside " << channelsClient.right << "x" << channelsClient.bottom;
    }

    // At the design size the page area is about 415 x 94 (the tab row's height varies).
    EXPECT_LE(std::abs(pageWidth - 415 * scale), 6 * scale) << pageWidth;
    EXPECT_LE(std::abs(pageHeight - 94 * scale), 6 * scale) << pageHeight;
    if (dpi != 96) Screenshot(L"main-window-" + std::to_wstring(dpi) + L"dpi.png");
}

INSTANTIATE_TEST_SUITE_P(Dpi, Layout, ::testing::Values(96, 144),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

// In design pixels, whatever the screen's resolution: the layout test checks the scaling.
TEST(MainWindow, ResizingStretchesTheBandsAndMovesOnlyTheUpdateButton) {
    ScreenDpi screen{96};
    Started app;
    ASSERT_NE(app.form, nullptr);
    RECT frame{};
    GetWindowRect(app.form, &frame);
    SetWindowPos(app.form, nullptr, 0, 0, Width(frame) + 100, Height(frame) + 50,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(WaitUntil([&] { return Width(ClientRectOf(app.form)) == 523; }, 5s));
    ASSERT_EQ(Height(ClientRectOf(app.form)), 342);

    HWND panel3 = app.Control(IDC_Panel3);
    HWND group = app.Control(IDC_grp_1);
    RECT live = RectIn(app.Control(IDC_live_btn), panel3);
    EXPECT_EQ(live.left, 480) << "live_btn keeps its distance to the right edge";
    EXPECT_EQ(live.top, 11);
    EXPECT_EQ(Width(RectIn(panel3, app.form)), 523);
    EXPECT_EQ(Height(RectIn(panel3, app.form)), 49);
    RECT pages = RectIn(app.Control(IDC_PageControl1), app.form);
    EXPECT_EQ(Width(pages), 523);
    EXPECT_EQ(Height(pages), 122);
    RECT log = RectIn(group, app.form);
    EXPECT_EQ(log.top, 171);
    EXPECT_EQ(Width(log), 523);
    EXPECT_EQ(Height(log), 171);
    EXPECT_EQ(Width(RectIn(app.Control(IDC_Memo2), group)), 519);
    EXPECT_EQ(Height(RectIn(app.Control(IDC_Memo2), group)), 154);
    EXPECT_EQ(RectIn(app.Control(IDC_Button3), group).left, 394);
    EXPECT_EQ(RectIn(app.Control(IDC_Button1), group).left, 186);
    EXPECT_EQ(RectIn(app.Control(IDC_Image1), panel3).left, 3);
}

// ---- The log pane's "x" ------------------------------------------------------------------------

TEST(LogPane, XButtonClearsWhatThePaneHolds) {
    Started app;
    ASSERT_NE(app.form, nullptr);
    HWND memo = app.Control(IDC_Memo2);
    // Text the user typed, without a final line break.
    SendMessageW(memo, WM_SETTEXT, 0, LPARAM(L"Adresse IP:10.0.0.1\r\nnote de l'utilisateur"));
    ASSERT_EQ(TextOf(memo), L"Adresse IP:10.0.0.1\r\nnote de l'utilisateur");

    ClickButton(app.Control(IDC_Button1));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(memo).empty(); }, 5s)) << TextOf(memo).size();
    EXPECT_TRUE(MessageBoxes(app.program.Pid()).empty());
    EXPECT_TRUE(app.program.CloseAndWait());
}

// ---- The log pane's "S" ------------------------------------------------------------------------

// "&Oui" to "S" saves the pane, except a text in which no technician is found over a directory
// that has one: that one is refused with a message, the file keeps every byte and the list
// stays as it was.
TEST(LogPane, SaveRefusesATextWithoutTechniciansOverADirectoryWithSome) {
    const std::string withTechnicians = "[techniciens]\r\nAlice Martin=41424344\r\n";
    const std::wstring refusal =
        L"Le texte ne contient aucun technicien : le fichier INI n'a "
        L"pas \u00e9t\u00e9 modifi\u00e9.";
    const struct Case {
        const char* what;
        std::optional<std::string> file;  // none: no directory file
        std::wstring pane;                // empty: cleared by "x"
        bool saved;
    } cases[] = {
        {"empty pane, technicians in the file", withTechnicians, L"", false},
        {"log lines, technicians in the file", withTechnicians, L"Adresse IP:10.0.0.1\r\n", false},
        {"section without keys", withTechnicians, L"[techniciens]\r\n; aucun\r\n", false},
        {"log lines, no technician in the file", "[autres]\r\nx=1\r\n", L"Adresse IP:10.0.0.1\r\n",
         true},
        {"empty pane, no file", std::nullopt, L"", true},
        {"a technician, technicians in the file", withTechnicians,
         L"[techniciens]\r\nBruno=4546\r\n", true},
        // Read as the saved file is read: the mark is no part of the section's line.
        {"a technician after a byte-order mark", withTechnicians,
         L"\uFEFF[techniciens]\r\nBruno=4546\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder;
        const fs::path directory = folder.ProgramDir() / L"kalvane.ini";
        if (c.file) WriteFileBytes(directory, *c.file);
        Program program(folder.Exe());
        HWND form = program.WaitForMainWindow();
        ASSERT_NE(form, nullptr);
        HWND memo = FindControl(form, IDC_Memo2);
        HWND list = FindControl(form, IDC_ListBox1);
        const std::vector<std::wstring> names = ListItems(list);
        if (c.pane.empty()) {
            ClickButton(FindControl(form, IDC_Button1));
            ASSERT_TRUE(WaitUntil([&] { return TextOf(memo).empty(); }, 5s));
        } else {
            SendMessageW(memo, WM_SETTEXT, 0, LPARAM(c.pane.c_str()));
        }

        ClickButton(FindControl(form, IDC_Button3));
        auto question = WaitForMessageBox(program.Pid());
        ASSERT_TRUE(question);
        ASSERT_TRUE(PressMessageBoxButton(*question, L"&Oui"));
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(question->hwnd); }));
        if (c.saved) {
            EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(directory) == Narrow(c.pane); }));
            EXPECT_TRUE(fs::exists(directory));
            EXPECT_TRUE(MessageBoxes(program.Pid()).empty());
        } else {
            auto box = WaitForMessageBox(program.Pid());
            ASSERT_TRUE(box) << "no message";
            EXPECT_EQ(box->text, refusal);
            ASSERT_TRUE(PressMessageBoxButton(*box, L"OK"));
            EXPECT_EQ(ReadFileBytes(directory), *c.file);
            EXPECT_EQ(ListItems(list), names);
            EXPECT_EQ(TextOf(memo), c.pane);
        }
        EXPECT_TRUE(program.CloseAndWait());
    }
}

// ---- Painting ---------------------------------------------------------------------------------

// Repaints of the whole window and the pointer going over an image button and away again leave
// the program's GDI objects as they were: a paint keeps no object and leaks none. Only where the
// system counts a process's GDI objects (Wine's GetGuiResources answers 0).
TEST(Painting, RepaintsAndHoversLeaveTheGdiObjectsAsTheyWere) {
    Started app;
    ASSERT_NE(app.form, nullptr);
    HWND button = app.Control(IDC_live_btn);
    ASSERT_NE(button, nullptr);
    SetForegroundWindow(app.form);
    RECT r{};
    GetWindowRect(button, &r);
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2, outsideX = r.left - 60;
    ASSERT_TRUE(MouseMove(outsideX, y)) << "xdotool cannot be run";
    Sleep(300ms);
    const DWORD before = GetGuiResources(app.program.Process(), GR_GDIOBJECTS);

    for (int i = 0; i < 200; ++i)
        RedrawWindow(app.form, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(MouseMove(x, y));
        Sleep(30ms);
        ASSERT_TRUE(MouseMove(outsideX, y));
        Sleep(30ms);
    }
    Sleep(300ms);
    ASSERT_FALSE(app.program.HasExited());
    const DWORD after = GetGuiResources(app.program.Process(), GR_GDIOBJECTS);
    if (before == 0) GTEST_SKIP() << "this system does not report a process's GDI objects";
    EXPECT_EQ(after, before);
    EXPECT_TRUE(app.program.CloseAndWait());
}
