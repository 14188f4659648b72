#!/usr/bin/env python3
"""Generates the palmtop's two fonts (code page 437, 256 glyphs each) as C++ arrays.

8 x 8: Uni2-VGA8.psf.gz from Debian's console-setup-linux (public domain).
10 x 11: DejaVu Sans Mono Bold rendered by otf2bdf at 8 pt, 144 x 72 dpi (licence in
LICENSE-DejaVu), baseline on row 8.
Shades, box lines and blocks (B0h-DFh) are drawn here for each cell size, so that lines join
from cell to cell; glyphs that a source lacks are drawn here too.

Usage: gen_fonts.py OUTDIR [--preview FILE.png]
"""
import gzip
import os
import struct
import subprocess
import sys
import tempfile
import zlib

PSF = "/usr/share/consolefonts/Uni2-VGA8.psf.gz"
TTF = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
BASELINE_10X11 = 8

# The graphic shapes that code page 437 shows for the control codes.
CP437_LOW = ("\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼")


def cp437_unicode():
    table = []
    for code in range(256):
        if code < 32:
            table.append(ord(CP437_LOW[code]))
        elif code == 0x7F:
            table.append(0x2302)          # house
        elif code == 0xFF:
            table.append(0x00A0)
        else:
            table.append(ord(bytes([code]).decode("cp437")))
    return table


def read_psf1(path):
    data = gzip.open(path).read()
    assert data[0:2] == b"\x36\x04", "not a PSF1 font"
    mode, size = data[2], data[3]
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * size:4 + (i + 1) * size] for i in range(count)]
    by_char = {}
    pos = 4 + count * size
    index = 0
    while index < count and pos + 1 < len(data):
        (u,) = struct.unpack_from("<H", data, pos)
        pos += 2
        if u == 0xFFFF:
            index += 1
        elif u != 0xFFFE:
            by_char.setdefault(u, glyphs[index])
    return size, by_char


def read_bdf(text):
    glyphs = {}
    enc, rows, bbx = None, None, None
    for line in text.splitlines():
        f = line.split()
        if not f:
            continue
        if f[0] == "ENCODING":
            enc = int(f[1])
        elif f[0] == "BBX":
            bbx = tuple(int(v) for v in f[1:5])
        elif f[0] == "BITMAP":
            rows = []
        elif f[0] == "ENDCHAR":
            glyphs[enc] = (bbx, rows)
            rows = None
        elif rows is not None and enc is not None:
            rows.append((int(f[0], 16), len(f[0]) * 4))
    return glyphs


def bdf_cell(glyph, width, height, baseline):
    """Places a BDF glyph in the cell; returns rows of pixel lists or None when it overflows."""
    (w, h, xoff, yoff), rows = glyph
    cell = [[0] * width for _ in range(height)]
    top = baseline - (yoff + h - 1)
    for r, (bits, nbits) in enumerate(rows):
        for c in range(w):
            if (bits >> (nbits - 1 - c)) & 1:
                x, y = xoff + c, top + r
                if not (0 <= x < width and 0 <= y < height):
                    return None
                cell[y][x] = 1
    return cell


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


def drawn_cell(code, width, height):
    if code in BOX:
        return box_cell(BOX[code], width, height)
    if code in (0xB0, 0xB1, 0xB2):
        return shade_cell(code, width, height)
    if 0xDB <= code <= 0xDF:
        return block_cell(code, width, height)
    return None


def cell_from_rows(rows, width):
    return [[(r >> (width - 1 - x)) & 1 for x in range(width)] for r in rows]


# 8 x 8 shapes that Uni2-VGA8 lacks, or shows wrongly (its Greek letters of E0h-EFh map to
# box pieces and other letters), drawn here after the VGA font.
DRAWN_8X8 = {
    0x25BA: [0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00],   # right pointer
    0x25C4: [0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00],   # left pointer
    0x20A7: [0xF8, 0xCC, 0xCC, 0xFA, 0xC6, 0xCF, 0xC6, 0xC7],   # peseta
    0x2310: [0x00, 0x00, 0x00, 0xFE, 0xC0, 0xC0, 0x00, 0x00],   # reversed not sign
    0x03B1: [0x00, 0x00, 0x76, 0xDC, 0xC8, 0xDC, 0x76, 0x00],   # alpha
    0x0393: [0xFE, 0xC6, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0x00],   # Gamma
    0x03C0: [0x00, 0xFE, 0x6C, 0x6C, 0x6C, 0x6C, 0x6C, 0x00],   # pi
    0x03A3: [0xFE, 0xC6, 0x60, 0x30, 0x60, 0xC6, 0xFE, 0x00],   # Sigma
    0x03C3: [0x00, 0x00, 0x7E, 0xD8, 0xD8, 0xD8, 0x70, 0x00],   # sigma
    0x03C4: [0x00, 0x76, 0xDC, 0x18, 0x18, 0x18, 0x18, 0x00],   # tau
    0x03A6: [0x7E, 0x18, 0x3C, 0x66, 0x66, 0x3C, 0x18, 0x7E],   # Phi
    0x0398: [0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0x6C, 0x38, 0x00],   # Theta
    0x03A9: [0x38, 0x6C, 0xC6, 0xC6, 0x6C, 0x6C, 0xEE, 0x00],   # Omega
    0x03B4: [0x1E, 0x30, 0x18, 0x7C, 0xCC, 0xCC, 0x78, 0x00],   # delta
    0x221E: [0x00, 0x00, 0x7E, 0xDB, 0xDB, 0x7E, 0x00, 0x00],   # infinity
    0x03C6: [0x06, 0x0C, 0x7E, 0xDB, 0xDB, 0x7E, 0x60, 0xC0],   # phi
    0x03B5: [0x38, 0x60, 0xC0, 0xF8, 0xC0, 0x60, 0x38, 0x00],   # epsilon
    0x2229: [0x78, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x00],   # intersection
    0x2261: [0x00, 0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x00, 0x00],   # identical to
}


