// The VNC stand-in's protocol: any bytes from a viewer, cut into any pieces, either keep the
// session running or close it; a closed session sends nothing more, input stays on the screen
// and updates are served in the pixel format the viewer chose.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "tests/standins/vncstub/rfb/ServerSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // The first byte chooses who may enter, so that a seed can be the bytes of a session.
    rfb::ServerConfig config;
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            config.access.kind = rfb::Access::Kind::kPassword;
            config.access.password = "secret";
            break;
        case 1:
            config.access.kind = rfb::Access::Kind::kRefused;
            config.access.reason = "refused";
            break;
        default:
            break;  // open: the fuzzer gets past the handshake
    }
    config.width = 7;
    config.height = 5;
    config.name = "fuzz";
    rfb::ServerSession server(config, rfb::Challenge{});
    rfb::Image screen{7, 5, std::vector<uint32_t>(35, 0x123456)};
    server.TakeOutput();
    while (input.remaining_bytes() > 0) {
        const bool wasClosed = server.Closed();
        const size_t piece = input.ConsumeIntegralInRange<size_t>(1, 64);
        server.Receive(input.ConsumeBytesAsString(piece));
        // What the closing step said (a refusal, a failed SecurityResult) is sent; nothing after.
        if (wasClosed && !server.TakeOutput().empty()) std::abort();
        for (const auto& event : server.TakeInput()) {
            if (event.kind == rfb::InputEvent::Kind::kPointer && (event.x >= 7 || event.y >= 5))
                std::abort();
        }
        if (server.UpdateWanted()) {
            server.TakeOutput();
            screen.pixels[input.ConsumeIntegralInRange<size_t>(0, 34)] ^= 0x010101;
            if (server.SendUpdate(screen)) {
                // Header, at most one rectangle of the screen, whole pixels.
                const std::string update = server.TakeOutput();
                const size_t bytesPerPixel = server.ViewerFormat().bitsPerPixel / 8;
                if (update.size() != 4 && (update.size() < 16 || update.size() > 16 + 35 * 4 ||
                                           (update.size() - 16) % bytesPerPixel != 0))
                    std::abort();
            }
        }
        if (server.Closed() && (server.Running() || server.UpdateWanted())) std::abort();
        server.TakeOutput();
    }
    return 0;
}
