// Driver for the end-to-end tests: everything here works from a second process, through the
// same Win32 calls that screen readers and automation tools use.
#include "Harness.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/BmpFile.h"
#include "app/ControlIds.h"

namespace e2e {

namespace {

// Our coordinates must be the program's physical pixels, whatever resolution it runs at.
const bool kDpiAware = [] {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    // Runs as a static initialiser, so it takes effect before the tests look at windows or
    // coordinates. The function is looked up by name because older versions of user32.dll do not
    // export it, and a direct import would stop the harness from loading there.
    auto set = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    // The value -3 is tried only when -4 is refused, and the older SetProcessDPIAware below only
    // when both are refused or the function is absent.
    if (set && (set(reinterpret_cast<HANDLE>(-4)) || set(reinterpret_cast<HANDLE>(-3))))
        return true;
    return SetProcessDPIAware() != FALSE;
}();

// An unset variable and an empty one both give "", which lets the path functions below fall back
// with a plain empty() test. Building a std::string from the null pointer itself would be
// undefined.
std::string EnvVar(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Works on its own copy, so callers keep their text. ProcessesUnder lowers both sides of its
// comparison with it, since Windows paths ignore case.
std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return wchar_t(std::towlower(c)); });
    return text;
}

// Memory inside the program's process, for messages whose pointers Windows does not marshal.
class RemoteMemory {
  public:
    // Check the object with operator bool before use: if the process cannot be opened or the
    // allocation fails, address_ stays null and nothing else reports it.
    RemoteMemory(HWND hwnd, size_t size) : size_(size) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        // PROCESS_VM_OPERATION is needed to allocate and free, the other two rights for Write and
        // Read.
        process_.Reset(
            OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid));
        if (process_)
            address_ = VirtualAllocEx(process_.Get(), nullptr, size, MEM_COMMIT | MEM_RESERVE,
                                      PAGE_READWRITE);
    }
    // Closing the process handle would not release the block, which would stay allocated in the
    // other process until that ends. process_ is destroyed after this body, so the handle is still
    // open here. MEM_RELEASE requires a size of 0.
    ~RemoteMemory() {
        if (address_) VirtualFreeEx(process_.Get(), address_, 0, MEM_RELEASE);
    }
    explicit operator bool() const { return address_ != nullptr; }
    // This address means something only in the other process. Use it for arithmetic and as a
    // message parameter, and never dereference it here.
    char* Address() const { return static_cast<char*>(address_); }
    // The offset counts bytes from the start of the block. Nothing checks it against the allocated
    // size, so callers must stay within what they asked for.
    bool Write(size_t offset, const void* data, size_t size) {
        return WriteProcessMemory(process_.Get(), Address() + offset, data, size, nullptr);
    }
    bool Read(size_t offset, void* data, size_t size) const {
        return ReadProcessMemory(process_.Get(), Address() + offset, data, size, nullptr);
    }

  private:
    platform::OwnedHandle process_;
    void* address_ = nullptr;
    size_t size_;
};

// No SMTO_ABORTIFHUNG: on a loaded machine a window that has not fetched a message for 5 s
// counts as hung, and its texts would be read as empty instead of after a short wait.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    // A window that does not answer within 15 s, or no longer exists, gives -1. That equals
    // LB_ERR, and the loops over item counts then run zero times, so callers need no separate
    // error path.
    if (!SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_NORMAL, 15000, &result)) return -1;
    return LRESULT(result);
}

// Numbers the folders made by this process; atomic, so two threads cannot draw the same number.
std::atomic<int> folderCounter{0};

}  // namespace

// ---- Text and paths ---------------------------------------------------------------------------

std::wstring Widen(const std::string& text) {
    // A length of 0 is an error for MultiByteToWideChar, so empty text has to be answered first.
    if (text.empty()) return {};
    // The first call only measures, the second converts. Because the length is passed explicitly,
    // no terminator is counted: the two UTF-8 bytes of "é" give n = 1.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
    return wide;
}

std::string Narrow(const std::wstring& text) {
    if (text.empty()) return {};
    // Measures and then converts, as in Widen. The last two arguments must be null for CP_UTF8, or
    // the call fails.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string bytes(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), n, nullptr,
                        nullptr);
    return bytes;
}

