#!/usr/bin/python3
"""Draws the file, folder and volume icons of the framework's own theme at 1x and 2x ("@2x")
into framework/resources/default.theme/images/fileicons/, 16 logical pixels square: the closed
and open folder, a page for files of unknown type, pages for audio and text, folders with a
badge for the desktop, the documents and the content folder, and the volume kinds (local,
remote, optical, removable, package, the list of volumes and the list of packages). theme.xml
names them ("folderIcon", "FileIcon:audio", "VolumeIcon:Local"...).

The pictures only have to be recognisable. The build does not run this script; its PNGs are
committed. Needs Debian's python3-cairo (run it with /usr/bin/python3).

    scripts/draw-fileicons.py [output folder]
"""

import math
import os
import sys

import cairo

SIZE = 16

FOLDER = (0.86, 0.68, 0.30)
FOLDER_DARK = (0.62, 0.46, 0.16)
PAGE = (0.94, 0.94, 0.92)
OUTLINE = (0.30, 0.30, 0.30)


def rounded(cr, x, y, w, h, r):
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def fill_stroke(cr, fill, stroke=OUTLINE, width=0.8):
    cr.set_source_rgb(*fill)
    cr.fill_preserve()
    cr.set_source_rgb(*stroke)
    cr.set_line_width(width)
    cr.stroke()


def folder(cr, open_=False):
    # The tab, then the body; an open folder tilts its front.
    cr.move_to(1.5, 3.5)
    cr.line_to(6, 3.5)
    cr.line_to(7.5, 5)
    cr.line_to(14.5, 5)
    cr.line_to(14.5, 13.5)
    cr.line_to(1.5, 13.5)
    cr.close_path()
    fill_stroke(cr, FOLDER_DARK)
    if open_:
        cr.move_to(3.5, 7)
        cr.line_to(15.5, 7)
        cr.line_to(13.5, 13.5)
        cr.line_to(1.5, 13.5)
        cr.close_path()
    else:
        rounded(cr, 1.5, 6.5, 13, 7, 0.8)
    fill_stroke(cr, FOLDER)


def page(cr, color=PAGE):
    cr.move_to(3.5, 1.5)
    cr.line_to(10, 1.5)
    cr.line_to(13.5, 5)
    cr.line_to(13.5, 14.5)
    cr.line_to(3.5, 14.5)
    cr.close_path()
    fill_stroke(cr, color)
    cr.move_to(10, 1.5)
    cr.line_to(10, 5)
    cr.line_to(13.5, 5)
    cr.set_line_width(0.8)
    cr.stroke()


def audio(cr):
    page(cr, (0.84, 0.90, 0.98))
    cr.set_source_rgb(0.16, 0.38, 0.70)
    cr.set_line_width(1.1)
    # A wave across the page.
    cr.move_to(4.5, 9.5)
    for i in range(1, 19):
        x = 4.5 + i * 0.45
        cr.line_to(x, 9.5 - 2.6 * math.sin(i * math.pi / 4.5) * (1 - abs(i - 9) / 11))
    cr.stroke()


def text(cr):
    page(cr)
    cr.set_source_rgb(0.45, 0.45, 0.45)
    cr.set_line_width(0.9)
    for y in (7, 9, 11, 13):
        cr.move_to(5, y)
        cr.line_to(12 if y != 13 else 9.5, y)
    cr.stroke()


def unknown(cr):
    page(cr)
    cr.set_source_rgb(0.55, 0.55, 0.55)
    cr.arc(8.5, 9.5, 1.6, 0, 2 * math.pi)
    cr.fill()


def badge(draw):
    def picture(cr):
        folder(cr)
        cr.save()
        draw(cr)
        cr.restore()
    return picture


def desktop_badge(cr):
    # A small screen.
    rounded(cr, 5, 7.5, 6, 4, 0.5)
    fill_stroke(cr, (0.30, 0.55, 0.85), (0.15, 0.15, 0.15), 0.7)
    cr.rectangle(7.5, 11.5, 1, 1)
    cr.fill()


def documents_badge(cr):
    cr.rectangle(6, 7.2, 4.5, 5.3)
    fill_stroke(cr, PAGE, (0.25, 0.25, 0.25), 0.6)
    cr.set_line_width(0.5)
    for y in (8.7, 10, 11.3):
        cr.move_to(6.8, y)
        cr.line_to(9.7, y)
    cr.stroke()


