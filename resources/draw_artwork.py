#!/usr/bin/env python3
"""Draws Kalvane's pictures (logo, the six button glyph strips, the application icon)
and writes them beside this script. Standard library only, so any Python 3 can rebuild them.

Run:  python3 resources/draw_artwork.py      (then commit the written files)
"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# ---- Pixel fonts ----------------------------------------------------------------------------
# Lower-case 5x7 letters for the logo ('#' = ink).
FONT_5X7 = {
    "k": ["#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "l": [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "v": [".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "n": [".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#"],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
}

# Capital 3x5 letters for the icon's lettering.
FONT_3X5 = {
    "K": ["#.#", "##.", "#..", "##.", "#.#"],
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "L": ["#..", "#..", "#..", "#..", "###"],
    "V": ["#.#", "#.#", "#.#", "#.#", ".#."],
    "N": ["#.#", "###", "###", "###", "#.#"],
    "E": ["###", "#..", "##.", "#..", "###"],
}


# ---- Small raster helpers -------------------------------------------------------------------
class Canvas:
    """RGB(A) pixels, row 0 at the top; None marks a transparent pixel."""

    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.px = [[fill] * width for _ in range(height)]

    def get(self, x, y):
        return self.px[y][x]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = colour

    def blend(self, x, y, colour, alpha):
        """Mixes colour over the pixel with coverage alpha (0..1)."""
        if not (0 <= x < self.width and 0 <= y < self.height) or alpha <= 0:
            return
        base = self.px[y][x]
        if base is None or alpha >= 1:
            self.px[y][x] = colour
            return
        self.px[y][x] = tuple(round(b + (c - b) * alpha) for b, c in zip(base, colour))

    def paint(self, inside, colour, box=None, samples=4):
        """Anti-aliased fill of the shape given by inside(x, y) (continuous coordinates)."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        step = 1.0 / samples
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                hits = 0
                for sy in range(samples):
                    for sx in range(samples):
                        if inside(x + (sx + 0.5) * step, y + (sy + 0.5) * step):
                            hits += 1
                self.blend(x, y, colour, hits / (samples * samples))


def near_segment(px, py, ax, ay, bx, by, half_width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy)) <= half_width


def in_triangle(px, py, a, b, c):
    def side(p1, p2):
        return (px - p2[0]) * (p1[1] - p2[1]) - (p1[0] - p2[0]) * (py - p2[1])

    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    has_neg = d1 < 0 or d2 < 0 or d3 < 0
    has_pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (has_neg and has_pos)


def angle_in(angle, start, span):
    """True when angle (degrees) lies on the arc going clockwise on screen from start by span."""
    return (angle - start) % 360.0 <= span


# ---- Glyph strips ---------------------------------------------------------------------------
FRAME_W, FRAME_H = 36, 28
BORDER = (82, 82, 82)
BORDER_DISABLED = (142, 142, 142)
PRESSED_SHADE = (150, 150, 150)
WHITE = (255, 255, 255)


def tile(canvas, top, border, upper=238, lower=198):
    """The grey gradient tile, from the grey level upper at its top to lower at its bottom, with
    its one-pixel border, in the frame starting at top."""
    for y in range(FRAME_H):
        level = round(upper - (upper - lower) * y / (FRAME_H - 1))
        for x in range(FRAME_W):
            canvas.set(x, top + y, (level, level, level))
    for x in range(FRAME_W):
        canvas.set(x, top, border)
        canvas.set(x, top + FRAME_H - 1, border)
    for y in range(FRAME_H):
        canvas.set(0, top + y, border)
        canvas.set(FRAME_W - 1, top + y, border)


class Shifted:
    """Paints on a canvas with every shape moved by (dx, dy), kept inside the frame's border."""

    def __init__(self, canvas, top, dx, dy):
        self.canvas, self.top, self.dx, self.dy = canvas, top, dx, dy

    def paint(self, inside, colour, box=None, samples=4):
        x0, y0, x1, y1 = box
        dx, dy = self.dx, self.dy
        inner = (max(x0 + dx, 1), max(y0 + dy, self.top + 1),
                 min(x1 + dx, FRAME_W - 1), min(y1 + dy, self.top + FRAME_H - 1))
        self.canvas.paint(lambda x, y: inside(x - dx, y - dy), colour, inner, samples)


