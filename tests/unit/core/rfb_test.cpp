// The stand-in server's RFB protocol against the byte layouts of RFC 6143: its DES against the
// published test vectors, the stored password, the handshake of each version and security type,
// pixel formats, updates and input, and the viewer the end-to-end tests use.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "tests/standins/vncstub/rfb/Des.h"
#include "tests/standins/vncstub/rfb/Keysyms.h"
#include "tests/standins/vncstub/rfb/ServerSession.h"
#include "tests/standins/vncstub/rfb/ViewerSession.h"
#include "tests/standins/vncstub/rfb/VncPassword.h"

using namespace rfb;

namespace {

// Takes ints so that zero bytes and bytes above 127 can be written as plain numbers. Each value
// keeps its low 8 bits only, so a wider number must be split by the caller: 640 is written as 2,
// 128.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += char(v);
    return out;
}

// RFB sends its integers with the high byte first: U32(5) gives 00 00 00 05.
std::string U32(uint32_t v) {
    return Bytes({int(v >> 24), int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)});
}

// An RFB string is a 32-bit length and then the bytes, with no null at the end: Text("Desk") gives
// 00 00 00 04 44 65 73 6B.
std::string Text(const std::string& text) { return U32(uint32_t(text.size())) + text; }

// Makes binary strings readable when a comparison fails. The loop variable is unsigned because a
// byte such as 0xFF in a signed char would be negative and index before the digits.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

// Puts the most significant byte at index 0, the order in which the test vectors are written:
// 0x0123456789ABCDEF gives block[0] = 0x01 and block[7] = 0xEF. The counter is signed so that the
// loop can end by going below zero.
DesBlock Block(uint64_t value) {
    DesBlock block{};
    for (int i = 7; i >= 0; --i, value >>= 8) block[size_t(i)] = uint8_t(value);
    return block;
}

TEST(Des, PublishedTestVectors) {
    // Key, plain text, cipher text: FIPS 81's example, NBS SP 500-20's known answers (plain
    // text, key and permutation tests) and the textbook key schedule example.
    const struct {
        uint64_t key, plain, cipher;
    } cases[] = {
        {0x0123456789ABCDEF, 0x4E6F772069732074, 0x3FA40E8A984D4815},
        {0x0101010101010101, 0x8000000000000000, 0x95F8A5E5DD31D900},
        {0x0101010101010101, 0x0000000000000001, 0x166B40B44ABA4BD6},
        {0x8001010101010101, 0x0000000000000000, 0x95A8D72813DAA94D},
        {0x1046913489980131, 0x0000000000000000, 0x88D55E54F54C97B4},
        {0x133457799BBCDFF1, 0x0123456789ABCDEF, 0x85E813540F0AB405},
    };
    for (const auto& c : cases) {
        const Des des(Block(c.key));
        EXPECT_EQ(des.Encrypt(Block(c.plain)), Block(c.cipher)) << std::hex << c.key;
        // Decrypts the published cipher text, not the result of Encrypt, so that two errors which
        // cancel each other out cannot pass. One Des object serves both directions, so encrypting
        // must leave its key usable.
        EXPECT_EQ(des.Decrypt(Block(c.cipher)), Block(c.plain)) << std::hex << c.key;
    }
}

