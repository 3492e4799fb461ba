// A technician's viewer (or the repeater) played by a test: a listener on a free loopback port
// to which the WinVNC.exe stand-in connects for real.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
// Harness.h brings windows.h after winsock2.h.
#include <string>

#include "Harness.h"

namespace e2e {

// A viewer listening on a free loopback port; it accepts one connection at a time.
class Listener {
  public:
    Listener() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listening_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listening_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        int length = sizeof at;
        getsockname(listening_, reinterpret_cast<sockaddr*>(&at), &length);
        port_ = ntohs(at.sin_port);
        listen(listening_, 4);
    }
    ~Listener() {
        HangUp();
        closesocket(listening_);
        WSACleanup();
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    uint16_t Port() const { return port_; }
    // Stops listening: the port refuses connections from now on.
    void StopListening() {
        closesocket(listening_);
        listening_ = INVALID_SOCKET;
    }
    // Accepts the next connection within the timeout.
    bool Accept(Millis timeout = 15s) {
        HangUp();
        return WaitUntil(
            [&] {
                if (!Readable(listening_)) return false;
                peer_ = accept(listening_, nullptr, nullptr);
                return peer_ != INVALID_SOCKET;
            },
            timeout);
    }
    // Whether the connected peer has closed its end (all it sent is read and dropped).
    bool PeerClosed() {
        if (peer_ == INVALID_SOCKET) return true;
        while (Readable(peer_)) {
            char buffer[512];
            const int got = recv(peer_, buffer, sizeof buffer, 0);
            if (got <= 0) return true;
            received_.append(buffer, size_t(got));
        }
        return false;
    }
    // What the peer sent so far.
    const std::string& Received() {
        PeerClosed();
        return received_;
    }
    void HangUp() {
        if (peer_ != INVALID_SOCKET) closesocket(peer_);
        peer_ = INVALID_SOCKET;
        received_.clear();
    }

  private:
    static bool Readable(SOCKET s) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval none{0, 0};
        return select(0, &set, nullptr, nullptr, &none) == 1;
    }
    SOCKET listening_ = INVALID_SOCKET;
    SOCKET peer_ = INVALID_SOCKET;
    uint16_t port_ = 0;
    std::string received_;
};

}  // namespace e2e
