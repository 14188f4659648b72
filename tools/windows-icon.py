#!/usr/bin/env python3
"""Envtune's Windows icon: the small sizes as ImageMagick writes them (bitmaps, which every part
of Windows reads), the 256-pixel one as its PNG file, which Windows reads at that size and which
is a fraction of a bitmap's bytes.
Usage: windows-icon.py SMALL.ICO PNG_256 OUT.ICO"""
import struct
import sys

small_path, png_path, out_path = sys.argv[1:4]
small = open(small_path, 'rb').read()
png = open(png_path, 'rb').read()
assert png[:8] == b'\x89PNG\r\n\x1a\n' and struct.unpack('>II', png[16:24]) == (256, 256), png_path
reserved, kind, count = struct.unpack('<HHH', small[:6])
assert (reserved, kind) == (0, 1), small_path
entries = []
for i in range(count):
    w, h, colours, res, planes, bits, size, offset = struct.unpack('<BBBBHHII', small[6 + 16 * i:22 + 16 * i])
    assert (w, h) != (0, 0), 'the small icon holds no 256-pixel image'
    entries.append(((w, h, colours, res, planes, bits), small[offset:offset + size]))
entries.append(((0, 0, 0, 0, 1, 32), png))   # 0 stands for 256
header = struct.pack('<HHH', 0, 1, len(entries))
offset = 6 + 16 * len(entries)
directory, data = b'', b''
for (w, h, colours, res, planes, bits), image in entries:
    directory += struct.pack('<BBBBHHII', w, h, colours, res, planes, bits, len(image), offset + len(data))
    data += image
open(out_path, 'wb').write(header + directory + data)
