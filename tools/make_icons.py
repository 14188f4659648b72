#!/usr/bin/env python3
"""Draws Envtune's icon: the palmtop, its grey-green screen showing the settings dialog (title
bar, fields, buttons) in the window's LCD colours, and its keyboard. Writes the sizes of the
hicolor theme under data/icons/, the same shapes as the theme's scalable SVG, the window's
own copy (the 64 x 64 PNG's bytes) for the window front end, so the window and the desktop show
the same picture, and the web app's 192 and 512 px icons under data/web/, one of them
maskable (the picture within the middle circle that a launcher's mask keeps, on the bezel's
colour).

    tools/make_icons.py           write the files
    tools/make_icons.py --check   exit 1 when a committed file's pixels (or the SVG's text)
                                  differ from a fresh drawing

Standard library only: the PNG is written by tools/pngfile.py, one unfiltered scanline a row.
"""
import os
import sys

import pngfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZES = (16, 24, 32, 48, 64, 128, 256)
WINDOW_SIZE = 64
WINDOW_INC = os.path.join(ROOT, "src", "frontend", "sdl", "sdl_icon_png.inc")
SUPER = 4  # samples a pixel is split into, each way, for smooth edges

# The window's LCD palette (frontend/palette.h).
GLASS = (0xA7, 0xB3, 0x96, 255)
INK = (0x23, 0x2A, 0x26, 255)
BEZEL = (0x3A, 0x3D, 0x3B, 255)
KEY = (0x6B, 0x70, 0x6C, 255)

# Shapes on a 256 x 256 grid, painted in order: ("round", x0, y0, x1, y1, radius, colour) or
# ("rect", x0, y0, x1, y1, colour), corners inclusive-exclusive.
def Shapes():
    shapes = [
        ("round", 6, 40, 250, 222, 22, BEZEL),   # the palmtop's body
        ("round", 22, 54, 234, 160, 6, GLASS),   # its screen
        ("rect", 30, 62, 226, 78, INK),          # the dialog's title bar
        ("rect", 98, 67, 158, 73, GLASS),        # the title
    ]
    for row in range(3):                          # three fields: a label and a framed value
        y = 88 + row * 20
        shapes += [("rect", 34, y + 3, 88, y + 9, INK),
                   ("rect", 96, y, 158, y + 12, INK), ("rect", 98, y + 2, 156, y + 10, GLASS)]
    for row in range(2):                          # OK and Cancel
        y = 88 + row * 22
        shapes += [("rect", 172, y, 222, y + 16, INK), ("rect", 174, y + 2, 220, y + 14, GLASS),
                   ("rect", 186, y + 6, 208, y + 10, INK)]
    shapes.append(("rect", 30, 148, 226, 152, INK))   # the separator bar
    for row in range(2):                               # the keyboard
        y = 174 + row * 22
        for col in range(9):
            x = 24 + col * 24 - (0 if row == 0 else -12)
            if x + 18 <= 234:
                shapes.append(("round", x, y, x + 18, y + 16, 3, KEY))
    return shapes


