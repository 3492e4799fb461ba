// End-to-end: the support tools of the window. The three web shortcuts, clicked and pressed by
// keyboard, with Wine's browser launcher pointed at a recorder script, and the logo's hidden
// alert: a Ctrl-click made with
// real input (xdotool), with and without alerte.wav, and a click without Ctrl.
#include <gtest/gtest.h>

#include <sstream>

#include "Harness.h"
#include "app/ControlIds.h"

using namespace e2e;

namespace {

const wchar_t* const kAlertLine = L"Merci de me r\u00e9pondre ...";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// While it lives, Wine's browser launcher (HKCU\Software\Wine\WineBrowser "Browsers") runs a
// script that appends each address it gets to a file, one a line; the setting is put back
// afterwards.
class BrowserRecorder {
  public:
    BrowserRecorder() {
        folder_ = fs::temp_directory_path() /
                  (L"kalvane-browser-" + std::to_wstring(GetCurrentProcessId()));
        fs::create_directories(folder_);
        record_ = folder_ / L"addresses.txt";
        fs::path script = folder_ / L"record.sh";
        WriteFileBytes(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                                   Narrow(UnixPathOf(record_)) + "'\n");
        scriptUnix_ = UnixPathOf(script);
        ready_ = !scriptUnix_.empty() && RunUnix(L"/bin/chmod 755 '" + scriptUnix_ + L"'") == 0;

        DWORD disposition = 0;
        HKEY opened = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                            &opened, &disposition) != ERROR_SUCCESS) {
            ready_ = false;
            return;
        }
        key_.Reset(opened);
        createdKey_ = disposition == REG_CREATED_NEW_KEY;
        DWORD size = 0;
        if (RegQueryValueExW(key_.Get(), kValue, nullptr, &previousType_, nullptr, &size) ==
            ERROR_SUCCESS) {
            previous_.emplace(size, '\0');
            RegQueryValueExW(key_.Get(), kValue, nullptr, &previousType_,
                             reinterpret_cast<BYTE*>(previous_->data()), &size);
        }
        RegSetValueExW(key_.Get(), kValue, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(scriptUnix_.c_str()),
                       DWORD((scriptUnix_.size() + 1) * sizeof(wchar_t)));
    }
    ~BrowserRecorder() {
        if (key_) {
            if (previous_)
                RegSetValueExW(key_.Get(), kValue, 0, previousType_,
                               reinterpret_cast<const BYTE*>(previous_->data()),
                               DWORD(previous_->size()));
            else
                RegDeleteValueW(key_.Get(), kValue);
            key_.Reset();
            if (createdKey_) RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
        }
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    BrowserRecorder(const BrowserRecorder&) = delete;
    BrowserRecorder& operator=(const BrowserRecorder&) = delete;

    bool Ready() const { return ready_; }
    // The addresses received, in order. Wine's launcher writes an address without a path in
    // its canonical form, with the root "/": that slash is taken off again here.
    std::vector<std::string> Addresses() const {
        std::vector<std::string> addresses = Lines(ReadFileBytes(record_));
        for (std::string& address : addresses) {
            size_t host = address.find("://");
            if (host != std::string::npos && address.find('/', host + 3) == address.size() - 1)
                address.pop_back();
        }
        return addresses;
    }

  private:
    static constexpr const wchar_t* kKey = L"Software\\Wine\\WineBrowser";
    static constexpr const wchar_t* kValue = L"Browsers";
    fs::path folder_, record_;
    std::wstring scriptUnix_;
    bool ready_ = false;
    platform::OwnedRegistryKey key_;
    bool createdKey_ = false;
    std::optional<std::string> previous_;
    DWORD previousType_ = REG_SZ;
};

// A short tone as an 8 kHz, 8-bit mono WAV file.
std::string ToneWav() {
    const uint32_t rate = 8000, samples = 4000;
    std::string data;
    for (uint32_t i = 0; i < samples; ++i) data += char((i / 8) % 2 ? 0xC0 : 0x40);
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    return "RIFF" + u32(36 + samples) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
           u32(rate) + u16(1) + u16(8) + "data" + u32(samples) + data;
}

// The multimedia system's own text for an error code, as the program gets it.
std::wstring MciErrorText(DWORD error) {
    HMODULE winmm = LoadLibraryW(L"winmm.dll");
    using GetText = BOOL(WINAPI*)(DWORD, wchar_t*, UINT);
    auto getText = reinterpret_cast<GetText>(
        reinterpret_cast<void*>(GetProcAddress(winmm, "mciGetErrorStringW")));
    wchar_t text[256] = {};
    if (!getText || !getText(error, text, 256)) return {};
    return text;
}

struct Started {
    explicit Started(bool withSound) {
        if (withSound) WriteFileBytes(folder.ProgramDir() / L"alerte.wav", ToneWav());
        program.emplace(folder.Exe());
        form = program->WaitForMainWindow();
        if (form) memo = FindControl(form, IDC_Memo2);
    }
    ProgramFolder folder;
    std::optional<Program> program;
    HWND form = nullptr, memo = nullptr;
};

// A real left click on the control's centre, with Ctrl held down or not.
bool RealClick(HWND control, bool withCtrl) {
    POINT centre = CentreOnScreen(control);
    // Without a window manager the keyboard goes to the window under the pointer.
    if (!MouseMove(centre.x, centre.y)) return false;
    if (withCtrl && RunUnix(L"/usr/bin/xdotool keydown ctrl") != 0) return false;
    bool clicked = RunUnix(L"/usr/bin/xdotool click 1") == 0;
    if (withCtrl) clicked = RunUnix(L"/usr/bin/xdotool keyup ctrl") == 0 && clicked;
    return clicked;
}

