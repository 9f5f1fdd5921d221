#!/usr/bin/env python3
"""Draws the cursors of the framework's own theme at 1x and 2x ("@2x") into
framework/resources/default.theme/images/cursors/: "grab.png", the cursor of drag controls, a
four-way arrow, white with a black outline, 24 logical pixels square with its hotspot at the
centre (12,12, as theme.xml says).

Plain Python (zlib only): each pixel is sampled 4 x 4 times against the arrow's outline. The
build does not run this script; its PNGs are committed.

    scripts/draw-cursors.py [output folder]
"""

import os
import struct
import sys
import zlib

SIZE = 24  # logical pixels
OUTLINE = 1.2  # logical pixels of black around the white arrow
SAMPLES = 4  # per pixel and axis

# The four-way arrow, clockwise from the top tip, in logical pixels.
ARROW = [
    (12, 1), (15.5, 5), (13, 5), (13, 11), (19, 11), (19, 8.5), (23, 12), (19, 15.5), (19, 13),
    (13, 13), (13, 19), (15.5, 19), (12, 23), (8.5, 19), (11, 19), (11, 13), (5, 13), (5, 15.5),
    (1, 12), (5, 8.5), (5, 11), (11, 11), (11, 5), (8.5, 5),
]


def inside(x, y):
    crossings = False
    for (x1, y1), (x2, y2) in zip(ARROW, ARROW[1:] + ARROW[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            crossings = not crossings
    return crossings


def distance(x, y):
    best = float("inf")
    for (x1, y1), (x2, y2) in zip(ARROW, ARROW[1:] + ARROW[:1]):
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        best = min(best, ((x - x1 - t * dx) ** 2 + (y - y1 - t * dy) ** 2) ** 0.5)
    return best


def pixel(px, py, scale):
    white = black = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = (px + (sx + 0.5) / SAMPLES) / scale
            y = (py + (sy + 0.5) / SAMPLES) / scale
            if inside(x, y):
                white += 1
            elif distance(x, y) <= OUTLINE:
                black += 1
    covered = white + black
    if covered == 0:
        return (0, 0, 0, 0)
    grey = round(255 * white / covered)
    return (grey, grey, grey, round(255 * covered / SAMPLES**2))


def write_png(path, width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + bytes(value for rgba in row for value in rgba) for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        root, "framework", "resources", "default.theme", "images", "cursors")
    os.makedirs(folder, exist_ok=True)
    for scale, suffix in ((1, ""), (2, "@2x")):
        side = SIZE * scale
        rows = [[pixel(px, py, scale) for px in range(side)] for py in range(side)]
        path = os.path.join(folder, "grab" + suffix + ".png")
        write_png(path, side, side, rows)
        print(path)


if __name__ == "__main__":
    main()
