#!/usr/bin/python3
"""Draws the preset images of the framework's own theme at 1x and 2x ("@2x") into
framework/resources/default.theme/images/presets/:

- "preset.png", the image "FileIcon:preset": the icon of a preset that has no file icon of its
  own, a sheet with a folded corner and three slider knobs on it;
- "pending.png", the image "OverlayIcon:PresetPending": drawn over the icon of a preset list
  that is still loading, three dots on a translucent blue square;
- "grip.png", the image "PresetGrip": the background of a preset component's grip (its drag
  control), two columns of dots, with the frames "normal" and, below it, "mouseover" (the dots
  blue on a light plate).

The icons are 16 logical pixels square, the size of a tree row's icon; each frame of the grip is
10 by 18. The build does not run this
script; its PNGs are committed. Needs Debian's python3-cairo (run it with /usr/bin/python3).

    scripts/draw-preseticons.py [output folder]
"""

import os
import sys

import cairo

SIZE = 16  # logical pixels


def draw_preset(cr):
    # The sheet with its folded top-right corner.
    cr.move_to(2.5, 1.5)
    cr.line_to(10.5, 1.5)
    cr.line_to(13.5, 4.5)
    cr.line_to(13.5, 14.5)
    cr.line_to(2.5, 14.5)
    cr.close_path()
    cr.set_source_rgb(0.93, 0.94, 0.96)
    cr.fill_preserve()
    cr.set_source_rgb(0.35, 0.38, 0.42)
    cr.set_line_width(1)
    cr.stroke()
    cr.move_to(10.5, 1.5)
    cr.line_to(10.5, 4.5)
    cr.line_to(13.5, 4.5)
    cr.stroke()
    # Three slider tracks with their knobs at different heights.
    for x, knob in ((5, 10), (8, 7), (11, 11)):
        cr.move_to(x, 6)
        cr.line_to(x, 13)
        cr.set_source_rgb(0.55, 0.58, 0.62)
        cr.stroke()
        cr.rectangle(x - 1.5, knob - 1, 3, 2)
        cr.set_source_rgb(0.24, 0.56, 0.82)
        cr.fill()


def draw_pending(cr):
    cr.rectangle(0, 0, SIZE, SIZE)
    cr.set_source_rgba(0.0, 0.0, 1.0, 25 / 255)
    cr.fill()
    for x in (4.5, 8, 11.5):
        cr.arc(x, 8.5, 1.7, 0, 6.2832)
        cr.set_source_rgb(0.15, 0.35, 1.0)
        cr.fill()


GRIP_WIDTH = 10
GRIP_HEIGHT = 18  # one frame


def draw_grip_frame(cr, over):
    if over:
        cr.rectangle(0.5, 0.5, GRIP_WIDTH - 1, GRIP_HEIGHT - 1)
        cr.set_source_rgb(0.87, 0.91, 0.96)
        cr.fill_preserve()
        cr.set_source_rgb(0.66, 0.76, 0.89)
        cr.set_line_width(1)
        cr.stroke()
        cr.set_source_rgb(0.24, 0.43, 0.65)
    else:
        cr.set_source_rgb(0.55, 0.55, 0.55)
    for x in (3, 6):
        for y in (2, 5, 8, 11, 14):
            cr.rectangle(x, y, 2, 2)
    cr.fill()


def draw_grip(cr):
    draw_grip_frame(cr, False)
    cr.translate(0, GRIP_HEIGHT)
    draw_grip_frame(cr, True)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        root, "framework", "resources", "default.theme", "images", "presets")
    os.makedirs(folder, exist_ok=True)
    pictures = (("preset", draw_preset, SIZE, SIZE), ("pending", draw_pending, SIZE, SIZE),
                ("grip", draw_grip, GRIP_WIDTH, 2 * GRIP_HEIGHT))
    for name, draw, width, height in pictures:
        for scale, suffix in ((1, ""), (2, "@2x")):
            surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width * scale, height * scale)
            cr = cairo.Context(surface)
            cr.scale(scale, scale)
            draw(cr)
            path = os.path.join(folder, name + suffix + ".png")
            surface.write_to_png(path)
            print(path)


if __name__ == "__main__":
    main()
