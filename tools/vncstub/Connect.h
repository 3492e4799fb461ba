// The stand-in's connections out, as the real server makes them on "-connect": to a listening
// viewer, or to a repeater after the repeater's identifier block. Loopback targets only: the
// stand-in connects nowhere else (every command is recorded in commands.log all the same).
//
// Everything runs on the "-run" instance's window thread: the sockets report to that window
// (WSAAsyncSelect), and the window passes SocketMessage and the retry timers on to here. A
// connection is held, reading and dropping whatever the peer sends, until the peer closes it or
// "-kill" ends the instance. The protocol spoken on it (none yet) goes into OnConnected and
// OnReceived.
#pragma once

#include <windows.h>
#include <winsock2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vncstub {

// What one "-connect" asks for, reduced to where to connect.
struct ConnectRequest {
    std::string host;  // a loopback address, dotted
    uint16_t port = 0;
    std::string repeaterId;  // "883" for "-id:883"; empty without a repeater
    bool autoReconnect = false;
};

// The words of a command line, split at blanks and tabs, as received.
std::vector<std::wstring> CommandWords(const std::wstring& parameters);

// The request of a command line ("-autoreconnect -id:883 -connect host::80"), or nullopt when it
// has no "-connect", its address cannot be read, or the host is not a loopback one (127.0.0.0/8,
// "localhost", a name ending in ".localhost"). `repeaterPort`, when given, replaces the port 80
// of a repeater command (tests and the demo cannot listen on port 80).
std::optional<ConnectRequest> ParseConnectCommand(const std::wstring& parameters,
                                                  std::optional<uint16_t> repeaterPort);

// The repeater's identifier block: "ID:" and the identifier, padded with zeros to 250 bytes.
std::string RepeaterIdBlock(const std::string& id);

// The window message the sockets report with.
inline constexpr UINT SocketMessage = WM_APP + 1;

class OutgoingConnections {
  public:
    explicit OutgoingConnections(HWND window) : window_(window) {}
    ~OutgoingConnections();
    OutgoingConnections(const OutgoingConnections&) = delete;
    OutgoingConnections& operator=(const OutgoingConnections&) = delete;

    void Open(const ConnectRequest& request);
    // SocketMessage: a connection was made or refused, data arrived, the peer closed.
    void OnSocketMessage(WPARAM socket, LPARAM event);
    // A timer of ours (true): a kept connection is tried again.
    bool OnTimer(UINT_PTR id);
    // Closes every connection (the peers see them close).
    void CloseAll();

  private:
    struct Connection {
        ConnectRequest request;
        SOCKET socket = INVALID_SOCKET;
        UINT_PTR retryTimer = 0;
    };
    void Start(Connection& connection);
    void Ended(Connection& connection);
    void OnConnected(Connection& connection);
    void OnReceived(Connection& connection);

    HWND window_;
    std::vector<Connection> connections_;
    UINT_PTR nextTimer_ = 100;
    bool started_ = false;  // Windows Sockets
};

}  // namespace vncstub
