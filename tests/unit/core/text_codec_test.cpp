// The text codec, case by case: what each decoder makes of sound and of damaged bytes, and that
// a text shown from damaged bytes is the text saved and read back.
#include "directory/TextCodec.h"

#include <gtest/gtest.h>

#include <string>

using namespace directory;

namespace {

// Checks the decoders against sound and damaged bytes, and base64 against texts that are not
// canonical. The strict UTF-8 decoder gives no value for damage, the UTF-16 decoder replaces it
// and counts the replacements, and the decoder for unlabelled text picks between them by the mark
// and by whether the bytes are valid UTF-8. Tables of cases drive the tests.
struct Utf8Case {
    const char* what;
    std::string bytes;
    bool valid;
};

TEST(TextCodec, StrictUtf8) {
    // Overlong forms are refused although their bits make sense: C0 B4 carries 0x34, the character
    // 4, which has to be written as one byte. Accepting them would give one character several
    // spellings.
    const Utf8Case cases[] = {
        {"ASCII", "abc", true},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"smallest and largest", "\xC2\x80\xF4\x8F\xBF\xBF", true},
        {"overlong \"4\"", "\xC0\xB4", false},
        {"overlong three bytes", "\xE0\x80\xB4", false},
        {"overlong four bytes", "\xF0\x80\x80\xB4", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"F5 lead", "\xF5\x80\x80\x80", false},
        {"lone continuation byte", "\x80", false},
        {"truncated sequence", "\xE2\x82", false},
        {"continuation byte missing", "\xC3(", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeUtf8(c.bytes).has_value(), c.valid);
    }
    EXPECT_EQ(DecodeUtf8("\xF0\x9F\x98\x80"), std::wstring(L"\U0001F600"));
    // 0x81 has no character assigned in this code page and comes out as U+0081 instead of failing.
    EXPECT_EQ(DecodeWindows1252("\x80\x81\x9F\xE9"), std::wstring(L"\u20ac\u0081\u0178\u00e9"));
}

struct Utf16Case {
    const char* what;
    std::string bytes;
    ByteOrder order;
    std::wstring text;
    // How many U+FFFD the decoder put in, one for each unpaired surrogate and one for a lone last
    // byte.
    size_t replaced;
};

TEST(TextCodec, Utf16OneRuleForEachDamage) {
    constexpr auto LE = ByteOrder::LittleEndian;
    constexpr auto BE = ByteOrder::BigEndian;
    // Explicit lengths keep the zero bytes in the strings, and literals are split before an A
    // because a hex escape would swallow it. An unpaired high surrogate uses up only itself: in
    // D83D D83D DE00 the first is replaced and the second still pairs. D8 3D DE gives two
    // replacements, one for the high surrogate and one for the odd byte.
    const Utf16Case cases[] = {
        {"little-endian", std::string("A\0\xe9\0", 4), LE, L"A\u00e9", 0},
        {"big-endian", std::string("\0A\0\xe9", 4), BE, L"A\u00e9", 0},
        {"a mark is a character",
         std::string("\xff\xfe"
                     "A\0",
                     4),
         LE, L"\uFEFFA", 0},
        {"surrogate pair", std::string("\x3d\xd8\x00\xde", 4), LE, L"\U0001F600", 0},
        {"empty", "", LE, L"", 0},
        {"lone last byte", std::string("A\0B", 3), LE, L"A\uFFFD", 1},
        {"high surrogate at the end", std::string("A\0\x3d\xd8", 4), LE, L"A\uFFFD", 1},
        {"low surrogate alone",
         std::string("\x00\xde"
                     "A\0",
                     4),
         LE, L"\uFFFDA", 1},
        {"high surrogate before a letter",
         std::string("\x3d\xd8"
                     "A\0",
                     4),
         LE, L"\uFFFDA", 1},
        {"two highs, then a low", std::string("\x3d\xd8\x3d\xd8\x00\xde", 6), LE,
         L"\uFFFD\U0001F600", 1},
        {"pair cut in its second unit", std::string("\xd8\x3d\xde", 3), BE, L"\uFFFD\uFFFD", 2},
    };
    for (const Utf16Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A start value that no case expects shows that the decoder writes the count even when it
        // is zero.
        size_t replaced = 99;
        const std::wstring text = DecodeUtf16(c.bytes, c.order, &replaced);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(replaced, c.replaced);
        // The text shown is the text saved (UTF-8) and read back: no unpaired surrogate is left
        // for the encoder to turn into something else.
        EXPECT_EQ(DecodeUtf8(EncodeUtf8(text)), text);
    }
    // A mark overrules the order passed in. One byte is too short for a mark, so the passed order
    // stands.
    EXPECT_EQ(Utf16Order("\xff\xfe", BE), LE);
    EXPECT_EQ(Utf16Order("\xfe\xff", LE), BE);
    EXPECT_EQ(Utf16Order("\xfe", BE), BE);
}

