// One RFB session on a socket: a loop that waits for the viewer's bytes at most a few
// milliseconds, so that a waiting incremental update request sees the screen change soon.
#include "tests/standins/vncstub/RfbServer.h"

#include <bcrypt.h>

#include <algorithm>
#include <vector>

#include "platform/Handles.h"
#include "tests/standins/vncstub/rfb/Keysyms.h"
#include "tests/standins/vncstub/rfb/ServerSession.h"
#include "tests/standins/vncstub/rfb/VncPassword.h"

namespace vncstub {
namespace {

constexpr DWORD kPollMs = 30;

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

rfb::Access AccessFromSettings(const std::wstring& folder) {
    wchar_t stored[256] = {};
    GetPrivateProfileStringW(L"UltraVNC", L"passwd", L"", stored, DWORD(std::size(stored)),
                             (folder + L"UltraVNC.ini").c_str());
    return rfb::AccessForStored(Utf8(stored));
}

bool RandomChallenge(rfb::Challenge& challenge) {
    return BCryptGenRandom(nullptr, challenge.data(), ULONG(challenge.size()),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

// The desktop copied into a 32-bit DIB section of the screen's size, top row first.
class ScreenReader {
  public:
    ScreenReader(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap_.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0));
    }

    // Reads the screen into `image`; black where it cannot.
    void Read(rfb::Image& image) {
        image.width = width_;
        image.height = height_;
        image.pixels.assign(size_t(width_) * size_t(height_), 0);
        if (!bitmap_ || !bits_) return;
        const platform::ClientDC screen(nullptr);
        platform::BitmapDC memory(screen, bitmap_.Get());
        BitBlt(memory, 0, 0, width_, height_, screen, 0, 0, SRCCOPY | CAPTUREBLT);
        GdiFlush();
        const auto* pixels = static_cast<const uint32_t*>(bits_);
        for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = pixels[i] & 0xFFFFFF;
    }

  private:
    int width_, height_;
    platform::OwnedBitmap bitmap_;
    void* bits_ = nullptr;
};

bool IsExtendedKey(uint8_t key) {
    switch (key) {
        case VK_INSERT:
        case VK_DELETE:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_RCONTROL:
        case VK_RMENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_APPS:
        case VK_NUMLOCK:
        case VK_SNAPSHOT:
            return true;
        default:
            return false;
    }
}

// Gives the viewer's pointer and keys to Windows as if they were this computer's own.
class InputInjector {
  public:
    InputInjector(int width, int height) : width_(width), height_(height) {}

    void Apply(const rfb::InputEvent& event) {
        if (event.kind == rfb::InputEvent::Kind::kPointer) {
            Pointer(event);
        } else {
            Key(event);
        }
    }

  private:
    void Pointer(const rfb::InputEvent& event) {
        std::vector<INPUT> inputs;
        INPUT move{};
        move.type = INPUT_MOUSE;
        move.mi.dx = LONG(event.x * 65535 / std::max(width_ - 1, 1));
        move.mi.dy = LONG(event.y * 65535 / std::max(height_ - 1, 1));
        move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        inputs.push_back(move);
        const uint8_t changed = uint8_t(event.buttons ^ buttons_);
        const struct {
            uint8_t bit;
            DWORD down, up;
        } buttons[] = {{1, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP},
                       {2, MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP},
                       {4, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP}};
        for (const auto& button : buttons) {
            if (!(changed & button.bit)) continue;
            INPUT click{};
            click.type = INPUT_MOUSE;
            click.mi.dwFlags = (event.buttons & button.bit) ? button.down : button.up;
            inputs.push_back(click);
        }
        // Buttons 4 and 5 are the wheel: one notch per press.
        for (uint8_t bit : {uint8_t(8), uint8_t(16)}) {
            if (!(changed & bit) || !(event.buttons & bit)) continue;
            INPUT wheel{};
            wheel.type = INPUT_MOUSE;
            wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
            wheel.mi.mouseData = DWORD(bit == 8 ? WHEEL_DELTA : -WHEEL_DELTA);
            inputs.push_back(wheel);
        }
        buttons_ = event.buttons;
        SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
    }

    void Key(const rfb::InputEvent& event) {
        INPUT key{};
        key.type = INPUT_KEYBOARD;
        key.ki.dwFlags = event.down ? 0 : KEYEVENTF_KEYUP;
        if (const auto virtualKey = rfb::VirtualKeyOf(event.keysym)) {
            key.ki.wVk = *virtualKey;
            if (IsExtendedKey(*virtualKey)) key.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        } else if (const auto character = rfb::CharacterOf(event.keysym)) {
            if (*character > 0xFFFF) return;  // beyond what one key event of Windows types
            // A key of this keyboard where there is one, so that shortcuts work; its shift state
            // comes from the viewer's own Shift key events.
            const SHORT scan = VkKeyScanW(wchar_t(*character));
            if (scan != -1 && LOBYTE(scan) != 0xFF) {
                key.ki.wVk = LOBYTE(scan);
            } else {
                key.ki.wScan = WORD(*character);
                key.ki.dwFlags |= KEYEVENTF_UNICODE;
            }
        } else {
            return;
        }
        SendInput(1, &key, sizeof(INPUT));
    }

    int width_, height_;
    uint8_t buttons_ = 0;
};

bool SendAll(SOCKET connection, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const int chunk = int(std::min<size_t>(bytes.size() - sent, 1 << 20));
        const int n = send(connection, bytes.data() + sent, chunk, 0);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

}  // namespace

std::string ServeRfb(SOCKET connection, const std::wstring& folder, HANDLE stop) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    rfb::ServerConfig config;
    config.access = AccessFromSettings(folder);
    config.width = uint16_t(width);
    config.height = uint16_t(height);
    // A fixed name: viewers title their window with it, which the demo and the tests look for.
    config.name = "WinVNC";
    rfb::Challenge challenge{};
    // Without randomness a recorded answer could be replayed: nobody is let in then.
    if (!RandomChallenge(challenge)) return "no random challenge";
    rfb::ServerSession session(config, challenge);
    ScreenReader reader(width, height);
    InputInjector injector(width, height);
    rfb::Image screen;
    DWORD lastRead = GetTickCount() - kPollMs;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        if (!SendAll(connection, session.TakeOutput())) return "the viewer's connection broke";
        if (session.Closed()) return session.CloseReason();
        if (stop && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return "the server stopped";
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(connection, &readable);
        timeval wait{0, LONG(kPollMs * 1000)};
        const int ready = select(0, &readable, nullptr, nullptr, &wait);
        if (ready == SOCKET_ERROR) return "the viewer's connection broke";
        if (ready > 0) {
            const int n = recv(connection, buffer.data(), int(buffer.size()), 0);
            if (n <= 0)
                return n == 0 ? "the viewer closed the connection"
                              : "the viewer's connection broke";
            session.Receive(std::string_view(buffer.data(), size_t(n)));
            for (const rfb::InputEvent& event : session.TakeInput()) injector.Apply(event);
        }
        if (session.UpdateWanted() && GetTickCount() - lastRead >= kPollMs) {
            lastRead = GetTickCount();
            reader.Read(screen);
            session.SendUpdate(screen);
        }
    }
}

}  // namespace vncstub
