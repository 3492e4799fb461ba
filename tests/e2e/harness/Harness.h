// Driver for the end-to-end tests: starts kalvane.exe in a temporary program folder and reads
// and drives its window from this second process through Win32 alone, as automation would.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Handles.h"

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

inline constexpr Millis kDefaultTimeout = 20s;
// How long a program may take to close when asked at the end of a test: the close sequence polls
// for 5 s, then terminates what is left with 2 s for each.
inline constexpr Millis kCloseTimeout = 20s;

// ---- Text and paths ---------------------------------------------------------------------------

// UTF-8 to UTF-16 and back.
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);
// The Unix name of a Windows path, through Wine's own kernel32 export; empty if unknown.
std::wstring UnixPathOf(const fs::path& path);

// ---- Paths and files ------------------------------------------------------------------------

// The kalvane.exe under test: KALVANE_EXE from the environment, else the path the build gave.
fs::path KalvaneExe();
// The test build's own kalvane.exe, whatever KALVANE_EXE says: the same sources with the test
// hooks that some tests set through the environment (a slow name server, the repeater's port).
fs::path TestBuildExe();
// The WinVNC.exe stand-in, if the build has one (KALVANE_VNCSTUB, else the build's path).
std::optional<fs::path> VncStubExe();
// The source tree (for the artwork the program is built from).
fs::path SourceDir();
// Where screenshots go: KALVANE_ARTIFACTS_DIR (a Unix or Windows path), else the build's.
fs::path ArtifactsDir();
// "/work/x" -> "Z:\work\x"; a Windows path is returned as it is.
std::wstring WindowsPathOf(const std::string& path);

std::string ReadFileBytes(const fs::path& path);
void WriteFileBytes(const fs::path& path, const std::string& bytes);

// A fresh folder tree for one test, removed when the object goes:
//   Root()            the parent folder (where ..\versions.ini and ..\qorvel.ini live)
//   ProgramFolder()   Root()\kalvane, holding the program under its chosen name
class ProgramFolder {
  public:
    struct Options {
        std::wstring exeName = L"kalvane.exe";
        // The program copied in under exeName; empty: KalvaneExe().
        fs::path program = {};
        // The server folders "32" and "64" (with the stand-in, when there is one), which the
        // startup needs in the working directory.
        bool serverFolders = true;
    };
    ProgramFolder();
    explicit ProgramFolder(const Options& options);
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const fs::path& Root() const { return root_; }
    const fs::path& ProgramDir() const { return program_; }
    fs::path Exe() const { return program_ / exeName_; }

  private:
    fs::path root_;
    fs::path program_;
    std::wstring exeName_;
};

// ---- The program under test ------------------------------------------------------------------

// A process started by StartProcess: its handle and its id.
struct StartedProcess {
    platform::OwnedHandle process;
    DWORD pid = 0;
};

// Starts exe, its quoted name followed by arguments as command line, in workingDir; fails the
// test and returns an empty StartedProcess when it cannot.
StartedProcess StartProcess(const fs::path& exe, const std::wstring& arguments,
                            const fs::path& workingDir);

// The identifiers of the running processes whose file lies in `folder` or below it.
std::vector<DWORD> ProcessesUnder(const fs::path& folder);