TEST(VncPassword, StoredFormsAndWhatTheyHold) {
    // A stored value round trips, with or without the two trailing digits, in either case.
    const auto scrambled = ScrambledPassword("s3cret");
    // PasswordFromStored takes text, so each byte is written as two digits, high half first. The
    // password has six characters, fewer than the 8-byte DES block, and must come back without any
    // filling.
    std::string hex;
    for (uint8_t b : scrambled) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    EXPECT_EQ(PasswordFromStored(hex), "s3cret");
    // The two extra digits may have different values, 00 or 7F, without changing the password.
    EXPECT_EQ(PasswordFromStored(hex + "00"), "s3cret");
    EXPECT_EQ(PasswordFromStored(hex + "7F"), "s3cret");
    std::string lower = hex;
    for (char& c : lower) c = char(std::tolower(c));
    EXPECT_EQ(PasswordFromStored(lower), "s3cret");
    // Only the first 8 bytes of a longer password are kept.
    EXPECT_EQ(ScrambledPassword("abcdefghij"), ScrambledPassword("abcdefgh"));
    // The fixed key: the scrambled empty password is the fixed key's DES of zeros.
    EXPECT_EQ(PasswordFromStored("0123456789ABCDEF01"),
              Bytes({0x23, 0xF0, 0xB8, 0x69, 0x3D, 0x58, 0x8E, 0x4A}));
    // Both the length and the digits count. The strings of 15, 17 and 19 digits are all
    // hexadecimal but have the wrong length; the last two have 16 characters, of which one is no
    // digit. The leading blank must not be skipped as some number parsers do.
    for (const char* bad : {"", "0123456789ABCDE", "0123456789ABCDEF0", "0123456789ABCDEF012",
                            "0123456789ABCDEG", " 123456789ABCDEF"}) {
        EXPECT_EQ(PasswordFromStored(bad), std::nullopt) << bad;
    }
}

// An empty value and a malformed one both hold no password for PasswordFromStored, yet the first
// opens the server and the second refuses everyone. AccessForStored has to keep the two apart, or
// a mistyped setting would let viewers in without a password.
TEST(VncPassword, WhoMayEnterFollowsTheSettingsFile) {
    const struct {
        const char* stored;
        Access::Kind kind;
    } cases[] = {
        {"", Access::Kind::kOpen},
        {"0123456789ABCDEF01", Access::Kind::kPassword},
        {"0123456789ABCDEF", Access::Kind::kPassword},
        {"secret", Access::Kind::kRefused},
        {"0123456789ABCDEF0", Access::Kind::kRefused},
    };
    for (const auto& c : cases) {
        const Access access = AccessForStored(c.stored);
        EXPECT_EQ(access.kind, c.kind) << c.stored;
        if (c.kind == Access::Kind::kPassword) {
            EXPECT_EQ(access.password, *PasswordFromStored(c.stored)) << c.stored;
        }
        // The handshake sends this reason to the refused viewer, so an empty one would leave the
        // user without an explanation.
        if (c.kind == Access::Kind::kRefused) {
            EXPECT_NE(access.reason, "") << c.stored;
        }
    }
}

// A keysym gives a Windows virtual key, a character or neither, and no case here gives both.
// Latin-1 keysyms equal their character; other characters are 0x01000000 plus the code point, so
// 0x010020AC gives 0x20AC. F12 lies 11 after F1 on both sides: 0xFFBE + 11 = 0xFFC9 and 0x70 + 11
// = 0x7B.
TEST(Keysyms, KeysAndCharacters) {
    const struct {
        uint32_t keysym;
        std::optional<uint8_t> key;
        std::optional<char32_t> character;
    } cases[] = {
        {0xFF0D, 0x0D, std::nullopt},     // Return
        {0xFFBE, 0x70, std::nullopt},     // F1
        {0xFFC9, 0x7B, std::nullopt},     // F12
        {0xFFE1, 0xA0, std::nullopt},     // Shift_L
        {0xFFFF, 0x2E, std::nullopt},     // Delete
        {0x61, std::nullopt, U'a'},       // a
        {0x20, std::nullopt, U' '},       // space
        {0xE9, std::nullopt, U'\u00E9'},  // eacute
        {0x010020AC, std::nullopt, U'\u20AC'},
        {0xFFFFFF, std::nullopt, std::nullopt},
        {0x7F, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VirtualKeyOf(c.keysym), c.key) << std::hex << c.keysym;
        EXPECT_EQ(CharacterOf(c.keysym), c.character) << std::hex << c.keysym;
    }
}

// ---- The server's handshake ----------------------------------------------------------------

const Challenge kChallenge = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                              0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};

// The password and the reason are filled in for each kind, so the cases also show that the kind
// alone decides what is asked. The size and the name must agree with kServerInit below.
ServerConfig Config(Access::Kind kind) {
    ServerConfig config;
    config.access.kind = kind;
    config.access.password = "s3cret";
    config.access.reason = "no password";
    config.width = 640;
    config.height = 480;
    config.name = "Desk";
    return config;
}

