#!/usr/bin/env python3
"""Puts each target's sources into unity batches that compile as one translation unit each.

Reads a list written by cmake/ZykTargets.cmake, one source a line: "<target>\t<binary dir>\t<path>",
in each target's order; writes each batch's source into the target's binary folder and a CMake file
that puts the batches in place of their files. A batch includes its files by their path from the
root, which is on every target's include path: a batch names no folder of the clone, so a clone in
another folder finds it in ccache (the compiler sees the root's path only in the options, which
ccache takes relative to CCACHE_BASEDIR). A file
joins a batch only when nothing it declares at file scope could meet what another file of the
batch declares, since in one translation unit they would be one scope:
- the files of a batch have the same file-scope using-directives (their own and those of the
  project headers they include, to any depth), so no file sees a directive it did not write,
  which could quietly pick another overload;
- a name one file declares at file scope (written from the first column, as the project's
  format puts every namespace-scope declaration: helpers in anonymous namespaces, static
  functions, classes, aliases, constants) or a macro it defines, unless a header it includes
  declares it too, is declared by no other file of the batch nor by a header another file
  includes, so one file's helper neither clashes with another's nor joins its overloads;
- a file that defines a macro before its last include (to set up a header) compiles alone: in a
  batch the header may have been read already without it;
- a file that includes Xlib compiles alone when its batch would have using-directives: Xlib
  declares Window, Font, Cursor and Display at global scope, which another file's directive,
  read before them, makes ambiguous.
Usage: unitybatches.py <root> <batch size> <list> <output>
"""
import hashlib
import os
import re
import sys

ROOT, BATCH_SIZE, LIST, OUTPUT = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
FOLDERS = ["platform", "framework", "componenttree", "Plugins", "app", "dspkit", "sonalyx", "hwaccess",
           "fuzz", "bench"]

USING = re.compile(r"^using namespace [A-Za-z0-9_:]+;")
INCLUDE = re.compile(r'^#\s*include\s*"(?:[^"]*/)?([^"/]+)"')
DEFINE = re.compile(r"^#\s*define\s+([A-Za-z_]\w*)")
ANY_INCLUDE = re.compile(r"^#\s*include\b")
XLIB_INCLUDE = re.compile(r"^#\s*include\s*<(?:X11/|gdk/gdkx\.h>)")
TYPE_DECLARATION = re.compile(r"^(?:template\s*<.*>\s*)?(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+"
                              r"(?:[A-Z][A-Z0-9_]*\s+)?"
                              r"(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)")
ALIAS = re.compile(r"^using\s+([A-Za-z_]\w*)\s*=")
QUALIFIED_BEFORE = re.compile(r"((?:[A-Za-z_~]\w*::)*[A-Za-z_~]\w*)\s*$")
KEYWORDS = {"namespace", "template", "public", "private", "protected", "extern", "return", "typedef",
            "using", "static_assert", "if", "for", "while", "switch", "do", "else", "case", "default",
            "operator", "const", "constexpr", "static", "inline", "void", "auto", "int", "bool"}


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()
    except OSError:
        return []


def declared_names(lines, private=None, types=None):
    """Names the file declares at namespace scope, and the macros it defines. Those declared in an
    anonymous namespace or static go into private too, and the classes it defines (not only
    declares) into types."""
    names = set()
    namespaces = []  # True for an anonymous one
    opening = None
    in_enum = False
    for line in lines:
        # An unscoped enumeration's enumerators are names of its namespace.
        if in_enum:
            if line.startswith("}"):
                in_enum = False
            else:
                match = re.match(r"^\s+([A-Za-z_]\w*)\s*(=|,|$)", line)
                if match:
                    names.add(match.group(1))
                    if types is not None:
                        types.add(match.group(1))
            continue
        # Namespaces as the format writes them: "namespace X" then "{" (or on one line), closed by
        # "} // namespace X".
        match = re.match(r"^(?:inline\s+)?namespace(\s+[\w:]+)?\s*(\{)?\s*$", line)
        if match:
            # A namespace's name is a name too: a class of that name elsewhere meets it.
            if match.group(1):
                for part in match.group(1).strip().split("::"):
                    names.add(part)
                    if any(namespaces) and private is not None:
                        private.add(part)
            if match.group(2):
                namespaces.append(match.group(1) is None)
            else:
                opening = match.group(1) is None
            continue
        if opening is not None:
            if line.startswith("{"):
                namespaces.append(opening)
            opening = None
        if re.match(r"^\}\s*//\s*namespace\b", line):
            if namespaces:
                namespaces.pop()
            continue
        hidden = any(namespaces) or line.startswith("static ")
        before = len(names)
        line = re.sub(r"^(\[\[[^\]]*\]\]\s*)+", "", line)
        if not line or line[0] in " \t{}#/*)]:;,.&|+-<>=\"'" and not line.startswith("#"):
            continue
        match = DEFINE.match(line)
        if match:
            names.add("#" + match.group(1))
            continue
        # Namespaces and their aliases are open to every file (an alias of another meaning is an
        # error, not a quiet change).
        if line.startswith("#") or re.match(r"(inline\s+)?namespace\b|using\s+namespace\b", line):
            continue
        match = TYPE_DECLARATION.match(line) or ALIAS.match(line)
        if match:
            names.add(match.group(1))
            if hidden and private is not None:
                private.add(match.group(1))
            if types is not None and TYPE_DECLARATION.match(line) and not line.rstrip().endswith(";"):
                types.add(match.group(1))
            if re.match(r"^enum\b(?!\s+(class|struct)\b)", line) and not line.rstrip().endswith(";"):
                in_enum = True
            continue
        # A function or variable: the last identifier before the first "(", or before "=", "{",
        # "[" or ";" when there is none; a member defined outside its class ("A::f(") is not a
        # namespace-scope name, and an upper-case name before "(" is a macro's use (TEST(...)).
        head = re.split(r"[(=\{\[;]", line, maxsplit=1)[0]
        if head.rstrip().endswith(">"):
            continue
        match = QUALIFIED_BEFORE.search(head)
        if not match or "::" in match.group(1):
            continue
        name = match.group(1)
        # An upper-case name is a macro's use (TEST(...), ZYK_END_LOCAL_STRINGS).
        if re.fullmatch(r"[A-Z0-9_]+", name) or name.startswith("__"):
            continue
        if name in KEYWORDS:
            # "operator<<(...)" and the like: one name for every operator a file declares.
            if name == "operator" or "operator" in head:
                names.add("operator")
            continue
        names.add(name)
        if hidden and private is not None:
            private.add(name)
        # A constant or variable defined here (not a function).
        if types is not None and re.match(r"^(inline\s+|static\s+|extern\s+)*(constexpr|const)\b", line) \
                and not line[len(head):].startswith("("):
            types.add(name)
    return names


