#!/usr/bin/python3
"""Checks the project's includes against the README's table "Which layer may include which".

    scripts/check-layers.py [source folder]

Every C and C++ file belongs to the table's row of the longest folder that holds it. An include
of a project header (a path from the source folder, or a name beside the including file) may
reach the file's own row and the rows its "may include" cell names; a file below a `tests`
folder may also reach its own row and those its "its tests may also include" cell names.
Library code never includes a file of a `tests` folder. The cells name rows in backquotes:
"what `x` may" takes over row x's cell; header names in backquotes right after a row allow
only those headers of it; "any folder" allows every row. The rows may not allow each other in
a circle.

Folders that include each other in a circle (area folders of one row, which the table does not
tell apart) must be the ones the README lists below the table, one circle to a line starting
"- `": a folder joining a circle, a new circle, or a listed circle that has changed, fails.

Each fault is printed with the including file and line, the include and the rule it breaks; the
exit code is 1 when there is one. `--readme FILE` reads the table from another file.
"""

import argparse
import collections
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
TABLE_HEADING = "### Which layer may include which"
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"]+)"|<([^>]+)>)', re.MULTILINE)
TICKED = re.compile(r"`([^`]+)`")
INHERIT = re.compile(r"what\s+`([^`]+)`\s+may")
ANY_FOLDER = "any folder"
# Folders at the top of the checkout that hold no sources of the project: git's, the build trees.
SKIPPED_FOLDERS = {".git", "build"}


class Rule:
    """What one row of the table lets its files include."""

    def __init__(self, folder, line):
        self.folder = folder
        self.line = line
        self.any = False
        self.rows = {}  # row -> None (every header) or a set of header names
        self.inherits = []
        self.tests_any = False
        self.tests_rows = {}
        self.tests_inherits = []


def fail(faults, text):
    faults.append(text)


def split_row(line):
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    return cells


def parse_cell(text, rule_rows, inherits, where, faults, known_rows):
    """Reads one "may include" cell into rule_rows and inherits; returns True for any folder."""
    if text.lower().startswith(ANY_FOLDER):
        return True
    inherited = set()
    for m in INHERIT.finditer(text):
        inherits.append(m.group(1))
        inherited.add(m.start(1))
    last_row = None
    for m in TICKED.finditer(text):
        token = m.group(1).rstrip("/")
        if m.start(1) in inherited:
            last_row = None
            continue
        if token in known_rows:
            last_row = token
            rule_rows.setdefault(token, None)
        elif token.endswith((".h", ".hpp")) and "/" not in token:
            if last_row is None:
                fail(faults, f"{where}: header `{token}` follows no folder of the table")
                continue
            allowed = rule_rows.get(last_row)
            rule_rows[last_row] = (allowed or set()) | {token}
        else:
            fail(faults, f"{where}: `{token}` is no folder of the table")
    return False


