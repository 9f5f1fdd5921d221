#!/usr/bin/python3
"""Draws the channel icons of the mixer panel's theme: one picture per instrument icon, at 1x and
2x ("@2x"), into Plugins/korviapanel/resources/korviapanel.theme/images/trackicons/<category>/,
and writes the theme's list of them (the images "ChannelIcon:<id>" and the resource
"ChannelIconPalette") between the marker comments of theme.xml.

An icon's id is its path below the icons' folder, "<category>/<name>": the mixer stores it, so
ids never change. Where a name is a product or brand the palette gives the icon a generic
title and keeps the id. The pictures only have to be recognisable: a tile in the category's
colour with a simple pictogram, and a short tag where pictograms alone would look alike (the
drum microphones, the toms). The build does not run this script; its PNGs are committed. Needs
Debian's python3-cairo (run it with /usr/bin/python3).

    scripts/draw-channelicons.py [theme folder]
"""

import math
import os
import re
import sys

import cairo

SIZE = 32

# Category, tile colour, and its icons: (file name = the id's last part, pictogram, tag, title
# when the name may not be shown).
CATEGORIES = [
    ("Brass", (0.80, 0.58, 0.16), [
        ("Brass Section", "horns", "", None),
        ("French Horn", "frenchhorn", "", None),
        ("Trombone", "trombone", "", None),
        ("Trumpet", "trumpet", "", None),
        ("Tuba", "tuba", "", None),
    ]),
    ("Drums", (0.78, 0.26, 0.22), [
        ("Drum Pad", "pad", "", None),
        ("Drum Set", "kit", "", None),
        ("Floor Tom", "drum", "FL", None),
        ("Hi Hat", "hihat", "", None),
        ("High Tom", "drum", "HI", None),
        ("Kick In", "kick", "IN", None),
        ("Kick Out", "kick", "OUT", None),
        ("Kick", "kick", "", None),
        ("Mid Tom", "drum", "MID", None),
        ("Overheads", "overheads", "", None),
        ("Rack Tom", "drum", "RK", None),
        ("Snare Bottom", "snare", "BOT", None),
        ("Snare Top", "snare", "TOP", None),
        ("Snare", "snare", "", None),
    ]),
    ("Guitars", (0.55, 0.36, 0.20), [
        ("Acoustic", "acoustic", "", None),
        ("Banjo", "banjo", "", None),
        ("Bass", "bass", "", None),
        ("Dobro", "resonator", "", "Resonator Guitar"),
        ("Electric", "electric", "", None),
        ("Guitars", "guitars", "", None),
        ("Mandolin", "mandolin", "", None),
        ("Pedal Steel", "pedalsteel", "", None),
        ("Ukulele", "ukulele", "", None),
    ]),
    ("Keyboards", (0.25, 0.45, 0.75), [
        ("Keyboards", "keys", "", None),
        ("Keys", "keys2", "", None),
        ("Organ", "organ", "", None),
        ("Piano", "piano", "", None),
        ("Pipe Organ", "pipes", "", None),
        ("Synth", "synth", "", None),
        ("Vibraphone", "vibes", "", None),
    ]),
    ("Other", (0.42, 0.45, 0.50), [
        ("Band", "band", "", None),
        ("Beard", "beard", "", None),
        ("Computer", "computer", "", None),
        ("DI Box", "dibox", "", None),
        ("Empty", "empty", "", None),
        ("External Fx", "fx", "", None),
        ("FireWire", "interface", "", "Audio Interface"),
        ("iPad", "tablet", "", "Tablet"),
        ("iPod", "player", "", "Media Player"),
        ("Metronome", "metronome", "", None),
        ("Microphone", "mic", "", None),
        ("Mix", "faders", "", None),
        ("Rock", "bolt", "", None),
        ("Talkback", "talkback", "", None),
        ("Wireless Mic", "wireless", "", None),
    ]),
    ("Percussion", (0.20, 0.60, 0.45), [
        ("Bongos", "bongos", "", None),
        ("Congas", "congas", "", None),
        ("Cow Bell", "cowbell", "", None),
        ("Misc Perc", "misc", "", None),
        ("Shakers", "shaker", "", None),
        ("Tambourine", "tambourine", "", None),
        ("Timbales", "timbales", "", None),
        ("Triangle", "triangle", "", None),
        ("Washboard", "washboard", "", None),
    ]),
    ("Strings", (0.60, 0.30, 0.55), [
        ("Cello", "cello", "", None),
        ("Harp", "harp", "", None),
        ("String Section", "strings", "", None),
        ("Upright Bass", "upright", "", None),
        ("Violin", "violin", "", None),
    ]),
    ("Vocals", (0.85, 0.40, 0.55), [
        ("Choir", "choir", "", None),
        ("Crowd Ambient", "crowd", "", None),
        ("Speech", "speech", "", None),
        ("Vocal Que", "cue", "", None),
        ("VocalMic", "mic", "", None),
        ("Vocals", "vocals", "", None),
    ]),
    ("Woodwinds", (0.30, 0.62, 0.70), [
        ("Bassoon", "bassoon", "", None),
        ("Clarinet", "clarinet", "", None),
        ("Flute", "flute", "", None),
        ("Oboe", "oboe", "", None),
        ("Sax", "sax", "", None),
        ("Woodwinds", "winds", "", None),
    ]),
]

