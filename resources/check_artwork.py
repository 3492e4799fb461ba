#!/usr/bin/env python3
"""Checks the committed pictures and sound against what the program relies on: sizes, pixel
formats, the four-frame layout of the glyph strips, their top-left colour, one symbol per
command, symbols that a high-contrast theme still shows, the icon's one-bit transparency, and
that the files are exactly what draw_artwork.py draws.

Run:  python3 resources/check_artwork.py      (exit status 1 on any failure)
"""

import os
import struct
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, HERE)
import draw_artwork  # noqa: E402

FRAME_W, FRAME_H = 36, 28
STRIPS = ["glyph_download.bmp", "glyph_refresh.bmp", "glyph_tick.bmp", "glyph_signal.bmp",
          "glyph_web.bmp", "glyph_end.bmp"]
# A pixel of a symbol as the button's high-contrast face finds it (IsSymbolInk in the button's
# state rules): this far from grey.
INK_SATURATION = 16


def read(name):
    with open(os.path.join(HERE, name), "rb") as f:
        return f.read()


def parse_bmp(data):
    """Returns (width, height, bits, rows) with rows[0] the top row of (r, g, b) tuples."""
    magic, size, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
    header, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    assert magic == b"BM" and size == len(data), "not a whole BMP file"
    assert header == 40 and planes == 1 and compression == 0, "not a plain BITMAPINFOHEADER BMP"
    assert height > 0, "rows must be stored bottom-up"
    rows = []
    if bits == 4:
        used = struct.unpack_from("<I", data, 46)[0] or 16
        table = [(data[54 + 4 * i + 2], data[54 + 4 * i + 1], data[54 + 4 * i]) for i in range(used)]
        stride = ((width + 1) // 2 + 3) & ~3
        assert offset >= 54 + 4 * used and offset + stride * height <= len(data), "cut short"
        for y in range(height):
            start = offset + (height - 1 - y) * stride
            rows.append([table[(data[start + x // 2] >> (0 if x % 2 else 4)) & 15]
                         for x in range(width)])
    if bits == 24:
        stride = (width * 3 + 3) & ~3
        assert offset + stride * height <= len(data), "pixel data cut short"
        for y in range(height):
            start = offset + (height - 1 - y) * stride
            rows.append([(data[start + 3 * x + 2], data[start + 3 * x + 1], data[start + 3 * x])
                         for x in range(width)])
    return width, height, bits, rows


def is_grey(p):
    return p[0] == p[1] == p[2]


def saturation(p):
    return max(p) - min(p)


def face_level(pixels):
    """Mean grey level of a frame's face (its grey pixels)."""
    greys = [p[0] for p in pixels if is_grey(p)]
    return sum(greys) / len(greys)


class LogoTest(unittest.TestCase):
    def test_light_lettering_on_near_black(self):
        width, height, bits, rows = parse_bmp(read("logo.bmp"))
        self.assertEqual((width, height, bits), (148, 40, 4))
        for corner in (rows[0][0], rows[0][-1], rows[-1][0], rows[-1][-1]):
            self.assertLess(max(corner), 40, "background must be near-black")
        light = sum(1 for row in rows for p in row if min(p) > 200)
        self.assertGreater(light, 300, "the lettering must be light and clearly present")


class GlyphStripTest(unittest.TestCase):
    def frames(self, name):
        width, height, bits, rows = parse_bmp(read(name))
        self.assertEqual((width, height, bits), (FRAME_W, 4 * FRAME_H, 24), name)
        return [rows[i * FRAME_H:(i + 1) * FRAME_H] for i in range(4)]

    def border(self, frame):
        return ([frame[0][x] for x in range(FRAME_W)] + [frame[-1][x] for x in range(FRAME_W)]
                + [frame[y][0] for y in range(FRAME_H)] + [frame[y][-1] for y in range(FRAME_H)])

    def inner(self, frame):
        return [frame[y][x] for y in range(1, FRAME_H - 1) for x in range(1, FRAME_W - 1)]

    def test_layout_and_borders(self):
        for name in STRIPS:
            with self.subTest(strip=name):
                frames = self.frames(name)
                # The image button takes its transparent colour from this pixel.
                self.assertEqual(frames[0][0][0], (82, 82, 82))
                for i, expected in enumerate([82, 82, 82, 142]):
                    self.assertEqual(set(self.border(frames[i])), {(expected,) * 3},
                                     f"frame {i} border")

    def test_frame_contents(self):
        for name in STRIPS:
            with self.subTest(strip=name):
                normal, hot, pressed, disabled = (self.inner(f) for f in self.frames(name))
                symbol = [p for p in normal if not is_grey(p)]
                self.assertGreater(len(symbol), 40, "normal frame shows a coloured symbol")
                self.assertTrue(all(min(p) >= 180 for p in normal if is_grey(p)),
                                "the tile is light grey")
                symbol_at = {(i % (FRAME_W - 2), i // (FRAME_W - 2))
                             for i, p in enumerate(normal) if not is_grey(p)}
                # Hot: the whole symbol, untouched, on a lighter face.
                solid = [i for i, p in enumerate(normal) if saturation(p) >= 40]
                self.assertTrue(all(saturation(hot[i]) >= 0.7 * saturation(normal[i]) for i in solid),
                                "hot frame shows the normal symbol whole")
                self.assertGreater(face_level(hot), face_level(normal) + 10, "lighter face")
                # Pressed: the symbol one pixel right and down, on a darker face.
                shifted = {(i % (FRAME_W - 2) - 1, i // (FRAME_W - 2) - 1)
                           for i, p in enumerate(pressed) if not is_grey(p)}
                kept = len(symbol_at & shifted)
                self.assertGreater(kept, 0.9 * len(symbol_at), "pressed symbol is shifted by one")
                self.assertLess(face_level(pressed), face_level(normal) - 15, "darker face")
                # Disabled: the symbol is there, but faded.
                faded = [p for p in disabled if not is_grey(p)]
                self.assertGreater(len(faded), 20)
                self.assertLess(max(map(saturation, faded)), max(map(saturation, symbol)) / 2)


    def test_each_command_has_its_own_symbol(self):
        normals = {name: self.inner(self.frames(name)[0]) for name in STRIPS}
        for i, a in enumerate(STRIPS):
            for b in STRIPS[i + 1:]:
                differing = sum(1 for p, q in zip(normals[a], normals[b]) if p != q)
                self.assertGreater(differing, 100, f"{a} and {b} show the same symbol")

    def test_high_contrast_finds_every_symbol_and_no_tile(self):
        # Under a high-contrast theme the button draws only the pixels taken for ink: each
        # frame's symbol must be there, its tile must not.
        for name in STRIPS:
            for i, frame in enumerate(self.frames(name)):
                with self.subTest(strip=name, frame=i):
                    ink = [p for p in self.inner(frame) if saturation(p) >= INK_SATURATION]
                    self.assertGreater(len(ink), 40 if i < 3 else 20)
                    self.assertTrue(all(saturation(p) < INK_SATURATION
                                        for p in self.border(frame)))


class IconTest(unittest.TestCase):
    def test_one_32x32_image_with_one_bit_alpha(self):
        data = read("kalvane.ico")
        reserved, kind, count = struct.unpack_from("<HHH", data, 0)
        self.assertEqual((reserved, kind, count), (0, 1, 1), "one icon image")
        w, h, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6)
        self.assertEqual((w, h, colours, bits), (32, 32, 0, 32))
        self.assertEqual(offset + size, len(data))
        header, bw, bh, bplanes, bbits = struct.unpack_from("<IiiHH", data, offset)
        self.assertEqual((header, bw, bh, bplanes, bbits), (40, 32, 64, 1, 32))

        pixels = offset + 40
        mask = pixels + 32 * 32 * 4
        self.assertEqual(len(data), mask + 32 * 4, "AND mask of 32 rows of 4 bytes")
        alphas = []
        for row in range(32):
            for x in range(32):
                b, g, r, a = data[pixels + (row * 32 + x) * 4:pixels + (row * 32 + x) * 4 + 4]
                masked = bool(data[mask + row * 4 + x // 8] & (0x80 >> (x % 8)))
                self.assertIn(a, (0, 255), f"pixel {x},{31 - row} is half transparent")
                self.assertEqual(masked, a == 0, f"AND mask disagrees at {x},{31 - row}")
                alphas.append((a, (r, g, b)))
        opaque = [c for a, c in alphas if a == 255]
        self.assertGreater(len(opaque), 200)
        self.assertLess(len(opaque), 32 * 32, "the icon has a transparent surround")
        orange = [c for c in opaque if c[0] > 200 and 90 < c[1] < 180 and c[2] < 80]
        self.assertGreater(len(orange), 30, "orange lettering")


class SoundTest(unittest.TestCase):
    def test_short_pcm_wave(self):
        data = read("alerte.wav")
        self.assertEqual((data[0:4], data[8:16]), (b"RIFF", b"WAVEfmt "))
        fmt, channels, rate, byte_rate = struct.unpack_from("<HHII", data, 20)
        self.assertEqual(fmt, 1, "plain PCM, which every MCI wave device opens")
        pos = 12
        while data[pos:pos + 4] != b"data":
            pos += 8 + struct.unpack_from("<I", data, pos + 4)[0]
        seconds = struct.unpack_from("<I", data, pos + 4)[0] / byte_rate
        self.assertTrue(0.5 <= seconds <= 1.5, f"{seconds:.2f} s")


class UpToDateTest(unittest.TestCase):
    def test_files_match_the_drawing_script(self):
        for name, expected in draw_artwork.render_all().items():
            with self.subTest(file=name):
                self.assertTrue(read(name) == expected,
                                f"{name} differs from draw_artwork.py's output: run the script")


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=1).result
    sys.exit(0 if result.wasSuccessful() else 1)
