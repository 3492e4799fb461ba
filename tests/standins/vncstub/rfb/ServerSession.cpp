// The server's handshake and message parser. Every step first checks that its whole message has
// arrived and consumes nothing otherwise, so bytes may be split anywhere.
#include "ServerSession.h"

#include <algorithm>
#include <utility>

#include "Wire.h"

namespace rfb {
namespace {

constexpr char kServerVersion[] = "RFB 003.008\n";
constexpr size_t kVersionSize = 12;
constexpr uint8_t kSecurityNone = 1;
constexpr uint8_t kSecurityVncAuthentication = 2;

// Client-to-server message types and their fixed sizes (type byte included).
constexpr uint8_t kSetPixelFormat = 0, kSetEncodings = 2, kFramebufferUpdateRequest = 3,
                  kKeyEvent = 4, kPointerEvent = 5, kClientCutText = 6;
constexpr size_t kSetPixelFormatSize = 20, kSetEncodingsHeaderSize = 4, kUpdateRequestSize = 10,
                 kKeyEventSize = 8, kPointerEventSize = 6, kCutTextHeaderSize = 8;
constexpr int32_t kRawEncoding = 0;

bool Digit(char c) { return c >= '0' && c <= '9'; }

// "RFB xxx.yyy\n" as major and minor numbers.
std::optional<std::pair<int, int>> ParseVersion(std::string_view text) {
    if (text.substr(0, 4) != "RFB " || text[7] != '.' || text[11] != '\n') return std::nullopt;
    for (size_t i : {4, 5, 6, 8, 9, 10}) {
        if (!Digit(text[i])) return std::nullopt;
    }
    auto number = [&](size_t at) { return std::stoi(std::string(text.substr(at, 3))); };
    return std::make_pair(number(4), number(8));
}

}  // namespace

ServerSession::ServerSession(ServerConfig config, const Challenge& challenge)
    : config_(std::move(config)), challenge_(challenge) {
    out_ = kServerVersion;
}

void ServerSession::Receive(std::string_view bytes) {
    if (closed_) return;
    // The rest of a cut text is dropped as it arrives, never held.
    const size_t skipped = size_t(std::min<uint64_t>(skip_, bytes.size()));
    skip_ -= skipped;
    bytes.remove_prefix(skipped);
    in_.append(bytes);
    while (!closed_ && Step()) {
    }
    in_.erase(0, closed_ ? in_.size() : pos_);
    pos_ = 0;
}

std::string ServerSession::TakeOutput() { return std::exchange(out_, std::string()); }

std::vector<InputEvent> ServerSession::TakeInput() { return std::exchange(input_, {}); }

bool ServerSession::Step() {
    switch (state_) {
        case State::kVersion:
            return StepVersion();
        case State::kSecurityType:
            return StepSecurityType();
        case State::kChallengeResponse:
            return StepChallengeResponse();
        case State::kClientInit:
            return StepClientInit();
        case State::kMessages:
            return StepMessage();
    }
    return false;
}

bool ServerSession::StepVersion() {
    if (Available() < kVersionSize) return false;
    const auto version =
        ParseVersion(std::string_view(reinterpret_cast<const char*>(At(0)), kVersionSize));
    pos_ += kVersionSize;
    if (!version || version->first < 3) {
        Close("the viewer's protocol version is not RFB 3.x");
        return false;
    }
    const auto [major, minor] = *version;
    version_ = major > 3 || minor >= 8 ? Version::k38 : minor == 7 ? Version::k37 : Version::k33;
    OfferSecurity();
    return true;
}

void ServerSession::OfferSecurity() {
    const Access& access = config_.access;
    if (version_ == Version::k33) {
        // 3.3: the server names the one security type (0: the connection failed).
        if (access.kind == Access::Kind::kRefused) {
            wire::Put32(out_, 0);
            wire::PutText(out_, access.reason);
            Close(access.reason);
        } else if (access.kind == Access::Kind::kPassword) {
            wire::Put32(out_, kSecurityVncAuthentication);
            out_.append(reinterpret_cast<const char*>(challenge_.data()), challenge_.size());
            state_ = State::kChallengeResponse;
        } else {
            wire::Put32(out_, kSecurityNone);
            state_ = State::kClientInit;
        }
        return;
    }
    if (access.kind == Access::Kind::kRefused) {
        wire::Put8(out_, 0);
        wire::PutText(out_, access.reason);
        Close(access.reason);
        return;
    }
    wire::Put8(out_, 1);
    wire::Put8(out_,
               access.kind == Access::Kind::kPassword ? kSecurityVncAuthentication : kSecurityNone);
    state_ = State::kSecurityType;
}

bool ServerSession::StepSecurityType() {
    if (Available() < 1) return false;
    const uint8_t chosen = *At(0);
    pos_ += 1;
    const bool password = config_.access.kind == Access::Kind::kPassword;
    if (chosen != (password ? kSecurityVncAuthentication : kSecurityNone)) {
        SendSecurityResult(false, "Security type not offered");
        return false;
    }
    if (password) {
        out_.append(reinterpret_cast<const char*>(challenge_.data()), challenge_.size());
        state_ = State::kChallengeResponse;
    } else {
        // 3.7 sends no SecurityResult after None; 3.8 does.
        if (version_ == Version::k38) SendSecurityResult(true, "");
        state_ = State::kClientInit;
    }
    return true;
}

bool ServerSession::StepChallengeResponse() {
    if (Available() < challenge_.size()) return false;
    const Challenge expected = ChallengeResponse(config_.access.password, challenge_);
    const bool ok = std::equal(expected.begin(), expected.end(), At(0));
    pos_ += challenge_.size();
    SendSecurityResult(ok, "Authentication failed");
    if (ok) state_ = State::kClientInit;
    return ok;
}

void ServerSession::SendSecurityResult(bool ok, const std::string& reason) {
    wire::Put32(out_, ok ? 0 : 1);
    if (ok) return;
    // Only 3.8 tells the viewer why.
    if (version_ == Version::k38) wire::PutText(out_, reason);
    Close(reason);
}

bool ServerSession::StepClientInit() {
    if (Available() < 1) return false;
    pos_ += 1;  // the shared flag: every connection is shared here
    SendServerInit();
    state_ = State::kMessages;
    return true;
}

void ServerSession::SendServerInit() {
    wire::Put16(out_, config_.width);
    wire::Put16(out_, config_.height);
    out_ += EncodePixelFormat(format_);
    wire::PutText(out_, config_.name);
}

bool ServerSession::StepMessage() {
    if (Available() < 1) return false;
    const uint8_t type = *At(0);
    switch (type) {
        case kSetPixelFormat: {
            if (Available() < kSetPixelFormatSize) return false;
            const PixelFormat format = DecodePixelFormat(At(4));
            pos_ += kSetPixelFormatSize;
            if (!CanServe(format)) {
                Close("the viewer asked for a pixel format this server cannot send");
                return false;
            }
            format_ = format;
            shownKnown_ = false;  // the viewer's picture is in the old format: send it all again
            return true;
        }
        case kSetEncodings: {
            if (Available() < kSetEncodingsHeaderSize) return false;
            const size_t size = kSetEncodingsHeaderSize + 4 * size_t(wire::Read16(At(2)));
            if (Available() < size) return false;
            // Raw is always allowed and is the only encoding sent: the list changes nothing.
            pos_ += size;
            return true;
        }
        case kFramebufferUpdateRequest: {
            if (Available() < kUpdateRequestSize) return false;
            AddRequest({*At(1) != 0, wire::Read16(At(2)), wire::Read16(At(4)), wire::Read16(At(6)),
                        wire::Read16(At(8))});
            pos_ += kUpdateRequestSize;
            return true;
        }
        case kKeyEvent: {
            if (Available() < kKeyEventSize) return false;
            InputEvent event;
            event.kind = InputEvent::Kind::kKey;
            event.down = *At(1) != 0;
            event.keysym = wire::Read32(At(4));
            input_.push_back(event);
            pos_ += kKeyEventSize;
            return true;
        }
        case kPointerEvent: {
            if (Available() < kPointerEventSize) return false;
            InputEvent event;
            event.buttons = *At(1);
            // A viewer may point past the edge while dragging: kept on the screen.
            const uint16_t maxX = config_.width ? uint16_t(config_.width - 1) : 0;
            const uint16_t maxY = config_.height ? uint16_t(config_.height - 1) : 0;
            event.x = std::min(wire::Read16(At(2)), maxX);
            event.y = std::min(wire::Read16(At(4)), maxY);
            input_.push_back(event);
            pos_ += kPointerEventSize;
            return true;
        }
        case kClientCutText: {
            if (Available() < kCutTextHeaderSize) return false;
            skip_ = wire::Read32(At(4));
            pos_ += kCutTextHeaderSize;
            const size_t dropped = size_t(std::min<uint64_t>(skip_, Available()));
            skip_ -= dropped;
            pos_ += dropped;
            return true;
        }
        default:
            Close("unknown message type " + std::to_string(type));
            return false;
    }
}

void ServerSession::AddRequest(const Request& added) {
    if (!request_) {
        request_ = added;
        return;
    }
    // Two waiting requests become one covering both, incremental only if both were.
    Request& r = *request_;
    const int right = std::max(r.x + r.width, added.x + added.width);
    const int bottom = std::max(r.y + r.height, added.y + added.height);
    r.x = std::min(r.x, added.x);
    r.y = std::min(r.y, added.y);
    r.width = right - r.x;
    r.height = bottom - r.y;
    r.incremental = r.incremental && added.incremental;
}

bool ServerSession::SendUpdate(const Image& screen) {
    if (!UpdateWanted()) return false;
    const Request request = *request_;
    const int width = config_.width, height = config_.height;
    auto pixel = [&](int x, int y) -> uint32_t {
        return x < screen.width && y < screen.height ? screen.At(x, y) : 0;
    };
    if (shown_.width != width || shown_.height != height) {
        shown_ = Image{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), 0)};
        shownKnown_ = false;
    }
    // The requested area inside the screen.
    int left = std::min(request.x, width), top = std::min(request.y, height);
    int right = std::min(request.x + request.width, width);
    int bottom = std::min(request.y + request.height, height);
    if (request.incremental && shownKnown_) {
        // Only the smallest rectangle that holds every changed pixel.
        int changedLeft = right, changedTop = bottom, changedRight = left, changedBottom = top;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                if (pixel(x, y) == shown_.pixels[size_t(y) * size_t(width) + size_t(x)]) continue;
                changedLeft = std::min(changedLeft, x);
                changedRight = std::max(changedRight, x + 1);
                changedTop = std::min(changedTop, y);
                changedBottom = std::max(changedBottom, y + 1);
            }
        }
        if (changedLeft >= changedRight) return false;
        left = changedLeft, top = changedTop, right = changedRight, bottom = changedBottom;
    }
    request_.reset();
    const bool empty = left >= right || top >= bottom;
    wire::Put8(out_, 0);  // FramebufferUpdate
    wire::Put8(out_, 0);
    wire::Put16(out_, empty ? 0 : 1);
    if (empty) return true;
    wire::Put16(out_, uint32_t(left));
    wire::Put16(out_, uint32_t(top));
    wire::Put16(out_, uint32_t(right - left));
    wire::Put16(out_, uint32_t(bottom - top));
    wire::Put32(out_, uint32_t(kRawEncoding));
    out_.reserve(out_.size() + size_t(right - left) * size_t(bottom - top) * 4);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const uint32_t rgb = pixel(x, y);
            AppendPixel(out_, rgb, format_);
            shown_.pixels[size_t(y) * size_t(width) + size_t(x)] = rgb;
        }
    }
    if (left == 0 && top == 0 && right == width && bottom == height) shownKnown_ = true;
    return true;
}

void ServerSession::Close(const std::string& reason) {
    closed_ = true;
    closeReason_ = reason;
}

}  // namespace rfb