def draw_refresh(c, top):
    green, dark = (46, 164, 52), (24, 108, 30)
    cx, cy, r_out, r_in = 18.0, top + 14.0, 9.5, 6.0

    def arc(start):
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            a = math.degrees(math.atan2(y - cy, x - cx))
            return r_in <= d <= r_out and angle_in(a, start, 125)
        return inside

    def head(end_angle):
        # Arrowhead at the clockwise end of an arc, pointing along the circle.
        a = math.radians(end_angle)
        mid = (r_in + r_out) / 2
        bx, by = cx + mid * math.cos(a), cy + mid * math.sin(a)
        nx, ny = math.cos(a), math.sin(a)               # outwards
        tx, ty = -math.sin(a), math.cos(a)              # clockwise tangent on screen
        tip = (bx + 5.5 * tx, by + 5.5 * ty)
        p = (bx + 4.8 * nx, by + 4.8 * ny)
        q = (bx - 4.8 * nx, by - 4.8 * ny)
        return lambda x, y: in_triangle(x, y, tip, p, q)

    box = (1, top + 1, FRAME_W - 1, top + FRAME_H - 1)
    for start in (200, 20):
        c.paint(arc(start), dark, box)
        c.paint(head(start + 125), dark, box)
    # A lighter inner band gives the arrows some relief.
    for start in (203, 23):
        def inner(x, y, s=start):
            d = math.hypot(x - cx, y - cy)
            a = math.degrees(math.atan2(y - cy, x - cx))
            return r_in + 0.9 <= d <= r_out - 0.9 and angle_in(a, s, 119)
        c.paint(inner, green, box)


def draw_tick(c, top):
    green, dark = (52, 172, 56), (26, 112, 30)
    pts = [(10.0, top + 14.5), (15.5, top + 20.5), (26.5, top + 7.0)]

    def stroke(w):
        return lambda x, y: (near_segment(x, y, *pts[0], *pts[1], w)
                             or near_segment(x, y, *pts[1], *pts[2], w))

    box = (1, top + 1, FRAME_W - 1, top + FRAME_H - 1)
    c.paint(stroke(2.6), dark, box)
    c.paint(stroke(1.5), green, box)


def draw_download(c, top):
    """A program to fetch: a green arrow pointing down onto a tray."""
    green, dark = (46, 164, 52), (24, 108, 30)
    box = (1, top + 1, FRAME_W - 1, top + FRAME_H - 1)

    def arrow(grow):
        def inside(x, y):
            shaft = 15.5 - grow <= x <= 20.5 + grow and top + 4.0 - grow <= y <= top + 14.0
            head = in_triangle(x, y, (10.0 - 1.4 * grow, top + 13.0 - grow * 0.6),
                               (26.0 + 1.4 * grow, top + 13.0 - grow * 0.6),
                               (18.0, top + 20.5 + grow))
            return shaft or head
        return inside

    c.paint(arrow(1.0), dark, box)
    c.paint(arrow(0.0), green, box)

    # The tray the arrow points into: an open box seen from the front.
    def tray(x, y):
        return ((8.0 <= x <= 28.0 and top + 21.5 <= y <= top + 24.0)
                or (8.0 <= x <= 10.5 and top + 17.0 <= y <= top + 24.0)
                or (25.5 <= x <= 28.0 and top + 17.0 <= y <= top + 24.0))
    c.paint(tray, (40, 96, 176), box)


def draw_signal(c, top):
    """The internet test: a transmitter's dot under three waves, widening upwards."""
    blue, dark = (36, 120, 214), (20, 70, 150)
    box = (1, top + 1, FRAME_W - 1, top + FRAME_H - 1)
    cx, cy = 18.0, top + 22.0

    def wave(radius, half):
        def inside(x, y):
            a = math.degrees(math.atan2(y - cy, x - cx))
            return abs(math.hypot(x - cx, y - cy) - radius) <= half and angle_in(a, 225, 90)
        return inside

    for radius in (7.0, 12.0, 17.0):
        c.paint(wave(radius, 1.9), dark, box)
        c.paint(wave(radius, 1.1), blue, box)
    c.paint(lambda x, y: math.hypot(x - cx, y - cy) <= 2.8, dark, box)
    c.paint(lambda x, y: math.hypot(x - cx, y - cy) <= 2.0, blue, box)


def draw_web(c, top):
    """A web site: a globe drawn by its outline, meridians and parallels. Its face is so pale
    that a high-contrast theme, which draws the coloured pixels only, shows the lines alone."""
    box = (1, top + 1, FRAME_W - 1, top + FRAME_H - 1)
    gx, gy, gr = 18.0, top + 14.0, 10.5
    blue = (28, 96, 196)
    c.paint(lambda x, y: math.hypot(x - gx, y - gy) <= gr, blue, box)
    c.paint(lambda x, y: math.hypot(x - gx, y - gy) <= gr - 1.4, (226, 234, 240), box)

    def grid(x, y):
        if math.hypot(x - gx, y - gy) > gr - 1.0:
            return False
        meridian = abs(x - gx) <= 0.6 or \
            abs(math.hypot((x - gx) / 0.5, y - gy) - (gr - 1.0)) <= 0.65
        parallel = abs(y - gy) <= 0.6 or abs(abs(y - gy) - 5.0) <= 0.6
        return meridian or parallel
    c.paint(grid, blue, box)


