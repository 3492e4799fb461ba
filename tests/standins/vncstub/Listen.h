// The stand-in's own listening ports, as the real server opens them from the [admin] section of
// UltraVNC.ini beside it: SocketConnect ("Accept Socket Connections", on when absent) opens the
// VNC port PortNumber (5900 when 0 or absent), and HTTPConnect (on when absent) opens with it
// the browser viewer's port HTTPPortNumber (5800 when 0 or absent). AutoPortSelect is not
// modelled: PortNumber is taken as written. Unlike the real server, the stand-in listens on
// loopback only. It writes to server.log beside itself which ports it opens, or that it opens
// none, and each connection that comes in.
#pragma once

#include <windows.h>
#include <winsock2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/standins/vncstub/Connect.h"

namespace vncstub {

// The window message the listening sockets report with (FD_ACCEPT).
inline constexpr UINT ListenMessage = WM_APP + 3;

// Appends one line (UTF-8, CRLF) to a log file that several instances may write at once.
void AppendLogLine(const std::wstring& path, const std::wstring& line);

// The log of what the "-run" instance in `folder` (trailing backslash included) did.
void RecordServerEvent(const std::wstring& folder, const std::wstring& line);

// What UltraVNC.ini in `folder` says of the ports, read with the profile functions.
struct ListenSettings {
    bool socketConnect = true;
    bool httpConnect = true;
    uint16_t port = 5900;
    uint16_t httpPort = 5800;
};
ListenSettings ReadListenSettings(const std::wstring& folder);

class IncomingPorts {
  public:
    // A connection to the VNC port is served as the server's own (`sessions`); one to the
    // browser viewer's port is recorded and closed (the stand-in serves no browser viewer).
    IncomingPorts(HWND window, std::wstring folder, OutgoingConnections& sessions)
        : window_(window), folder_(std::move(folder)), sessions_(sessions) {}
    ~IncomingPorts();
    IncomingPorts(const IncomingPorts&) = delete;
    IncomingPorts& operator=(const IncomingPorts&) = delete;

    // Opens the ports that the settings let it open, and records what it did.
    void Open(const ListenSettings& settings);
    // ListenMessage: a connection waits on `socket`.
    void OnAccept(WPARAM socket);

  private:
    struct Port {
        SOCKET socket = INVALID_SOCKET;
        uint16_t number = 0;
        bool vnc = false;
    };
    void Listen(uint16_t number, bool vnc, const wchar_t* key);

    HWND window_;
    std::wstring folder_;
    OutgoingConnections& sessions_;
    std::vector<Port> ports_;
    bool started_ = false;  // Windows Sockets
};

}  // namespace vncstub