// The 16 bytes a viewer answers to kChallenge. They can be worked out in advance because the tests
// hand the same fixed challenge to the server. The string is built from a range, since the answer
// may contain zero bytes.
std::string Response(const std::string& password) {
    const Challenge r = ChallengeResponse(password, kChallenge);
    return std::string(r.begin(), r.end());
}

// The answer to ClientInit, for the values in Config: 02 80 is 640 and 01 E0 is 480. Then come 16
// bytes of pixel format (32 bits, depth 24, little-endian, true colour, three maxima of 255,
// shifts 16, 8 and 0, three bytes of padding) and the name.
const std::string kServerInit =
    Bytes({0x02, 0x80, 0x01, 0xE0, 32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0}) +
    Text("Desk");
const std::string kChallengeBytes(kChallenge.begin(), kChallenge.end());

// The streams are whole conversations and not single steps, so the test can cut them at any place.
// A case that does not end running must end closed, never waiting.
struct HandshakeCase {
    const char* name;
    Access::Kind access;
    std::string viewer;    // all the viewer sends
    std::string expected;  // all the server answers after its own version
    bool running;          // whether messages flow afterwards
};

// The versions differ in three ways. In 3.3 the server names one security type as a 32-bit number,
// while later versions send a count and a list from which the viewer chooses. Only 3.8 sends a
// SecurityResult after the type None, and only 3.8 adds a reason to a failed result. The viewer's
// last byte in the successful cases is ClientInit; in the wrong password cases it is sent too and
// must get no answer.
std::vector<HandshakeCase> HandshakeCases() {
    using K = Access::Kind;
    // A version message is exactly 12 bytes with its line end. The case without line end is also
    // 12 bytes long, so it fails on its last character and not for want of data.
    const std::string v38 = "RFB 003.008\n", v37 = "RFB 003.007\n", v33 = "RFB 003.003\n";
    // The two values of the SecurityResult. The 3.3 refusal below writes U32(0) out because there
    // the zero is a security type, not a success.
    const std::string ok = U32(0), failed = U32(1);
    return {
        {"3.8 password", K::kPassword, v38 + "\x02" + Response("s3cret") + "\x01",
         Bytes({1, 2}) + kChallengeBytes + ok + kServerInit, true},
        {"3.8 wrong password", K::kPassword, v38 + "\x02" + Response("s3creT") + "\x01",
         Bytes({1, 2}) + kChallengeBytes + failed + Text("Authentication failed"), false},
        {"3.7 password", K::kPassword, v37 + "\x02" + Response("s3cret") + "\x01",
         Bytes({1, 2}) + kChallengeBytes + ok + kServerInit, true},
        {"3.7 wrong password: no reason", K::kPassword, v37 + "\x02" + Response("") + "\x01",
         Bytes({1, 2}) + kChallengeBytes + failed, false},
        {"3.3 password: the server names the type", K::kPassword, v33 + Response("s3cret") + "\x01",
         U32(2) + kChallengeBytes + ok + kServerInit, true},
        {"3.3 wrong password", K::kPassword, v33 + Response("x") + "\x01",
         U32(2) + kChallengeBytes + failed, false},
        {"3.8 none", K::kOpen, v38 + "\x01\x01", Bytes({1, 1}) + ok + kServerInit, true},
        {"3.7 none: no SecurityResult", K::kOpen, v37 + Bytes({1, 0}), Bytes({1, 1}) + kServerInit,
         true},
        {"3.3 none", K::kOpen, v33 + "\x01", U32(1) + kServerInit, true},
        {"3.5 counts as 3.3", K::kOpen, "RFB 003.005\n\x01", U32(1) + kServerInit, true},
        {"4.1 counts as 3.8", K::kOpen, std::string("RFB 004.001\n\x01\x01", 14),
         Bytes({1, 1}) + ok + kServerInit, true},
        {"3.8 None chosen where a password is asked", K::kPassword, v38 + "\x01",
         Bytes({1, 2}) + failed + Text("Security type not offered"), false},
        {"3.8 VNC Authentication chosen where none is offered", K::kOpen, v38 + "\x02",
         Bytes({1, 1}) + failed + Text("Security type not offered"), false},
        {"3.8 refused", K::kRefused, v38, Bytes({0}) + Text("no password"), false},
        {"3.3 refused", K::kRefused, v33, U32(0) + Text("no password"), false},
        {"not RFB", K::kOpen, "GET / HTTP/1.1\r\n", "", false},
        {"RFB 2", K::kOpen, "RFB 002.000\n", "", false},
        {"letters in the version", K::kOpen, "RFB 003.00a\n", "", false},
        {"no line end", K::kOpen, "RFB 003.0080", "", false},
    };
}