def draw_end(c, top):
    """The end of the session: a red disc crossed by a white bar, as a sign that stops."""
    red, dark = (214, 48, 40), (150, 24, 20)
    box = (1, top + 1, FRAME_W - 1, top + FRAME_H - 1)
    cx, cy = 18.0, top + 14.0
    c.paint(lambda x, y: math.hypot(x - cx, y - cy) <= 10.0, dark, box)
    c.paint(lambda x, y: math.hypot(x - cx, y - cy) <= 8.8, red, box)
    c.paint(lambda x, y: abs(x - cx) <= 5.5 and abs(y - cy) <= 1.8, WHITE, box)


def glyph_strip(draw_symbol):
    """36x112 strip: normal, hot, pressed, disabled frames from top to bottom."""
    c = Canvas(FRAME_W, 4 * FRAME_H, (0, 0, 0))

    # Frame 0, normal.
    tile(c, 0, BORDER)
    draw_symbol(c, 0)

    # Frame 1, hot: the same symbol on a lighter face with a white inner rim: highlighted.
    top = FRAME_H
    tile(c, top, BORDER, upper=252, lower=222)
    for x in range(1, FRAME_W - 1):
        c.set(x, top + 1, WHITE)
    for y in range(top + 1, top + FRAME_H - 1):
        c.set(1, y, WHITE)
    draw_symbol(c, top)

    # Frame 2, pressed: pushed in: a darker face, shaded at its top and left inner edges, and
    # the symbol one pixel lower and further right.
    top = 2 * FRAME_H
    tile(c, top, BORDER, upper=184, lower=202)
    for x in range(1, FRAME_W - 1):
        c.set(x, top + 1, PRESSED_SHADE)
    for y in range(top + 1, top + FRAME_H - 1):
        c.set(1, y, PRESSED_SHADE)
    draw_symbol(Shifted(c, top, 1, 1), top)

    # Frame 3, disabled: lighter border and the symbol faded into the tile.
    top = 3 * FRAME_H
    tile(c, top, BORDER_DISABLED)
    sym = Canvas(FRAME_W, 4 * FRAME_H, (0, 0, 0))
    tile(sym, top, BORDER_DISABLED)
    draw_symbol(sym, top)
    for y in range(top + 1, top + FRAME_H - 1):
        for x in range(1, FRAME_W - 1):
            base, ink = c.get(x, y), sym.get(x, y)
            if ink != base:
                grey = (ink[0] * 30 + ink[1] * 59 + ink[2] * 11) / 100
                faded = tuple(round(0.55 * grey + 0.45 * ch) for ch in ink)
                c.blend(x, y, faded, 0.4)
    return c


# ---- Logo -----------------------------------------------------------------------------------
def logo():
    w, h = 148, 40
    c = Canvas(w, h, (16, 16, 18))
    scale, text = 3, "kalvane"
    advance = (5 + 1) * scale
    text_w = len(text) * advance - scale
    x0, y0 = (w - text_w) // 2, 6
    light, shade = (236, 236, 240), (70, 70, 76)
    for pass_colour, off in ((shade, 1), (light, 0)):     # a soft drop shadow, then the ink
        for i, ch in enumerate(text):
            rows = FONT_5X7[ch]
            for ry, row in enumerate(rows):
                for rx, bit in enumerate(row):
                    if bit == "#":
                        for dy in range(scale):
                            for dx in range(scale):
                                c.set(x0 + i * advance + rx * scale + dx + off,
                                      y0 + ry * scale + dy + off, pass_colour)
    # A thin orange rule under the name.
    for x in range(x0, x0 + text_w):
        c.set(x, y0 + 7 * scale + 4, (236, 132, 28))
        c.set(x, y0 + 7 * scale + 5, (180, 96, 18))
    return c


