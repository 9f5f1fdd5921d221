#!/usr/bin/python3
"""Draws the Wi-Fi list's pictures of the mixer panel's theme, at 1x and 2x ("@2x"), into
Plugins/korviapanel/resources/korviapanel.theme/images/wifi/: the padlock of a secured network,
the signal strength as four frames stacked from top to bottom (no bar lit to all three lit) and
the arrow that marks a network the mixer can join. The build does not run this script; its
PNGs are committed. Needs Debian's python3-cairo (run it with /usr/bin/python3).

    scripts/draw-wifiicons.py [output folder]
"""

import math
import os
import sys

import cairo

ICON = 16
STRENGTH_FRAMES = 4
LIT = (0.92, 0.93, 0.95)
UNLIT = (0.36, 0.38, 0.42)
ARROW = (0.30, 0.69, 0.31)


def draw_lock(ctx):
    ctx.set_source_rgb(*LIT)
    ctx.set_line_width(1.6)
    ctx.arc(8, 7, 3.2, math.pi, 2 * math.pi)
    ctx.line_to(11.2, 8)
    ctx.move_to(4.8, 8)
    ctx.line_to(4.8, 7)
    ctx.stroke()
    ctx.rectangle(3, 8, 10, 6.5)
    ctx.fill()
    ctx.set_source_rgb(0.15, 0.16, 0.18)
    ctx.arc(8, 11, 1.2, 0, 2 * math.pi)
    ctx.fill()


def draw_strength(ctx, lit):
    # Three arcs over a dot, as a radio wave; the dot is always lit, the arcs as strong as the
    # frame says.
    cx, cy = 8, 13.5
    ctx.set_line_width(1.8)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for i, radius in enumerate((4.0, 7.5, 11.0)):
        ctx.set_source_rgb(*(LIT if i < lit else UNLIT))
        ctx.arc(cx, cy, radius, math.pi * 1.25, math.pi * 1.75)
        ctx.stroke()
    ctx.set_source_rgb(*LIT)
    ctx.arc(cx, cy, 1.4, 0, 2 * math.pi)
    ctx.fill()


def draw_arrow(ctx):
    ctx.set_source_rgb(*ARROW)
    ctx.move_to(3, 6)
    ctx.line_to(8, 6)
    ctx.line_to(8, 2.5)
    ctx.line_to(13.5, 8)
    ctx.line_to(8, 13.5)
    ctx.line_to(8, 10)
    ctx.line_to(3, 10)
    ctx.close_path()
    ctx.fill()


def write(path, scale, frames, painter):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, ICON * scale, ICON * frames * scale)
    ctx = cairo.Context(surface)
    ctx.scale(scale, scale)
    for frame in range(frames):
        ctx.save()
        ctx.translate(0, frame * ICON)
        painter(ctx, frame)
        ctx.restore()
    surface.write_to_png(path)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    default = os.path.join(root, "Plugins", "korviapanel", "resources", "korviapanel.theme", "images",
                           "wifi")
    folder = sys.argv[1] if len(sys.argv) > 1 else default
    os.makedirs(folder, exist_ok=True)
    pictures = [
        ("lock", 1, lambda ctx, frame: draw_lock(ctx)),
        ("strength", STRENGTH_FRAMES, draw_strength),
        ("arrow", 1, lambda ctx, frame: draw_arrow(ctx)),
    ]
    for name, frames, painter in pictures:
        stem = os.path.join(folder, name)
        write(stem + ".png", 1, frames, painter)
        write(stem + "@2x.png", 2, frames, painter)
        print(stem + ".png")


if __name__ == "__main__":
    main()
