// Address decryption: the known answer, the round trip with the scrambling side, and the
// failures of a bad digit pair.
#include "directory/Crypt32.h"

#include <gtest/gtest.h>

#include "platform/Failure.h"
#include "tests/unit/FailureOf.h"

using namespace directory;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kStart = 4242, kMultiplier = 52845, kAddend = 22719;

Bytes Decrypt(const std::wstring& text) { return DecryptBytes(text, kStart, kMultiplier, kAddend); }

std::wstring Encrypt(const Bytes& bytes) {
    return EncryptBytes(bytes, kStart, kMultiplier, kAddend);
}

TEST(Crypt32, KnownAnswerFeedsTheScrambledValueIntoTheKey) {
    // key 0x1234: byte 0 = 0x41 ^ 0x12; next key (0x1234 + 0x41) * 256 + 5 = 0x127505, so
    // byte 1 = 0x42 ^ 0x75. Feeding the plain byte 0x53 instead would give mask 0x87.
    EXPECT_EQ(DecryptBytes(L"4142", 0x1234, 256, 5), (Bytes{0x53, 0x37}));
    EXPECT_EQ(EncryptBytes(Bytes{0x53, 0x37}, 0x1234, 256, 5), L"4142");
}

TEST(Crypt32, RoundTripsAnyBytes) {
    Bytes all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(255 - i));
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"address", {'1', '9', '2', '.', '1', '6', '8', '.', '1', '.', '5', ':', '1'}},
        {"byte 0 inside", {'a', 0, 'b'}},
        {"high bytes", {233, 255, 128}},
        {"every byte", all},
    };
    for (const auto& c : cases) {
        const std::wstring scrambled = Encrypt(c.bytes);
        EXPECT_EQ(scrambled.size(), 2 * c.bytes.size()) << c.name;
        EXPECT_EQ(Decrypt(scrambled), c.bytes) << c.name;
    }
    // Keys wrap modulo 2^32 on both sides.
    EXPECT_EQ(DecryptBytes(EncryptBytes(all, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), 0xFFFFFFFF,
                           0xFFFFFFFF, 0xFFFFFFFF),
              all);
}

TEST(Crypt32, ShortAndOddTextsIgnoreTheLastCharacter) {
    EXPECT_TRUE(Decrypt(L"").empty());
    EXPECT_TRUE(Decrypt(L"Z").empty());  // never examined, even though no digit
    const std::wstring two = Encrypt(Bytes{'h', 'i'});
    EXPECT_EQ(Decrypt(two + L"?"), (Bytes{'h', 'i'}));
}

TEST(Crypt32, DigitCaseGivesTheSameByteAndTheSameNextKey) {
    EXPECT_EQ(Decrypt(L"4f4f"), Decrypt(L"4F4F"));
    EXPECT_EQ(Decrypt(L"aBcDeF"), Decrypt(L"ABCDEF"));
}

TEST(Crypt32, BadPairFailsTheWholeCallNamingThePair) {
    const struct {
        std::wstring text;
        std::wstring message;
    } cases[] = {
        {L"41424G", L"'$4G' n'est pas une valeur enti\u00e8re correcte"},
        {L"4G", L"'$4G' n'est pas une valeur enti\u00e8re correcte"},
        {L"41 4", L"'$ 4' n'est pas une valeur enti\u00e8re correcte"},
        {L"41+4", L"'$+4' n'est pas une valeur enti\u00e8re correcte"},
        {L"-1", L"'$-1' n'est pas une valeur enti\u00e8re correcte"},
        {L"0x41", L"'$0x' n'est pas une valeur enti\u00e8re correcte"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailureOf([&] { Decrypt(c.text); }), c.message) << testing::PrintToString(c.text);
}

TEST(Crypt32, NothingCarriesOverBetweenCalls) {
    const std::wstring scrambled = Encrypt(Bytes{'x', 'y', 'z'});
    EXPECT_EQ(Decrypt(scrambled), Decrypt(scrambled));
}

}  // namespace