std::wstring UnixPathOf(const fs::path& path) {
    using Convert = char*(CDECL*)(const wchar_t*);
    // Only Wine's kernel32.dll exports this function. On real Windows the lookup gives null and
    // the result is empty, which callers take to mean that no Unix side can be reached.
    auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* unixPath = convert ? convert(path.c_str()) : nullptr;
    if (!unixPath) return {};
    std::wstring result = Widen(unixPath);
    // Wine allocates the string on the process heap and leaves it to the caller to free, so it is
    // released after the copy above.
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

// ---- Paths and files ------------------------------------------------------------------------

std::wstring WindowsPathOf(const std::string& path) {
    std::wstring wide = Widen(path);
    // Only text that starts with a slash is converted: "/home/a" becomes "Z:\home\a", as Wine maps
    // Z: to the Unix root by default. A Windows path or an empty one passes through unchanged.
    if (wide.empty() || wide[0] != L'/') return wide;
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return L"Z:" + wide;
}

fs::path KalvaneExe() {
    // The environment variable wins over the path compiled in. With neither, the path is empty and
    // the copy in ProgramFolder's constructor fails.
    std::string fromEnv = EnvVar("KALVANE_EXE");
#ifdef KALVANE_EXE_PATH
    if (fromEnv.empty()) fromEnv = KALVANE_EXE_PATH;
#endif
    return fs::path(WindowsPathOf(fromEnv));
}

fs::path TestBuildExe() {
#ifdef KALVANE_EXE_PATH
    return fs::path(WindowsPathOf(KALVANE_EXE_PATH));
#else
    return KalvaneExe();
#endif
}

std::optional<fs::path> VncStubExe() {
    std::string fromEnv = EnvVar("KALVANE_VNCSTUB");
#ifdef KALVANE_VNCSTUB_PATH
    if (fromEnv.empty()) fromEnv = KALVANE_VNCSTUB_PATH;
#endif
    // Unlike KalvaneExe, having no path at all is a normal answer here: ProgramFolder then leaves
    // the server folders empty.
    if (fromEnv.empty()) return std::nullopt;
    return fs::path(WindowsPathOf(fromEnv));
}

fs::path SourceDir() {
    std::string dir = EnvVar("KALVANE_SOURCE_DIR");
#ifdef KALVANE_SOURCE_PATH
    if (dir.empty()) dir = KALVANE_SOURCE_PATH;
#endif
    return fs::path(WindowsPathOf(dir));
}

fs::path ArtifactsDir() {
    std::string dir = EnvVar("KALVANE_ARTIFACTS_DIR");
#ifdef KALVANE_ARTIFACTS_PATH
    if (dir.empty()) dir = KALVANE_ARTIFACTS_PATH;
#endif
    // With no folder configured, artifacts go to the temporary directory, so the result is a
    // usable path in either case.
    fs::path path = dir.empty() ? fs::temp_directory_path() : fs::path(WindowsPathOf(dir));
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that cannot be made does not end
    // a test that only wanted to save a picture.
    fs::create_directories(path, ignored);
    return path;
}

std::string ReadFileBytes(const fs::path& path) {
    // A file that cannot be opened gives an empty string, the same as an empty file; check for
    // existence first where the difference matters. Binary mode keeps line ends as they are on
    // disk.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // Binary mode matters for the shell script that UnixShell writes through here: text mode would
    // turn each line feed into CR LF, and bash would read the CR as part of the commands.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

ProgramFolder::ProgramFolder() : ProgramFolder(Options{}) {}

ProgramFolder::ProgramFolder(const Options& options) : exeName_(options.exeName) {
    // Three parts keep the name unique, as in kalvane-e2e-1234-567890-1: the process id separates
    // test runs going on at once, the tick count separates a reused process id from a folder left
    // behind, and the counter separates folders made within one tick.
    root_ = fs::temp_directory_path() /
            (L"kalvane-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++folderCounter));
    program_ = root_ / L"kalvane";
    fs::create_directories(program_);
    // This overload throws when the copy fails, so a missing program stops the test in the
    // constructor, before anything tries to start it.
    fs::copy_file(options.program.empty() ? KalvaneExe() : options.program, Exe(),
                  fs::copy_options::overwrite_existing);
    if (options.serverFolders) {
        for (const wchar_t* bits : {L"32", L"64"}) {
            fs::create_directories(program_ / bits);
            if (auto stub = VncStubExe(); stub && fs::exists(*stub))
                fs::copy_file(*stub, program_ / bits / L"WinVNC.exe",
                              fs::copy_options::overwrite_existing);
        }
    }
}

ProgramFolder::~ProgramFolder() {
    // Files of a program that just ended may stay locked for a moment.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // The error code keeps remove_all from throwing out of a destructor. After 20 tries with
        // 100 ms pauses, about two seconds, the folder is left where it is and the test is not
        // failed for it.
        std::error_code error;
        fs::remove_all(root_, error);
        if (!error) return;
        ::Sleep(100);
    }
}

// ---- The program under test ------------------------------------------------------------------

StartedProcess StartProcess(const fs::path& exe, const std::wstring& arguments,
                            const fs::path& workingDir) {
    // The arguments are joined straight onto the closing quote, so a non-empty string must begin
    // with a space. The quotes keep a path with spaces in one piece.
    std::wstring commandLine = L"\"" + exe.wstring() + L"\"" + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // Wine now and then fails a start with ERROR_INTERNAL_ERROR while the previous test's
    // processes are still going away; a second try a moment later succeeds.
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) ::Sleep(500);
        // CreateProcessW may write into its command line, which is why the string is not const and
        // is passed through data(). Handles are not inherited, so the child keeps none of the
        // harness's files open.
        if (CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           workingDir.c_str(), &startup, &info)) {
            error = ERROR_SUCCESS;
            break;
        }
        error = GetLastError();
        // Any other error, such as a missing file, would only repeat itself, so it ends the loop
        // at once. The retries add at most two pauses of 500 ms.
        if (error != ERROR_INTERNAL_ERROR) break;
        std::fprintf(stderr, "note: starting %s failed with error %lu, trying again\n",
                     exe.string().c_str(), error);
    }
    if (error != ERROR_SUCCESS) {
        // ADD_FAILURE marks the test as failed but does not leave it. The empty result must
        // therefore be harmless for the caller: Program treats a missing process as one that has
        // exited.
        ADD_FAILURE() << "cannot start " << exe.string() << " (error " << error << ")";
        return {};
    }
    // Taking ownership closes the thread handle on return; the process keeps running.
    const platform::OwnedHandle thread(info.hThread);  // not needed
    return {platform::OwnedHandle(info.hProcess), info.dwProcessId};
}

std::vector<DWORD> ProcessesUnder(const fs::path& folder) {
    std::wstring prefix = Lower(folder.wstring());
    std::vector<DWORD> pids;
    if (prefix.empty()) return pids;
    // The closing backslash makes the match stop at a folder boundary. Without it, "c:\t\kalvane"
    // would also match "c:\t\kalvane2\a.exe", and Kill would end a process that belongs to another
    // folder.
    if (prefix.back() != L'\\') prefix += L'\\';
    const platform::OwnedSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return pids;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
         more = Process32NextW(snapshot.Get(), &entry)) {
        const platform::OwnedHandle process(
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        // Processes that have ended since the snapshot, or that this user may not open, are passed
        // over.
        if (!process) continue;
        wchar_t image[MAX_PATH * 2];
        // Counts characters, not bytes: on input the room in the buffer, on output the length of
        // the path.
        DWORD size = DWORD(std::size(image));
        if (QueryFullProcessImageNameW(process.Get(), 0, image, &size) &&
            Lower(image).rfind(prefix, 0) == 0)
            pids.push_back(entry.th32ProcessID);
    }
    return pids;
}

