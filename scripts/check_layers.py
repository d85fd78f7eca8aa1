#!/usr/bin/env python3
"""Checks the layers of src/ without a build.

    check_layers.py [ROOT]      (ROOT: the repository, default: this script's)

Reads every src/<folder>/CMakeLists.txt: the targets each folder makes, the
files each target is built from, and what each target links. Then fails
(exit 1, one line per finding) when
  - a file includes "folder/File.h" of a library its target does not link
    (directly, or through a PUBLIC/INTERFACE link of what it links);
  - a core library links Qt Widgets, directly or through what it links
    (window folders: *_ui, widgets, uikit, app);
  - a source file of src/ is named by no target.
"""

import os
import re
import sys

WINDOW_FOLDERS = {"widgets", "uikit", "app"}
SOURCE_EXT = (".cpp", ".h", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/([^"]+)"', re.M)


def words(text):
    text = re.sub(r"#[^\n]*", "", text)
    return text


def commands(text):
    """(name, [args]) of every command of a CMake file, comments removed."""
    out = []
    for m in re.finditer(r"(\w+)\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)", words(text)):
        out.append((m.group(1).lower(), m.group(2).split()))
    return out


def expand(args, variables):
    res = []
    for a in args:
        m = re.fullmatch(r"\$\{(\w+)\}", a)
        if m and m.group(1) in variables:
            res.extend(variables[m.group(1)])
        else:
            res.append(a)
    return res


def read_targets(src):
    targets = {}  # name -> dict(folder, sources, links: {scope: [..]})
    for folder in sorted(os.listdir(src)):
        cm = os.path.join(src, folder, "CMakeLists.txt")
        if not os.path.isfile(cm):
            continue
        variables = {}
        for name, args in commands(open(cm, encoding="utf-8").read()):
            if name == "set" and args:
                variables[args[0]] = expand(args[1:], variables)
            elif name in ("add_library", "add_executable") and args:
                rest = [a for a in expand(args[1:], variables)
                        if a not in ("STATIC", "SHARED", "MODULE", "INTERFACE", "OBJECT", "EXCLUDE_FROM_ALL")]
                targets[args[0]] = dict(folder=folder, sources={os.path.basename(a) for a in rest},
                                        links={"PUBLIC": [], "PRIVATE": [], "INTERFACE": []})
            elif name == "target_link_libraries" and args and args[0] in targets:
                scope = "PUBLIC"
                for a in expand(args[1:], variables):
                    if a in ("PUBLIC", "PRIVATE", "INTERFACE"):
                        scope = a
                    else:
                        targets[args[0]]["links"][scope].append(a)
    return targets


def closure(targets, start, scopes):
    seen, todo = set(), [start]
    while todo:
        t = todo.pop()
        if t in seen:
            continue
        seen.add(t)
        if t in targets:
            for s in scopes:
                todo.extend(targets[t]["links"][s])
    return seen


def visible(targets, name):
    """Targets whose headers name may include: itself, what it links, and what
    those pass on through PUBLIC and INTERFACE links."""
    links = targets[name]["links"]
    seen = {name}
    for d in links["PUBLIC"] + links["PRIVATE"] + links["INTERFACE"]:
        seen |= closure(targets, d, ("PUBLIC", "INTERFACE"))
    return seen


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    src = os.path.join(root, "src")
    targets = read_targets(src)
    owner = {}  # (folder, file) -> [targets]
    for name, t in targets.items():
        for f in t["sources"]:
            owner.setdefault((t["folder"], f), []).append(name)
    header_owner = {k: v for k, v in owner.items() if k[1].endswith(".h")}

    problems = []
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        for f in sorted(os.listdir(path)):
            if not f.endswith(SOURCE_EXT):
                continue
            rel = f"src/{folder}/{f}"
            names = owner.get((folder, f))
            if not names:
                problems.append(f"{rel}: no target of src/{folder}/CMakeLists.txt names this file")
                continue
            text = open(os.path.join(path, f), encoding="utf-8", errors="replace").read()
            for m in INCLUDE.finditer(text):
                inc = (m.group(1), m.group(2))
                libs = header_owner.get(inc)
                if libs is None:
                    continue
                for n in names:
                    if not any(lib in visible(targets, n) for lib in libs):
                        line = text.count("\n", 0, m.start()) + 1
                        problems.append(f"{rel}:{line}: includes {inc[0]}/{inc[1]} of {libs[0]}, "
                                        f"which {n} does not link")

    for name, t in sorted(targets.items()):
        folder = t["folder"]
        if folder.endswith("_ui") or folder in WINDOW_FOLDERS:
            continue
        reach = closure(targets, name, ("PUBLIC", "PRIVATE", "INTERFACE"))
        if "Qt6::Widgets" in reach:
            via = [d for d in reach if d in targets and "Qt6::Widgets" in sum(targets[d]["links"].values(), [])]
            problems.append(f"src/{folder}: core library {name} links Qt6::Widgets (through {', '.join(sorted(via))})")

    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} finding(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