def content_badge(cr):
    # A note.
    cr.set_source_rgb(0.20, 0.20, 0.20)
    cr.arc(7, 11.3, 1.2, 0, 2 * math.pi)
    cr.fill()
    cr.set_line_width(0.8)
    cr.move_to(8.1, 11.3)
    cr.line_to(8.1, 7.5)
    cr.line_to(10.3, 8.3)
    cr.stroke()


def drive(cr, color=(0.70, 0.72, 0.75)):
    rounded(cr, 1.5, 5.5, 13, 6, 1.2)
    fill_stroke(cr, color)
    cr.set_source_rgb(0.20, 0.75, 0.30)
    cr.rectangle(11, 9.5, 1.8, 1)
    cr.fill()


def remote(cr):
    drive(cr)
    cr.set_source_rgb(*OUTLINE)
    cr.set_line_width(1)
    cr.move_to(8, 11.5)
    cr.line_to(8, 14.5)
    cr.move_to(4, 14.5)
    cr.line_to(12, 14.5)
    cr.stroke()


def optical(cr):
    cr.arc(8, 8, 6.5, 0, 2 * math.pi)
    fill_stroke(cr, (0.82, 0.84, 0.90))
    cr.arc(8, 8, 1.6, 0, 2 * math.pi)
    fill_stroke(cr, (1, 1, 1))


def removable(cr):
    rounded(cr, 5, 1.5, 6, 4.5, 0.5)
    fill_stroke(cr, (0.85, 0.85, 0.85))
    rounded(cr, 3.5, 5.5, 9, 9, 1.5)
    fill_stroke(cr, (0.30, 0.48, 0.78))


def package(cr):
    cr.rectangle(2.5, 5.5, 11, 8.5)
    fill_stroke(cr, (0.78, 0.62, 0.42))
    cr.move_to(2.5, 5.5)
    cr.line_to(5, 2.5)
    cr.line_to(11, 2.5)
    cr.line_to(13.5, 5.5)
    cr.close_path()
    fill_stroke(cr, (0.86, 0.72, 0.52))
    cr.set_source_rgb(0.55, 0.40, 0.22)
    cr.rectangle(7, 5.5, 2, 8.5)
    cr.fill()


def package_list(cr):
    cr.save()
    cr.translate(-1.5, -1.5)
    cr.scale(0.8, 0.8)
    package(cr)
    cr.restore()
    cr.save()
    cr.translate(4, 3.5)
    cr.scale(0.75, 0.75)
    package(cr)
    cr.restore()


def volume_list(cr):
    # A computer: a screen on a foot.
    rounded(cr, 1.5, 2.5, 13, 9, 1)
    fill_stroke(cr, (0.35, 0.38, 0.42))
    cr.rectangle(3, 4, 10, 6)
    cr.set_source_rgb(0.30, 0.55, 0.85)
    cr.fill()
    cr.rectangle(5.5, 12.5, 5, 1.5)
    fill_stroke(cr, (0.55, 0.55, 0.58))


ICONS = [
    ("folder", lambda cr: folder(cr)),
    ("openfolder", lambda cr: folder(cr, True)),
    ("unknown", unknown),
    ("audio", audio),
    ("text", text),
    ("desktop", badge(desktop_badge)),
    ("documents", badge(documents_badge)),
    ("content", badge(content_badge)),
    ("local", lambda cr: drive(cr)),
    ("remote", remote),
    ("optical", optical),
    ("removable", removable),
    ("package", package),
    ("volumelist", volume_list),
    ("packagelist", package_list),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "framework", "resources", "default.theme", "images", "fileicons")
    os.makedirs(out, exist_ok=True)
    for name, draw in ICONS:
        for scale, suffix in ((1, ""), (2, "@2x")):
            surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, SIZE * scale, SIZE * scale)
            cr = cairo.Context(surface)
            cr.scale(scale, scale)
            cr.set_line_join(cairo.LINE_JOIN_ROUND)
            draw(cr)
            surface.write_to_png(os.path.join(out, name + suffix + ".png"))


if __name__ == "__main__":
    main()
