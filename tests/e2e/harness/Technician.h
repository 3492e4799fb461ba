// The technician of the end-to-end tests: a small VNC viewer (the RFB viewer session of the
// stand-in's protocol) on a loopback socket, waiting in listen mode for the server or reaching
// it through the repeater, and the picture it shows as a PNG file.
#pragma once

#include <windows.h>
#include <winsock2.h>

#include <filesystem>
#include <optional>
#include <string>

#include "Harness.h"
#include "tests/standins/vncstub/rfb/ViewerSession.h"

namespace e2e {

class Technician {
  public:
    // Listens on 127.0.0.1:port (0: a free port) until a server connects.
    explicit Technician(uint16_t port = 0);
    ~Technician();
    Technician(const Technician&) = delete;
    Technician& operator=(const Technician&) = delete;

    uint16_t Port() const { return port_; }
    // Waits for the server's connection; false after the timeout.
    bool AcceptServer(Millis timeout = kDefaultTimeout);
    // Connects to the repeater's viewer port and sends the 250-byte block of `id` ("ID:8801").
    bool ConnectThroughRepeater(uint16_t repeaterPort, const std::string& id);

    // Runs the handshake, answering VNC Authentication with `password`; true once messages
    // flow, false when refused, closed or timed out (Session() tells which).
    bool Handshake(const std::optional<std::string>& password, Millis timeout = kDefaultTimeout);
    // Asks for one full update and waits for it.
    bool FullUpdate(Millis timeout = kDefaultTimeout);
    // A click of the left button at a point of the server's screen.
    void Click(int x, int y);

    const rfb::ViewerSession& Session() const { return *session_; }

  private:
    bool Pump(const std::function<bool()>& done, Millis timeout);

    SOCKET listener_ = INVALID_SOCKET;
    SOCKET connection_ = INVALID_SOCKET;
    uint16_t port_ = 0;
    std::optional<rfb::ViewerSession> session_;
};

// The server's access password as the build stores it, unscrambled.
std::string BuildPassword();

// Writes a picture as a PNG file (8-bit RGB); false on failure.
bool WritePng(const std::filesystem::path& file, const rfb::Image& image);

}  // namespace e2e