# ---- Icon -----------------------------------------------------------------------------------
def icon():
    c = Canvas(32, 32, None)
    frame, face, stand = (44, 48, 56), (64, 140, 220), (90, 96, 106)

    def solid(inside, colour, box=(0, 0, 32, 32)):
        # The icon is one-bit transparent: a pixel is painted when its centre is inside.
        for y in range(box[1], box[3]):
            for x in range(box[0], box[2]):
                if inside(x + 0.5, y + 0.5):
                    c.set(x, y, colour)

    # Screen 22x15 at the top with a stand.
    solid(lambda x, y: 5 <= x <= 27 and 4 <= y <= 19, frame)
    solid(lambda x, y: 7 <= x <= 25 and 6 <= y <= 17, face)
    solid(lambda x, y: 7 <= x <= 25 and 6 <= y <= 10 - (x - 7) * 0.15, (110, 176, 236))  # glare
    solid(lambda x, y: 14 <= x <= 18 and 19 <= y <= 21, stand)
    solid(lambda x, y: 11 <= x <= 21 and 21 <= y <= 22, stand)

    # Swoosh: a crescent sweeping over the screen, thick in the middle, pointed at the ends.
    def swoosh(x, y):
        return (math.hypot(x - 15.0, y - 29.0) <= 27.0
                and math.hypot(x - 17.5, y - 32.5) > 27.5 and 1 <= x <= 31)
    solid(swoosh, (245, 142, 24))
    solid(lambda x, y: swoosh(x, y) and math.hypot(x - 15.0, y - 29.0) > 25.6,
          (255, 200, 110))

    # Orange lettering below: KALVANE in 3x5 capitals.
    text, orange = "KALVANE", (240, 128, 16)
    x0, y0 = (32 - (len(text) * 4 - 1)) // 2, 25
    for i, ch in enumerate(text):
        for ry, row in enumerate(FONT_3X5[ch]):
            for rx, bit in enumerate(row):
                if bit == "#":
                    c.set(x0 + i * 4 + rx, y0 + ry, orange)
    return c


# ---- File formats ---------------------------------------------------------------------------
def bmp_file(canvas, bits, pixels, table=()):
    """The file around PIXELS: its header, a BITMAPINFOHEADER and the colour TABLE (r, g, b)."""
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in table)
    header_size = 14 + 40 + len(colours)
    file_header = struct.pack("<2sIHHI", b"BM", header_size + len(pixels), 0, 0, header_size)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, bits, 0, len(pixels),
                       2835, 2835, len(table), len(table))
    return file_header + info + colours + bytes(pixels)


def bmp24(canvas):
    """Windows BMP, BITMAPINFOHEADER, 24 bits per pixel, rows stored bottom-up."""
    stride = (canvas.width * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        row = bytearray()
        for x in range(canvas.width):
            r, g, b = canvas.get(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        pixels += row
    return bmp_file(canvas, 24, pixels)


def bmp4(canvas):
    """Windows BMP, BITMAPINFOHEADER, 4 bits per pixel with a table of the picture's own colours
    (at most 16, in order of first appearance from the top left), rows stored bottom-up. The
    program keeps such a picture at a sixth of the memory of 24 bits."""
    table = []
    for y in range(canvas.height):
        for x in range(canvas.width):
            if canvas.get(x, y) not in table:
                table.append(canvas.get(x, y))
    assert len(table) <= 16, "more colours than 4 bits can index"
    stride = ((canvas.width + 1) // 2 + 3) & ~3
    pixels = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        row = bytearray(stride)
        for x in range(canvas.width):
            row[x // 2] |= table.index(canvas.get(x, y)) << (0 if x % 2 else 4)
        pixels += row
    return bmp_file(canvas, 4, pixels, table)


def ico32(canvas):
    """One-image .ico: 32 bpp BGRA (alpha 0 or 255) plus the matching 1-bit AND mask."""
    w, h = canvas.width, canvas.height
    xor = bytearray()
    mask = bytearray()
    mask_stride = ((w + 31) // 32) * 4
    for y in range(h - 1, -1, -1):
        bits = bytearray(mask_stride)
        for x in range(w):
            p = canvas.get(x, y)
            if p is None:
                xor += bytes((0, 0, 0, 0))
                bits[x // 8] |= 0x80 >> (x % 8)
            else:
                xor += bytes((p[2], p[1], p[0], 255))
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def render_all():
    """Every picture as {file name: file bytes}; check_artwork.py compares these to the files."""
    return {
        "logo.bmp": bmp4(logo()),
        "glyph_download.bmp": bmp24(glyph_strip(draw_download)),
        "glyph_refresh.bmp": bmp24(glyph_strip(draw_refresh)),
        "glyph_tick.bmp": bmp24(glyph_strip(draw_tick)),
        "glyph_signal.bmp": bmp24(glyph_strip(draw_signal)),
        "glyph_web.bmp": bmp24(glyph_strip(draw_web)),
        "glyph_end.bmp": bmp24(glyph_strip(draw_end)),
        "kalvane.ico": ico32(icon()),
    }


def main():
    for name, data in render_all().items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
        print("wrote", name, len(data), "bytes")


if __name__ == "__main__":
    main()