def font_8x8(unicode):
    size, by_char = read_psf1(PSF)
    assert size == 8
    cells, missing = [], []
    for code, u in enumerate(unicode):
        cell = drawn_cell(code, 8, 8)
        if cell is None and u in (0, 0xA0, 0x20):
            cell = [[0] * 8 for _ in range(8)]
        if cell is None and u in DRAWN_8X8:
            cell = cell_from_rows(DRAWN_8X8[u], 8)
            missing.append(code)
        if cell is None and u in by_char:
            cell = cell_from_rows(by_char[u], 8)
        if cell is None:
            sys.exit("8x8: no glyph for %02Xh (U+%04X)" % (code, u))
        cells.append(cell)
    return cells, missing


def font_10x11(unicode):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "f.bdf")
        # otf2bdf reports a nonzero status even when it wrote the font; the file tells.
        subprocess.run(["otf2bdf", "-p", "8", "-rh", "144", "-rv", "72", "-o", out, TTF])
        if not os.path.exists(out):
            sys.exit("otf2bdf wrote no font")
        glyphs = read_bdf(open(out, encoding="latin-1").read())
    cells = []
    for code, u in enumerate(unicode):
        cell = drawn_cell(code, 10, 11)
        if cell is None and u in (0, 0xA0, 0x20):
            cell = [[0] * 10 for _ in range(11)]
        if cell is None and u in glyphs:
            cell = bdf_cell(glyphs[u], 10, 11, BASELINE_10X11)
            if cell is None:
                sys.exit("10x11: glyph %02Xh (U+%04X) does not fit the cell" % (code, u))
        if cell is None:
            sys.exit("10x11: no glyph for %02Xh (U+%04X)" % (code, u))
        cells.append(cell)
    return cells


def write_inc(path, name, cells, width, comment):
    with open(path, "w") as f:
        f.write("// Generated by tools/fonts/gen_fonts.py; do not edit. %s\n" % comment)
        f.write("// 256 glyphs in code page 437 order, one uint16_t a row, leftmost pixel in bit 15.\n")
        f.write("static const uint16_t %s[256][%d] = {\n" % (name, len(cells[0])))
        for code, cell in enumerate(cells):
            rows = [sum(bit << (15 - x) for x, bit in enumerate(row)) for row in cell]
            f.write("    {%s},  // %02Xh\n" % (", ".join("0x%04X" % r for r in rows), code))
        f.write("};\n")


def write_png(path, pixels, width, height):
    raw = b"".join(b"\x00" + bytes(0 if pixels[y][x] else 255 for x in range(width))
                   for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    open(path, "wb").write(png)


def preview(path, fonts, scale):
    """Both fonts, 32 glyphs a row with a one-pixel gap, magnified by scale."""
    width = 32 * 11 + 1
    height = 8 * 12 + 8 * 9 + 4
    pix = [[0] * width for _ in range(height)]
    top = 1
    for cells, w, h in fonts:
        for code, cell in enumerate(cells):
            ox, oy = 1 + (code % 32) * (w + 1), top + (code // 32) * (h + 1)
            for y in range(h):
                for x in range(w):
                    pix[oy + y][ox + x] = cell[y][x]
        top += 8 * (h + 1) + 2
    big = [[pix[y // scale][x // scale] for x in range(width * scale)] for y in range(height * scale)]
    write_png(path, big, width * scale, height * scale)


def main():
    outdir = sys.argv[1]
    unicode = cp437_unicode()
    small, missing = font_8x8(unicode)
    large = font_10x11(unicode)
    write_inc(os.path.join(outdir, "font_8x8.inc"), "kFont8x8", small, 8,
              "Source: Uni2-VGA8 (public domain).")
    write_inc(os.path.join(outdir, "font_10x11.inc"), "kFont10x11", large, 10,
              "Source: DejaVu Sans Mono Bold (see tools/fonts/LICENSE-DejaVu).")
    print("8x8 glyphs drawn here instead of the VGA8 shape:", " ".join("%02Xh" % c for c in missing))
    if "--preview" in sys.argv:
        preview(sys.argv[sys.argv.index("--preview") + 1], [(small, 8, 8), (large, 10, 11)], 3)


if __name__ == "__main__":
    main()
