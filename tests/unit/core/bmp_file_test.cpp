// Reading the layout of the program's stored pictures: a whole BMP of 24 or 32 bits is taken,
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

// A BMP as the pictures are written: file header, 40-byte info header, then the rows.
std::string Bmp(int width, int height, int bits) {
    const size_t stride = (size_t(width) * bits / 8 + 3) & ~size_t(3);
    std::string s(54 + stride * size_t(height < 0 ? -height : height), '\0');
    s[0] = 'B';
    s[1] = 'M';
    Put32(s, 2, uint32_t(s.size()));
    Put32(s, 10, 54);
    Put32(s, 14, 40);
    Put32(s, 18, uint32_t(width));
    Put32(s, 22, uint32_t(height));
    Put16(s, 26, 1);
    Put16(s, 28, uint16_t(bits));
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
        {"8 bits", Bmp(36, 112, 8)},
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