// Only starts the process; call WaitForMainWindow before using its window. folder_ is taken from
// the program file and not from the working folder, because Kill later looks for processes by
// where their image lies.
Program::Program(const fs::path& exe, const fs::path& workingDir) : folder_(exe.parent_path()) {
    StartedProcess started = StartProcess(exe, L"", workingDir.empty() ? folder_ : workingDir);
    process_ = std::move(started.process);
    pid_ = started.pid;
}

Program::~Program() {
    // After a failed start, which StartProcess has already reported, there is nothing to close or
    // describe.
    if (!process_) return;
    // A program that does not close when asked is a fault the user would meet (a window that
    // stays after its close button): the test fails, and only then is the program terminated.
    if (!HasExited() && !CloseAndWait(kCloseTimeout)) {
        // The description and the screenshot are taken before Kill, while the window and its
        // message boxes still exist.
        ADD_FAILURE() << "process " << pid_ << " did not close within "
                      << Stretched(kCloseTimeout).count() << " ms of being asked to; "
                      << Narrow(DescribeUnclosed()) << "screenshot: "
                      << (Screenshot(L"not-closed-" + std::to_wstring(pid_) + L".png") ? "saved"
                                                                                       : "none");
    }
    Kill();  // whatever it started from the program folder (the server stand-in) goes too
}

HWND Program::WaitForMainWindow(Millis timeout) {
    if (!process_) return nullptr;
    WaitUntil(
        [&] {
            auto windows = TopLevelWindows(pid_, L"TForm1");
            main_ = windows.empty() ? nullptr : windows.front();
            return main_ != nullptr || HasExited();
        },
        timeout);
    if (!main_) {
        ADD_FAILURE() << "no visible TForm1 window of process " << pid_ << " after "
                      << timeout.count() << " ms" << (HasExited() ? " (the process ended)" : "");
        return main_;
    }
    // The window counts as visible a moment before its show has made the band's label and logo
    // windows.
    const auto labelsMade = [&] {
        for (int id :
             {IDC_Image1, IDC_entref_lbl, IDC_Label3, IDC_Label2, IDC_etat_lbl, IDC_fin_key_lbl})
            if (!FindControl(main_, id)) return false;
        return true;
    };
    if (!WaitUntil([&] { return labelsMade() || HasExited(); }, timeout) || !labelsMade())
        ADD_FAILURE() << "the main window of process " << pid_ << " has no band labels after "
                      << timeout.count() << " ms";
    return main_;
}

bool Program::HasExited() const {
    // A zero timeout only looks at the state and does not wait. No process counts as exited, which
    // makes CloseAndWait succeed at once after a failed start.
    return !process_ || WaitForSingleObject(process_.Get(), 0) == WAIT_OBJECT_0;
}

bool Program::CloseAndWait(Millis timeout) {
    if (HasExited()) return true;
    // Posted and not sent, because a form that asks a question while closing would hold a sent
    // message until someone answers. The wait below can then time out and report the open box.
    for (HWND hwnd : TopLevelWindows(pid_, L"TForm1")) PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return WaitForExit(timeout);
}

bool Program::WaitForExit(Millis timeout) {
    // This wait does not pass through WaitUntil, so it has to apply the time factor itself.
    return !process_ ||
           WaitForSingleObject(process_.Get(), DWORD(Stretched(timeout).count())) == WAIT_OBJECT_0;
}

DWORD Program::ExitCode() const {
    // STILL_ACTIVE is also the answer when no process was started, so call this after WaitForExit
    // or HasExited has returned true.
    DWORD code = STILL_ACTIVE;
    if (process_) GetExitCodeProcess(process_.Get(), &code);
    return code;
}

void Program::Kill() {
    if (process_ && !HasExited()) {
        TerminateProcess(process_.Get(), 1);
        // TerminateProcess returns before the process is gone. The wait lets its files be unlocked
        // before ProgramFolder deletes them, and its limit keeps a stuck process from blocking the
        // run.
        WaitForSingleObject(process_.Get(), 5000);
    }
    if (folder_.empty()) return;
    // Runs even when the program itself has ended normally, since processes it started can outlive
    // it. They are found by their image path, so one started from another folder is not touched.
    for (DWORD pid : ProcessesUnder(folder_)) {
        // SYNCHRONIZE is needed for the wait below; PROCESS_TERMINATE alone does not allow it.
        const platform::OwnedHandle process(
            OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
        if (!process) continue;
        TerminateProcess(process.Get(), 1);
        WaitForSingleObject(process.Get(), 5000);
    }
}

// ---- Waiting ------------------------------------------------------------------------------

Millis Stretched(Millis timeout) {
    // Read once, at the first call, so changing the variable later has no effect. atoi gives 0 for
    // an unset or unreadable value, which becomes 1, so timeouts can only grow: a factor of 3
    // turns 5 s into 15 s.
    static const int factor = [] {
        int value = std::atoi(EnvVar("KALVANE_E2E_TIME_FACTOR").c_str());
        return value > 1 ? value : 1;
    }();
    return timeout * factor;
}

bool WaitUntil(const std::function<bool()>& pred, Millis timeout) {
    // The steady clock is not moved by changes of the system time. The time factor is applied
    // here, so callers pass plain timeouts and must not stretch them first.
    auto deadline = std::chrono::steady_clock::now() + Stretched(timeout);
    while (true) {
        if (pred()) return true;
        // One last look after the deadline: on a loaded machine this thread may itself have been
        // held up, and the condition may have come true meanwhile. Even a zero timeout thus tests
        // the condition twice, so it must bear being called repeatedly.
        if (std::chrono::steady_clock::now() >= deadline) return pred();
        ::Sleep(50);
    }
}

// A fixed pause that ignores the time factor. The :: is needed, as this function hides the Win32
// one inside the namespace and would otherwise call itself.
void Sleep(Millis duration) { ::Sleep(DWORD(duration.count())); }

// ---- Windows and controls --------------------------------------------------------------------

std::wstring ClassNameOf(HWND hwnd) {
    // The zeroed buffer gives an empty name when the window is already gone.
    wchar_t name[256] = {};
    GetClassNameW(hwnd, name, int(std::size(name)));
    return name;
}

std::wstring TextOf(HWND hwnd) {
    // Asks the window itself by message, because GetWindowTextW does not fetch the text of a
    // control in another process. Windows carries the WM_GETTEXT buffer across, so no RemoteMemory
    // is needed.
    LRESULT length = Send(hwnd, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0) return {};
    std::wstring text(size_t(length) + 1, L'\0');
    LRESULT copied = Send(hwnd, WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()));
    // The text may have changed between the two messages, so the number of characters really
    // copied decides. For "Log" the length is 3, the buffer 4 with its terminator, and the result
    // is cut back to 3.
    text.resize(copied > 0 ? size_t(copied) : 0);
    return text;
}

