// Reading the layout of the program's stored pictures: a whole BMP of 4, 8, 24 or 32 bits is taken,
// anything that would make the program read past the file or misread its pixels is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/BmpFile.h"

namespace {

void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
}

void Put16(std::string& s, size_t at, uint16_t v) {
    s[at] = char(v);
    s[at + 1] = char(v >> 8);
}

// A BMP as the pictures are written: file header, 40-byte info header, the table of COLOURS
// entries (biClrUsed), then the rows.
std::string Bmp(int width, int height, int bits, uint32_t colours = 0) {
    const size_t stride = ((size_t(width) * bits + 7) / 8 + 3) & ~size_t(3);
    const size_t pixels = 54 + 4 * size_t(colours);
    std::string s(pixels + stride * size_t(height < 0 ? -height : height), '\0');
    s[0] = 'B';
    s[1] = 'M';
    Put32(s, 2, uint32_t(s.size()));
    Put32(s, 10, uint32_t(pixels));
    Put32(s, 14, 40);
    Put32(s, 18, uint32_t(width));
    Put32(s, 22, uint32_t(height));
    Put16(s, 26, 1);
    Put16(s, 28, uint16_t(bits));
    Put32(s, 46, colours);
    return s;
}

}  // namespace

TEST(BmpFile, ReadsWholeUncompressedPicturesOf24And32Bits) {
    const auto strip = bmp_file::Read(Bmp(36, 112, 24));
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->infoOffset, 14u);
    EXPECT_EQ(strip->pixelOffset, 54u);
    EXPECT_EQ(strip->pixelBytes, 108u * 112u);  // 36 x 3 bytes, already a multiple of four
    EXPECT_EQ(strip->width, 36);
    EXPECT_EQ(strip->height, 112);
    EXPECT_EQ(strip->bitsPerPixel, 24);

    const auto padded = bmp_file::Read(Bmp(37, 2, 24));
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->pixelBytes, 2u * 112u);  // 111 bytes a row, padded to 112

    const auto topDown = bmp_file::Read(Bmp(148, -40, 32));
    ASSERT_TRUE(topDown);
    EXPECT_EQ(topDown->height, -40);
    EXPECT_EQ(topDown->pixelBytes, 148u * 4u * 40u);
    EXPECT_EQ(topDown->colours, 0u);
}

TEST(BmpFile, ReadsTheColourTableOfPicturesOf4And8Bits) {
    // The logo: 5 colours, two pixels a byte, 74 bytes a row padded to 76.
    const auto logo = bmp_file::Read(Bmp(148, 40, 4, 5));
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->colourOffset, 54u);
    EXPECT_EQ(logo->colours, 5u);
    EXPECT_EQ(logo->pixelOffset, 54u + 5u * 4u);
    EXPECT_EQ(logo->pixelBytes, 76u * 40u);

    // An odd width: the last byte of a row holds one pixel.
    const auto odd = bmp_file::Read(Bmp(7, 1, 4, 16));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->pixelBytes, 4u);

    // biClrUsed 0: the whole table that the bits can index.
    std::string full = Bmp(3, 2, 8, 256);
    Put32(full, 46, 0);
    const auto eight = bmp_file::Read(full);
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->colours, 256u);
    EXPECT_EQ(eight->pixelBytes, 2u * 4u);
}

TEST(BmpFile, RefusesWhatItCannotReadSafely) {
    const std::string good = Bmp(36, 112, 24);
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"headers cut short", good.substr(0, 53)},
        {"last row cut short", good.substr(0, good.size() - 1)},
        {"not BM",
         [&] {
             std::string s = good;
             s[0] = 'X';
             return s;
         }()},
        {"1 bit", Bmp(36, 112, 1, 2)},
        {"16 bits", Bmp(36, 112, 16)},
        {"more colours than the bits index", Bmp(36, 112, 4, 17)},
        {"pixels inside the colour table",
         [&] {
             std::string s = Bmp(148, 40, 4, 5);
             Put32(s, 10, 54 + 4 * 4);
             return s;
         }()},
        {"more entries than the file holds",
         [&] {
             std::string s = Bmp(148, 40, 4, 5);
             Put32(s, 46, 0);  // 16 entries, of which the file holds 5
             return s;
         }()},
        {"compressed",
         [&] {
             std::string s = good;
             Put32(s, 30, 1);
             return s;
         }()},
        {"two planes",
         [&] {
             std::string s = good;
             Put16(s, 26, 2);
             return s;
         }()},
        {"no width", Bmp(0, 112, 24)},
        {"no height", Bmp(36, 0, 24)},
        {"huge width",
         [&] {
             std::string s = good;
             Put32(s, 18, 0x7fffffff);
             return s;
         }()},
        {"huge info header",
         [&] {
             std::string s = good;
             Put32(s, 14, 0xffffffff);
             return s;
         }()},
        {"pixels inside the header",
         [&] {
             std::string s = good;
             Put32(s, 10, 20);
             return s;
         }()},
        {"pixels past the end",
         [&] {
             std::string s = good;
             Put32(s, 10, 0xfffffff0);
             return s;
         }()},
    };
    for (const auto& c : cases) EXPECT_FALSE(bmp_file::Read(c.file)) << c.what;
}