// Feeds `viewer` in the given pieces and returns all the server sent after its version.
std::string Serve(ServerSession& server, const std::string& viewer, size_t piece) {
    // The server speaks first: its version is ready before anything has been received.
    std::string out = server.TakeOutput();
    EXPECT_EQ(out, "RFB 003.008\n");
    out.clear();
    // The output is collected after each piece, so the result shows what was sent and in which
    // order, whatever the cuts. The last piece may be shorter, as substr stops at the end. A piece
    // of 0 would never finish.
    for (size_t at = 0; at < viewer.size(); at += piece) {
        server.Receive(viewer.substr(at, piece));
        out += server.TakeOutput();
    }
    return out;
}

TEST(ServerHandshake, EachVersionAndSecurityTypeInOnePieceAndSplitAnywhere) {
    for (const auto& c : HandshakeCases()) {
        // The longest viewer stream is 30 bytes (12 of version, 1 of type, 16 of response, 1 of
        // ClientInit), so 1000 delivers it whole. Pieces of 7 cut through the version and the
        // response.
        for (size_t piece : {size_t(1000), size_t(1), size_t(3), size_t(7)}) {
            ServerSession server(Config(c.access), kChallenge);
            EXPECT_EQ(Hex(Serve(server, c.viewer, piece)), Hex(c.expected))
                << c.name << ", pieces of " << piece;
            EXPECT_EQ(server.Running(), c.running) << c.name;
            // Checked apart from Running, because a server still waiting for bytes would be
            // neither running nor closed.
            EXPECT_EQ(server.Closed(), !c.running) << c.name;
            if (!c.running) {
                EXPECT_NE(server.CloseReason(), "") << c.name;
            }
        }
        // Split in two at every place.
        for (size_t split = 1; split < c.viewer.size(); ++split) {
            ServerSession server(Config(c.access), kChallenge);
            server.TakeOutput();
            server.Receive(c.viewer.substr(0, split));
            std::string out = server.TakeOutput();
            server.Receive(c.viewer.substr(split));
            out += server.TakeOutput();
            // Ends the test at the first wrong split; otherwise one fault in the handshake could
            // be reported for up to 29 splits of a single case.
            ASSERT_EQ(Hex(out), Hex(c.expected)) << c.name << ", split at " << split;
        }
    }
}

TEST(ServerHandshake, NothingIsAnsweredAfterTheSessionClosed) {
    ServerSession server(Config(Access::Kind::kPassword), kChallenge);
    server.TakeOutput();
    // The update request comes in the same call as the wrong password, so the server must also
    // drop what is left of the bytes it already holds. The second Receive covers bytes that arrive
    // after the closing.
    server.Receive("RFB 003.008\n\x02" + Response("wrong") + "\x01" +
                   Bytes({3, 0, 0, 0, 0, 0, 0, 10, 0, 10}));
    server.TakeOutput();
    server.Receive(Bytes({3, 0, 0, 0, 0, 0, 0, 10, 0, 10}));
    EXPECT_TRUE(server.Closed());
    EXPECT_EQ(server.TakeOutput(), "");
    EXPECT_FALSE(server.UpdateWanted());
}

// ---- Messages once running ------------------------------------------------------------------

// A server past a 3.8 handshake without password, its output so far taken.
struct Running {
    // The constructor takes a finished configuration, so the lambda sets the size before the
    // member is built. The size cannot be set afterwards through this struct.
    ServerSession server;
    explicit Running(uint16_t width = 2, uint16_t height = 2)
        : server(
              [&] {
                  ServerConfig config = Config(Access::Kind::kOpen);
                  config.width = width;
                  config.height = height;
                  return config;
              }(),
              kChallenge) {
        // The version, the choice of security type 1 (None) and ClientInit in one piece. The
        // answers are then thrown away, so that the tests see only what their own messages cause.
        server.Receive("RFB 003.008\n\x01\x01");
        server.TakeOutput();
    }
};