namespace {

// A plain function, not a lambda: the callbacks are stdcall in 32-bit builds.
BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM param) {
    // The parameter points to a vector on the caller's stack, which is valid because the
    // enumeration ends before the call returns. TRUE asks for the next window.
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
    return TRUE;
}

std::vector<HWND> Descendants(HWND root) {
    std::vector<HWND> windows;
    // EnumChildWindows also descends into children of children, so controls nested in panels are
    // found.
    EnumChildWindows(root, CollectWindow, LPARAM(&windows));
    return windows;
}

}  // namespace

HWND FindControl(HWND root, int id) {
    // When several controls share an identifier, the first in enumeration order is returned.
    for (HWND hwnd : Descendants(root))
        if (GetDlgCtrlID(hwnd) == id) return hwnd;
    return nullptr;
}

std::vector<HWND> TopLevelWindows(DWORD pid, const std::wstring& className) {
    std::vector<HWND> all, found;
    // All windows are gathered first and filtered afterwards, so one callback serves every search
    // here.
    EnumWindows(CollectWindow, LPARAM(&all));
    for (HWND hwnd : all) {
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        // The class name must match exactly, including case. The process check keeps windows of
        // other programs with the same class out of the result.
        if (owner == pid && IsWindowVisible(hwnd) && ClassNameOf(hwnd) == className)
            found.push_back(hwnd);
    }
    return found;
}

std::wstring Program::DescribeUnclosed() const {
    // Where the close stopped: whether the window still answers, what its text boxes (the log
    // pane) and its other windows (a message box) say, and what still runs from its folder.
    std::wstring state;
    for (HWND window : TopLevelWindows(pid_, L"#32770"))
        state += L"a message box \"" + TextOf(window) + L"\"; ";
    for (HWND form : TopLevelWindows(pid_, L"TForm1")) {
        // WM_NULL asks for nothing, so it tests only whether the window fetches messages. It has
        // its own limit of 2 s, shorter than the 15 s in Send.
        DWORD_PTR ignored = 0;
        const bool answers =
            SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &ignored) != 0;
        state += answers ? L"the window answers; " : L"the window does not answer; ";
        // Each text read from a window that does not answer would run into the 15 s limit of Send,
        // so its children are skipped.
        if (!answers) continue;
        for (HWND child : Descendants(form)) {
            if (_wcsicmp(ClassNameOf(child).c_str(), L"Edit") != 0) continue;
            std::wstring text = TextOf(child);
            // Keeps the end, where a log has its latest lines: of 1000 characters, the last 400
            // are shown after an ellipsis.
            if (text.size() > 400) text = L"\u2026" + text.substr(text.size() - 400);
            state += L"its text box shows \"" + text + L"\"; ";
        }
    }
    state += std::to_wstring(ProcessesUnder(folder_).size()) + L" processes still run from " +
             folder_.wstring() + L"; ";
    return state;
}

