// The stand-in's connections out, over non-blocking sockets that report to its window.
#include "tools/vncstub/Connect.h"

#include <ws2tcpip.h>

#include <cwctype>

#include "tools/vncstub/RfbServer.h"
#include "vnc/Connection.h"

namespace vncstub {

namespace {

constexpr UINT kRetryMs = 1000;

std::wstring Lowered(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// 127.0.0.0/8 in dotted form, or a localhost name (which means 127.0.0.1).
std::optional<std::string> LoopbackHost(const std::wstring& host) {
    if (vnc::IsLocalhostName(host)) return "127.0.0.1";
    IN_ADDR address{};
    if (InetPtonW(AF_INET, host.c_str(), &address) != 1 || address.S_un.S_un_b.s_b1 != 127)
        return std::nullopt;
    char dotted[INET_ADDRSTRLEN] = {};
    if (!InetNtopA(AF_INET, &address, dotted, sizeof dotted)) return std::nullopt;
    return dotted;
}

}  // namespace

std::vector<std::wstring> CommandWords(const std::wstring& parameters) {
    std::vector<std::wstring> words;
    std::wstring word;
    for (wchar_t c : parameters + L" ") {
        if (c == L' ' || c == L'\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

std::optional<ConnectRequest> ParseConnectCommand(const std::wstring& parameters,
                                                  std::optional<uint16_t> repeaterPort) {
    ConnectRequest request;
    std::optional<std::wstring> address;
    const std::vector<std::wstring> words = CommandWords(parameters);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::wstring word = Lowered(words[i]);
        if (word == L"-autoreconnect") {
            request.autoReconnect = true;
        } else if (word.rfind(L"-id:", 0) == 0) {
            for (wchar_t c : word.substr(4)) request.repeaterId += static_cast<char>(c);
        } else if (word == L"-connect" && i + 1 < words.size()) {
            address = words[++i];
        }
    }
    if (!address) return std::nullopt;
    // host, host:display (5500 + display) or host::port, read as Kalvane reads them.
    const auto target = vnc::ParseConnectAddress(*address);
    if (!target) return std::nullopt;
    const auto host = LoopbackHost(target->host);
    if (!host) return std::nullopt;
    request.port = target->port;
    request.host = *host;
    if (!request.repeaterId.empty() && request.port == 80 && repeaterPort)
        request.port = *repeaterPort;
    return request;
}

std::string RepeaterIdBlock(const std::string& id) {
    std::string block = "ID:" + id;
    block.resize(250, '\0');
    return block;
}

OutgoingConnections::~OutgoingConnections() {
    CloseAll();
    if (started_) WSACleanup();
}

void OutgoingConnections::Open(const ConnectRequest& request) {
    if (!started_) {
        WSADATA data;
        started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        if (!started_) return;
    }
    connections_.emplace_back().request = request;
    Start(connections_.back());
}

void OutgoingConnections::Start(Connection& connection) {
    connection.socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (connection.socket == INVALID_SOCKET) return;
    // Non-blocking from here on: the outcome of the connect comes as FD_CONNECT.
    WSAAsyncSelect(connection.socket, window_, SocketMessage, FD_CONNECT | FD_READ | FD_CLOSE);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(connection.request.port);
    inet_pton(AF_INET, connection.request.host.c_str(), &to.sin_addr);
    if (connect(connection.socket, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK)
        Ended(connection);
}

void OutgoingConnections::OnSocketMessage(WPARAM socket, LPARAM event) {
    for (Connection& connection : connections_) {
        if (connection.socket != static_cast<SOCKET>(socket)) continue;
        const int error = WSAGETSELECTERROR(event);
        switch (WSAGETSELECTEVENT(event)) {
            case FD_CONNECT:
                if (error) {
                    Ended(connection);
                } else {
                    OnConnected(connection);
                }
                return;
            case FD_READ:
                OnReceived(connection);
                return;
            case FD_CLOSE:
                Ended(connection);
                return;
            default:
                return;
        }
    }
}

void OutgoingConnections::OnConnected(Connection& connection) {
    // The socket leaves the window: a blocking socket of the serving thread from now on.
    WSAAsyncSelect(connection.socket, window_, 0, 0);
    u_long nonBlocking = 0;
    ioctlsocket(connection.socket, FIONBIO, &nonBlocking);
    // The repeater hears which server this is before anything else.
    if (!connection.request.repeaterId.empty()) {
        const std::string block = RepeaterIdBlock(connection.request.repeaterId);
        send(connection.socket, block.data(), static_cast<int>(block.size()), 0);
    }
    connection.stop.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    connection.server = std::thread([window = window_, socket = connection.socket, folder = folder_,
                                     stop = connection.stop.Get()] {
        ServeRfb(socket, folder, stop);
        PostMessageW(window, ServedMessage, WPARAM(socket), 0);
    });
}

void OutgoingConnections::OnReceived(Connection& connection) {
    char buffer[4096];
    const int received = recv(connection.socket, buffer, sizeof buffer, 0);
    if (received == 0) Ended(connection);
}

void OutgoingConnections::OnServed(WPARAM socket) {
    for (Connection& connection : connections_) {
        if (connection.socket == static_cast<SOCKET>(socket) && connection.server.joinable()) {
            Ended(connection);
            return;
        }
    }
}

void OutgoingConnections::StopServing(Connection& connection) {
    if (!connection.server.joinable()) return;
    SetEvent(connection.stop.Get());
    connection.server.join();
    connection.stop.Reset();
}

void OutgoingConnections::Ended(Connection& connection) {
    StopServing(connection);
    if (connection.socket != INVALID_SOCKET) {
        closesocket(connection.socket);
        connection.socket = INVALID_SOCKET;
    }
    // A kept connection is tried again, as the server does, until "-kill".
    if (connection.request.autoReconnect) {
        connection.retryTimer = nextTimer_++;
        SetTimer(window_, connection.retryTimer, kRetryMs, nullptr);
    }
}

bool OutgoingConnections::OnTimer(UINT_PTR id) {
    for (Connection& connection : connections_) {
        if (connection.retryTimer != id || id == 0) continue;
        KillTimer(window_, id);
        connection.retryTimer = 0;
        Start(connection);
        return true;
    }
    return false;
}

void OutgoingConnections::CloseAll() {
    for (Connection& connection : connections_) {
        if (connection.retryTimer) KillTimer(window_, connection.retryTimer);
        connection.retryTimer = 0;
        StopServing(connection);
        if (connection.socket != INVALID_SOCKET) closesocket(connection.socket);
        connection.socket = INVALID_SOCKET;
    }
    connections_.clear();
}

}  // namespace vncstub
