#!/usr/bin/env python3
"""The program's code page 437 table against Python's own cp437 codec, an independent source:
every byte from 20h to FFh must stand for the same character (00h-1Fh and 7Fh are the PC font's
glyphs for control codes, which the codec leaves as controls)."""
import codecs
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
table = re.compile(r"kCp437Unicode\[256\]\s*=\s*\{(.*?)\};", re.S)
found = [(h, table.search(h.read_text())) for h in sorted(root.glob("src/**/*.h"))]
found = [(h, m) for h, m in found if m]
if len(found) != 1:
    sys.exit(f"expected one kCp437Unicode table under src/, found it in {[str(h) for h, _ in found]}")
headers, body = [found[0][0]], found[0][1]
values = [int(v, 16) for v in re.findall(r"0x[0-9A-Fa-f]+", body.group(1))]
if len(values) != 256:
    sys.exit(f"{headers[0]}: {len(values)} entries, not 256")
wrong = []
for byte in list(range(0x20, 0x7F)) + list(range(0x80, 0x100)):
    want = ord(codecs.decode(bytes([byte]), "cp437"))
    if values[byte] != want:
        wrong.append(f"{byte:02X}h: U+{values[byte]:04X}, the code page has U+{want:04X}")
if wrong:
    sys.exit("\n".join(wrong))
print(f"{headers[0]}: 223 entries match the cp437 codec")
