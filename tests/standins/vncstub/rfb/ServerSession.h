// The server side of one RFB 3.8 connection (RFC 6143), without any input or output of its own:
// the transport hands it the bytes the viewer sent and sends what it produced. A message that
// breaks the protocol closes this session and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PixelFormat.h"
#include "VncPassword.h"

namespace rfb {

struct ServerConfig {
    Access access;
    uint16_t width = 0;
    uint16_t height = 0;
    std::string name;
};

// A pointer or key event from the viewer, coordinates inside the screen.
struct InputEvent {
    enum class Kind { kPointer, kKey };
    Kind kind = Kind::kPointer;
    uint8_t buttons = 0;  // kPointer: bit 0 left, 1 middle, 2 right, 3 and 4 the wheel
    uint16_t x = 0, y = 0;
    bool down = false;    // kKey
    uint32_t keysym = 0;  // kKey: an X keysym
};

// The protocol versions a viewer may answer with; any other 3.x counts as 3.3, as the RFC says.
enum class Version { k33, k37, k38 };

class ServerSession {
  public:
    // `challenge` is the random challenge of VNC Authentication, chosen by the caller.
    ServerSession(ServerConfig config, const Challenge& challenge);

    // Bytes that arrived from the viewer, in any pieces. Ignored once closed.
    void Receive(std::string_view bytes);
    // What is to be sent to the viewer, taken once.
    std::string TakeOutput();
    std::vector<InputEvent> TakeInput();

    bool Closed() const { return closed_; }
    // Why the session closed, for the server's log ("" while open).
    const std::string& CloseReason() const { return closeReason_; }
    // Past the handshake: messages flow.
    bool Running() const { return !closed_ && state_ == State::kMessages; }
    std::optional<Version> NegotiatedVersion() const { return version_; }
    const PixelFormat& ViewerFormat() const { return format_; }

    // Whether the viewer waits for a FramebufferUpdate.
    bool UpdateWanted() const { return Running() && request_.has_value(); }
    // Answers the waiting request from `screen` (pixels missing from it count as black) and
    // returns true; for an incremental request in which nothing changed since it was last sent,
    // sends nothing, keeps the request and returns false.
    bool SendUpdate(const Image& screen);

  private:
    enum class State { kVersion, kSecurityType, kChallengeResponse, kClientInit, kMessages };
    struct Request {
        bool incremental;
        int x, y, width, height;
    };

    // Handles one step of the handshake or one message from in_ at pos_; false when more bytes
    // are needed.
    bool Step();
    bool StepVersion();
    bool StepSecurityType();
    bool StepChallengeResponse();
    bool StepClientInit();
    bool StepMessage();
    void OfferSecurity();
    void SendSecurityResult(bool ok, const std::string& reason);
    void SendServerInit();
    void AddRequest(const Request& request);
    void Close(const std::string& reason);
    size_t Available() const { return in_.size() - pos_; }
    const uint8_t* At(size_t offset) const {
        return reinterpret_cast<const uint8_t*>(in_.data() + pos_ + offset);
    }

    ServerConfig config_;
    Challenge challenge_;
    State state_ = State::kVersion;
    std::optional<Version> version_;
    PixelFormat format_;
    std::string in_;
    size_t pos_ = 0;
    uint64_t skip_ = 0;  // bytes of a cut text still to be dropped
    std::string out_;
    std::vector<InputEvent> input_;
    std::optional<Request> request_;
    Image shown_;              // what the viewer was sent, to find changes
    bool shownKnown_ = false;  // whether shown_ holds the whole screen in the current format
    bool closed_ = false;
    std::string closeReason_;
};

}  // namespace rfb