INK = (0.97, 0.97, 0.97)
DARK = (0.10, 0.11, 0.12)


def rounded_rect(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def fill(ctx, colour=INK):
    ctx.set_source_rgb(*colour)
    ctx.fill()


def stroke(ctx, width=1.2, colour=INK):
    ctx.set_source_rgb(*colour)
    ctx.set_line_width(width)
    ctx.stroke()


def circle(ctx, x, y, r):
    ctx.new_sub_path()
    ctx.arc(x, y, r, 0, 2 * math.pi)


def ellipse(ctx, x, y, rx, ry):
    ctx.save()
    ctx.translate(x, y)
    ctx.scale(rx, ry)
    ctx.new_sub_path()
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()


def line(ctx, x1, y1, x2, y2, width=1.2, colour=INK):
    ctx.move_to(x1, y1)
    ctx.line_to(x2, y2)
    stroke(ctx, width, colour)


def drum(ctx, x, y, w, h):
    # A shell seen from the front with its top head.
    ctx.rectangle(x - w / 2, y, w, h)
    fill(ctx)
    ellipse(ctx, x, y, w / 2, w / 7)
    fill(ctx, (0.85, 0.85, 0.85))
    ellipse(ctx, x, y, w / 2, w / 7)
    stroke(ctx, 0.8, DARK)


def mic(ctx, x, y, s=1.0):
    rounded_rect(ctx, x - 3 * s, y - 9 * s, 6 * s, 10 * s, 3 * s)
    fill(ctx)
    for i in range(3):
        line(ctx, x - 3 * s, y - 6 * s + i * 2.5 * s, x + 3 * s, y - 6 * s + i * 2.5 * s, 0.6, DARK)
    line(ctx, x, y + 1 * s, x, y + 8 * s, 1.5)
    line(ctx, x - 4 * s, y + 8 * s, x + 4 * s, y + 8 * s, 1.5)


def guitar(ctx, x, y, body, neck, tilt=-0.6):
    ctx.save()
    ctx.translate(x, y)
    ctx.rotate(tilt)
    circle(ctx, 0, 4, body)
    fill(ctx)
    circle(ctx, 0, -body * 0.6, body * 0.75)
    fill(ctx)
    circle(ctx, 0, 2, body * 0.3)
    fill(ctx, DARK)
    ctx.rectangle(-1, -body - neck, 2, neck + body * 0.4)
    fill(ctx)
    ctx.rectangle(-1.8, -body - neck - 3, 3.6, 3.5)
    fill(ctx)
    ctx.restore()


def horn(ctx, x, y, length, bell):
    ctx.move_to(x, y - 1)
    ctx.line_to(x + length, y - bell)
    ctx.line_to(x + length, y + bell)
    ctx.line_to(x, y + 1)
    ctx.close_path()
    fill(ctx)


def head(ctx, x, y, r):
    circle(ctx, x, y - r * 1.3, r * 0.7)
    fill(ctx)
    ctx.new_sub_path()
    ctx.arc(x, y + r * 0.6, r, math.pi, 2 * math.pi)
    ctx.close_path()
    fill(ctx)


def keyboard(ctx, x, y, w, h, keys):
    ctx.rectangle(x, y, w, h)
    fill(ctx)
    step = w / keys
    for i in range(1, keys):
        line(ctx, x + i * step, y, x + i * step, y + h, 0.5, DARK)
    for i in range(keys - 1):
        if i % 7 not in (2, 6):
            ctx.rectangle(x + (i + 1) * step - step * 0.3, y, step * 0.6, h * 0.6)
            fill(ctx, DARK)


def violin(ctx, x, y, s):
    ellipse(ctx, x, y + 3 * s, 4 * s, 4 * s)
    fill(ctx)
    ellipse(ctx, x, y - 3 * s, 3.2 * s, 3.5 * s)
    fill(ctx)
    line(ctx, x, y - 6 * s, x, y - 12 * s, 1.3 * s)
    line(ctx, x - 5 * s, y + 6 * s, x + 6 * s, y - 9 * s, 0.8)


def pipe(ctx, x, y, length, holes, angle=0.0, width=2.4):
    ctx.save()
    ctx.translate(x, y)
    ctx.rotate(angle)
    ctx.rectangle(-width / 2, -length / 2, width, length)
    fill(ctx)
    for i in range(holes):
        circle(ctx, 0, -length / 3 + i * (length * 0.66 / max(1, holes - 1)), 0.6)
        fill(ctx, DARK)
    ctx.restore()


def draw_pictogram(ctx, kind):
    c = SIZE / 2
    if kind == "kick":
        circle(ctx, c, c, 10)
        fill(ctx)
        circle(ctx, c, c, 7)
        stroke(ctx, 0.8, DARK)
        circle(ctx, c, c, 2)
        fill(ctx, DARK)
    elif kind == "snare":
        drum(ctx, c, 12, 20, 9)
        for i in range(4):
            line(ctx, 7 + i * 6, 14, 10 + i * 6, 20, 0.6, DARK)
        line(ctx, 9, 5, 16, 10, 1.2)
        line(ctx, 23, 5, 17, 10, 1.2)
    elif kind == "drum":
        drum(ctx, c, 11, 18, 12)
    elif kind == "kit":
        circle(ctx, c, 20, 7)
        fill(ctx)
        drum(ctx, 7, 14, 8, 6)
        drum(ctx, 25, 14, 8, 6)
        line(ctx, 3, 6, 11, 8, 1.0)
        line(ctx, 21, 8, 29, 6, 1.0)
    elif kind == "pad":
        rounded_rect(ctx, 6, 6, 20, 20, 3)
        fill(ctx)
        for i in range(2):
            for j in range(2):
                rounded_rect(ctx, 8 + i * 9, 8 + j * 9, 7, 7, 1.5)
                fill(ctx, DARK)
    elif kind == "hihat":
        ellipse(ctx, c, 11, 11, 2.5)
        fill(ctx)
        ellipse(ctx, c, 15, 11, 2.5)
        fill(ctx)
        line(ctx, c, 5, c, 28, 1.2)
        line(ctx, c - 6, 28, c + 6, 28, 1.2)
    elif kind == "overheads":
        ellipse(ctx, 10, 20, 8, 2.2)
        fill(ctx)
        ellipse(ctx, 23, 22, 7, 2)
        fill(ctx)
        mic(ctx, 9, 10, 0.6)
        mic(ctx, 23, 10, 0.6)
    elif kind in ("acoustic", "guitars", "electric", "resonator", "ukulele", "mandolin", "bass", "banjo"):
        if kind == "guitars":
            guitar(ctx, 11, 18, 4.5, 8, -0.5)
            guitar(ctx, 21, 18, 4.5, 8, 0.5)
        elif kind == "electric":
            guitar(ctx, c, 18, 5, 10)
            ctx.rectangle(c - 3, 17, 6, 1.5)
            fill(ctx, DARK)
        elif kind == "resonator":
            guitar(ctx, c, 18, 5.5, 9)
            circle(ctx, c - 1, 21, 3)
            stroke(ctx, 0.8, DARK)
        elif kind == "ukulele":
            guitar(ctx, c, 19, 3.8, 6)
        elif kind == "mandolin":
            ctx.save()
            ctx.translate(c, 19)
            ctx.rotate(-0.6)
            ellipse(ctx, 0, 0, 5, 7)
            fill(ctx)
            ctx.rectangle(-1, -16, 2, 10)
            fill(ctx)
            ctx.restore()
        elif kind == "bass":
            guitar(ctx, c, 20, 5, 13)
        else:
            circle(ctx, 12, 20, 7)
            fill(ctx)
            circle(ctx, 12, 20, 5.5)
            fill(ctx, (0.85, 0.85, 0.85))
            line(ctx, 15, 17, 27, 4, 2.0)
        if kind == "acoustic":
            pass
    elif kind == "pedalsteel":
        rounded_rect(ctx, 4, 9, 24, 8, 1.5)
        fill(ctx)
        for i in range(4):
            line(ctx, 5, 10.5 + i * 1.7, 27, 10.5 + i * 1.7, 0.4, DARK)
        for x in (7, 25):
            line(ctx, x, 17, x, 27, 1.5)
    elif kind in ("keys", "keys2"):
        keyboard(ctx, 4, 10 if kind == "keys" else 12, 24, 12 if kind == "keys" else 10, 8)
    elif kind == "piano":
        ctx.move_to(4, 22)
        ctx.line_to(4, 10)
        ctx.curve_to(10, 4, 22, 4, 28, 10)
        ctx.curve_to(26, 14, 26, 18, 28, 22)
        ctx.close_path()
        fill(ctx)
        keyboard(ctx, 4, 22, 24, 5, 8)
    elif kind == "organ":
        keyboard(ctx, 4, 8, 24, 7, 8)
        keyboard(ctx, 4, 17, 24, 7, 8)
    elif kind == "synth":
        rounded_rect(ctx, 3, 8, 26, 8, 1.5)
        fill(ctx)
        for i in range(4):
            circle(ctx, 7 + i * 6, 12, 1.8)
            fill(ctx, DARK)
        keyboard(ctx, 3, 17, 26, 8, 9)
    elif kind == "pipes":
        for i, h in enumerate((10, 14, 18, 22, 18, 14, 10)):
            ctx.rectangle(5 + i * 3.3, 27 - h, 2.4, h)
            fill(ctx)
    elif kind == "vibes":
        for i in range(7):
            h = 18 - i * 1.6
            ctx.rectangle(5 + i * 3.3, 16 - h / 2, 2.4, h)
            fill(ctx)
        line(ctx, 4, 26, 28, 26, 1.0)
    elif kind in ("horns", "trumpet"):
        if kind == "horns":
            for i, y in enumerate((9, 16, 23)):
                horn(ctx, 5 + i * 2, y, 18, 4)
        else:
            horn(ctx, 5, c, 20, 6)
            for i in range(3):
                ctx.rectangle(11 + i * 3, c - 6, 1.5, 5)
                fill(ctx)
    elif kind == "trombone":
        horn(ctx, 14, 11, 14, 5)
        line(ctx, 4, 11, 14, 11, 1.2)
        line(ctx, 4, 20, 22, 20, 1.2)
        line(ctx, 4, 11, 4, 20, 1.2)
    elif kind == "tuba":
        ctx.save()
        ctx.translate(c, c)
        ctx.rotate(-math.pi / 2)
        horn(ctx, -10, 0, 20, 9)
        ctx.restore()
        circle(ctx, c + 5, 22, 4)
        stroke(ctx, 1.5)
    elif kind == "frenchhorn":
        circle(ctx, 14, c, 8)
        stroke(ctx, 2.0)
        horn(ctx, 16, 22, 12, 5)
    elif kind in ("violin", "cello", "upright"):
        s = {"violin": 0.9, "cello": 1.1, "upright": 1.25}[kind]
        violin(ctx, c, 19 - (s - 1) * 3, s)
    elif kind == "strings":
        violin(ctx, 11, 19, 0.75)
        violin(ctx, 21, 19, 0.75)
    elif kind == "harp":
        ctx.move_to(6, 27)
        ctx.line_to(9, 5)
        ctx.curve_to(16, 9, 22, 5, 27, 9)
        ctx.line_to(9, 27)
        stroke(ctx, 1.8)
        for i in range(5):
            line(ctx, 11 + i * 3, 9, 10 + i * 2, 25 - i * 2.5, 0.5)
    elif kind in ("flute", "clarinet", "oboe", "bassoon"):
        length = {"flute": 26, "clarinet": 22, "oboe": 20, "bassoon": 26}[kind]
        width = {"flute": 2.2, "clarinet": 2.6, "oboe": 2.2, "bassoon": 3.6}[kind]
        angle = math.pi / 2 if kind == "flute" else 0.5
        pipe(ctx, c, c, length, 5, angle, width)
        if kind == "clarinet":
            ellipse(ctx, c + 5.2, c + 9.5, 3.2, 2)
            fill(ctx)
    elif kind == "sax":
        ctx.move_to(13, 4)
        ctx.line_to(13, 22)
        ctx.curve_to(13, 28, 22, 28, 22, 22)
        ctx.line_to(22, 17)
        stroke(ctx, 3.0)
        ellipse(ctx, 22, 16, 4, 1.8)
        fill(ctx)
    elif kind == "winds":
        pipe(ctx, 10, c, 22, 4, 0.3)
        pipe(ctx, 22, c, 22, 4, -0.3)
    elif kind == "mic":
        mic(ctx, c, 14, 1.2)
    elif kind == "wireless":
        mic(ctx, c - 3, 15, 1.0)
        for r in (4, 7):
            ctx.new_sub_path()
            ctx.arc(c + 3, 8, r, -0.9, 0.2)
            stroke(ctx, 1.0)
    elif kind == "vocals":
        mic(ctx, 11, 15, 0.9)
        head(ctx, 22, 19, 5)
    elif kind == "cue":
        mic(ctx, 11, 15, 0.9)
        ctx.move_to(19, 12)
        ctx.line_to(23, 12)
        ctx.line_to(27, 8)
        ctx.line_to(27, 22)
        ctx.line_to(23, 18)
        ctx.line_to(19, 18)
        ctx.close_path()
        fill(ctx)
    elif kind == "speech":
        rounded_rect(ctx, 4, 6, 24, 15, 4)
        fill(ctx)
        ctx.move_to(9, 21)
        ctx.line_to(8, 27)
        ctx.line_to(15, 21)
        fill(ctx)
        for i in range(3):
            line(ctx, 8, 10 + i * 3.5, 24 - i * 4, 10 + i * 3.5, 1.0, DARK)
    elif kind == "choir":
        for x, y in ((9, 17), (c, 14), (23, 17)):
            head(ctx, x, y + 4, 4)
    elif kind == "crowd":
        for i in range(5):
            head(ctx, 5 + i * 5.5, 22 + (i % 2) * 3, 3)
    elif kind == "band":
        head(ctx, 10, 20, 5)
        head(ctx, 22, 20, 5)
        line(ctx, 3, 27, 29, 27, 1.0)
    elif kind == "beard":
        circle(ctx, c, 12, 7)
        fill(ctx)
        ctx.new_sub_path()
        ctx.arc(c, 15, 7.5, 0, math.pi)
        ctx.line_to(c, 28)
        ctx.close_path()
        fill(ctx, (0.35, 0.22, 0.12))
        circle(ctx, c - 3, 11, 1)
        fill(ctx, DARK)
        circle(ctx, c + 3, 11, 1)
        fill(ctx, DARK)
    elif kind == "computer":
        rounded_rect(ctx, 7, 7, 18, 12, 1.5)
        fill(ctx)
        ctx.rectangle(9, 9, 14, 8)
        fill(ctx, DARK)
        ctx.move_to(4, 24)
        ctx.line_to(28, 24)
        ctx.line_to(25, 20)
        ctx.line_to(7, 20)
        ctx.close_path()
        fill(ctx)
    elif kind == "dibox":
        rounded_rect(ctx, 6, 9, 20, 14, 2)
        fill(ctx)
        for x in (11, 21):
            circle(ctx, x, 16, 2.5)
            fill(ctx, DARK)
        line(ctx, 2, 16, 6, 16, 1.5)
        line(ctx, 26, 16, 30, 16, 1.5)
    elif kind == "empty":
        ctx.set_dash([2.0, 2.0])
        rounded_rect(ctx, 7, 7, 18, 18, 3)
        stroke(ctx, 1.2)
        ctx.set_dash([])
    elif kind == "fx":
        rounded_rect(ctx, 4, 8, 24, 16, 2)
        fill(ctx)
        ctx.move_to(7, 16)
        for i in range(9):
            ctx.line_to(8 + i * 2, 16 + (4 if i % 2 else -4) * (1 - i / 10))
        stroke(ctx, 1.0, DARK)
    elif kind == "interface":
        rounded_rect(ctx, 4, 11, 24, 10, 1.5)
        fill(ctx)
        for i in range(4):
            circle(ctx, 8 + i * 4, 16, 1.3)
            fill(ctx, DARK)
        ctx.rectangle(24, 14, 2.5, 4)
        fill(ctx, DARK)
        line(ctx, 26, 16, 30, 25, 1.5)
    elif kind == "tablet":
        rounded_rect(ctx, 8, 4, 16, 24, 2.5)
        fill(ctx)
        ctx.rectangle(10, 7, 12, 17)
        fill(ctx, DARK)
        circle(ctx, c, 26, 0.9)
        fill(ctx, DARK)
    elif kind == "player":
        rounded_rect(ctx, 10, 4, 12, 24, 2.5)
        fill(ctx)
        ctx.rectangle(12, 6, 8, 8)
        fill(ctx, DARK)
        circle(ctx, c, 21, 4)
        stroke(ctx, 1.2, DARK)
    elif kind == "metronome":
        ctx.move_to(9, 27)
        ctx.line_to(13, 5)
        ctx.line_to(19, 5)
        ctx.line_to(23, 27)
        ctx.close_path()
        fill(ctx)
        line(ctx, c, 24, 21, 8, 1.2, DARK)
    elif kind == "faders":
        for i, y in enumerate((18, 10, 21, 14)):
            line(ctx, 7 + i * 6, 5, 7 + i * 6, 27, 1.0)
            ctx.rectangle(4.5 + i * 6, y, 5, 3)
            fill(ctx)
    elif kind == "bolt":
        ctx.move_to(18, 3)
        ctx.line_to(8, 18)
        ctx.line_to(15, 18)
        ctx.line_to(12, 29)
        ctx.line_to(24, 12)
        ctx.line_to(17, 12)
        ctx.close_path()
        fill(ctx)
    elif kind == "talkback":
        mic(ctx, 11, 15, 0.9)
        rounded_rect(ctx, 18, 6, 11, 8, 2)
        fill(ctx)
        ctx.move_to(20, 14)
        ctx.line_to(19, 18)
        ctx.line_to(23, 14)
        fill(ctx)
    elif kind == "bongos":
        drum(ctx, 10, 13, 11, 10)
        drum(ctx, 22, 15, 9, 8)
    elif kind == "congas":
        for x, h in ((10, 18), (22, 16)):
            ctx.move_to(x - 5, 8)
            ctx.curve_to(x - 7, 16, x - 3, 24, x - 3, 8 + h)
            ctx.line_to(x + 3, 8 + h)
            ctx.curve_to(x + 3, 24, x + 7, 16, x + 5, 8)
            ctx.close_path()
            fill(ctx)
            ellipse(ctx, x, 8, 5, 1.5)
            fill(ctx, (0.85, 0.85, 0.85))
    elif kind == "cowbell":
        ctx.move_to(11, 6)
        ctx.line_to(21, 6)
        ctx.line_to(25, 26)
        ctx.line_to(7, 26)
        ctx.close_path()
        fill(ctx)
        line(ctx, c, 6, c, 2, 2.0)
    elif kind == "misc":
        circle(ctx, 10, 11, 5)
        fill(ctx)
        ctx.rectangle(17, 17, 9, 9)
        fill(ctx)
        ctx.move_to(8, 27)
        ctx.line_to(12, 19)
        ctx.line_to(16, 27)
        ctx.close_path()
        fill(ctx)
    elif kind == "shaker":
        ellipse(ctx, 13, 14, 6, 8.5)
        fill(ctx)
        line(ctx, 17, 20, 25, 28, 2.5)
        for dx, dy in ((22, 6), (25, 10), (21, 12)):
            circle(ctx, dx, dy, 0.9)
            fill(ctx)
    elif kind == "tambourine":
        circle(ctx, c, c, 11)
        stroke(ctx, 2.5)
        for i in range(6):
            a = i * math.pi / 3
            circle(ctx, c + 11 * math.cos(a), c + 11 * math.sin(a), 2)
            fill(ctx, (0.85, 0.85, 0.85))
    elif kind == "timbales":
        drum(ctx, 10, 12, 12, 7)
        drum(ctx, 23, 13, 10, 6)
        line(ctx, 16, 22, 16, 29, 1.2)
    elif kind == "triangle":
        ctx.move_to(c, 5)
        ctx.line_to(27, 26)
        ctx.line_to(5, 26)
        ctx.line_to(c - 2, 8)
        stroke(ctx, 1.6)
        line(ctx, 24, 8, 18, 18, 1.0)
    elif kind == "washboard":
        rounded_rect(ctx, 7, 4, 18, 24, 2)
        fill(ctx)
        for i in range(6):
            line(ctx, 9, 10 + i * 2.6, 23, 10 + i * 2.6, 0.8, DARK)
    else:
        raise ValueError("no pictogram " + kind)


def tag(ctx, text):
    if not text:
        return
    ctx.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(7)
    extents = ctx.text_extents(text)
    w = extents.width + 3
    rounded_rect(ctx, SIZE - w - 1, SIZE - 9, w, 8, 1.5)
    fill(ctx, DARK)
    ctx.set_source_rgb(*INK)
    ctx.move_to(SIZE - w + 0.5 - extents.x_bearing, SIZE - 2.5)
    ctx.show_text(text)


def draw(path, scale, colour, kind, text):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, SIZE * scale, SIZE * scale)
    ctx = cairo.Context(surface)
    ctx.scale(scale, scale)
    rounded_rect(ctx, 0.5, 0.5, SIZE - 1, SIZE - 1, 5)
    ctx.set_source_rgb(*colour)
    ctx.fill()
    draw_pictogram(ctx, kind)
    tag(ctx, text)
    surface.write_to_png(path)


