// The stand-in's listening ports, over sockets that report to its window.
#include "tests/standins/vncstub/Listen.h"

#include <ws2tcpip.h>

#include "platform/Handles.h"

namespace vncstub {

namespace {

std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// A port key as the server reads it: 0 or absent means the default.
uint16_t PortSetting(const std::wstring& ini, const wchar_t* key, uint16_t fallback) {
    const UINT value = GetPrivateProfileIntW(L"admin", key, 0, ini.c_str());
    return value == 0 || value > 65535 ? fallback : static_cast<uint16_t>(value);
}

std::wstring Endpoint(const sockaddr_in& address) {
    wchar_t dotted[INET_ADDRSTRLEN] = {};
    InetNtopW(AF_INET, &address.sin_addr, dotted, INET_ADDRSTRLEN);
    return std::wstring(dotted) + L":" + std::to_wstring(ntohs(address.sin_port));
}

}  // namespace

void AppendLogLine(const std::wstring& path, const std::wstring& line) {
    const std::string bytes = ToUtf8(line) + "\r\n";
    // Append-only opens, retried while another instance holds the file.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const platform::OwnedFile file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                                                   nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                                   nullptr));
        if (file) {
            DWORD written = 0;
            WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                      nullptr);
            return;
        }
        Sleep(10);
    }
}

void RecordServerEvent(const std::wstring& folder, const std::wstring& line) {
    AppendLogLine(folder + L"server.log", line);
}

ListenSettings ReadListenSettings(const std::wstring& folder) {
    const std::wstring ini = folder + L"UltraVNC.ini";
    ListenSettings settings;
    settings.socketConnect = GetPrivateProfileIntW(L"admin", L"SocketConnect", 1, ini.c_str()) != 0;
    settings.httpConnect = GetPrivateProfileIntW(L"admin", L"HTTPConnect", 1, ini.c_str()) != 0;
    settings.port = PortSetting(ini, L"PortNumber", 5900);
    settings.httpPort = PortSetting(ini, L"HTTPPortNumber", 5800);
    return settings;
}

IncomingPorts::~IncomingPorts() {
    for (const Port& port : ports_) closesocket(port.socket);
    if (started_) WSACleanup();
}

void IncomingPorts::Open(const ListenSettings& settings) {
    if (!settings.socketConnect) {
        RecordServerEvent(folder_, L"not listening (SocketConnect=0)");
        return;
    }
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    if (!started_) return;
    Listen(settings.port, true, L"SocketConnect");
    // The browser viewer's port comes with the accepted socket connections only.
    if (settings.httpConnect) {
        Listen(settings.httpPort, false, L"HTTPConnect");
    } else {
        RecordServerEvent(folder_, L"not listening for browsers (HTTPConnect=0)");
    }
}

void IncomingPorts::Listen(uint16_t number, bool vnc, const wchar_t* key) {
    const std::wstring where = L"127.0.0.1:" + std::to_wstring(number);
    Port port{socket(AF_INET, SOCK_STREAM, IPPROTO_TCP), number, vnc};
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(number);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Exclusive, so that a test that holds the port sees the failure rather than a shared port.
    BOOL exclusive = TRUE;
    setsockopt(port.socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<char*>(&exclusive),
               sizeof exclusive);
    if (port.socket == INVALID_SOCKET ||
        bind(port.socket, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
        listen(port.socket, SOMAXCONN) != 0) {
        RecordServerEvent(folder_, L"cannot listen on " + where + L" (" + key + L"), error " +
                                       std::to_wstring(WSAGetLastError()));
        if (port.socket != INVALID_SOCKET) closesocket(port.socket);
        return;
    }
    WSAAsyncSelect(port.socket, window_, ListenMessage, FD_ACCEPT);
    ports_.push_back(port);
    RecordServerEvent(folder_, L"listening on " + where + L" (" + key + L")");
}

void IncomingPorts::OnAccept(WPARAM socket) {
    for (const Port& port : ports_) {
        if (port.socket != static_cast<SOCKET>(socket)) continue;
        sockaddr_in from{};
        int length = sizeof from;
        const SOCKET accepted = accept(port.socket, reinterpret_cast<sockaddr*>(&from), &length);
        if (accepted == INVALID_SOCKET) return;
        RecordServerEvent(folder_, L"incoming connection on port " + std::to_wstring(port.number) +
                                       L" from " + Endpoint(from));
        if (port.vnc) {
            sessions_.ServeAccepted(accepted);
        } else {
            closesocket(accepted);
        }
        return;
    }
}

}  // namespace vncstub
