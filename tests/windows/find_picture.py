#!/usr/bin/env python3
"""Whether a picture appears pixel for pixel somewhere in a larger one (both raw 8-bit grey,
as ImageMagick writes them with gray:-), e.g. the palmtop's screen in a capture of the X server.
Usage: find_picture.py BIG W H SMALL w h   -> prints "x y" and exits 0, or exits 1."""
import sys

big_path, bw, bh, small_path, sw, sh = sys.argv[1], *map(int, sys.argv[2:4]), sys.argv[4], *map(int, sys.argv[5:7])
big = open(big_path, 'rb').read()
small = open(small_path, 'rb').read()
assert len(big) == bw * bh and len(small) == sw * sh
first = small[:sw]
for y in range(bh - sh + 1):
    row = big[y * bw:(y + 1) * bw]
    x = row.find(first)
    while x != -1:
        if x + sw <= bw and all(big[(y + r) * bw + x:(y + r) * bw + x + sw] == small[r * sw:(r + 1) * sw] for r in range(sh)):
            print(x, y)
            sys.exit(0)
        x = row.find(first, x + 1)
sys.exit(1)