def theme_entries():
    images = []
    palette = []
    for category, _, icons in CATEGORIES:
        for name, _, _, title in icons:
            ident = category + "/" + name
            images.append('    <Image name="ChannelIcon:%s" file="images/trackicons/%s.png"/>' % (ident, ident))
            extra = ' title="%s"' % title if title else ""
            palette.append('      <Icon id="%s"%s/>' % (ident, extra))
    return images, palette


def replace_between(text, begin, end, lines):
    pattern = re.compile(r"(%s).*?(\n[ \t]*%s)" % (re.escape(begin), re.escape(end)), re.S)
    if not pattern.search(text):
        raise SystemExit("theme.xml lacks the markers " + begin)
    return pattern.sub(lambda m: m.group(1) + "\n" + "\n".join(lines) + m.group(2), text, count=1)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    default = os.path.join(root, "Plugins", "korviapanel", "resources", "korviapanel.theme")
    theme = sys.argv[1] if len(sys.argv) > 1 else default
    for category, colour, icons in CATEGORIES:
        folder = os.path.join(theme, "images", "trackicons", category)
        os.makedirs(folder, exist_ok=True)
        for name, kind, text, _ in icons:
            stem = os.path.join(folder, name)
            draw(stem + ".png", 1, colour, kind, text)
            draw(stem + "@2x.png", 2, colour, kind, text)
    images, palette = theme_entries()
    path = os.path.join(theme, "theme.xml")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = replace_between(text, "<!-- channel icons: images -->", "<!-- channel icons: images end -->", images)
    text = replace_between(text, "<!-- channel icons: palette -->", "<!-- channel icons: palette end -->",
                           palette)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    print("%d icons" % len(images))


if __name__ == "__main__":
    main()
