// The stand-in for the VNC server WinVNC.exe, for tests and the demo folder. It records every
// command line it receives in commands.log beside itself; "-run" keeps it running until a
// "-kill" for the same folder arrives; every other command returns at once.
//
// "-connect" (with "-id:" and "-autoreconnect" as the server takes them) hands its target to the
// running "-run" instance of the same folder, which connects out for real and serves the
// connection as a VNC server (RFB, with the password of UltraVNC.ini beside it: RfbServer.h)
// until the viewer closes it or "-kill" arrives (Connect.h). Only loopback targets are
// connected to (127.0.0.0/8, "localhost", names ending in ".localhost", which mean 127.0.0.1);
// any other is only recorded.
//
// Nothing can listen on the repeater's port 80 in a test or the demo: a repeater command
// ("-id:…" with port 80) goes to the loopback port named by the environment variable
// KALVANE_TEST_REPEATER_PORT (which the test build of Kalvane follows too) or, without it, by
// repeater-port.txt beside the program; with neither, to port 80.
//
// stub-mode.txt beside the program, read when a "-kill" reaches a running instance, chooses how
// it reacts: "normal" (stop at once, the default), "slow" (stop about 1200 ms later) or
// "stubborn" (ignore it; only termination ends the process).
//
// "-run" also reads UltraVNC.ini as the real server does for its own ports (Listen.h): it
// listens, on loopback only, when the file lets it, and writes to server.log what it opened and
// who came in. It records the encryption keys (UseDSMPlugin, DSMPlugin) there too; it cannot
// encrypt, so its sessions stay in the clear whatever they say.
#include "tests/standins/vncstub/Connect.h"
#include "tests/standins/vncstub/Listen.h"

#include <cstdlib>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/Handles.h"
#include "platform/PathText.h"

