#!/usr/bin/python3
"""Draws the launcher's "NoDeviceIcon" (the audio properties' picture while no FireWire device
is focused) at 1x and 2x ("@2x") into app/resources/consolo.theme/images/: an interface box
with two knobs and its cable, crossed out. Only the standard library: the picture is a few
strokes, so it is rasterised here by coverage sampling and written as an RGBA PNG. The build
does not run this script; its PNGs are committed.

    scripts/draw-nodeviceicon.py [output folder]
"""

import os
import struct
import sys
import zlib

WIDTH = 48
HEIGHT = 32
SAMPLES = 4  # per axis, for smooth edges

BOX = (0.56, 0.62, 0.68)  # the theme's dimmed text colour, a little darker
CROSS = (0.85, 0.33, 0.28)


def inside_box(x, y):
    # The outline of a box from (6, 8) to (34, 26), 2 units wide, with two knobs inside.
    outer = 6 <= x <= 34 and 8 <= y <= 26
    inner = 8 <= x <= 32 and 10 <= y <= 24
    knob = any((x - cx) ** 2 + (y - 17) ** 2 <= 9 for cx in (15, 25))
    cable = 34 <= x <= 44 and 16 <= y <= 18
    return (outer and not inner) or knob or cable


def on_cross(x, y):
    # A stroke from the lower left to the upper right, 3 units wide.
    x0, y0, x1, y1 = 4.0, 30.0, 44.0, 2.0
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
    px, py = x0 + t * dx, y0 + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= 2.25


def pixel(scale, column, row):
    box = cross = 0
    for i in range(SAMPLES):
        for j in range(SAMPLES):
            x = (column + (i + 0.5) / SAMPLES) / scale
            y = (row + (j + 0.5) / SAMPLES) / scale
            if on_cross(x, y):
                cross += 1
            elif inside_box(x, y):
                box += 1
    total = SAMPLES * SAMPLES
    alpha = (box + cross) / total
    if alpha == 0:
        return (0, 0, 0, 0)
    colour = [(b * box + c * cross) / (box + cross) for b, c in zip(BOX, CROSS)]
    return tuple(int(round(v * 255)) for v in colour) + (int(round(alpha * 255)),)


def png(scale):
    width, height = WIDTH * scale, HEIGHT * scale
    rows = b"".join(
        b"\0" + b"".join(bytes(pixel(scale, x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "app", "resources", "consolo.theme", "images")
    for scale, suffix in ((1, ""), (2, "@2x")):
        with open(os.path.join(folder, "nodevice" + suffix + ".png"), "wb") as out:
            out.write(png(scale))


if __name__ == "__main__":
    main()