size_t Count(const std::wstring& text, const std::wstring& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

// ---- Web shortcuts ---------------------------------------------------------------------------

TEST(WebShortcuts, EachButtonHandsItsAddressToTheBrowserAndLogsNothing) {
    BrowserRecorder recorder;
    ASSERT_TRUE(recorder.Ready());
    Started app(false);
    ASSERT_NE(app.form, nullptr);
    const std::wstring paneBefore = TextOf(app.memo);

    const struct Case {
        int id;
        const char* address;
        const wchar_t* key;  // the key pressed on the focused button; none: a click
    } cases[] = {
        {IDC_voir_ip, "http://ipcheck.localhost", nullptr},
        {IDC_imgbtn_1, "http://teamviewer.localhost/fr/index.aspx", nullptr},
        {IDC_live_btn, "https://download.localhost/_dl/fichiers/kalvane.exe", nullptr},
        // A second click opens the page again: nothing is remembered.
        {IDC_voir_ip, "http://ipcheck.localhost", nullptr},
        // Enter and Space on a button reached by Tab open what its click opens.
        {IDC_voir_ip, "http://ipcheck.localhost", L"Return"},
        {IDC_imgbtn_1, "http://teamviewer.localhost/fr/index.aspx", L"space"},
        {IDC_live_btn, "https://download.localhost/_dl/fichiers/kalvane.exe", L"space"},
    };
    // The keys go to the window under the pointer: an empty spot of the band. The page "Outils"
    // holds two of the buttons.
    POINT spot{320, 8};
    ClientToScreen(app.form, &spot);
    ASSERT_TRUE(MouseMove(spot.x, spot.y));
    HWND pages = FindControl(app.form, IDC_PageControl1);
    ClickTab(pages, 2);
    ASSERT_TRUE(WaitUntil([&] { return TabSelection(pages) == 2; }, 5s));
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + (c.key ? " by " + Narrow(c.key) : ""));
        HWND button = FindControl(app.form, c.id);
        ASSERT_NE(button, nullptr);
        if (c.key) {
            ASSERT_TRUE(TabUntilFocused(button));
            ASSERT_TRUE(PressKeys(c.key));
        } else {
            ClickImageButton(button);
        }
        expected.push_back(c.address);
        EXPECT_TRUE(WaitUntil([&] { return recorder.Addresses().size() >= expected.size(); }, 30s));
        EXPECT_EQ(recorder.Addresses(), expected);
    }
    Sleep(500ms);
    EXPECT_EQ(TextOf(app.memo), paneBefore);
    EXPECT_TRUE(MessageBoxes(app.program->Pid()).empty());
}

// ---- Logo alert --------------------------------------------------------------------------------

TEST(LogoAlert, CtrlClickLogsAndPlaysAPlainClickDoesNothing) {
    Started app(true);
    ASSERT_NE(app.form, nullptr);
    HWND logo = FindControl(app.form, IDC_Image1);
    ASSERT_NE(logo, nullptr);
    const std::wstring paneBefore = TextOf(app.memo);

    ASSERT_TRUE(RealClick(logo, false)) << "xdotool could not click";
    Sleep(1s);
    EXPECT_EQ(TextOf(app.memo), paneBefore);
    EXPECT_TRUE(MessageBoxes(app.program->Pid()).empty());

    // The second Ctrl-click comes while the first sound may still play: it starts again.
    for (size_t clicks = 1; clicks <= 2; ++clicks) {
        ASSERT_TRUE(RealClick(logo, true));
        EXPECT_TRUE(WaitUntil([&] { return Count(TextOf(app.memo), kAlertLine) == clicks; }, 10s))
            << Narrow(TextOf(app.memo));
    }
    EXPECT_EQ(TextOf(app.memo), paneBefore + kAlertLine + L"\r\n" + kAlertLine + L"\r\n");
    Sleep(1s);
    for (const auto& box : MessageBoxes(app.program->Pid()))
        ADD_FAILURE() << "unexpected box: " << Narrow(box.text);
}

TEST(LogoAlert, CtrlClickWithoutTheSoundFileShowsTheSystemsReason) {
    Started app(false);
    ASSERT_NE(app.form, nullptr);
    HWND logo = FindControl(app.form, IDC_Image1);
    ASSERT_NE(logo, nullptr);
    const std::wstring paneBefore = TextOf(app.memo);

    ASSERT_TRUE(RealClick(logo, true)) << "xdotool could not click";
    auto box = WaitForMessageBox(app.program->Pid());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, L"Erreur");
    const std::wstring reason = MciErrorText(275);  // MCIERR_FILE_NOT_FOUND
    ASSERT_FALSE(reason.empty());
    EXPECT_EQ(box->text, L"Une erreur est survenue lors de l'ouverture du fichier : \r" + reason)
        << Narrow(box->text);
    EXPECT_EQ(box->buttons, (std::vector<std::wstring>{L"OK"}));
    // The line is written before the sound is tried.
    EXPECT_EQ(TextOf(app.memo), paneBefore + kAlertLine + L"\r\n");
    EXPECT_TRUE(PressMessageBoxButton(*box, L"OK"));
}
