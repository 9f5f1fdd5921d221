#!/usr/bin/python3
"""Draws the "WDM Setup" window's background ("WDM_Background") at 1x and 2x ("@2x") into
app/resources/consolo.theme/images/: the theme's bar colour at the top fading into its window
colour, with a thin rule under the title. Only the standard library, written as an RGB PNG. The
build does not run this script; its PNGs are committed.

    scripts/draw-wdmbackground.py [output folder]
"""

import os
import struct
import sys
import zlib

WIDTH = 630
HEIGHT = 420
TOP = (0x2C, 0x32, 0x38)     # qx.bar
BOTTOM = (0x20, 0x24, 0x28)  # qx.back
RULE = (0x3D, 0x6A, 0x8C)    # qx.select
RULE_Y = 36                   # below the title, in logical pixels


def row(scale, y):
    logical = y / scale
    if RULE_Y <= logical < RULE_Y + 1:
        colour = RULE
    else:
        t = min(1.0, logical / HEIGHT * 1.6)
        colour = tuple(round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM))
    return b"\x00" + bytes(colour) * (WIDTH * scale)


def png(scale):
    width, height = WIDTH * scale, HEIGHT * scale
    raw = b"".join(row(scale, y) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "app", "resources", "consolo.theme", "images")
    for scale, suffix in ((1, ""), (2, "@2x")):
        with open(os.path.join(folder, "wdmbackground%s.png" % suffix), "wb") as out:
            out.write(png(scale))


if __name__ == "__main__":
    main()
