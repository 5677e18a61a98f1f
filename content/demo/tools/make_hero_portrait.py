#!/usr/bin/env python3
"""Writes the portrait of version 2's new hero, v2/Assets/ResSource/Demo/HeroPortrait.png (standard
library only: zlib + struct).

The portrait is painted artwork with a strong grain, so like a real picture it hardly compresses: it
makes version 2's update a little over 1 MiB, the size from which a player on a mobile network is asked
before the download. The grain comes from a fixed xorshift generator, so every run writes the same
pixels. Run from anywhere; the file is written below this script's parent folder.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIDTH, HEIGHT = 600, 680
GRAIN = 96  # grain amplitude: each channel moves by up to +-GRAIN/2


def xorshift(seed):
    state = seed
    while True:
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        yield state


def paint(x, y):
    """The portrait without grain: a dusk sky, a cloaked hero and a glowing sword."""
    middle = WIDTH // 2
    head = (x - middle) ** 2 + (y - 220) ** 2 < 80 ** 2
    body = y > 290 and abs(x - middle) < 85 + (y - 290) * 0.45
    sword = abs(x - middle - 150 + (y - 200) * 0.1) < 9 and 110 < y < 540
    if sword:
        return (230, 240, 255)
    if head:
        return (225, 180, 140)
    if body:
        return (150, 30 + y // 12, 40)
    return (40 + y // 8, 30 + y // 10, 110 - y // 10)


def portrait():
    grain = xorshift(20240517)
    rows = bytearray()
    for y in range(HEIGHT):
        rows.append(0)  # filter type: none
        for x in range(WIDTH):
            for channel in paint(x, y):
                value = channel + next(grain) % (GRAIN + 1) - GRAIN // 2
                rows.append(min(255, max(0, value)))
    return bytes(rows)


def png(width, height, rgb_rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rgb_rows, 9)) +
            chunk(b"IEND", b""))


path = os.path.join(HERE, "v2/Assets/ResSource/Demo/HeroPortrait.png")
data = png(WIDTH, HEIGHT, portrait())
with open(path, "wb") as out:
    out.write(data)
print(f"{os.path.relpath(path, HERE)}: {len(data)} bytes")
