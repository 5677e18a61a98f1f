#!/usr/bin/env python3
"""Writes the demo's small PNG pictures (standard library only: zlib + struct).

Each picture is a grid of solid rectangles, so the atlases have clear regions for the UI packages'
images. Run from anywhere; the files are written next to this script's parent folder.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def png(width, height, pixel):
    """PNG bytes of an RGBA picture; pixel(x, y) gives (r, g, b, a)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def columns(*colours):
    """A pixel function with one vertical band per colour, each 32 pixels wide."""
    return lambda x, y: colours[min(x // 32, len(colours) - 1)]


def write(relative, width, height, pixel):
    path = os.path.join(HERE, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(png(width, height, pixel))


GREY, GREEN, BLUE, WHITE = (40, 40, 48, 255), (60, 190, 90, 255), (50, 110, 220, 255), (250, 250, 250, 255)
ORANGE, PURPLE = (235, 140, 30, 255), (140, 70, 200, 255)

# Update atlas: frame (0..31), bar (32..63), button (64..95).
write("v1/Assets/ResSource/FGUI/Res_Update/Res_Update_atlas0.png", 96, 32, columns(GREY, GREEN, BLUE))
# Health notice atlas: background (0..31), logo (32..63).
write("v1/Assets/ResSource/FGUI/Res_HealthTips/Res_HealthTips_atlas0.png", 64, 32, columns(WHITE, BLUE))
# Loading screen atlas: frame (0..31), bar (32..63). v2 repaints both and adds a band (64..95), so its
# bundle also differs in size: the client takes a downloaded bundle of the recorded size as current.
write("v1/Assets/ResSource/FGUI/Loading/Loading_atlas0.png", 64, 32, columns(GREY, GREEN))
write("v2/Assets/ResSource/FGUI/Loading/Loading_atlas0.png", 96, 32, columns(PURPLE, ORANGE, WHITE))
# Login window atlas: background (0..31), panel (32..63), button (64..95).
write("v1/Assets/ResSource/FGUI/Res_Login/Res_Login_atlas0.png", 96, 32, columns(GREY, WHITE, ORANGE))
# Pictures of the streaming-assets folder ("LocalRes/..." addresses and the splash switch).
write("v1/LocalRes/Loading.png", 36, 64, lambda x, y: (20, 30 + y * 2, 60, 255))
write("v1/LocalRes/Logo.png", 32, 32, lambda x, y: BLUE if (x - 16) ** 2 + (y - 16) ** 2 < 196 else WHITE)
write("v1/LocalRes/Splash.png", 32, 32, lambda x, y: WHITE)
# Battle atlas (tools/make_battle.py cuts it into sprites), 16 x 16 bands: knight steel, knight gold, mage
# blue, mage green, face, weapon, spark.
write("v1/Assets/ResSource/Battle/Battle_atlas0.png", 112, 16,
      lambda x, y: [(170, 180, 200, 255), (230, 190, 60, 255), (60, 90, 220, 255), (60, 170, 90, 255),
                    (240, 200, 170, 255), (60, 50, 45, 255), (255, 230, 90, 255)][x // 16])