namespace {

// Message-only windows of this class, titled with the program's folder, are the running
// "-run" instances; a "-kill" closes those of its own folder, so that parallel tests with
// their own folders leave each other alone.
constexpr wchar_t kWindowClass[] = L"KalvaneVncStandIn";
constexpr UINT_PTR kSlowStopTimer = 1;
constexpr UINT kSlowStopDelayMs = 1200;
// WM_COPYDATA's tag for a connect request.
constexpr ULONG_PTR kConnectData = 0x4B56434E;

std::wstring ProgramFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size()) {
            return platform::FolderOf(std::wstring(buffer.data(), length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Everything after the program name, exactly as received. A launcher puts one blank between
// the program and its parameters; only that one is dropped, so parameters that begin with a
// blank keep it.
std::wstring ParametersAsReceived() {
    const wchar_t* line = GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"') ++line;
        if (*line == L'"') ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t') ++line;
    }
    if (*line == L' ' || *line == L'\t') ++line;
    return line;
}

// One line per launch.
void RecordCommandLine(const std::wstring& folder, const std::wstring& parameters) {
    vncstub::AppendLogLine(folder + L"commands.log", parameters);
}

// The encryption keys of UltraVNC.ini, as the server would take them.
void RecordEncryption(const std::wstring& folder) {
    const std::wstring ini = folder + L"UltraVNC.ini";
    const UINT use = GetPrivateProfileIntW(L"admin", L"UseDSMPlugin", 0, ini.c_str());
    wchar_t plugin[MAX_PATH] = {};
    GetPrivateProfileStringW(L"admin", L"DSMPlugin", L"", plugin, MAX_PATH, ini.c_str());
    vncstub::RecordServerEvent(folder,
                               L"UseDSMPlugin=" + std::to_wstring(use) + L" DSMPlugin=" + plugin);
}

bool HasWord(const std::wstring& parameters, const wchar_t* wanted) {
    for (const auto& word : vncstub::CommandWords(parameters)) {
        if (_wcsicmp(word.c_str(), wanted) == 0) return true;
    }
    return false;
}

// The first word of a small text file beside the program, in lower case; empty without one.
std::wstring SettingFile(const std::wstring& folder, const wchar_t* name) {
    const platform::OwnedFile file(CreateFileW((folder + name).c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return L"";
    char buffer[64] = {};
    DWORD read = 0;
    ReadFile(file.Get(), buffer, sizeof(buffer) - 1, &read, nullptr);
    std::wstring word;
    for (DWORD i = 0; i < read; ++i) {
        if (buffer[i] > ' ') word += static_cast<wchar_t>(std::towlower(buffer[i]));
    }
    return word;
}

std::wstring StopMode(const std::wstring& folder) {
    const std::wstring mode = SettingFile(folder, L"stub-mode.txt");
    return mode.empty() ? L"normal" : mode;
}

std::optional<uint16_t> RepeaterPortOverride(const std::wstring& folder) {
    wchar_t fromEnvironment[16] = {};
    std::wstring text;
    if (GetEnvironmentVariableW(L"KALVANE_TEST_REPEATER_PORT", fromEnvironment, 16) > 0) {
        text = fromEnvironment;
    } else {
        text = SettingFile(folder, L"repeater-port.txt");
    }
    const unsigned long port = text.empty() ? 0 : std::wcstoul(text.c_str(), nullptr, 10);
    if (port == 0 || port > 65535) return std::nullopt;
    return static_cast<uint16_t>(port);
}

// A request as it travels from the "-connect" instance to the "-run" one: host, port, repeater
// identifier and "1" or "0" for reconnecting, one per line.
std::string Serialize(const vncstub::ConnectRequest& request) {
    return request.host + "\n" + std::to_string(request.port) + "\n" + request.repeaterId + "\n" +
           (request.autoReconnect ? "1" : "0");
}

std::optional<vncstub::ConnectRequest> Deserialize(const std::string& text) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        fields.push_back(text.substr(start, end - start));
    fields.push_back(text.substr(start));
    if (fields.size() != 4) return std::nullopt;
    vncstub::ConnectRequest request;
    request.host = fields[0];
    request.port = static_cast<uint16_t>(std::strtoul(fields[1].c_str(), nullptr, 10));
    request.repeaterId = fields[2];
    request.autoReconnect = fields[3] == "1";
    return request;
}

// What a "-run" instance holds, reached from its window.
struct Server {
    vncstub::OutgoingConnections connections;
    vncstub::IncomingPorts ports;
};

Server* ServerOf(HWND window) {
    return reinterpret_cast<Server*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

vncstub::OutgoingConnections* ConnectionsOf(HWND window) {
    Server* server = ServerOf(window);
    return server ? &server->connections : nullptr;
}

LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE: {
            const std::wstring mode = StopMode(ProgramFolder());
            if (mode == L"stubborn") return 0;
            if (mode == L"slow") {
                SetTimer(window, kSlowStopTimer, kSlowStopDelayMs, nullptr);
                return 0;
            }
            DestroyWindow(window);
            return 0;
        }
        case WM_TIMER:
            if (wParam == kSlowStopTimer) {
                DestroyWindow(window);
            } else if (auto* connections = ConnectionsOf(window)) {
                connections->OnTimer(wParam);
            }
            return 0;
        case WM_COPYDATA: {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            auto* connections = ConnectionsOf(window);
            if (!connections || data->dwData != kConnectData) return FALSE;
            const auto request =
                Deserialize(std::string(static_cast<const char*>(data->lpData), data->cbData));
            if (request) connections->Open(*request);
            return TRUE;
        }
        case vncstub::SocketMessage:
            if (auto* connections = ConnectionsOf(window))
                connections->OnSocketMessage(wParam, lParam);
            return 0;
        case vncstub::ListenMessage:
            if (Server* server = ServerOf(window)) server->ports.OnAccept(wParam);
            return 0;
        case vncstub::ServedMessage:
            if (auto* connections = ConnectionsOf(window)) connections->OnServed(wParam);
            return 0;
        case WM_DESTROY:
            // The connections close with the server: their peers see them end.
            if (auto* connections = ConnectionsOf(window)) connections->CloseAll();
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

int RunUntilKilled(HINSTANCE instance, const std::wstring& folder) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = StandInProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, kWindowClass, folder.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, instance, nullptr);
    if (!window) return 1;
    Server server{{window, folder}, {window, folder, server.connections}};
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&server));
    RecordEncryption(folder);
    server.ports.Open(vncstub::ReadListenSettings(folder));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

// Hands a loopback target to the running instance of this folder, which connects.
void HandOverConnection(const std::wstring& folder, const std::wstring& parameters) {
    const auto request = vncstub::ParseConnectCommand(parameters, RepeaterPortOverride(folder));
    if (!request) return;  // not a loopback target: recorded only
    const std::string text = Serialize(*request);
    COPYDATASTRUCT data{kConnectData, static_cast<DWORD>(text.size()),
                        const_cast<char*>(text.data())};
    HWND running = FindWindowExW(HWND_MESSAGE, nullptr, kWindowClass, folder.c_str());
    if (running) {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                            SMTO_ABORTIFHUNG, 5000, &result);
    }
}

void AskRunningInstancesToStop(const std::wstring& folder) {
    for (HWND window = nullptr;
         (window = FindWindowExW(HWND_MESSAGE, window, kWindowClass, folder.c_str())) != nullptr;) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const std::wstring folder = ProgramFolder();
    const std::wstring parameters = ParametersAsReceived();
    RecordCommandLine(folder, parameters);
    if (HasWord(parameters, L"-kill")) {
        AskRunningInstancesToStop(folder);
        return 0;
    }
    if (HasWord(parameters, L"-run")) return RunUntilKilled(instance, folder);
    if (HasWord(parameters, L"-connect")) HandOverConnection(folder, parameters);
    return 0;
}
