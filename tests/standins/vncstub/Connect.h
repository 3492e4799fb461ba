// The stand-in's connections out, as the real server makes them on "-connect": to a listening
// viewer, or to a repeater after the repeater's identifier block. Loopback targets only: the
// stand-in connects nowhere else (every command is recorded in commands.log all the same).
//
// Connecting runs on the "-run" instance's window thread: the sockets report to that window
// (WSAAsyncSelect), and the window passes SocketMessage and the retry timers on to here. Once
// connected, a connection is served by the VNC server of RfbServer.h on a thread of its own, until
// the viewer or the protocol ends the session (ServedMessage) or "-kill" ends the instance.
#pragma once

#include <windows.h>
#include <winsock2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Handles.h"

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
// The window message a serving thread posts when its session has ended (WPARAM: the socket).
inline constexpr UINT ServedMessage = WM_APP + 2;

class OutgoingConnections {
  public:
    // `folder`: the server's folder, with UltraVNC.ini (trailing backslash included).
    OutgoingConnections(HWND window, std::wstring folder)
        : window_(window), folder_(std::move(folder)) {}
    ~OutgoingConnections();
    OutgoingConnections(const OutgoingConnections&) = delete;
    OutgoingConnections& operator=(const OutgoingConnections&) = delete;

    void Open(const ConnectRequest& request);
    // Serves a connection that came in on the server's own port (Listen.h) like one made out.
    void ServeAccepted(SOCKET socket);
    // SocketMessage: a connection was made or refused, data arrived, the peer closed.
    void OnSocketMessage(WPARAM socket, LPARAM event);
    // ServedMessage: the session on `socket` is over.
    void OnServed(WPARAM socket);
    // A timer of ours (true): a kept connection is tried again.
    bool OnTimer(UINT_PTR id);
    // Closes every connection (the peers see them close).
    void CloseAll();

  private:
    struct Connection {
        ConnectRequest request;
        SOCKET socket = INVALID_SOCKET;
        UINT_PTR retryTimer = 0;
        std::thread server;          // the VNC session, once connected
        platform::OwnedHandle stop;  // set to end the session
    };
    void Start(Connection& connection);
    void Ended(Connection& connection);
    void OnConnected(Connection& connection);
    void OnReceived(Connection& connection);
    // Stops the connection's session, if it has one, and waits for its thread.
    static void StopServing(Connection& connection);

    HWND window_;
    std::wstring folder_;
    std::vector<Connection> connections_;
    UINT_PTR nextTimer_ = 100;
    bool started_ = false;  // Windows Sockets
};

}  // namespace vncstub