// Message type 3: the incremental flag and then x, y, width and height as 16-bit numbers with the
// high byte first. A width of 640 becomes 2, 128; a number above 65535 would lose its upper bits.
std::string UpdateRequest(bool incremental, int x, int y, int w, int h) {
    return Bytes(
        {3, incremental, x >> 8, x & 255, y >> 8, y & 255, w >> 8, w & 255, h >> 8, h & 255});
}

// Message type 0 with three bytes of padding. The caller must give all 16 bytes of the format, or
// the server would take the start of the next message for the rest.
std::string SetPixelFormat(std::initializer_list<int> format) {
    return Bytes({0, 0, 0, 0}) + Bytes(format);
}

// An update with one rectangle in raw encoding: 4 bytes for type, padding and count, 8 for the
// place and size, 4 for encoding 0. These are the 16 bytes that the incremental test cuts off with
// substr; the pixels follow row by row.
std::string RawHeader(int x, int y, int w, int h) {
    return Bytes({0, 0, 0, 1, x >> 8, x & 255, y >> 8, y & 255, w >> 8, w & 255, h >> 8, h & 255, 0,
                  0, 0, 0});
}

// One 0xRRGGBB number for each pixel, row after row from the top. The sizes are widened before
// they are multiplied, so the product is not computed in int.
Image Screen(int width, int height, uint32_t fill) {
    return Image{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), fill)};
}

TEST(ServerMessages, SetPixelFormatPerDepthGivesThePixelBytes) {
    // The colour (255, 128, 64) in each format; components are scaled to the format's maxima.
    const struct {
        const char* name;
        std::string format;
        // One pixel as sent. Scaling rounds to the nearest step: in 565, green is 128 * 63 / 255 =
        // 31.6, so 32, and blue is 64 * 31 / 255 = 7.8, so 8. With red 31 that makes 0xFC08, sent
        // as 08 FC. In BGR233, blue 1, green 4 and red 7 give 64 + 32 + 7 = 0x67.
        std::string pixel;
    } cases[] = {
        {"32 bits, little-endian RGB",
         Bytes({32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0}),
         Bytes({0x40, 0x80, 0xFF, 0x00})},
        {"32 bits, big-endian RGB",
         Bytes({32, 24, 1, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0}),
         Bytes({0x00, 0xFF, 0x80, 0x40})},
        {"32 bits, little-endian BGR",
         Bytes({32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 0, 8, 16, 0, 0, 0}),
         Bytes({0xFF, 0x80, 0x40, 0x00})},
        {"32 bits, components in the high bytes",
         Bytes({32, 24, 1, 1, 0, 255, 0, 255, 0, 255, 24, 16, 8, 0, 0, 0}),
         Bytes({0xFF, 0x80, 0x40, 0x00})},
        {"16 bits 565, little-endian",
         Bytes({16, 16, 0, 1, 0, 31, 0, 63, 0, 31, 11, 5, 0, 0, 0, 0}), Bytes({0x08, 0xFC})},
        {"16 bits 555, big-endian", Bytes({16, 15, 1, 1, 0, 31, 0, 31, 0, 31, 10, 5, 0, 0, 0, 0}),
         Bytes({0x7E, 0x08})},
        {"8 bits BGR233", Bytes({8, 8, 0, 1, 0, 7, 0, 7, 0, 3, 0, 3, 6, 0, 0, 0}), Bytes({0x67})},
        {"8 bits RGB332", Bytes({8, 8, 0, 1, 0, 7, 0, 7, 0, 3, 5, 2, 0, 0, 0, 0}), Bytes({0xF1})},
    };
    for (const auto& c : cases) {
        Running r(2, 1);
        // The format and the request arrive together, so the server must have applied the new
        // format by the time it answers the request.
        r.server.Receive(Bytes({0, 0, 0, 0}) + c.format + UpdateRequest(false, 0, 0, 2, 1));
        ASSERT_TRUE(r.server.UpdateWanted()) << c.name;
        EXPECT_TRUE(r.server.SendUpdate(Screen(2, 1, 0xFF8040)));
        // Two equal pixels also show that the second follows the first directly, with no padding
        // between them.
        EXPECT_EQ(Hex(r.server.TakeOutput()), Hex(RawHeader(0, 0, 2, 1) + c.pixel + c.pixel))
            << c.name;
        EXPECT_FALSE(r.server.Closed()) << c.name;
    }
}

