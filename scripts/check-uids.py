#!/usr/bin/python3
"""Checks that every identifier written in its braced text form in a comment matches the bytes
of the next identifier the code declares (within a few lines): a transposed byte in a
hand-typed identifier compiles and links, and only shows when another module asks for the
class or interface by its real identifier.

    scripts/check-uids.py [source folder]

Prints each mismatch with its file and line and exits 1 when there is one.
"""

import os
import re
import sys

TEXT = re.compile(r"//.*\{([0-9A-Fa-f]{8})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{12})\}")
HEX = re.compile(r"0x([0-9A-Fa-f]+)")
DECL = re.compile(r"ZYK_DECLARE_IID\s*\(|UIDBytes\b[^;(]*[{(]|\bUID\b[^;(]*[{(]|INLINE_UID\s*\(")
WINDOW_LINES = 12
FOLDERS = ("platform", "framework", "componenttree", "dspkit", "Plugins", "app", "sonalyx", "hwaccess")


def declared_bytes(lines, start):
    """The 16 bytes of the first identifier declared from line `start` on, or None."""
    for i in range(start, min(start + WINDOW_LINES, len(lines))):
        if TEXT.search(lines[i]) and i != start:
            return None  # the next commented identifier begins; this one declares nothing near
        m = DECL.search(lines[i])
        if not m:
            continue
        text = " ".join(lines[i:i + 4])[m.start():]
        numbers = [int(h, 16) for h in HEX.findall(text)[:11]]
        if len(numbers) < 11:
            return None
        d1, d2, d3, rest = numbers[0], numbers[1], numbers[2], numbers[3:]
        return d1.to_bytes(4, "big") + d2.to_bytes(2, "big") + d3.to_bytes(2, "big") + bytes(rest)
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    bad = 0
    checked = 0
    for folder in FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    lines = f.read().splitlines()
                for n, line in enumerate(lines):
                    m = TEXT.search(line)
                    if not m:
                        continue
                    got = declared_bytes(lines, n)
                    if got is None:
                        continue
                    want = bytes.fromhex("".join(m.groups()))
                    checked += 1
                    if got != want:
                        bad += 1
                        print(f"{os.path.relpath(path, root)}:{n + 1}: {{{'-'.join(m.groups())}}} "
                              f"is declared as {got.hex().upper()}")
    print(f"check-uids: {checked} identifiers checked, {bad} mismatched")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
