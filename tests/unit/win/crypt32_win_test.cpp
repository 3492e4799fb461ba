// Address decryption with a Windows code page: the bytes become the code page's characters.
#include <gtest/gtest.h>
#include <windows.h>

#include "directory/Crypt32.h"
#include "platform/Failure.h"
#include "tests/unit/FailureOf.h"

using namespace directory;

namespace {

constexpr uint32_t kStart = 4242, kMultiplier = 52845, kAddend = 22719;

std::wstring Scrambled(const std::vector<uint8_t>& bytes) {
    return EncryptBytes(bytes, kStart, kMultiplier, kAddend);
}

TEST(Crypt32Text, DecodesWithTheGivenCodePage) {
    EXPECT_EQ(DecryptString(Scrambled({'c', 'a', 'f', 233}), 1252, kStart, kMultiplier, kAddend),
              L"caf\u00e9");
    EXPECT_EQ(DecryptString(Scrambled({0xC3, 0xA9}), CP_UTF8, kStart, kMultiplier, kAddend),
              L"\u00e9");  // several bytes, one character
    EXPECT_EQ(DecryptString(L"", 1252, kStart, kMultiplier, kAddend), L"");
}

TEST(Crypt32Text, ByteZeroStaysInsideTheText) {
    const std::wstring text =
        DecryptString(Scrambled({'a', 0, 'b'}), 1252, kStart, kMultiplier, kAddend);
    EXPECT_EQ(text, std::wstring(L"a\0b", 3));
}

TEST(Crypt32Text, BytesGivingNoCharacterFail) {
    // A lone lead byte under a strict UTF-8 conversion gives nothing at all. Wine and Windows
    // differ in what the default flags make of it, so the check goes through a code page that
    // cannot convert anything: an unknown one.
    EXPECT_EQ(FailureOf([] { BytesToText({'a'}, 12345); }),
              L"Aucun mappage pour le caract\u00e8re Unicode n'existe dans la page de code "
              L"multi-octet cible");
}

TEST(Crypt32Text, AnsiStringRoundTripsWithTheAnsiCodePage) {
    const std::wstring scrambled = Scrambled({'1', '0', '.', '0', '.', '0', '.', '7', ':', '1'});
    EXPECT_EQ(DecryptAnsiString(scrambled, kStart, kMultiplier, kAddend), L"10.0.0.7:1");
    if (GetACP() == 1252) {
        EXPECT_EQ(DecryptAnsiString(Scrambled({233}), kStart, kMultiplier, kAddend), L"\u00e9");
    }
    // A bad pair reaches the caller untouched.
    EXPECT_THROW(DecryptAnsiString(scrambled.substr(0, 4) + L"zz", kStart, kMultiplier, kAddend),
                 platform::Failure);
}

}  // namespace
