#!/usr/bin/python3
"""Draws the delete icon of the mixer panel's preset lists ("On The Disk" and "Device Memory"),
the image "PresetDelete", at 1x and 2x ("@2x") into
Plugins/korviapanel/resources/korviapanel.theme/images/presets/: a light cross on a red disc,
14 logical pixels square, the size the style "KVPresetList" gives the icon at the right end of
a row's title cell. The build does not run this script; its PNGs are committed. Needs Debian's
python3-cairo (run it with /usr/bin/python3).

    scripts/draw-deleteicon.py [output folder]
"""

import math
import os
import sys

import cairo

ICON = 14
DISC = (0.72, 0.22, 0.20)
CROSS = (0.95, 0.95, 0.95)


def draw_delete(ctx):
    centre = ICON / 2
    ctx.set_source_rgb(*DISC)
    ctx.arc(centre, centre, ICON / 2 - 0.5, 0, 2 * math.pi)
    ctx.fill()
    ctx.set_source_rgb(*CROSS)
    ctx.set_line_width(1.8)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    arm = 3.0
    ctx.move_to(centre - arm, centre - arm)
    ctx.line_to(centre + arm, centre + arm)
    ctx.move_to(centre + arm, centre - arm)
    ctx.line_to(centre - arm, centre + arm)
    ctx.stroke()


def write(path, scale):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, ICON * scale, ICON * scale)
    ctx = cairo.Context(surface)
    ctx.scale(scale, scale)
    draw_delete(ctx)
    surface.write_to_png(path)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    default = os.path.join(root, "Plugins", "korviapanel", "resources", "korviapanel.theme", "images",
                           "presets")
    folder = sys.argv[1] if len(sys.argv) > 1 else default
    os.makedirs(folder, exist_ok=True)
    stem = os.path.join(folder, "delete")
    write(stem + ".png", 1)
    write(stem + "@2x.png", 2)
    print(stem + ".png")


if __name__ == "__main__":
    main()