RECT RectIn(HWND hwnd, HWND reference) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    // A RECT lies in memory as two POINTs, hence the count of 2. With the client area of the
    // reference starting at (100, 200) on the screen, a corner at (110, 220) becomes (10, 20).
    MapWindowPoints(HWND_DESKTOP, reference, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT ClientRectOf(HWND hwnd) {
    RECT r{};
    // A client rectangle starts at (0, 0), so its right and bottom are also its width and height;
    // ClickImageButton relies on that.
    GetClientRect(hwnd, &r);
    return r;
}

POINT CentreOnScreen(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

std::vector<std::wstring> ListItems(HWND list) {
    std::vector<std::wstring> items;
    LRESULT count = Send(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = Send(list, LB_GETTEXTLEN, WPARAM(i), 0);
        // LB_GETTEXT takes no buffer size, so the length has to be asked first, with one more
        // character for the terminator. The max turns an error of -1 into 0 before the conversion
        // to an unsigned size.
        std::wstring text(size_t(std::max<LRESULT>(length, 0)) + 1, L'\0');
        LRESULT copied = Send(list, LB_GETTEXT, WPARAM(i), LPARAM(text.data()));
        text.resize(copied > 0 ? size_t(copied) : 0);
        items.push_back(text);
    }
    return items;
}

// Gives -1 both when nothing is selected and when the list does not answer.
int ListSelection(HWND list) { return int(Send(list, LB_GETCURSEL, 0, 0)); }

void SelectListItem(HWND list, int index) {
    // LB_SETCURSEL changes the selection without telling the parent, so the notification a user's
    // click would cause is posted separately, after the selection is in place.
    Send(list, LB_SETCURSEL, WPARAM(index), 0);
    PostMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                 LPARAM(list));
}

std::vector<std::wstring> TabItems(HWND tab) {
    std::vector<std::wstring> items;
    constexpr size_t capacity = 512;
    // One block holds the TCITEMW and, right behind it, the text buffer it points to. The
    // structure is written in this build's layout, so the harness and the program must have the
    // same pointer size.
    RemoteMemory memory(tab, sizeof(TCITEMW) + capacity * sizeof(wchar_t));
    if (!memory) {
        ADD_FAILURE() << "cannot reach the memory of the tab control's process";
        return items;
    }
    LRESULT count = Send(tab, TCM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        // The control follows this pointer in its own process, so it must be the remote address
        // and not that of a local buffer.
        item.pszText = reinterpret_cast<wchar_t*>(memory.Address() + sizeof(TCITEMW));
        item.cchTextMax = int(capacity);
        wchar_t empty = 0;
        memory.Write(0, &item, sizeof item);
        // Ends the remote text at its first character, so an item that gives no text reads as
        // empty instead of repeating the one before it.
        memory.Write(sizeof item, &empty, sizeof empty);
        Send(tab, TCM_GETITEMW, WPARAM(i), LPARAM(memory.Address()));
        std::wstring text(capacity, L'\0');
        memory.Read(sizeof item, text.data(), capacity * sizeof(wchar_t));
        // Cuts at the terminator; wcsnlen stays inside the buffer even if there is none.
        text.resize(wcsnlen(text.c_str(), capacity));
        items.push_back(text);
    }
    return items;
}

RECT TabItemRect(HWND tab, int index) {
    RECT rect{};
    RemoteMemory memory(tab, sizeof rect);
    // The rectangle is in the client coordinates of the tab control. On failure it stays all zero.
    if (memory && Send(tab, TCM_GETITEMRECT, WPARAM(index), LPARAM(memory.Address())) > 0)
        memory.Read(0, &rect, sizeof rect);
    return rect;
}

void ClickTab(HWND tab, int index) {
    RECT r = TabItemRect(tab, index);
    // Mouse messages carry x in the low word and y in the high word: a tab from (60, 2) to (120,
    // 22) is clicked at (90, 12). Both messages are posted, so the tab may not have changed yet on
    // return; wait for TabSelection.
    LPARAM centre = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageW(tab, WM_LBUTTONUP, 0, centre);
}

int TabSelection(HWND tab) { return int(Send(tab, TCM_GETCURSEL, 0, 0)); }

bool ShowEveryPage(HWND tab) {
    const int count = int(Send(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int step = 1; step <= count; ++step) {
        const int index = step % count;
        ClickTab(tab, index);
        if (!WaitForPage(tab, index)) return false;
    }
    return true;
}

bool WaitForPage(HWND tab, int index) {
    if (!WaitUntil([&] { return TabSelection(tab) == index; }, std::chrono::seconds(5)))
        return false;
    // The selection moves before the program is told; a sent message is answered only once
    // the pick's handlers have returned.
    Send(tab, WM_NULL, 0, 0);
    return true;
}

// A third, undetermined state and a button that does not answer both count as not checked.
bool IsChecked(HWND button) { return Send(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Posted, because a click that opens a message box would keep a sent message waiting until the box
// is closed, and the test is what closes it.
void ClickButton(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void ClickImageButton(HWND button) {
    RECT r = ClientRectOf(button);
    LPARAM centre = MAKELPARAM(r.right / 2, r.bottom / 2);
    // The pointer arrives before the button goes down, as with a real click, and the release falls
    // on the same point, inside the button.
    PostMessageW(button, WM_MOUSEMOVE, 0, centre);
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageW(button, WM_LBUTTONUP, 0, centre);
}

// ---- Real input and the screen ------------------------------------------------------------------

namespace {

// Every Unix program that Wine starts from CreateProcessW leaves two file descriptors open in the
// caller (the program file and the working folder), and the handle it gives back neither waits
// for the program nor carries its exit code. A 10,000-event monkey run, three xdotool calls an
// event, ran out of descriptors after 7,000 events. So one bash on the Unix side, started once,
// runs every command: it follows a file of command lines and appends each one's exit status to
// a file of answers. It ends on "exit" or after ten minutes without a command, and then removes
// its files. Its process ids and its follower's wait in a ".pids" file beside them, so that a test
// run ended from outside (a signal, a time limit) can stop both (scripts/lib/wine-session.sh).
const char kShellScript[] = R"(exec 3< <(exec tail -n +1 -f -s 0.01 "$1")
follower=$!
echo "$$ $follower" > "${3%.alive}.pids"
while IFS= read -r -t 600 line <&3 && [ "$line" != exit ]; do
  bash -c "$line" </dev/null >&2
  echo "$?" >> "$2"
done
rm -f "$3"
kill "$follower" 2>/dev/null
rm -f "$0" "$1" "$2" "${3%.alive}.pids"
)";

class UnixShell {
  public:
    // Ends the loop of the script, which then stops its follower and removes its files. Nothing
    // waits for that here.
    ~UnixShell() {
        if (Alive()) Send("exit");
    }

    // Returns the exit status of the command, or -1 when no shell could be reached or no answer
    // came in time.
    int Run(const std::wstring& commandLine, Millis timeout) {
        // One command at a time: answers are matched to commands only by their order, so two
        // threads would otherwise read each other's results.
        std::lock_guard<std::mutex> lock(mutex_);
        // Starts the shell at the first command, and a new one after the old has ended or was
        // given up.
        if (!Alive() && !Start()) return -1;
        // The command must be a single line. A line break inside would make the shell run two
        // commands and write two answers, and later calls would read the wrong one.
        if (!Send(Narrow(commandLine))) return Lost();
        std::string line;
        const bool answered = WaitUntil(
            [&] {
                // Only what came after the last answer: the file grows all run long.
                std::ifstream in(answers_, std::ios::binary);
                in.seekg(std::streamoff(read_));
                // When getline stops at the end of the file, the line break has not been written
                // yet. read_ then stays where it is, and the next round reads the same place
                // again.
                if (!std::getline(in, line) || in.eof()) return false;  // no whole line yet
                // Moves past the line and its line break: "0" takes 2 bytes, "127" takes 4.
                read_ += line.size() + 1;
                return true;
            },
            timeout);
        // A command that hangs keeps its shell busy: the next command gets a new shell.
        return answered ? std::atoi(line.c_str()) : Lost();
    }

  private:
    bool Start() {
        const std::wstring stem = L"kalvane-e2e-shell-" + std::to_wstring(GetCurrentProcessId()) +
                                  L"-" + std::to_wstring(++shells_);
        const fs::path folder = fs::temp_directory_path();
        const fs::path script = folder / (stem + L".sh");
        commands_ = folder / (stem + L".commands");
        answers_ = folder / (stem + L".answers");
        alive_ = folder / (stem + L".alive");
        // All four files must exist before bash starts: the script follows the command file from
        // its beginning, and Alive takes a missing alive file to mean that the shell has ended.
        WriteFileBytes(script, kShellScript);
        WriteFileBytes(commands_, "");
        WriteFileBytes(answers_, "");
        WriteFileBytes(alive_, "");
        // The new shell writes to a new answer file, so the position in the old one no longer
        // applies.
        read_ = 0;
        std::wstring line = L"/bin/bash";
        // The order matters: bash hands these to the script as $0 for the script itself, then $1
        // for commands, $2 for answers and $3 for the alive file.
        for (const fs::path& file : {script, commands_, answers_, alive_}) {
            const std::wstring unixPath = UnixPathOf(file);
            if (unixPath.empty()) return false;
            line += L" \"" + unixPath + L"\"";
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                            nullptr, nullptr, &startup, &info))
            return false;
        // Both handles are closed on return, since the results come through the answer file and
        // not from the process.
        const platform::OwnedHandle thread(info.hThread), process(info.hProcess);
        return true;
    }

    // The shell removes its alive file as it ends; a shell given up on is no longer looked at.
    bool Alive() const { return !alive_.empty() && fs::exists(alive_); }

    bool Send(const std::string& commandLine) {
        // Opened in append mode for each command, so earlier lines stay as they are and the
        // follower sees only an addition.
        std::ofstream out(commands_, std::ios::binary | std::ios::app);
        out << commandLine << '\n';
        // The flush puts the line into the file before Run begins to wait for its answer, and
        // shows whether the write succeeded.
        return bool(out.flush());
    }

    int Lost() {
        // With no alive file, the next Run starts a shell with new file names. A late answer from
        // the abandoned command then lands in the old file and cannot be mistaken for the next
        // result.
        alive_.clear();
        return -1;
    }

    // Held for the whole of Run, so it guards all the fields below.
    std::mutex mutex_;
    int shells_ = 0;
    fs::path commands_, answers_, alive_;
    size_t read_ = 0;
};

}  // namespace

int RunUnix(const std::wstring& commandLine, Millis timeout) {
    // Made at the first call and shared by the whole test process; its destructor runs at normal
    // exit and sends the shell its "exit".
    static UnixShell shell;
    return shell.Run(commandLine, timeout);
}

namespace {
int Xdotool(const std::wstring& arguments) { return RunUnix(L"/usr/bin/xdotool " + arguments); }
}  // namespace

bool MouseMove(int x, int y) {
    // With --sync, xdotool returns only after the pointer has moved, so a press that follows lands
    // at the new place. The coordinates are those of the screen.
    return Xdotool(L"mousemove --sync " + std::to_wstring(x) + L" " + std::to_wstring(y)) == 0;
}
// Press and release are separate calls so that a test can move the pointer between them and drag.
bool MouseDown() { return Xdotool(L"mousedown 1") == 0; }
bool MouseUp() { return Xdotool(L"mouseup 1") == 0; }
// If the move fails there is no click, which would otherwise hit whatever lies under the pointer.
bool MouseClick(int x, int y) { return MouseMove(x, y) && Xdotool(L"click 1") == 0; }

// Takes xdotool's key names, such as "Return" or "ctrl+a", and they go to the window that has the
// focus.
bool PressKeys(const std::wstring& keys) { return Xdotool(L"key " + keys) == 0; }

HWND FocusedWindow(HWND window) {
    // GetFocus sees only the windows of the calling thread, so the thread that owns the window is
    // asked instead. cbSize must be set or the call fails.
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

bool TabUntilFocused(HWND control, int presses) {
    for (int i = 0; i < presses; ++i) {
        // Looks before pressing, so a control that already has the focus gets no key.
        if (FocusedWindow(control) == control) return true;
        HWND before = FocusedWindow(control);
        if (!PressKeys(L"Tab")) return false;
        // The key arrives some time after xdotool returns. Without this wait the next round could
        // still see the old focus, press again and run past the control.
        WaitUntil([&] { return FocusedWindow(control) != before; }, 5s);
    }
    // Covers the last press, which the loop itself no longer checks.
    return FocusedWindow(control) == control;
}

bool RealClickOnTab(HWND tab, int index) {
    RECT r = TabItemRect(tab, index);
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // TabItemRect answers in client coordinates, while MouseClick needs a point on the screen.
    ClientToScreen(tab, &centre);
    return MouseClick(centre.x, centre.y);
}

COLORREF ScreenPixel(int x, int y) {
    const platform::ClientDC screen(nullptr);
    // A point outside the screen gives CLR_INVALID, which is not a colour.
    return GetPixel(screen, x, y);
}

std::vector<COLORREF> DrawnPixels(int width, int height, const std::function<void(HDC)>& draw) {
    std::vector<COLORREF> pixels;
    if (width <= 0 || height <= 0) return pixels;
    const platform::ClientDC screen(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const platform::OwnedBitmap bitmap(
        CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const platform::BitmapDC memory(screen, bitmap.Get());
    draw(memory);
    GdiFlush();
    const auto* bgra = static_cast<const BYTE*>(bits);
    for (int i = 0; i < width * height; ++i)
        pixels.push_back(RGB(bgra[4 * i + 2], bgra[4 * i + 1], bgra[4 * i]));
    return pixels;
}

std::vector<COLORREF> ScreenPixels(const RECT& area) {
    return DrawnPixels(area.right - area.left, area.bottom - area.top, [&](HDC memory) {
        const platform::ClientDC screen(nullptr);
        // The area's corner is the source position, so the pixel at (left, top) of the screen
        // becomes the first in the result.
        BitBlt(memory, 0, 0, area.right - area.left, area.bottom - area.top, screen, area.left,
               area.top, SRCCOPY);
    });
}

Picture LoadBmp24(const fs::path& file) {
    Picture picture;
    const std::string bytes = ReadFileBytes(file);
    const auto layout = bmp_file::Read(bytes);
    // An unreadable file or another colour depth gives an empty Picture, so check its size before
    // comparing pixels.
    if (!layout || layout->bitsPerPixel != 24) return picture;
    const int height = layout->height < 0 ? -layout->height : layout->height;
    // BMP rows are padded to a multiple of four bytes, so the step between rows comes from the
    // total size and not from width * 3.
    const size_t stride = layout->pixelBytes / size_t(height);
    picture.width = layout->width;
    picture.height = height;
    // The picture is filled from the top row down whichever way the file stores it: with a
    // positive height of 3, row 0 is read from stored row 2.
    for (int y = 0; y < height; ++y) {
        // Bottom-up unless the height is negative.
        size_t row = layout->pixelOffset + stride * size_t(layout->height < 0 ? y : height - 1 - y);
        for (int x = 0; x < layout->width; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + row + size_t(x) * 3);
            picture.pixels.push_back(RGB(p[2], p[1], p[0]));
        }
    }
    return picture;
}

namespace {

// Fallback when ImageMagick cannot be run: the screen through GDI, as a 24-bit BMP.
bool SaveScreenBitmap(const fs::path& file) {
    int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const platform::ClientDC screen(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const platform::OwnedBitmap bitmap(
        CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const platform::BitmapDC memory(screen, bitmap.Get());
    BitBlt(memory, 0, 0, width, height, screen, GetSystemMetrics(SM_XVIRTUALSCREEN),
           GetSystemMetrics(SM_YVIRTUALSCREEN), SRCCOPY);
    GdiFlush();
    DWORD stride = DWORD((width * 3 + 3) & ~3);
    BITMAPFILEHEADER header{
        0x4D42, DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + stride * DWORD(height)),
        0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    std::string bytes(reinterpret_cast<char*>(&header), sizeof header);
    bytes.append(reinterpret_cast<char*>(&info.bmiHeader), sizeof info.bmiHeader);
    bytes.append(static_cast<char*>(bits), stride * size_t(height));
    WriteFileBytes(file, bytes);
    return true;
}

}  // namespace

bool Screenshot(const std::wstring& name) {
    fs::path file = ArtifactsDir() / name;
    // Empty outside Wine, in which case the Unix command is not tried at all.
    std::string unixFile = Narrow(UnixPathOf(file));
    if (!unixFile.empty() &&
        RunUnix(L"/usr/bin/import -window root '" + Widen(unixFile) + L"'") == 0 &&
        fs::exists(file))
        return true;
    // The fallback writes a BMP, so the name changes with it: "a.png" is saved as "a.bmp".
    return SaveScreenBitmap(fs::path(file).replace_extension(L".bmp"));
}

// ---- The notification area (Wine's) ------------------------------------------------------------

namespace {

HWND WineTrayWindow() { return FindWindowW(L"__winex11_standalone_tray", nullptr); }

// Whether the process is 64-bit while this test program is 32-bit: Wine's tray under WOW64.
bool Is64BitFrom32Bit(DWORD pid) {
    BOOL selfUnderWow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &selfUnderWow64) || !selfUnderWow64) return false;
    const platform::OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    BOOL otherUnderWow64 = TRUE;
    return process && IsWow64Process(process.Get(), &otherUnderWow64) && !otherUnderWow64;
}

// TTTOOLINFOW as a 64-bit process lays it out, for a 32-bit test program that asks one.
struct ToolInfo64 {
    UINT cbSize;
    UINT uFlags;
    uint64_t hwnd, uId;
    RECT rect;
    uint64_t hinst, lpszText, lParam, lpReserved;
};
static_assert(sizeof(ToolInfo64) == 72);

}  // namespace

std::vector<HWND> NotificationIcons() {
    std::vector<HWND> icons;
    HWND tray = WineTrayWindow();
    // The null check matters: EnumChildWindows with a null parent lists the top-level windows of
    // the whole desktop instead.
    if (!tray || !IsWindowVisible(tray)) return icons;
    for (HWND child : Descendants(tray))
        if (IsWindowVisible(child) && ClassNameOf(child) == L"__winex11_tray_icon")
            icons.push_back(child);
    return icons;
}

std::vector<std::wstring> NotificationAreaTexts() {
    std::vector<std::wstring> texts;
    HWND tray = WineTrayWindow();
    if (!tray) return texts;
    DWORD pid = 0;
    GetWindowThreadProcessId(tray, &pid);
    const bool wide = Is64BitFrom32Bit(pid);
    std::vector<HWND> all;
    EnumWindows(CollectWindow, LPARAM(&all));
    for (HWND tooltip : all) {
        DWORD owner = 0;
        GetWindowThreadProcessId(tooltip, &owner);
        if (owner != pid || ClassNameOf(tooltip) != L"tooltips_class32") continue;
        constexpr size_t capacity = 1024;
        const size_t toolSize = wide ? sizeof(ToolInfo64) : sizeof(TTTOOLINFOW);
        RemoteMemory memory(tooltip, toolSize + capacity * sizeof(wchar_t));
        if (!memory) continue;
        const LRESULT count = Send(tooltip, TTM_GETTOOLCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char* const textAddress = memory.Address() + toolSize;
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            tool.lpszText = reinterpret_cast<wchar_t*>(textAddress);
            ToolInfo64 tool64{};
            tool64.cbSize = sizeof tool64;
            tool64.lpszText = reinterpret_cast<uintptr_t>(textAddress);
            std::wstring text(capacity, L'\0');
            if (wide)
                memory.Write(0, &tool64, sizeof tool64);
            else
                memory.Write(0, &tool, sizeof tool);
            memory.Write(toolSize, text.data(), capacity * sizeof(wchar_t));
            if (!Send(tooltip, TTM_ENUMTOOLSW, WPARAM(i), LPARAM(memory.Address()))) continue;
            memory.Read(toolSize, text.data(), capacity * sizeof(wchar_t));
            text.resize(wcsnlen(text.c_str(), capacity));
            if (!text.empty()) texts.push_back(text);
        }
    }
    return texts;
}

// ---- Message boxes -------------------------------------------------------------------------

std::vector<MessageBoxView> MessageBoxes(DWORD pid) {
    std::vector<MessageBoxView> boxes;
    for (HWND hwnd : TopLevelWindows(pid, L"#32770")) {
        MessageBoxView box;
        box.hwnd = hwnd;
        box.caption = TextOf(hwnd);
        // Splits the box by control class: static texts are joined with line breaks, button
        // captions are kept in window order. A static without text, such as the icon, adds
        // nothing.
        for (HWND child : Descendants(hwnd)) {
            std::wstring cls = ClassNameOf(child);
            std::wstring text = TextOf(child);
            if (_wcsicmp(cls.c_str(), L"Static") == 0 && !text.empty())
                box.text += (box.text.empty() ? L"" : L"\n") + text;
            else if (_wcsicmp(cls.c_str(), L"Button") == 0)
                box.buttons.push_back(text);
        }
        boxes.push_back(std::move(box));
    }
    return boxes;
}

// A timeout gives an empty result and records no failure, so a test can also use this to show that
// no box appears.
std::optional<MessageBoxView> WaitForMessageBox(DWORD pid, Millis timeout) {
    std::optional<MessageBoxView> found;
    WaitUntil(
        [&] {
            auto boxes = MessageBoxes(pid);
            if (!boxes.empty()) found = boxes.front();
            return found.has_value();
        },
        timeout);
    return found;
}

bool PressMessageBoxButton(const MessageBoxView& box, const std::wstring& caption) {
    HWND target = nullptr;
    // Looks only at the direct children of the box. The caption must match in full, including any
    // ampersand that marks an access key, as in "&Yes".
    for (HWND child = GetWindow(box.hwnd, GW_CHILD); child && !target;
         child = GetWindow(child, GW_HWNDNEXT))
        if (_wcsicmp(ClassNameOf(child).c_str(), L"Button") == 0 && TextOf(child) == caption)
            target = child;
    if (!target) return false;
    // WM_COMMAND as the button itself sends it: the box ends with that button's identifier.
    PostMessageW(box.hwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(target), BN_CLICKED),
                 LPARAM(target));
    return true;
}

// ---- Settings of the Wine prefix ------------------------------------------------------------

namespace {
constexpr const wchar_t* kDesktopKey = L"Control Panel\\Desktop";
}

std::wstring WindowsBits() {
    // GetSystemInfo would describe the emulated processor to a 32-bit process on 64-bit Windows;
    // the native call describes the machine itself. Everything that is not 32-bit Intel counts as
    // "64".
    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    return system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL ? L"32" : L"64";
}

std::wstring OtherBits(const std::wstring& bits) { return bits == L"64" ? L"32" : L"64"; }

// Must equal the program's title exactly, with its two spaces, so it has to change together with
// the version shown there.
std::wstring MainCaption() { return L"Kalvane v2.06  OS=" + WindowsBits(); }

int ScreenDotsPerInch() {
    // A missing value, one of another type and a stored 0 all give 96, the Windows default for 100
    // % scaling.
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr,
                     &value, &size) != ERROR_SUCCESS ||
        value == 0)
        return 96;
    return int(value);
}

// Changes the stored setting for the lifetime of the object and keeps the old value for the
// destructor. Nothing is announced to running windows. Nested objects must end in reverse order,
// or an inner value is put back last.
ScreenDpi::ScreenDpi(DWORD dotsPerInch) {
    HKEY opened = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                        nullptr, &opened, nullptr) != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot open HKCU\\Control Panel\\Desktop";
        return;
    }
    const platform::OwnedRegistryKey key(opened);
    DWORD value = 0, size = sizeof value, type = 0;
    // When no value exists, previous_ stays empty, and that is what tells the destructor to delete
    // the value and not to write one.
    if (RegQueryValueExW(key.Get(), L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &size) == ERROR_SUCCESS &&
        type == REG_DWORD)
        previous_ = value;
    RegSetValueExW(key.Get(), L"LogPixels", 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&dotsPerInch), sizeof dotsPerInch);
}

ScreenDpi::~ScreenDpi() {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_WRITE, &opened) != ERROR_SUCCESS)
        return;
    const platform::OwnedRegistryKey key(opened);
    // Deleting puts back a prefix that had no value at all; writing a default instead would leave
    // a setting behind that was not there before.
    if (previous_)
        RegSetValueExW(key.Get(), L"LogPixels", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&*previous_), sizeof(DWORD));
    else
        RegDeleteValueW(key.Get(), L"LogPixels");
}

}  // namespace e2e