// One started program. The destructor closes it and, if it does not end, terminates it and
// every process started from the program folder, so no test leaves a process behind.
class Program {
  public:
    // Starts exe with workingDir as its current directory (the program folder by default).
    explicit Program(const fs::path& exe, const fs::path& workingDir = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    DWORD Pid() const { return pid_; }
    HANDLE Process() const { return process_.Get(); }
    // The visible main window ("TForm1") of the process, once it has made the band's label and
    // logo windows, which it makes as it first shows; fails the test after the timeout.
    HWND WaitForMainWindow(Millis timeout = kDefaultTimeout);
    HWND MainWindow() const { return main_; }
    bool HasExited() const;
    // Asks the window to close (WM_CLOSE) and waits for the process to end.
    bool CloseAndWait(Millis timeout = kDefaultTimeout);
    bool WaitForExit(Millis timeout = kDefaultTimeout);
    DWORD ExitCode() const;
    // What a program that did not close shows: for the failure message.
    std::wstring DescribeUnclosed() const;
    // Terminates the program and every process whose file lies under `folder`.
    void Kill();

  private:
    fs::path folder_;
    platform::OwnedHandle process_;
    DWORD pid_ = 0;
    HWND main_ = nullptr;
};

// ---- Waiting ------------------------------------------------------------------------------

// A timeout of the harness as it applies on this machine: times KALVANE_E2E_TIME_FACTOR (a whole
// number, default 1), for programs that run through an emulator at a fraction of their speed.
Millis Stretched(Millis timeout);
// Polls every 50 ms until pred holds or the (stretched) timeout passes; returns pred's last value.
bool WaitUntil(const std::function<bool()>& pred, Millis timeout = kDefaultTimeout);
void Sleep(Millis duration);

// ---- Windows and controls --------------------------------------------------------------------

std::wstring ClassNameOf(HWND hwnd);
// WM_GETTEXT through SendMessageTimeout, so edit controls of the other process answer too.
std::wstring TextOf(HWND hwnd);
// The descendant of root with this control identifier (depth-first), or null.
HWND FindControl(HWND root, int id);
// Top-level visible windows of the process with this class name.
std::vector<HWND> TopLevelWindows(DWORD pid, const std::wstring& className);

// The window's rectangle in client coordinates of `reference` (usually the form).
RECT RectIn(HWND hwnd, HWND reference);
RECT ClientRectOf(HWND hwnd);
POINT CentreOnScreen(HWND hwnd);
int Width(const RECT& r);
int Height(const RECT& r);

// List boxes.
std::vector<std::wstring> ListItems(HWND list);
int ListSelection(HWND list);
// Selects an item as a user would: the selection, then LBN_SELCHANGE to the list's parent.
void SelectListItem(HWND list, int index);

// Tab control (read through memory of the program's process: TCM_GETITEM is not marshalled).
std::vector<std::wstring> TabItems(HWND tab);
int TabSelection(HWND tab);
// The tab's rectangle in the tab control's client coordinates.
RECT TabItemRect(HWND tab, int index);
// Picks a tab as a user does, with a click on it (as window messages), so that the control
// tells its parent (TCN_SELCHANGE) as for a real click.
void ClickTab(HWND tab, int index);
// Shows every page of the tab control once, with ClickTab, and comes back to the first: a page
// makes its controls when it is first shown. False when a page was not picked within 5 s.
bool ShowEveryPage(HWND tab);
// Waits up to 5 s until the tab control's selection is `index`, then until the program has
// answered after the pick, whose handlers make a page's controls at its first show.
bool WaitForPage(HWND tab, int index);

bool IsChecked(HWND button);
// Posted, not sent: a handler that opens a modal box must not block the test.
void ClickButton(HWND button);
// Mouse press and release at the centre of the control, as window messages.
void ClickImageButton(HWND button);

// A 24-bit BMP file's pixels, row by row from the top (empty when the file is not one).
struct Picture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
Picture LoadBmp24(const fs::path& file);

// ---- Real input and the screen ------------------------------------------------------------------

// Moves the real pointer (xdotool); returns false when xdotool cannot be run.
bool MouseMove(int x, int y);
bool MouseDown();
bool MouseUp();
bool MouseClick(int x, int y);
// Presses keys on the real keyboard (xdotool key), named as X names them: "Tab", "shift+Tab",
// "Escape", "Return", "space", "Right", "alt+F4". Without a window manager the keys go to the
// window under the pointer, so put the pointer on the window first. False when xdotool fails.
bool PressKeys(const std::wstring& keys);
// The window that has the keyboard focus in the thread of `window` (null when none).
HWND FocusedWindow(HWND window);
// Presses Tab (real keys, at most `presses` times) until `control` has the focus; false when
// it never gets it. The pointer must rest on the window.
bool TabUntilFocused(HWND control, int presses = 16);
// A real click on the header of the tab control's tab `index`.
bool RealClickOnTab(HWND tab, int index);
// Runs a command line in bash on the Unix side (programs by their path, /usr/bin/x) and waits;
// returns its exit status, or -1 when it did not end in time.
int RunUnix(const std::wstring& commandLine, Millis timeout = kDefaultTimeout);
COLORREF ScreenPixel(int x, int y);
// The pixels that draw puts on a width x height 32-bit picture (black at first), row by row
// from the top.
std::vector<COLORREF> DrawnPixels(int width, int height, const std::function<void(HDC)>& draw);
// The screen's pixels in a rectangle of screen coordinates, row by row from the top.
std::vector<COLORREF> ScreenPixels(const RECT& area);
// A screenshot of the whole screen into ArtifactsDir()/name (PNG); false on failure.
bool Screenshot(const std::wstring& name);

// ---- The notification area (Wine's) ------------------------------------------------------------

// Wine without an X tray shows the icons in a window of its own ("Wine System Tray", of the
// desktop's explorer), one child window per icon: those children, none when no icon is shown.
std::vector<HWND> NotificationIcons();
// The texts of every tool of every tooltip control of the notification area's process: each
// icon's tooltip, and the notification it shows.
std::vector<std::wstring> NotificationAreaTexts();

// ---- Message boxes -------------------------------------------------------------------------

struct MessageBoxView {
    HWND hwnd = nullptr;
    std::wstring caption;
    std::wstring text;                  // the static texts, joined with "\n"
    std::vector<std::wstring> buttons;  // captions, in child order
};

std::vector<MessageBoxView> MessageBoxes(DWORD pid);
// The first message box of the process to appear within the timeout.
std::optional<MessageBoxView> WaitForMessageBox(DWORD pid, Millis timeout = kDefaultTimeout);
// Presses the box's button with this caption ("OK", "&Oui"...); false when it has none.
bool PressMessageBoxButton(const MessageBoxView& box, const std::wstring& caption);

// ---- Settings of the Wine prefix ------------------------------------------------------------

// The Windows the tests run on: "64" on 64-bit Windows (a 32-bit process under WOW64 included),
// "32" on 32-bit Windows, after the system's own processor architecture. It names the server
// folder the program picks and ends its caption.
std::wstring WindowsBits();
// The other server folder: "32" for "64" and "64" for "32".
std::wstring OtherBits(const std::wstring& bits);
// The caption of the main window on this Windows: "Kalvane v2.06  OS=" and WindowsBits().
std::wstring MainCaption();
// The screen resolution programs start with: HKCU\Control Panel\Desktop LogPixels, else 96.
int ScreenDotsPerInch();

// Sets HKCU\Control Panel\Desktop LogPixels for the programs started while the object lives,
// and puts the previous value back afterwards.
class ScreenDpi {
  public:
    explicit ScreenDpi(DWORD dotsPerInch);
    ~ScreenDpi();
    ScreenDpi(const ScreenDpi&) = delete;
    ScreenDpi& operator=(const ScreenDpi&) = delete;

  private:
    std::optional<DWORD> previous_;
};

}  // namespace e2e
