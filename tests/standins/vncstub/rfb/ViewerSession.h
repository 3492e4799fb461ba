// The viewer side of one RFB 3.8 connection, as small as the tests' technician needs: the
// handshake with VNC Authentication or None, Raw updates into a picture, pointer and key events.
// Like the server's session it has no input or output of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "PixelFormat.h"

namespace rfb {

class ViewerSession {
  public:
    // `password`: what to answer VNC Authentication with (none: accept only None). `format`:
    // the pixel format asked of the server once the handshake is done.
    explicit ViewerSession(std::optional<std::string> password, PixelFormat format = {});

    void Receive(std::string_view bytes);
    std::string TakeOutput();

    bool Closed() const { return closed_; }
    // Why the session closed: a fault of the server, or the reason it gave ("" while open).
    const std::string& CloseReason() const { return closeReason_; }
    // Whether the server refused our password (its SecurityResult said so).
    bool Refused() const { return refused_; }
    // Past the handshake: the server's screen size and name are known.
    bool Running() const { return !closed_ && state_ == State::kMessages; }
    int Width() const { return frame_.width; }
    int Height() const { return frame_.height; }
    const std::string& Name() const { return name_; }

    // Messages to the server.
    void RequestUpdate(bool incremental);
    void Pointer(uint8_t buttons, uint16_t x, uint16_t y);
    void Key(bool down, uint32_t keysym);

    // The screen as the updates so far drew it, and how many updates arrived.
    const Image& Frame() const { return frame_; }
    int Updates() const { return updates_; }

  private:
    enum class State {
        kVersion,
        kSecurityTypes,
        kChallenge,
        kSecurityResult,
        kServerInit,
        kMessages
    };
    bool Step();
    bool StepMessage();
    void Close(const std::string& reason);
    size_t Available() const { return in_.size() - pos_; }
    const uint8_t* At(size_t offset) const {
        return reinterpret_cast<const uint8_t*>(in_.data() + pos_ + offset);
    }

    std::optional<std::string> password_;
    PixelFormat format_;
    State state_ = State::kVersion;
    std::string in_;
    size_t pos_ = 0;
    std::string out_;
    Image frame_;
    std::string name_;
    int updates_ = 0;
    bool closed_ = false;
    bool refused_ = false;
    std::string closeReason_;
};

}  // namespace rfb
