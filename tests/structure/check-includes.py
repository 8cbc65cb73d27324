#!/usr/bin/env python3
"""The product's include graph, checked against its rooms.

Each folder is a room: it may include its own files and those of the rooms below it, never one
above. Inside platform/ the rooms are ordered as platform/CMakeLists.txt builds them. Across the
whole product no two units (a header and its source) include each other, directly or round a circle.
The rooms that speak only the platform layer's words (app, store, print) see no Qt: no header they
reach through quoted includes, however deep, includes a Qt header; each one that does is reported
with the chain of includes that brings it in.

usage: check-includes.py SOURCE_DIR
Prints every finding and exits 1 when there is one.
"""
import os
import re
import sys

# Lowest first. A room may use the rooms before it in its list.
PLATFORM_ROOMS = ["base", "files", "pixels", "formats", "protocol", "confinement", "decoder", "decoding", "convert", "window", "printing"]
# What each top-level room may use besides itself.
ROOM_USES = {
    "store": ["platform"],
    "print": ["platform", "store"],
    "app": ["platform", "store", "print", "assets"],
    "tools": ["platform", "store"],
    "data": ["platform", "store"],
    "assets": ["data"],
}
# Rooms whose files may not reach Qt, directly or through what they include.
QT_FREE_ROOMS = ["app", "store", "print"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
QT_INCLUDE = re.compile(r'^\s*#\s*include\s+<(Q[^>]*)>', re.M)


def room_of(path):
    parts = path.split("/")
    if parts[0] == "platform":
        return "platform/" + parts[1] if len(parts) > 2 else "platform"
    return parts[0]


def may_use(room, used):
    if room == used:
        return True
    if room.startswith("platform/") and used.startswith("platform/"):
        mine, theirs = room.split("/")[1], used.split("/")[1]
        if mine not in PLATFORM_ROOMS or theirs not in PLATFORM_ROOMS:
            return False
        return PLATFORM_ROOMS.index(theirs) < PLATFORM_ROOMS.index(mine)
    if room.startswith("platform"):
        return False
    return used.split("/")[0] in ROOM_USES.get(room, [])


def unit_of(path):
    return os.path.splitext(path)[0]


def resolve(root, path, included):
    """The file an include names, relative to the root, or None for one that is not in the tree."""
    for candidate in (included, os.path.join(os.path.dirname(path), included)):
        if os.path.isfile(os.path.join(root, candidate)):
            return os.path.normpath(candidate)
    return None


def qt_reached(root, files, read):
    """Findings for each header with Qt in it that a file of a Qt-free room reaches, by the shortest
    chain of includes from the first such file in order."""
    chains = {}  # header with Qt -> the chain of includes that reaches it
    for start in sorted(f for f in files if f.split("/")[0] in QT_FREE_ROOMS):
        came_from, queue = {start: None}, [start]
        while queue:
            path = queue.pop(0)
            if QT_INCLUDE.search(read(path)) and path not in chains:
                chain = [path]
                while came_from[chain[0]] is not None:
                    chain.insert(0, came_from[chain[0]])
                chains[path] = chain
            for included in INCLUDE.findall(read(path)):
                header = resolve(root, path, included)
                if header is not None and header not in came_from:
                    came_from[header] = path
                    queue.append(header)
    findings = []
    for header, chain in sorted(chains.items()):
        qt = ", ".join(f"<{name}>" for name in QT_INCLUDE.findall(read(header)))
        reach = f", reached by {' -> '.join(chain)}" if len(chain) > 1 else ""
        findings.append(f"{header}: includes {qt}, which {chain[0].split('/')[0]} may not see{reach}")
    return findings


def main(root):
    findings = []
    files = []
    for top in ["platform", *ROOM_USES]:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith((".h", ".cpp")):
                    files.append(os.path.relpath(os.path.join(folder, name), root))
    texts = {}

    def read(path):
        if path not in texts:
            with open(os.path.join(root, path), encoding="utf-8") as f:
                texts[path] = f.read()
        return texts[path]

    uses = {}  # unit -> units it includes
    for path in sorted(files):
        if room_of(path) == "platform":
            findings.append(f"{path}: a source file at the top of platform/, outside every room")
        for included in INCLUDE.findall(read(path)):
            if not os.path.exists(os.path.join(root, included)):
                continue  # a generated file, or one of the same folder's by its own name
            if not may_use(room_of(path), room_of(included)):
                findings.append(f"{path}: includes {included}: {room_of(path)} may not use {room_of(included)}")
            if unit_of(included) != unit_of(path):
                uses.setdefault(unit_of(path), set()).add(unit_of(included))

    # Circles between units: a depth-first search that reports each back edge's circle once.
    state, stack, circles = {}, [], set()

    def visit(unit):
        state[unit] = "open"
        stack.append(unit)
        for used in sorted(uses.get(unit, ())):
            if state.get(used) == "open":
                circle = stack[stack.index(used):]
                start = circle.index(min(circle))
                circles.add(tuple(circle[start:] + circle[:start]))
            elif used not in state:
                visit(used)
        stack.pop()
        state[unit] = "done"

    sys.setrecursionlimit(10000)
    for unit in sorted(uses):
        if unit not in state:
            visit(unit)
    for circle in sorted(circles):
        findings.append("a circle of includes: " + " -> ".join(circle + (circle[0],)))

    findings += qt_reached(root, files, read)

    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
