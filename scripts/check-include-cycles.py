#!/usr/bin/env python3
"""Reports source modules that include each other, directly or around a longer loop.

A module is a header with its source (CObject.h and CObject.cpp). Module A depends on module B
when any file of A includes B's header. A loop in that graph is reported as its members; the
check passes when there is none. Usage: check-include-cycles.py [tree]  (default: the repository)
"""
import os
import re
import sys

# The framework and the application; the resampler is its own library and is checked on its own.
ROOTS = ("Sources",)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def include_root(path):
    # Our includes are written from Sources/ ("Core/Objects/CObject.h"), ztv's from the top ("resampler/…").
    return "" if path.startswith("resampler/") else "Sources/"


def modules(tree):
    """Maps every module (path without extension, relative to the tree) to the headers its files include."""
    result = {}
    for root in ROOTS:
        for folder, _, files in os.walk(os.path.join(tree, root)):
            for name in files:
                stem, ext = os.path.splitext(name)
                if ext not in (".h", ".cpp"):
                    continue
                path = os.path.relpath(os.path.join(folder, name), tree)
                module = os.path.splitext(path)[0]
                deps = result.setdefault(module, set())
                with open(os.path.join(tree, path), encoding="utf-8", errors="replace") as f:
                    for line in f:
                        m = INCLUDE.match(line)
                        if m:
                            deps.add(os.path.splitext(include_root(m.group(1)) + m.group(1))[0])
    for module, deps in result.items():
        deps.discard(module)
        deps.intersection_update(result.keys())
    return result


def loops(graph):
    """Strongly connected components with more than one member (Tarjan, iterative)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return sorted(found)


# Loops that came with the user-interface work and are still to be broken, one a line as this check
# prints them. A loop not listed fails, and so does a listed one that is gone (take it off the list).
KNOWN_LOOPS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "include-loops-to-break.txt")


def known_loops():
    if not os.path.exists(KNOWN_LOOPS):
        return set()
    with open(KNOWN_LOOPS) as listed:
        return {line.strip() for line in listed if line.strip() and not line.startswith("#")}


def main():
    tree = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    graph = modules(tree)
    found = loops(graph)
    known = known_loops()
    failed = False
    for component in found:
        members = set(component)
        name = ", ".join(component)
        listed = name in known
        failed |= not listed
        print(("known include loop, still to break: " if listed else "include loop: ") + name)
        for module in component:
            for dep in sorted(graph[module] & members):
                print(f"    {module} includes {dep}.h")
    for name in sorted(known - {", ".join(component) for component in found}):
        failed = True
        print("listed include loop no longer found (take it off the list): " + name)
    print(f"{len(graph)} modules, {len(found)} include loops")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
