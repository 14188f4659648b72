"""The PNG files the tools write and check: one IDAT, no filters, standard library only."""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
GREY, RGBA = 0, 6   # colour types, 8 bits a sample


def write(width, height, colour_type, rows):
    """A PNG of the rows (bytes each, without their filter byte)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw(rows), 9)) +
            chunk(b"IEND", b""))


def raw(rows):
    """The scanlines as the IDAT holds them: each row after its filter byte, 0 (none)."""
    return b"".join(b"\x00" + bytes(row) for row in rows)


def scanlines(png):
    """The raw scanlines of a PNG written so, or None. zlib's bytes may differ between its
    versions, so a check compares these, not the files."""
    if png[:8] != SIGNATURE:
        return None
    at, data = 8, b""
    while at + 8 <= len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        if kind == b"IDAT":
            data += png[at + 8:at + 8 + length]
        at += 12 + length
    try:
        return zlib.decompress(data)
    except zlib.error:
        return None
