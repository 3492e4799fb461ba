// The stand-in's connections out, over non-blocking sockets that report to its window.
#include "tests/standins/vncstub/Connect.h"

#include <ws2tcpip.h>

#include <cwctype>
#include <utility>

#include "tests/standins/vncstub/RfbServer.h"

namespace vncstub {

namespace {

constexpr UINT kRetryMs = 1000;

std::wstring Lowered(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// "localhost" or a name below it ("repeater.localhost"), with or without the root's dot. The
// server's rule, written here apart from vnc::IsLocalhostName: the stand-in runs none of
// Kalvane's code, so a fault in Kalvane's copy cannot hide in a test.
bool IsLocalhostName(const std::wstring& host) {
    std::wstring name = Lowered(host);
    if (!name.empty() && name.back() == L'.') name.pop_back();
    const std::wstring suffix = L".localhost";
    return name == L"localhost" || (name.size() > suffix.size() && name.ends_with(suffix));
}

// 127.0.0.0/8 in dotted form, or a localhost name (which means 127.0.0.1).
std::optional<std::string> LoopbackHost(const std::wstring& host) {
    if (IsLocalhostName(host)) return "127.0.0.1";
    IN_ADDR address{};
    if (InetPtonW(AF_INET, host.c_str(), &address) != 1 || address.S_un.S_un_b.s_b1 != 127)
        return std::nullopt;
    char dotted[INET_ADDRSTRLEN] = {};
    if (!InetNtopA(AF_INET, &address, dotted, sizeof dotted)) return std::nullopt;
    return dotted;
}

// The leading decimal digits as a number, 0 without any, as C's atoi reads them.
uint32_t LeadingNumber(const std::wstring& text) {
    uint32_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9' || value > 65535) break;
        value = value * 10 + static_cast<uint32_t>(c - L'0');
    }
    return value;
}

// The server's reading of a "-connect" address, from its documentation: the text before the
// first colon is the host; the number after one colon, or after two, is the port itself (the
// server's notes call the first a display number but add no offset); without one, 5500.
// A port the number does not fit is no port (the server's connect would fail).
std::optional<std::pair<std::wstring, uint16_t>> ServerReading(const std::wstring& address) {
    const size_t colon = address.find(L':');
    if (colon == std::wstring::npos) return std::pair{address, uint16_t{5500}};
    const size_t digits = address.compare(colon, 2, L"::") == 0 ? colon + 2 : colon + 1;
    const uint32_t port = LeadingNumber(address.substr(digits));
    if (port == 0 || port > 65535) return std::nullopt;
    return std::pair{address.substr(0, colon), static_cast<uint16_t>(port)};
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
    const auto target = ServerReading(*address);
    if (!target) return std::nullopt;
    const auto host = LoopbackHost(target->first);
    if (!host) return std::nullopt;
    request.port = target->second;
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

void OutgoingConnections::ServeAccepted(SOCKET socket) {
    Connection& connection = connections_.emplace_back();
    connection.socket = socket;
    OnConnected(connection);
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