// The last case has a red maximum of 31, which needs 5 bits; shifted by 16 they would lie in bits
// 16 to 20, outside a 16-bit pixel. The colour map case is marked by the zero in its fourth byte,
// the true colour flag.
TEST(ServerMessages, PixelFormatsThatCannotBeSentCloseTheConnection) {
    const struct {
        const char* name;
        std::string format;
    } cases[] = {
        {"24 bits a pixel", Bytes({24, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0})},
        {"0 bits a pixel", Bytes({0, 0, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0})},
        {"a colour map", Bytes({8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"a shift past the pixel", Bytes({16, 16, 0, 1, 0, 31, 0, 63, 0, 31, 16, 5, 0, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        Running r;
        r.server.Receive(Bytes({0, 0, 0, 0}) + c.format + UpdateRequest(false, 0, 0, 2, 2));
        EXPECT_TRUE(r.server.Closed()) << c.name;
        // The request behind the bad format is valid in itself, but must be dropped with the
        // connection.
        EXPECT_FALSE(r.server.UpdateWanted()) << c.name;
    }
}

// The steps build on each other: the server compares the screen with what it last sent, so moving
// or removing a step changes what the later ones should give.
TEST(ServerMessages, IncrementalUpdatesSendOnlyWhatChanged) {
    Running r(4, 3);
    Image screen = Screen(4, 3, 0x000000);
    // Incremental before anything was sent: all of it.
    r.server.Receive(UpdateRequest(true, 0, 0, 4, 3));
    EXPECT_TRUE(r.server.SendUpdate(screen));
    EXPECT_EQ(r.server.TakeOutput().substr(0, 16), RawHeader(0, 0, 4, 3));
    // Nothing changed: the request waits.
    r.server.Receive(UpdateRequest(true, 0, 0, 4, 3));
    EXPECT_FALSE(r.server.SendUpdate(screen));
    EXPECT_EQ(r.server.TakeOutput(), "");
    // The request stays open after SendUpdate returned false, which is why the next change is sent
    // below without a new request.
    EXPECT_TRUE(r.server.UpdateWanted());
    // Two pixels change: the rectangle around both.
    screen.pixels[1 * 4 + 1] = 0xFFFFFF;
    // The index is y * 4 + x, so the changed pixels are (1, 1) and (2, 2). The rectangle around
    // them is 2 by 2 and takes in two unchanged black pixels.
    screen.pixels[2 * 4 + 2] = 0x0000FF;
    EXPECT_TRUE(r.server.SendUpdate(screen));
    const std::string white = Bytes({255, 255, 255, 0}), black = Bytes({0, 0, 0, 0}),
                      blue = Bytes({255, 0, 0, 0});
    EXPECT_EQ(Hex(r.server.TakeOutput()),
              Hex(RawHeader(1, 1, 2, 2) + white + black + black + blue));
    // An update that was sent uses up its request; the viewer has to ask again for the next one.
    EXPECT_FALSE(r.server.UpdateWanted());
    // A full request sends its whole area even when nothing changed, clipped to the screen.
    r.server.Receive(UpdateRequest(false, 3, 2, 100, 100));
    EXPECT_TRUE(r.server.SendUpdate(screen));
    // The screen is 4 by 3, so of the 100 by 100 pixels asked for from (3, 2) only the last pixel
    // remains.
    EXPECT_EQ(Hex(r.server.TakeOutput()), Hex(RawHeader(3, 2, 1, 1) + black));
    // A request wholly outside the screen gets an update without rectangles.
    r.server.Receive(UpdateRequest(false, 9, 9, 1, 1));
    EXPECT_TRUE(r.server.SendUpdate(screen));
    // Type, padding and a count of 0. The request is still answered, so the viewer is not left
    // waiting.
    EXPECT_EQ(Hex(r.server.TakeOutput()), Hex(Bytes({0, 0, 0, 0})));
    // A new pixel format makes the next incremental update a full one.
    r.server.Receive(SetPixelFormat({32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0}) +
                     UpdateRequest(true, 0, 0, 4, 3));
    // The screen is the same as before, so without the change of format SendUpdate would return
    // false here, as it did above.
    EXPECT_TRUE(r.server.SendUpdate(screen));
    EXPECT_EQ(r.server.TakeOutput().substr(0, 16), RawHeader(0, 0, 4, 3));
}

TEST(ServerMessages, InputEventsCutTextAndEncodingsInAnyPieces) {
    const std::string stream =
        Bytes({2, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0x21}) +  // SetEncodings
        Bytes({4, 1, 0, 0, 0, 0, 0xFF, 0x0D}) +                                // Return down
        Bytes({6, 0, 0, 0}) + U32(5) + "hello" +                               // ClientCutText
        Bytes({5, 1, 0, 10, 0, 20}) +                                          // left at 10,20
        Bytes({5, 0, 0x7F, 0xFF, 0xFF, 0xFF}) +                                // past the edge
        Bytes({4, 0, 0, 0, 0, 0, 0, 0x61});                                    // 'a' up
    // The stream is 57 bytes long, so pieces of 5 do not line up with its messages of 16, 8, 13,
    // 6, 6 and 8 bytes.
    for (size_t piece : {stream.size(), size_t(1), size_t(5)}) {
        Running r(640, 480);
        std::vector<InputEvent> events;
        for (size_t at = 0; at < stream.size(); at += piece) {
            r.server.Receive(stream.substr(at, piece));
            // TakeInput hands over the events gathered since the last call, so they are collected
            // over all pieces, and each must appear just once.
            for (const auto& e : r.server.TakeInput()) events.push_back(e);
        }
        EXPECT_FALSE(r.server.Closed()) << piece;
        // Six messages give four events. The encodings and the cut text give none, but their
        // variable lengths must be consumed exactly, or the messages after them would be misread.
        ASSERT_EQ(events.size(), 4u) << piece;
        EXPECT_EQ(events[0].kind, InputEvent::Kind::kKey);
        EXPECT_TRUE(events[0].down);
        EXPECT_EQ(events[0].keysym, 0xFF0Du);
        EXPECT_EQ(events[1].kind, InputEvent::Kind::kPointer);
        EXPECT_EQ(events[1].buttons, 1);
        EXPECT_EQ(events[1].x, 10);
        EXPECT_EQ(events[1].y, 20);
        // The position sent is 32767, 65535; it is brought back to the last column and row of the
        // 640 by 480 screen.
        EXPECT_EQ(events[2].x, 639);
        EXPECT_EQ(events[2].y, 479);
        EXPECT_FALSE(events[3].down);
        EXPECT_EQ(events[3].keysym, 0x61u);
        EXPECT_EQ(r.server.TakeOutput(), "") << "no answer to input";
    }
}

// RFB messages carry no general length, so after an unknown type the server cannot tell where the
// next message starts. The valid request behind it must therefore not be obeyed.
TEST(ServerMessages, UnknownMessageTypesCloseTheConnection) {
    for (int type : {1, 7, 150, 255}) {
        Running r;
        r.server.Receive(Bytes({type}) + UpdateRequest(false, 0, 0, 2, 2));
        EXPECT_TRUE(r.server.Closed()) << type;
        EXPECT_FALSE(r.server.UpdateWanted()) << type;
    }
}

// ---- The tests' viewer against the server ----------------------------------------------------

// Passes bytes both ways until neither side has anything more to say.
void Exchange(ServerSession& server, ViewerSession& viewer, const Image& screen) {
    // The limit ends the loop if the two sides never fall silent, for instance when a request
    // stays open because the screen has not changed. The checks after the call then show how far
    // they got.
    for (int round = 0; round < 20; ++round) {
        const std::string toViewer = server.TakeOutput();
        const std::string toServer = viewer.TakeOutput();
        // An open request counts as unfinished even when no bytes are under way, since the update
        // is only made by SendUpdate at the end of the round and collected in the next one.
        if (toViewer.empty() && toServer.empty() && !server.UpdateWanted()) return;
        viewer.Receive(toViewer);
        server.Receive(toServer);
        if (server.UpdateWanted()) server.SendUpdate(screen);
    }
}

TEST(Viewer, SeesTheServersScreenInEachPixelFormat) {
    Image screen = Screen(5, 3, 0);
    for (size_t i = 0; i < screen.pixels.size(); ++i) {
        // The odd factor gives each of the 15 pixels a different colour, so a swapped row, column
        // or component shows.
        screen.pixels[i] = uint32_t(i * 0x1F3D5B) & 0xFFFFFF;
    }
    PixelFormat rgb565;
    rgb565.bitsPerPixel = 16;
    rgb565.depth = 16;
    rgb565.redMax = 31, rgb565.greenMax = 63, rgb565.blueMax = 31;
    rgb565.redShift = 11, rgb565.greenShift = 5, rgb565.blueShift = 0;
    PixelFormat bigEndian;
    // Turns the byte order round and also exchanges the places of red and blue, leaving the other
    // fields at their defaults.
    bigEndian.bigEndian = true;
    bigEndian.redShift = 0, bigEndian.blueShift = 16;
    for (const PixelFormat& format : {PixelFormat{}, bigEndian, rgb565}) {
        ServerConfig config = Config(Access::Kind::kPassword);
        config.width = 5;
        config.height = 3;
        ServerSession server(config, kChallenge);
        ViewerSession viewer("s3cret", format);
        // The first exchange completes the handshake only; the viewer gets no picture until it
        // asks for one below.
        Exchange(server, viewer, screen);
        ASSERT_TRUE(viewer.Running());
        EXPECT_EQ(viewer.Name(), "Desk");
        viewer.RequestUpdate(false);
        Exchange(server, viewer, screen);
        ASSERT_EQ(viewer.Updates(), 1);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                const uint32_t want = screen.At(x, y), got = viewer.Frame().At(x, y);
                // 565 keeps 5 or 6 bits of each component.
                const int tolerance = format.bitsPerPixel == 16 ? 8 : 0;
                // The components are compared one by one because a tolerance on the whole number
                // would mean nothing: a difference of 1 in red is already 65536. Steps of five
                // bits lie about 255 / 31 = 8.2 apart, so 8 stays within one step.
                for (int shift : {0, 8, 16}) {
                    EXPECT_NEAR(int(want >> shift & 255), int(got >> shift & 255), tolerance)
                        << x << "," << y;
                }
            }
        }
        // The x of 4 is the last column of the 5-pixel-wide screen, so the server must pass it on
        // unchanged.
        viewer.Pointer(1, 4, 2);
        Exchange(server, viewer, screen);
        const auto input = server.TakeInput();
        ASSERT_EQ(input.size(), 1u);
        EXPECT_EQ(input[0].x, 4);
    }
}

TEST(Viewer, AWrongPasswordIsRefusedWithTheServersReason) {
    ServerSession server(Config(Access::Kind::kPassword), kChallenge);
    ViewerSession viewer(std::string("guess"));
    // The picture's size differs from the server's 640 by 480, which does not matter here: without
    // a finished handshake no update is asked for.
    Exchange(server, viewer, Screen(1, 1, 0));
    EXPECT_TRUE(viewer.Refused());
    // The text has travelled from the server, which sends a reason after a failed password only in
    // version 3.8.
    EXPECT_EQ(viewer.CloseReason(), "Authentication failed");
    EXPECT_TRUE(server.Closed());
    // And a viewer without password cannot enter a server that asks one.
    ServerSession second(Config(Access::Kind::kPassword), kChallenge);
    ViewerSession noPassword(std::nullopt);
    Exchange(second, noPassword, Screen(1, 1, 0));
    // The server offers password authentication alone, so this viewer must give up by itself and
    // not wait for more.
    EXPECT_TRUE(noPassword.Closed());
    EXPECT_FALSE(noPassword.Running());
}

}  // namespace