def Draw(size):
    """The picture at size x size as rows of RGBA bytes."""
    n = size * SUPER
    scale = n / 256.0
    canvas = [bytearray(4 * n) for _ in range(n)]
    for shape in Shapes():
        kind, x0, y0, x1, y1 = shape[:5]
        colour = bytes(shape[-1])
        radius = shape[5] * scale if kind == "round" else 0.0
        sx0, sy0, sx1, sy1 = (round(v * scale) for v in (x0, y0, x1, y1))
        for y in range(sy0, sy1):
            inset = 0
            cy = y + 0.5
            dy = max(sy0 + radius - cy, cy - (sy1 - radius), 0.0)
            if dy > 0:
                inset = int(round(radius - (max(radius * radius - dy * dy, 0.0)) ** 0.5))
            a, b = sx0 + inset, sx1 - inset
            if a < b:
                canvas[y][4 * a:4 * b] = colour * (b - a)
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            total = [0, 0, 0, 0]
            for j in range(SUPER):
                line = canvas[y * SUPER + j]
                for i in range(SUPER):
                    p = 4 * (x * SUPER + i)
                    alpha = line[p + 3]
                    total[0] += line[p] * alpha
                    total[1] += line[p + 1] * alpha
                    total[2] += line[p + 2] * alpha
                    total[3] += alpha
            if total[3]:
                row += bytes((total[0] // total[3], total[1] // total[3], total[2] // total[3],
                              total[3] // (SUPER * SUPER)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def Svg():
    """The shapes on their 256 x 256 grid, for the scalable icon."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">']
    for shape in Shapes():
        kind, x0, y0, x1, y1 = shape[:5]
        corner = ' rx="%d"' % shape[5] if kind == "round" else ""
        out.append('  <rect x="%d" y="%d" width="%d" height="%d"%s fill="#%02x%02x%02x"/>'
                   % ((x0, y0, x1 - x0, y1 - y0, corner) + shape[-1][:3]))
    return "\n".join(out + ["</svg>"]) + "\n"


def Maskable(size):
    """The picture scaled to fit the circle of 40 % of the size in the middle, on the bezel."""
    inner = round(size * 0.68)
    picture, at = Draw(inner), (size - inner) // 2
    rows = []
    for y in range(size):
        row = bytearray(bytes(BEZEL) * size)
        if at <= y < at + inner:
            line = picture[y - at]
            for x in range(inner):
                r, g, b, a = line[4 * x:4 * x + 4]
                p = 4 * (at + x)
                for i, c in enumerate((r, g, b)):
                    row[p + i] = (c * a + row[p + i] * (255 - a)) // 255
        rows.append(bytes(row))
    return rows


def WebIcons():
    """The web app's icons: file name and rows."""
    return [("icon-192.png", 192, lambda: Draw(192)), ("icon-512.png", 512, lambda: Draw(512)),
            ("icon-maskable-512.png", 512, lambda: Maskable(512))]


def Committed(path):
    """The bytes of a file as the tree holds it, none where it is missing."""
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def IconPath(size):
    return os.path.join(ROOT, "data", "icons", "hicolor", "%dx%d" % (size, size), "apps", "envtune.png")


SVG_PATH = os.path.join(ROOT, "data", "icons", "hicolor", "scalable", "apps", "envtune.svg")


def WindowInc(png):
    lines = ["// The window's icon: the bytes of data/icons/hicolor/%dx%d/apps/envtune.png, written by"
             % (WINDOW_SIZE, WINDOW_SIZE), "// tools/make_icons.py; do not edit."]
    for at in range(0, len(png), 16):
        lines.append(" ".join("0x%02x," % b for b in png[at:at + 16]))
    return "\n".join(lines) + "\n"


def main(argv):
    check = "--check" in argv[1:]
    bad = []
    for size in SIZES:
        rows = Draw(size)
        png = pngfile.write(size, size, pngfile.RGBA, rows)
        path = IconPath(size)
        if check:
            committed = Committed(path)
            if pngfile.scanlines(committed) != pngfile.raw(rows):
                bad.append(path)
            if size == WINDOW_SIZE:
                try:
                    with open(WINDOW_INC) as f:
                        inc = f.read()
                except OSError:
                    inc = ""
                if inc != WindowInc(committed):
                    bad.append(WINDOW_INC)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png)
        if size == WINDOW_SIZE:
            with open(WINDOW_INC, "w") as f:
                f.write(WindowInc(png))
    svg = Svg()
    if check:
        try:
            with open(SVG_PATH, encoding="utf-8") as f:
                if f.read() != svg:
                    bad.append(SVG_PATH)
        except OSError:
            bad.append(SVG_PATH)
    else:
        os.makedirs(os.path.dirname(SVG_PATH), exist_ok=True)
        with open(SVG_PATH, "w", encoding="utf-8") as f:
            f.write(svg)
    for name, size, draw in WebIcons():
        rows = draw()
        path = os.path.join(ROOT, "data", "web", name)
        if check:
            committed = Committed(path)
            if pngfile.scanlines(committed) != pngfile.raw(rows):
                bad.append(path)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(pngfile.write(size, size, pngfile.RGBA, rows))
    for path in bad:
        print("make_icons: %s differs from the drawing; run tools/make_icons.py" % path, file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
