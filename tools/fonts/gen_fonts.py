#!/usr/bin/env python3
"""Generates the palmtop's two fonts (code page 437, 256 glyphs each) as C++ arrays, and a
sheet of both for review.

The glyphs are drawn by hand in font_10x11.txt and font_8x8.txt beside this file: one block a
glyph, its code, its Unicode code point and name, then its rows in `#` (ink) and `.` (paper).
Shades, box lines and blocks (B0h-DFh) are drawn here for each cell size instead, so that lines
join from cell to cell.

    gen_fonts.py           write src/machine/screen/font_*.inc and docs/font-sheet.png
    gen_fonts.py --check   exit 1 when a committed file differs from what the sources give

Standard library only.
"""
import os
import re
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import pngfile  # noqa: E402  (the tools' PNG files, beside this folder)
SCREEN = os.path.join(ROOT, "src", "machine", "screen")
SHEET = os.path.join(ROOT, "docs", "font-sheet.png")

# (source, cell width, height, table name, .inc file, font code)
FONTS = (
    ("font_10x11.txt", 10, 11, "kFont10x11", "font_10x11.inc", 0x0A0B),
    ("font_8x8.txt", 8, 8, "kFont8x8", "font_8x8.inc", 0x0808),
)

# The graphic shapes that code page 437 shows for the control codes.
CP437_LOW = ("\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼")


def cp437_unicode(code):
    if code < 32:
        return ord(CP437_LOW[code])
    if code == 0x7F:
        return 0x2302          # house
    if code == 0xFF:
        return 0x00A0
    return ord(bytes([code]).decode("cp437"))


def unicode_name(u):
    return unicodedata.name(chr(u), "NULL" if u == 0 else "")


# Box drawing arms (up, down, left, right): 0 none, 1 single, 2 double.
BOX = {
    0xB3: (1, 1, 0, 0), 0xB4: (1, 1, 1, 0), 0xB5: (1, 1, 2, 0), 0xB6: (2, 2, 1, 0),
    0xB7: (0, 2, 1, 0), 0xB8: (0, 1, 2, 0), 0xB9: (2, 2, 2, 0), 0xBA: (2, 2, 0, 0),
    0xBB: (0, 2, 2, 0), 0xBC: (2, 0, 2, 0), 0xBD: (2, 0, 1, 0), 0xBE: (1, 0, 2, 0),
    0xBF: (0, 1, 1, 0), 0xC0: (1, 0, 0, 1), 0xC1: (1, 0, 1, 1), 0xC2: (0, 1, 1, 1),
    0xC3: (1, 1, 0, 1), 0xC4: (0, 0, 1, 1), 0xC5: (1, 1, 1, 1), 0xC6: (1, 1, 0, 2),
    0xC7: (2, 2, 0, 1), 0xC8: (2, 0, 0, 2), 0xC9: (0, 2, 0, 2), 0xCA: (2, 0, 2, 2),
    0xCB: (0, 2, 2, 2), 0xCC: (2, 2, 0, 2), 0xCD: (0, 0, 2, 2), 0xCE: (2, 2, 2, 2),
    0xCF: (1, 0, 2, 2), 0xD0: (2, 0, 1, 1), 0xD1: (0, 1, 2, 2), 0xD2: (0, 2, 1, 1),
    0xD3: (2, 0, 0, 1), 0xD4: (1, 0, 0, 2), 0xD5: (0, 1, 0, 2), 0xD6: (0, 2, 0, 1),
    0xD7: (2, 2, 1, 1), 0xD8: (1, 1, 2, 2), 0xD9: (1, 0, 1, 0), 0xDA: (0, 1, 0, 1),
}


