#!/usr/bin/env python3
"""Fails on a circle of includes among the modules of the source root: a module is a header with
its source (kit/chips.h with kit/chips.cpp), and module A uses module B when a file of A includes
B's header. A circle of more than three modules, or one whose modules lie in more than one folder,
fails, named with its modules; a small knot of three or fewer files in one folder (a screen and its
parts that name each other) is allowed, but in the folders named by --none.

    check_circles.py <source root> [--none <folder>]... [--all]

--none: no circle at all inside that folder (the frame, the record widgets).
--all prints every circle, the allowed ones too.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)


def modules(root):
    """{module: set of modules it includes}, a module named by its path without the suffix."""
    uses = {}
    for here, _, files in os.walk(root):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(here, name)
            module = os.path.splitext(os.path.relpath(path, root))[0]
            uses.setdefault(module, set())
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                if included.endswith(".h") and os.path.exists(os.path.join(root, included)):
                    target = os.path.splitext(included)[0]
                    if target != module:
                        uses[module].add(target)
    return uses


def circles(uses):
    """The strongly connected components of more than one module (Tarjan, without recursion)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(uses):
        if start in index:
            continue
        work = [(start, iter(sorted(uses[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in uses:
                    continue
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(uses[child]))))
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
                component = []
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    component.append(top)
                    if top == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return sorted(found)


def main(argv):
    root = argv[1]
    show_all = "--all" in argv[2:]
    strict = {argv[i + 1] for i, a in enumerate(argv) if a == "--none" and i + 1 < len(argv)}
    failures = 0
    for component in circles(modules(root)):
        folders = {os.path.dirname(m) for m in component}
        bad = len(component) > 3 or len(folders) > 1 or bool(folders & strict)
        if bad or show_all:
            why = "across folders" if len(folders) > 1 else f"of {len(component)} modules"
            print(f"{'circle' if bad else 'allowed'} {why}: {' '.join(component)}")
        failures += bad
    print(f"{failures} include circles of more than three modules or across folders")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
