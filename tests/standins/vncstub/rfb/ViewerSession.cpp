// The technician's side of the protocol, for the tests.
#include "ViewerSession.h"

#include <algorithm>
#include <utility>

#include "VncPassword.h"
#include "Wire.h"

namespace rfb {
namespace {

constexpr uint8_t kSecurityNone = 1;
constexpr uint8_t kSecurityVncAuthentication = 2;
// The longest reason or desktop name taken from a server.
constexpr uint32_t kLongestText = 64 * 1024;

}  // namespace

ViewerSession::ViewerSession(std::optional<std::string> password, PixelFormat format)
    : password_(std::move(password)), format_(format) {}

void ViewerSession::Receive(std::string_view bytes) {
    if (closed_) return;
    in_.append(bytes);
    while (!closed_ && Step()) {
    }
    in_.erase(0, closed_ ? in_.size() : pos_);
    pos_ = 0;
}

std::string ViewerSession::TakeOutput() { return std::exchange(out_, std::string()); }

bool ViewerSession::Step() {
    // A failure's reason: a length and a text, read whole or not at all.
    auto reason = [&](size_t at, std::string& text) {
        if (Available() < at + 4) return false;
        const uint32_t length = wire::Read32(At(at));
        if (length > kLongestText) return true;
        if (Available() < at + 4 + length) return false;
        text.assign(reinterpret_cast<const char*>(At(at + 4)), length);
        return true;
    };
    switch (state_) {
        case State::kVersion:
            if (Available() < 12) return false;
            if (std::string_view(reinterpret_cast<const char*>(At(0)), 4) != "RFB ") {
                Close("not an RFB server");
                return false;
            }
            pos_ += 12;
            out_ += "RFB 003.008\n";
            state_ = State::kSecurityTypes;
            return true;
        case State::kSecurityTypes: {
            if (Available() < 1) return false;
            const size_t count = *At(0);
            if (count == 0) {
                std::string text;
                if (!reason(1, text)) return false;
                Close(text.empty() ? "the server refused the connection" : text);
                return false;
            }
            if (Available() < 1 + count) return false;
            bool none = false, vnc = false;
            for (size_t i = 0; i < count; ++i) {
                none = none || *At(1 + i) == kSecurityNone;
                vnc = vnc || *At(1 + i) == kSecurityVncAuthentication;
            }
            pos_ += 1 + count;
            if (password_ && vnc) {
                wire::Put8(out_, kSecurityVncAuthentication);
                state_ = State::kChallenge;
            } else if (none) {
                wire::Put8(out_, kSecurityNone);
                state_ = State::kSecurityResult;
            } else {
                Close("no security type that this viewer can answer");
                return false;
            }
            return true;
        }
        case State::kChallenge: {
            if (Available() < 16) return false;
            Challenge challenge{};
            std::copy(At(0), At(16), challenge.begin());
            pos_ += 16;
            const Challenge response = ChallengeResponse(*password_, challenge);
            out_.append(response.begin(), response.end());
            state_ = State::kSecurityResult;
            return true;
        }
        case State::kSecurityResult: {
            if (Available() < 4) return false;
            if (wire::Read32(At(0)) != 0) {
                std::string text;
                if (!reason(4, text)) return false;
                refused_ = true;
                Close(text.empty() ? "authentication failed" : text);
                return false;
            }
            pos_ += 4;
            wire::Put8(out_, 1);  // ClientInit: share the desktop
            state_ = State::kServerInit;
            return true;
        }
        case State::kServerInit: {
            if (Available() < 24) return false;
            const uint32_t nameLength = wire::Read32(At(20));
            if (nameLength > kLongestText) {
                Close("the server's name is too long");
                return false;
            }
            if (Available() < 24 + nameLength) return false;
            frame_.width = wire::Read16(At(0));
            frame_.height = wire::Read16(At(2));
            frame_.pixels.assign(size_t(frame_.width) * size_t(frame_.height), 0);
            name_.assign(reinterpret_cast<const char*>(At(24)), nameLength);
            pos_ += 24 + nameLength;
            wire::Put8(out_, 0);  // SetPixelFormat
            out_.append(3, '\0');
            out_ += EncodePixelFormat(format_);
            wire::Put8(out_, 2);  // SetEncodings: Raw only
            wire::Put8(out_, 0);
            wire::Put16(out_, 1);
            wire::Put32(out_, 0);
            state_ = State::kMessages;
            return true;
        }
        case State::kMessages:
            return StepMessage();
    }
    return false;
}

bool ViewerSession::StepMessage() {
    if (Available() < 1) return false;
    switch (*At(0)) {
        case 0: {  // FramebufferUpdate: every rectangle Raw
            if (Available() < 4) return false;
            const size_t count = wire::Read16(At(2));
            const size_t bytesPerPixel = format_.bitsPerPixel / 8;
            // The whole message must be here before any of it is drawn.
            size_t at = 4;
            for (size_t i = 0; i < count; ++i) {
                if (Available() < at + 12) return false;
                if (wire::Read32(At(at + 8)) != 0) {
                    Close("an update in another encoding than Raw");
                    return false;
                }
                at += 12 +
                      size_t(wire::Read16(At(at + 4))) * wire::Read16(At(at + 6)) * bytesPerPixel;
            }
            if (Available() < at) return false;
            at = 4;
            for (size_t i = 0; i < count; ++i) {
                const int x0 = wire::Read16(At(at)), y0 = wire::Read16(At(at + 2));
                const int w = wire::Read16(At(at + 4)), h = wire::Read16(At(at + 6));
                at += 12;
                for (int y = y0; y < y0 + h; ++y) {
                    for (int x = x0; x < x0 + w; ++x, at += bytesPerPixel) {
                        uint32_t value = 0;
                        for (size_t b = 0; b < bytesPerPixel; ++b) {
                            const size_t index = format_.bigEndian ? b : bytesPerPixel - 1 - b;
                            value = value << 8 | *At(at + index);
                        }
                        if (x < frame_.width && y < frame_.height) {
                            frame_.pixels[size_t(y) * size_t(frame_.width) + size_t(x)] =
                                ColourOf(value, format_);
                        }
                    }
                }
            }
            pos_ += at;
            ++updates_;
            return true;
        }
        case 2:  // Bell
            pos_ += 1;
            return true;
        case 3: {  // ServerCutText, ignored
            if (Available() < 8) return false;
            const uint32_t length = wire::Read32(At(4));
            if (length > kLongestText) {
                Close("the server's cut text is too long");
                return false;
            }
            if (Available() < 8 + length) return false;
            pos_ += 8 + length;
            return true;
        }
        default:
            Close("unknown message type " + std::to_string(*At(0)) + " from the server");
            return false;
    }
}

void ViewerSession::RequestUpdate(bool incremental) {
    wire::Put8(out_, 3);
    wire::Put8(out_, incremental ? 1 : 0);
    wire::Put16(out_, 0);
    wire::Put16(out_, 0);
    wire::Put16(out_, uint32_t(frame_.width));
    wire::Put16(out_, uint32_t(frame_.height));
}

void ViewerSession::Pointer(uint8_t buttons, uint16_t x, uint16_t y) {
    wire::Put8(out_, 5);
    wire::Put8(out_, buttons);
    wire::Put16(out_, x);
    wire::Put16(out_, y);
}

void ViewerSession::Key(bool down, uint32_t keysym) {
    wire::Put8(out_, 4);
    wire::Put8(out_, down ? 1 : 0);
    wire::Put16(out_, 0);
    wire::Put32(out_, keysym);
}

void ViewerSession::Close(const std::string& reason) {
    closed_ = true;
    closeReason_ = reason;
}

}  // namespace rfb