def box_cell(arms, width, height):
    """A double line is drawn as the outline of a 3-pixel band, so corners and crossings of
    double lines come out as the outline of the union of the bands."""
    up, down, left, right = arms
    cx, cy = (width - 1) // 2, (height - 1) // 2
    dd = max(up, down) == 2 and max(left, right) == 2   # double meets double: bands share the centre
    band = set()
    lo_x, hi_x, lo_y, hi_y = -1, width, -1, height     # one pixel beyond the cell on each side

    def vertical(kind, y0, y1):
        cols = [cx] if kind == 1 else [cx - 1, cx, cx + 1]
        for y in range(y0, y1 + 1):
            for x in cols:
                band.add((x, y))

    def horizontal(kind, x0, x1):
        rows = [cy] if kind == 1 else [cy - 1, cy, cy + 1]
        for x in range(x0, x1 + 1):
            for y in rows:
                band.add((x, y))

    if up:
        vertical(up, lo_y, cy + 1 if up == 2 and dd else cy)
    if down:
        vertical(down, cy - 1 if down == 2 and dd else cy, hi_y)
    if left:
        horizontal(left, lo_x, cx + 1 if left == 2 and dd else cx)
    if right:
        horizontal(right, cx - 1 if right == 2 and dd else cx, hi_x)
    cell = [[0] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            if (x, y) in band:
                inner = all((x + dx, y + dy) in band for dx in (-1, 0, 1) for dy in (-1, 0, 1))
                cell[y][x] = 0 if inner else 1
    return cell


def shade_cell(code, width, height):
    cell = [[0] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            light = x % 2 == 0 and y % 4 == 0 or x % 2 == 1 and y % 4 == 2
            if code == 0xB0:
                cell[y][x] = int(light)
            elif code == 0xB1:
                cell[y][x] = int((x + y) % 2 == 0)
            else:
                cell[y][x] = int(not (x % 2 == 1 and y % 4 == 1 or x % 2 == 0 and y % 4 == 3))
    return cell


def block_cell(code, width, height):
    def on(x, y):
        if code == 0xDB:
            return True
        if code == 0xDC:
            return y >= height // 2
        if code == 0xDD:
            return x < width // 2
        if code == 0xDE:
            return x >= width // 2
        return y < height // 2          # DFh
    return [[int(on(x, y)) for x in range(width)] for y in range(height)]


def drawn_here(code):
    return 0xB0 <= code <= 0xDF


def drawn_cell(code, width, height):
    if code in BOX:
        return box_cell(BOX[code], width, height)
    if code in (0xB0, 0xB1, 0xB2):
        return shade_cell(code, width, height)
    return block_cell(code, width, height)


HEADER = re.compile(r"([0-9A-F]{2})h U\+([0-9A-F]{4,5}) (.+)")


def read_source(path, width, height):
    """The 256 cells of one font; exits naming the line of any fault in the source."""
    name = os.path.relpath(path, ROOT)
    cells = {}
    lines = open(path, encoding="utf-8").read().split("\n")
    at = 0

    def fail(message):
        sys.exit("%s:%d: %s" % (name, at + 1, message))

    while at < len(lines):
        line = lines[at]
        if not line.strip() or line.startswith("#"):
            at += 1
            continue
        m = HEADER.fullmatch(line)
        if not m:
            fail("expected 'XXh U+XXXX NAME', got %r" % line)
        code, u, uname = int(m.group(1), 16), int(m.group(2), 16), m.group(3)
        if code in cells:
            fail("%02Xh drawn twice" % code)
        if drawn_here(code):
            fail("%02Xh is drawn by the generator, not in the source" % code)
        if u != cp437_unicode(code):
            fail("%02Xh is U+%04X in code page 437" % (code, cp437_unicode(code)))
        if uname != unicode_name(u):
            fail("U+%04X is named %s" % (u, unicode_name(u)))
        rows = lines[at + 1:at + 1 + height]
        for i, row in enumerate(rows):
            if len(row) != width or set(row) - set("#."):
                at += 1 + i
                fail("%02Xh: a row is %d of '#' and '.'" % (code, width))
        if len(rows) < height:
            fail("%02Xh: %d rows wanted" % (code, height))
        cells[code] = [[int(c == "#") for c in row] for row in rows]
        at += 1 + height
    missing = [c for c in range(256) if c not in cells and not drawn_here(c)]
    if missing:
        sys.exit("%s: no glyph for %s" % (name, " ".join("%02Xh" % c for c in missing)))
    return [cells[c] if c in cells else drawn_cell(c, width, height) for c in range(256)]


def inc_text(name, cells, source):
    out = ["// Generated by tools/fonts/gen_fonts.py from tools/fonts/%s; do not edit." % source,
           "// 256 glyphs in code page 437 order, one uint16_t a row, leftmost pixel in bit 15.",
           "static const uint16_t %s[256][%d] = {" % (name, len(cells[0]))]
    for code, cell in enumerate(cells):
        rows = [sum(bit << (15 - x) for x, bit in enumerate(row)) for row in cell]
        out.append("    {%s},  // %02Xh" % (", ".join("0x%04X" % r for r in rows), code))
    return "\n".join(out + ["};", ""])


# The sheet: for each font a title, then 16 rows of 16 glyphs at 4x on their grey cells, each
# with its code above it in the 8 x 8 font at 2x; a dark tick left of each cell marks the
# baseline (the row the capitals stand on).
SCALE = 4
INK, PAPER, CELL, TICK = 0, 255, 222, 128
BASELINE = {0x0A0B: 8, 0x0808: 6}


def sheet_pixels(fonts):
    small = fonts[1][1]
    pitch_x = 10 * SCALE + 16
    width = 16 * pitch_x + 16
    blocks = []
    for (source, w, h, _, _, code), cells in fonts:
        blocks.append((code, w, h, cells, 16 + h * SCALE + 12))
    height = 8 + sum(24 + 16 * pitch_y for *_, pitch_y in blocks)
    pix = [bytearray([PAPER]) * width for _ in range(height)]

    def text(x, y, s, scale=2):
        for i, ch in enumerate(s.encode("cp437")):
            for gy, row in enumerate(small[ch]):
                for gx, bit in enumerate(row):
                    if bit:
                        for dy in range(scale):
                            for dx in range(scale):
                                pix[y + gy * scale + dy][x + (i * 8 + gx) * scale + dx] = INK

    top = 8
    for code, w, h, cells, pitch_y in blocks:
        text(12, top, "%d x %d, font %04Xh" % (w, h, code))
        top += 24
        for ch in range(256):
            ox = 12 + (ch % 16) * pitch_x
            oy = top + (ch // 16) * pitch_y
            text(ox + 4, oy, "%02X" % ch)
            gy0 = oy + 18
            for y in range(h * SCALE):
                for x in range(w * SCALE):
                    bit = cells[ch][y // SCALE][x // SCALE]
                    pix[gy0 + y][ox + x] = INK if bit else CELL
            base = gy0 + BASELINE[code] * SCALE
            for y in range(base, base + SCALE):
                pix[y][ox - 3] = TICK
                pix[y][ox - 2] = TICK
        top += 16 * pitch_y
    return pix


def main(argv):
    check = "--check" in argv[1:]
    fonts = []
    outputs = []
    for font in FONTS:
        source, w, h, name, inc, _ = font
        cells = read_source(os.path.join(HERE, source), w, h)
        fonts.append((font, cells))
        outputs.append((os.path.join(SCREEN, inc), inc_text(name, cells, source).encode()))
    pixels = sheet_pixels(fonts)
    sheet = pngfile.write(len(pixels[0]), len(pixels), pngfile.GREY, pixels)
    outputs.append((SHEET, sheet))
    stale = []
    for path, data in outputs:
        if check:
            try:
                with open(path, "rb") as f:
                    committed = f.read()
            except OSError:
                committed = b""
            same = (pngfile.scanlines(committed) == pngfile.scanlines(data) if path.endswith(".png")
                    else committed == data)
            if not same:
                stale.append(os.path.relpath(path, ROOT))
        else:
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        print("not what tools/fonts/gen_fonts.py makes of the font sources (run it and commit): "
              + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
