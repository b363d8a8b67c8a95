#!/usr/bin/env python3
"""Draws the program's own artwork: the logo and the two tray icons under assets/images/.

The mark is a rounded square in the console's primary navy with a ring and a dot. The tray
icon of a running server carries the ring in blue; the stopped ("original") one in grey.
Only the standard library is used, so the files can be redrawn anywhere:
    python3 scripts/draw_assets.py
"""
import os
import struct
import zlib

NAVY = (0x0E, 0x15, 0x3F)
BLUE = (0x59, 0x7E, 0xF7)
GREY = (0xB0, 0xB4, 0xBC)
WHITE = (0xFF, 0xFF, 0xFF)
SAMPLES = 4  # supersampling per axis, for smooth edges


def inside_rounded_square(x, y, radius):
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(x, y, ring_colour):
    """The colour of the mark at (x, y) in the unit square, or None outside it."""
    if not inside_rounded_square(x, y, 0.22):
        return None
    d2 = (x - 0.5) ** 2 + (y - 0.5) ** 2
    if 0.24 ** 2 <= d2 <= 0.34 ** 2:
        return ring_colour
    if (x - 0.5) ** 2 + (y - 0.5) ** 2 <= 0.09 ** 2:
        return WHITE
    return NAVY


def draw(size, ring_colour):
    """RGBA rows, top to bottom."""
    rows = []
    step = 1.0 / (size * SAMPLES)
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at((px * SAMPLES + sx + 0.5) * step, (py * SAMPLES + sy + 0.5) * step,
                                  ring_colour)
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            if a:
                row.append((r // a, g // a, b // a, 255 * a // (SAMPLES * SAMPLES)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def png_bytes(rows):
    size = len(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def bmp_icon_entry(rows):
    """A 32-bit DIB as an icon stores it: bottom-up BGRA, double height, then the AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows) for p in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = b"\x00" * (mask_stride * size)  # transparency comes from the alpha channel
    return header + pixels + mask


def ico_bytes(images):
    entries = [bmp_icon_entry(rows) for rows in images]
    offset = 6 + 16 * len(images)
    directory = b""
    for rows, data in zip(images, entries):
        size = len(rows)
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data),
                                 offset)
        offset += len(data)
    return struct.pack("<HHH", 0, 1, len(images)) + directory + b"".join(entries)


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "images")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "orvo.png"), "wb") as f:
        f.write(png_bytes(draw(256, BLUE)))
    for name, colour in (("orvo_tray_icon.ico", BLUE), ("orvo_tray_icon_original.ico", GREY)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(ico_bytes([draw(s, colour) for s in (16, 32, 48)]))


if __name__ == "__main__":
    main()