def read_table(readme_path, shown, faults):
    """The table's rules by folder and the listed circles (sets of folders); shown names the file
    in messages."""
    with open(readme_path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        start = lines.index(TABLE_HEADING)
    except ValueError:
        fail(faults, f"{shown}: no heading \"{TABLE_HEADING[4:]}\"")
        return {}, []
    rows = []
    header = None
    i = start + 1
    while i < len(lines) and not lines[i].startswith("|"):
        i += 1
    while i < len(lines) and lines[i].startswith("|"):
        cells = split_row(lines[i])
        if header is None:
            header = [c.lower() for c in cells]
        elif not set(cells[0]) <= set("-: "):
            rows.append((i + 1, cells))
        i += 1
    needed = ("folder", "may include", "its tests may also include")
    if header is None or any(n not in header for n in needed):
        fail(faults, f"{shown}:{start + 1}: the table needs the columns " + ", ".join(needed))
        return {}, []
    col = {n: header.index(n) for n in needed}
    known = {}
    for line, cells in rows:
        m = TICKED.fullmatch(cells[col["folder"]])
        if not m:
            fail(faults, f"{shown}:{line}: the folder cell is not one `folder`")
            continue
        known[m.group(1).rstrip("/")] = (line, cells)
    rules = {}
    for folder, (line, cells) in known.items():
        rule = Rule(folder, line)
        where = f"{shown}:{line} (row `{folder}`)"
        rule.any = parse_cell(cells[col["may include"]], rule.rows, rule.inherits, where, faults, known)
        rule.tests_any = parse_cell(cells[col["its tests may also include"]], rule.tests_rows,
                                    rule.tests_inherits, where, faults, known)
        for name in rule.inherits + rule.tests_inherits:
            if name not in known:
                fail(faults, f"{where}: \"what `{name}` may\" names no row of the table")
        rules[folder] = rule

    circles = []
    for n in range(i, len(lines)):
        if lines[n].startswith("#"):
            break
        if lines[n].startswith("- `"):
            circles.append((n + 1, frozenset(t.rstrip("/") for t in TICKED.findall(lines[n]))))
    return rules, circles


def resolve_rules(rules, faults):
    """Fills in each row's inherited folders (and its tests'); checks the rows allow no circle."""
    done = {}

    def merge(into, rows):
        for row, headers in rows.items():
            if row not in into or into[row] is None or headers is None:
                into[row] = None if (row in into and into[row] is None) or headers is None else set(headers)
            else:
                into[row] = into[row] | headers

    def full(folder, stack):
        if folder in done:
            return done[folder]
        if folder in stack:
            fail(faults, "the table's \"what ... may\" cells go round: " + " -> ".join(stack + [folder]))
            return (False, {})
        rule = rules[folder]
        rows = {}
        anything = rule.any
        merge(rows, rule.rows)
        for name in rule.inherits:
            if name in rules:
                a, r = full(name, stack + [folder])
                anything = anything or a
                merge(rows, r)
        done[folder] = (anything, rows)
        return done[folder]

    for folder in rules:
        full(folder, [])
    allowed = {}
    for folder, rule in rules.items():
        anything, rows = done[folder]
        t_any = anything or rule.tests_any
        t_rows = {}
        merge(t_rows, rows)
        merge(t_rows, {folder: None})
        merge(t_rows, rule.tests_rows)
        for name in rule.tests_inherits:
            if name in done:
                t_any = t_any or done[name][0]
                merge(t_rows, done[name][1])
        allowed[folder] = ((anything, rows), (t_any, t_rows))

    # Rows that let each other include themselves would make a circle the checks below allow.
    graph = {f: set(r for r in allowed[f][0][1] if r != f) for f in rules if not allowed[f][0][0]}
    for cycle in find_cycles(graph):
        fail(faults, "the table lets these rows include each other: " + " -> ".join(cycle))
    return allowed


def find_cycles(graph):
    """One shortest cycle per strongly connected group of graph (a dict of sets)."""
    groups = strongly_connected(graph)
    cycles = []
    for group in groups:
        start = min(group)
        cycles.append(shortest_cycle(graph, start, group))
    return cycles


def strongly_connected(graph):
    """The groups of more than one node that reach each other (iterative Tarjan)."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    groups = []
    counter = 0
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph.get(root, ()))))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = set()
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.add(member)
                    if member == node:
                        break
                if len(group) > 1:
                    groups.append(frozenset(group))
    return groups


def shortest_cycle(graph, start, within):
    """The shortest path from start back to start inside within."""
    previous = {}
    queue = collections.deque([start])
    seen = {start}
    while queue:
        node = queue.popleft()
        for child in sorted(graph.get(node, ())):
            if child not in within:
                continue
            if child == start:
                path = [node]
                while path[-1] != start:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if child not in seen:
                seen.add(child)
                previous[child] = node
                queue.append(child)
    return [start]


def source_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        if rel == ".":
            dirnames[:] = [d for d in dirnames if d not in SKIPPED_FOLDERS and not d.startswith(".")]
            continue
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(rel, name).replace(os.sep, "/")


def row_of(path, rules):
    """The longest folder of the table that holds path, or None."""
    folder = os.path.dirname(path)
    while folder:
        if folder in rules:
            return folder
        folder = os.path.dirname(folder)
    return None


def is_test(path):
    return "/tests/" in "/" + path


def check(root, readme):
    """Every fault of the tree at root against the table in readme, as printable texts."""
    faults = []
    root = os.path.realpath(root)
    readme = os.path.realpath(readme)
    shown = os.path.relpath(readme, root) if os.path.abspath(readme).startswith(root + os.sep) else readme
    rules, circles = read_table(readme, shown, faults)
    if not rules:
        return faults or [f"{shown}: the table has no rows"]
    allowed = resolve_rules(rules, faults)
    top_folders = {f.split("/")[0] for f in rules}
    files = list(source_files(root))
    present = set(files)

    uncovered = collections.OrderedDict()
    for path in files:
        if row_of(path, rules) is None:
            uncovered.setdefault(os.path.dirname(path), path)
    for folder, path in uncovered.items():
        fail(faults, f"{path}: no row of the table covers the folder `{folder}`")
    for folder, rule in rules.items():
        if not os.path.isdir(os.path.join(root, folder)):
            fail(faults, f"{shown}:{rule.line}: the row `{folder}` names no folder of the tree")

    edges = collections.defaultdict(dict)  # folder -> target folder -> first (file, line, include)
    for path in files:
        row = row_of(path, rules)
        if row is None:
            continue
        test = is_test(path)
        anything, rows = allowed[row][1 if test else 0]
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in INCLUDE.finditer(text):
            number = text.count("\n", 0, m.start()) + 1
            name = m.group(1) or m.group(2)
            beside = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")
            if m.group(1) and beside in present:
                target = beside
            elif name.split("/")[0] in top_folders and "/" in name:
                target = os.path.normpath(name).replace(os.sep, "/")
            else:
                continue  # the standard library or a library from outside
            where = f"{path}:{number}: #include \"{name}\""
            if is_test(target) and not test and not anything:
                fail(faults, f"{where}: library code includes a test's file")
                continue
            target_row = row_of(target, rules)
            if target_row is None:
                fail(faults, f"{where}: no row of the table covers `{os.path.dirname(target)}`")
                continue
            source_dir, target_dir = os.path.dirname(path), os.path.dirname(target)
            if not test and not is_test(target) and source_dir != target_dir:
                edges[source_dir].setdefault(target_dir, (path, number, name))
            if target_row == row or anything:
                continue
            if target_row not in rows:
                what = "its tests may include" if test else "may include"
                fail(faults, f"{where}: `{row}` {what} nothing of `{target_row}` "
                     f"({shown}:{rules[row].line})")
                continue
            headers = rows[target_row]
            if headers is not None and os.path.basename(target) not in headers:
                fail(faults, f"{where}: `{row}` may include only " + ", ".join(sorted(headers)) +
                     f" of `{target_row}` ({shown}:{rules[row].line})")

    check_circles(edges, circles, shown, faults)
    return faults


def check_circles(edges, circles, shown, faults):
    graph = {a: set(b) for a, b in edges.items()}
    found = strongly_connected(graph)
    listed = {group: line for line, group in circles}
    for group in sorted(found, key=sorted):
        if group in listed:
            continue
        home = [g for g in listed if g & group]
        newcomers = group - frozenset().union(*home) if home else group
        start = min(newcomers) if newcomers else min(group)
        cycle = shortest_cycle(graph, start, group)
        steps = []
        for a, b in zip(cycle, cycle[1:]):
            path, number, name = edges[a][b]
            steps.append(f"    {a} -> {b}: {path}:{number}: #include \"{name}\"")
        if home:
            lines = ", ".join(f"{shown}:{listed[g]}" for g in home)
            if newcomers:
                head = (f"circle between folders: `{start}` joins the circle listed at {lines} "
                        f"(now " + ", ".join(f"`{f}`" for f in sorted(group)) + ")")
            else:
                head = f"circle between folders: the circles listed at {lines} have become one"
        else:
            head = "circle between folders: " + " -> ".join(f"`{f}`" for f in cycle)
        fail(faults, head + "\n" + "\n".join(steps))
    for group, line in sorted(listed.items(), key=lambda item: item[1]):
        if group in found:
            continue
        now = [g for g in found if g & group]
        if any(not (g <= group) for g in now):
            continue  # reported above as a grown circle
        text = "; ".join(", ".join(f"`{f}`" for f in sorted(g)) for g in now) or "no circle at all"
        fail(faults, f"{shown}:{line}: the listed circle has changed; its folders now form: {text} "
             "(update the list)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--readme", help="the file with the table (default: README.md of root)")
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    readme = args.readme or os.path.join(root, "README.md")
    faults = check(root, readme)
    for text in faults:
        print(text)
    if faults:
        print(f"{len(faults)} fault(s) against the table \"Which layer may include which\"")
        return 1
    print("every include keeps to the table \"Which layer may include which\"")
    return 0


if __name__ == "__main__":
    sys.exit(main())