def defines_before_include(lines):
    defined = False
    for line in lines:
        if DEFINE.match(line):
            defined = True
        elif ANY_INCLUDE.match(line) and defined:
            return True
    return False


# The project headers' using-directives and declared names, by file name, with those of the
# headers they include.
header_directives, header_includes, header_names = {}, {}, {}
# The headers that define each class, enumerator or constant (two headers may define one name in
# different namespaces, or, wrongly, in one: files that see one must not meet files that see the
# other).
type_headers = {}
for folder in FOLDERS:
    for top, _, files in os.walk(os.path.join(ROOT, folder)):
        for name in files:
            if not name.endswith(".h"):
                continue
            lines = read(os.path.join(top, name))
            header_directives.setdefault(name, set()).update(l for l in lines if USING.match(l))
            header_includes.setdefault(name, set()).update(
                m.group(1) for m in (INCLUDE.match(l) for l in lines) if m)
            types = set()
            header_names.setdefault(name, set()).update(declared_names(lines, types=types))
            for type_name in types:
                type_headers.setdefault(type_name, set()).add(name)
grew = True
while grew:
    grew = False
    for name, included in header_includes.items():
        for other in included:
            extra = header_directives.get(other, set()) - header_directives[name]
            if extra:
                header_directives[name] |= extra
                grew = True

visible_memo = {}


def visible_headers(header):
    """The header with every project header it includes, to any depth."""
    if header in visible_memo:
        return visible_memo[header]
    seen, stack = {header}, [header]
    while stack:
        current = stack.pop()
        for other in header_includes.get(current, ()):
            if other not in seen:
                seen.add(other)
                stack.append(other)
    visible_memo[header] = frozenset(seen)
    return visible_memo[header]


shared_types = {name for name, headers in type_headers.items() if len(headers) > 1}


targets, binary_dirs = {}, {}
with open(LIST, encoding="utf-8") as f:
    for line in f:
        target, binary_dir, path = line.rstrip("\n").split("\t")
        targets.setdefault(target, []).append(path)
        binary_dirs[target] = binary_dir


def write_if_changed(path, text):
    """Keeps the file's time when nothing changed, so ninja does not compile it again."""
    old = None
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


out = []
for target, paths in targets.items():
    # Batches per directive key: [names, members].
    batches = {}
    for path in paths:
        lines = read(path)
        if not lines or defines_before_include(lines):
            continue
        directives = {l for l in lines if USING.match(l)}
        for m in (INCLUDE.match(l) for l in lines):
            if m:
                directives |= header_directives.get(m.group(1), set())
        if directives and any(XLIB_INCLUDE.match(l) for l in lines):
            continue
        key = hashlib.md5("\n".join(sorted(directives)).encode()).hexdigest()[:8]
        private = set()
        names = declared_names(lines, private=private)
        headers = set()
        for m in (INCLUDE.match(l) for l in lines):
            if m:
                headers |= visible_headers(m.group(1))
        visible = set()
        for header in headers:
            visible |= header_names.get(header, set())
        # What the file declares in an anonymous namespace or static, or that its headers do not
        # declare: in a batch, a file that sees another declaration of that name, by another file
        # or by a header that file includes, would see both (an error, or quietly another overload).
        private |= names - visible
        # The classes of one name that two headers define, by the header this file sees.
        types = {}
        for header in sorted(headers):
            for name in sorted(header_names.get(header, set()) & shared_types):
                if header in type_headers.get(name, ()):
                    types.setdefault(name, set()).add(header)
        types = {name: frozenset(found) for name, found in types.items()}
        for batch in batches.setdefault(key, []):
            seen, batch_private, batch_types, members = batch
            if (len(members) < BATCH_SIZE and not (private & seen) and not (batch_private & (names | visible))
                    and all(batch_types.get(name, found) == found for name, found in types.items())):
                seen |= names | visible
                batch_private |= private
                batch_types.update(types)
                members.append(path)
                break
        else:
            batches[key].append([names | visible, set(private), dict(types), [path]])
    for key, key_batches in batches.items():
        for index, (_, _, _, members) in enumerate(key_batches):
            if len(members) < 2:
                continue
            batch = f"{binary_dirs[target]}/unity/{target}_{key}_{index}.cxx"
            write_if_changed(batch, "// Generated by cmake/unitybatches.py.\n" + "".join(
                f'#include "{os.path.relpath(path, ROOT)}"\n' for path in members))
            out.append(f'zyk_unity_batch({target} "{batch}" ' + " ".join(f'"{path}"' for path in members) + ")")

write_if_changed(OUTPUT, "# Generated by cmake/unitybatches.py.\n" + "\n".join(out) + "\n")
