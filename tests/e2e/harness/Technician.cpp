// The tests' technician over Winsock, and a PNG writer over zlib.
#include "Technician.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

#include "kalvane_settings.h"
#include "tests/standins/vncstub/rfb/VncPassword.h"

namespace e2e {
namespace {

// An id shorter than this is filled up with zero bytes and a longer one is cut, so what goes out
// has this length for every id.
constexpr size_t kRepeaterBlockSize = 250;

struct WinsockStarted {
    WinsockStarted() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};

// The function-local static makes WSAStartup run on the first call only, however many technicians
// a test creates.
void StartWinsock() { static WinsockStarted started; }

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Winsock ignores select's first argument. A listener counts as readable when a connection is
// waiting, and a connected socket also when its peer has closed, so recv may then return 0.
bool Readable(SOCKET socket, Millis wait) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    // Whole seconds and the rest in microseconds: 1500 ms becomes 1 s and 500000 us.
    timeval time{LONG(wait.count() / 1000), LONG(wait.count() % 1000 * 1000)};
    return select(0, &readable, nullptr, nullptr, &time) > 0;
}

// A PNG chunk is length, type, data and CRC, with big-endian numbers. The length counts the data
// alone, while the CRC covers type and data: IHDR's 13 bytes give the length 00 00 00 0D.
void AppendChunk(std::string& png, const char* type, const std::string& data) {
    auto put32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) png += char(v >> shift);
    };
    put32(uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    put32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace

Technician::Technician(uint16_t port) {
    StartWinsock();
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = Loopback(port);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener_, 4) != 0) {
        ADD_FAILURE() << "cannot listen on 127.0.0.1:" << port << ", error " << WSAGetLastError();
        return;
    }
    // With port 0 the system picks the port at bind, so the real number has to be read back. After
    // a failure above, port_ stays 0.
    int size = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
}

Technician::~Technician() {
    if (connection_ != INVALID_SOCKET) closesocket(connection_);
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
}

bool Technician::AcceptServer(Millis timeout) {
    if (!Readable(listener_, Stretched(timeout))) return false;
    connection_ = accept(listener_, nullptr, nullptr);
    return connection_ != INVALID_SOCKET;
}

bool Technician::ConnectThroughRepeater(uint16_t repeaterPort, const std::string& id) {
    connection_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = Loopback(repeaterPort);
    if (connect(connection_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        return false;
    }
    // "ID:8801" is 7 characters, followed here by 243 zero bytes.
    std::string block = id;
    block.resize(kRepeaterBlockSize, '\0');
    return send(connection_, block.data(), int(block.size()), 0) == int(block.size());
}

// Moves bytes between socket and session until done holds. Needs the session that Handshake
// creates and a connected socket.
bool Technician::Pump(const std::function<bool()>& done, Millis timeout) {
    const auto deadline = std::chrono::steady_clock::now() + Stretched(timeout);
    std::string buffer(1 << 16, '\0');
    for (;;) {
        // Output goes out before done is asked, so even a condition that holds at once gets the
        // queued messages sent.
        const std::string out = session_->TakeOutput();
        if (!out.empty() && send(connection_, out.data(), int(out.size()), 0) != int(out.size()))
            return false;
        if (done()) return true;
        if (session_->Closed() || std::chrono::steady_clock::now() > deadline) return false;
        // The short wait brings the loop back regularly to check the deadline and send new output.
        if (!Readable(connection_, 50ms)) continue;
        const int n = recv(connection_, buffer.data(), int(buffer.size()), 0);
        if (n <= 0) return false;
        session_->Receive(std::string_view(buffer.data(), size_t(n)));
    }
}

bool Technician::Handshake(const std::optional<std::string>& password, Millis timeout) {
    // Replaces an earlier session, so its state and update count do not carry over.
    session_.emplace(password);
    return Pump([&] { return session_->Running(); }, timeout);
}

bool Technician::FullUpdate(Millis timeout) {
    // Taken before the request, so updates already counted cannot satisfy the wait.
    const int before = session_->Updates();
    session_->RequestUpdate(false);
    return Pump([&] { return session_->Updates() > before; }, timeout);
}

void Technician::Click(int x, int y) {
    session_->Pointer(0, uint16_t(x), uint16_t(y));
    session_->Pointer(1, uint16_t(x), uint16_t(y));
    session_->Pointer(0, uint16_t(x), uint16_t(y));
    // One pass of Pump sends all three pointer events; no reply is awaited.
    Pump([] { return true; }, 1s);
}

std::string BuildPassword() {
    return rfb::PasswordFromStored(Narrow(settings::VncServerPassword)).value_or("");
}

bool WritePng(const std::filesystem::path& file, const rfb::Image& image) {
    std::string raw;
    // Each row is a filter byte plus three bytes per pixel: a 2 x 2 picture takes 14 bytes.
    raw.reserve(size_t(image.height) * (1 + 3 * size_t(image.width)));
    for (int y = 0; y < image.height; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < image.width; ++x) {
            const uint32_t rgb = image.At(x, y);
            raw += char(rgb >> 16);
            raw += char(rgb >> 8);
            raw += char(rgb);
        }
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::string compressed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                  reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 6) != Z_OK)
        return false;
    // compress2 has replaced the upper bound in size with the real length; the unused tail must
    // not enter IDAT.
    compressed.resize(size);
    std::string header;
    for (uint32_t v : {uint32_t(image.width), uint32_t(image.height)}) {
        for (int shift = 24; shift >= 0; shift -= 8) header += char(v >> shift);
    }
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter/interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", compressed);
    AppendChunk(png, "IEND", "");
    // Text mode would turn each \n byte into \r\n and ruin the file.
    std::ofstream out(file, std::ios::binary);
    out.write(png.data(), std::streamsize(png.size()));
    return bool(out);
}

}  // namespace e2e
