#!/usr/bin/env python3
"""Checks that no two source folders include each other, directly or through others.

Usage: scripts/check-include-cycles.py [--graph]
Reads every #include "…" under src/, maps each file to its folder (src/core/store, src/ui/notes, …),
and prints each cycle between folders. Exits 1 when there is one. --graph prints the folder edges.
"""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    return os.path.relpath(os.path.dirname(path), ROOT)


def resolve(including_file, name, include_roots):
    local = os.path.join(os.path.dirname(including_file), name)
    if os.path.isfile(local):
        return local
    for base in include_roots:
        candidate = os.path.join(base, name)
        if os.path.isfile(candidate):
            return candidate
    return None


def main():
    include_roots = [os.path.join(ROOT, d) for d in sorted(os.listdir(ROOT)) if os.path.isdir(os.path.join(ROOT, d))]
    # The print layer's headers are named from src/ ("print/NoteHtml.h").
    include_roots.append(ROOT)
    edges = {}
    for dirpath, _, files in os.walk(ROOT):
        for f in files:
            if not f.endswith((".h", ".cpp", ".inc")):
                continue
            path = os.path.join(dirpath, f)
            with open(path, encoding="utf-8") as fh:
                text = fh.read()
            for name in INCLUDE.findall(text):
                target = resolve(path, name, include_roots)
                if target is None:
                    continue
                a, b = folder_of(path), folder_of(target)
                if a != b:
                    edges.setdefault(a, set()).add(b)
    if "--graph" in sys.argv:
        for a in sorted(edges):
            print(f"{a} -> {', '.join(sorted(edges[a]))}")

    # Tarjan's strongly connected components: any component of two or more folders is a cycle.
    index, low, stack, on_stack, comps = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in edges.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                comps.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in sorted(set(edges) | {w for ws in edges.values() for w in ws}):
        if v not in index:
            visit(v)
    for comp in comps:
        print("include cycle between folders: " + ", ".join(comp))
    if not comps:
        print("include graph: no cycle between folders")
    return 1 if comps else 0


if __name__ == "__main__":
    sys.exit(main())
