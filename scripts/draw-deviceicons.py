#!/usr/bin/python3
"""Draws the device icons of the mixer panel's theme: one picture per mixer model, at 1x and
2x ("@2x"), into Plugins/korviapanel/resources/korviapanel.theme/images/deviceicons/.

The icons only have to be recognisable: the three consoles are a desk seen from the front
with as many fader strips as the model has channel groups of eight (C32 four, C24 three,
C16 two), the two racks a rack unit front with their height units (R32 three units, R16
two). Each carries its model name. The build does not run this script; its PNGs are
committed. Needs Debian's python3-cairo (run it with /usr/bin/python3).

    scripts/draw-deviceicons.py [output folder]
"""

import math
import os
import sys

import cairo

WIDTH = 96
HEIGHT = 64

# Codename, model text, kind, strip groups (consoles) or rack units (racks), accent colour.
MODELS = [
    ("Zarn", "C32", "console", 4, (0.93, 0.55, 0.16)),
    ("Oskel", "C24", "console", 3, (0.30, 0.69, 0.31)),
    ("Tuvo", "C16", "console", 2, (0.13, 0.59, 0.95)),
    ("Velk", "R32", "rack", 3, (0.91, 0.30, 0.24)),
    ("Mirp", "R16", "rack", 2, (0.61, 0.35, 0.71)),
]

BODY = (0.20, 0.22, 0.25)
EDGE = (0.55, 0.58, 0.62)
FADER_SLOT = (0.08, 0.09, 0.10)
FADER_CAP = (0.85, 0.86, 0.88)
LABEL = (0.95, 0.95, 0.95)


def rounded_rect(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def label(ctx, text, x, y, size, colour):
    ctx.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(size)
    extents = ctx.text_extents(text)
    ctx.set_source_rgb(*colour)
    ctx.move_to(x - extents.width / 2 - extents.x_bearing, y)
    ctx.show_text(text)


def draw_console(ctx, groups, accent, model):
    # A desk: a sloped surface (trapezoid) with fader strips, a meter bridge in the accent colour.
    ctx.move_to(10, 58)
    ctx.line_to(86, 58)
    ctx.line_to(80, 12)
    ctx.line_to(16, 12)
    ctx.close_path()
    ctx.set_source_rgb(*BODY)
    ctx.fill_preserve()
    ctx.set_source_rgb(*EDGE)
    ctx.set_line_width(1.5)
    ctx.stroke()
    ctx.set_source_rgb(*accent)
    ctx.rectangle(18, 14, 60, 6)
    ctx.fill()
    strips = groups * 2
    left, right = 22.0, 74.0
    step = (right - left) / (strips - 1)
    for i in range(strips):
        x = left + i * step
        ctx.set_source_rgb(*FADER_SLOT)
        ctx.rectangle(x - 1, 25, 2, 22)
        ctx.fill()
        cap = 30 + (i * 7) % 13
        ctx.set_source_rgb(*FADER_CAP)
        ctx.rectangle(x - 2.5, cap, 5, 3)
        ctx.fill()
    label(ctx, model, 48, 56, 8, LABEL)


def draw_rack(ctx, units, accent, model):
    # A rack front: ears with screw holes, one band per height unit, a display in the accent colour.
    unit = 14
    top = (HEIGHT - units * unit) / 2
    height = units * unit
    ctx.set_source_rgb(*EDGE)
    ctx.rectangle(4, top, 88, height)
    ctx.fill()
    rounded_rect(ctx, 10, top + 1, 76, height - 2, 2)
    ctx.set_source_rgb(*BODY)
    ctx.fill()
    for u in range(units):
        y = top + u * unit
        ctx.set_source_rgb(*FADER_SLOT)
        ctx.arc(7, y + unit / 2, 1.5, 0, 2 * math.pi)
        ctx.fill()
        ctx.arc(89, y + unit / 2, 1.5, 0, 2 * math.pi)
        ctx.fill()
        if u > 0:
            ctx.set_source_rgb(*FADER_SLOT)
            ctx.rectangle(10, y, 76, 0.8)
            ctx.fill()
    ctx.set_source_rgb(*accent)
    ctx.rectangle(14, top + 4, 22, 6)
    ctx.fill()
    for i in range(8):
        ctx.set_source_rgb(*FADER_CAP)
        ctx.arc(44 + i * 5, top + 7, 1.4, 0, 2 * math.pi)
        ctx.fill()
    label(ctx, model, 62, top + height - 3.5, 8, LABEL)


def draw(path, scale, kind, count, accent, model):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, WIDTH * scale, HEIGHT * scale)
    ctx = cairo.Context(surface)
    ctx.scale(scale, scale)
    if kind == "console":
        draw_console(ctx, count, accent, model)
    else:
        draw_rack(ctx, count, accent, model)
    surface.write_to_png(path)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    default = os.path.join(root, "Plugins", "korviapanel", "resources", "korviapanel.theme", "images",
                           "deviceicons")
    folder = sys.argv[1] if len(sys.argv) > 1 else default
    os.makedirs(folder, exist_ok=True)
    for codename, model, kind, count, accent in MODELS:
        stem = os.path.join(folder, codename.lower())
        draw(stem + ".png", 1, kind, count, accent, model)
        draw(stem + "@2x.png", 2, kind, count, accent, model)
        print(stem + ".png")


if __name__ == "__main__":
    main()