struct UnlabelledCase {
    const char* what;
    std::string bytes;
    std::wstring text;  // the mark removed; kept, it is one U+FEFF more in front
    // Tells whether the Kept mode has a mark to put in front.
    bool marked;
};

TEST(TextCodec, UnlabelledTextByItsMarkElseUtf8ElseAnsi) {
    const UnlabelledCase cases[] = {
        {"UTF-8", "J\xc3\xa9r\xc3\xb4me", L"J\u00e9r\u00f4me", false},
        {"UTF-8 with its mark", "\xef\xbb\xbfJ\xc3\xa9", L"J\u00e9", true},
        {"ANSI", "J\xe9r\xf4me \x80", L"J\u00e9r\u00f4me \u20ac", false},
        {"ANSI behind a UTF-8 mark", "\xef\xbb\xbfJ\xe9", L"J\u00e9", true},
        {"UTF-16 LE", std::string("\xff\xfeJ\0\xe9\0", 6), L"J\u00e9", true},
        {"UTF-16 BE", std::string("\xfe\xff\0J\0\xe9", 6), L"J\u00e9", true},
        {"UTF-16, lone last byte", std::string("\xff\xfeJ\0\xe9", 5), L"J\uFFFD", true},
        {"mark alone", "\xef\xbb\xbf", L"", true},
        {"empty", "", L"", false},
    };
    for (const UnlabelledCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument decodes text that is not valid UTF-8. A UTF-8 mark does not prevent
        // this: behind EF BB BF, a lone E9 still becomes é by way of Windows-1252.
        EXPECT_EQ(DecodeUnlabelledText(c.bytes, DecodeWindows1252, ByteOrderMark::Removed), c.text);
        EXPECT_EQ(DecodeUnlabelledText(c.bytes, DecodeWindows1252, ByteOrderMark::Kept),
                  (c.marked ? L"\uFEFF" : L"") + c.text);
    }
}

TEST(TextCodec, Base64RoundTripsAndRefusesWhatIsNotCanonical) {
    // The lengths from 0 to 4 cover each kind of padding.
    for (std::string bytes : {"", "a", "ab", "abc", "abcd", "\xff\x00\x80"}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(DecodeBase64(EncodeBase64(bytes)), bytes);
    }
    EXPECT_EQ(EncodeBase64("Kalvane"), "S2FsdmFuZQ==");
    // Besides missing or misplaced padding and foreign characters, unused bits must be zero. ZQ==
    // and ZR== would both give the letter e, but R leaves a 1 in the bits that are dropped, so
    // only ZQ== is accepted.
    for (const char* bad : {"S2Fsdm", "S2Fsdm=", "S2Fs dmFu", "S2F=dmFu",
                            "S2Fsdm==", "S2FsdmF=", "S2FsdmFuZR==", "S2F-dmFu", "=AAA"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(DecodeBase64(bad), std::nullopt);
    }
}

}  // namespace
