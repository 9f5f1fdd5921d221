#!/usr/bin/python3
"""Prints the includes that run upward between the levels of the program's folder and of the
panel plug-in: each folder there has a level, and library code includes only its own level and
the levels below it (the tests, in `tests/`, may include any).

    scripts/check-levels.py [source folder]

    app/                  app < audio < measurement < devices < windows < launcher < program
    Plugins/korviapanel/  model < presets < setup < views < channels < measurement < processing
                          < browser < demo < mixer < rack < . (the entry)

One line per upward include, by the including file's level from the bottom, then a closing
line; the exit code is 1 when an include runs upward or a folder has no level. The README's
table "Which layer may include which" holds the same orders as rows, which the include_layers
CTest enforces; this script names the levels themselves.
"""

import os
import runpy
import sys
import types

HERE = os.path.dirname(os.path.abspath(__file__))

# Each part: its folder and its levels from the bottom ("" is the part's own folder).
LEVELS = [
    ("app", ["", "audio", "measurement", "devices", "windows", "launcher", "program"]),
    ("Plugins/korviapanel", ["model", "presets", "setup", "views", "channels", "measurement", "processing",
                             "browser", "demo", "mixer", "rack", ""]),
]


def load_checker():
    return types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, "check-layers.py")))


def level_of(path):
    """(part index, level index, level name) of a file's folder, (part, None, folder) for a folder
    of a part without a level, or None outside the parts and in their tests."""
    folder = os.path.dirname(path)
    for part, (root, levels) in enumerate(LEVELS):
        if folder != root and not folder.startswith(root + "/"):
            continue
        rest = folder[len(root) + 1:] if folder != root else ""
        if rest.split("/")[0] in ("tests", "resources"):
            return None
        if rest in levels:
            return part, levels.index(rest), rest or "."
        return part, None, rest
    return None


def upward_includes(root):
    """(faults, lines): the upward includes and folders without a level, as printable lines."""
    checker = load_checker()
    files = list(checker.source_files(root))
    present = set(files)
    found = []
    unknown = []
    for path in files:
        source = level_of(path)
        if source is None:
            continue
        if source[1] is None:
            unknown.append(f"{path}: the folder `{os.path.dirname(path)}` has no level")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in checker.INCLUDE.finditer(text):
            name = m.group(1) or m.group(2)
            beside = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")
            target = beside if m.group(1) and beside in present else os.path.normpath(name).replace(os.sep, "/")
            aim = level_of(target)
            if aim is None or aim[0] != source[0] or aim[1] is None or aim[1] <= source[1]:
                continue
            number = text.count("\n", 0, m.start()) + 1
            found.append(((source[0], source[1], path, number),
                          f'{path}:{number}: #include "{name}" ({source[2]} -> {aim[2]})'))
    found.sort()
    return unknown + [text for _, text in found]


def main():
    root = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, ".."))
    faults = upward_includes(root)
    for text in faults:
        print(text)
    if faults:
        print(f"{len(faults)} include(s) run upward in app/ or Plugins/korviapanel, or a folder has no level")
        return 1
    print("no include runs upward in app/ or Plugins/korviapanel")
    return 0


if __name__ == "__main__":
    sys.exit(main())
