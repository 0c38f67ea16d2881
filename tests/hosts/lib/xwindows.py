#!/usr/bin/env python3
"""Finds an embedded plug-in editor in the window tree of an X display.

usage: xwindows.py EDITOR_WIDTH

Reads `xwininfo -root -tree` and prints the editor's window as "ID WIDTH HEIGHT
SHOWN_WIDTH SHOWN_HEIGHT TOP_LEVEL_ID TOP_LEVEL_NAME", where SHOWN is the part of it
that the window holding it leaves visible: a window of the given width that belongs to another X
client than the top-level window it sits in (the editor opens its own connection to
the display, so its windows carry another resource base than the host's). Exit
status 1 when there is none, 2 when there are several.
"""
import re
import subprocess
import sys

# X resource ids: the client's base in the high bits, the resource in the low 21.
CLIENT_MASK = ~0x1FFFFF

LINE = re.compile(r'^(\s*)(0x[0-9a-f]+) (.*?): \(.*?\)\s+(\d+)x(\d+)([+-]-?\d+)([+-]-?\d+)')


def windows():
    tree = subprocess.run(["xwininfo", "-root", "-tree"], check=True, capture_output=True, text=True).stdout
    stack = []  # (indent, id, name) of the ancestors of the current line
    for line in tree.splitlines():
        m = LINE.match(line)
        if not m:
            continue
        indent, wid, name = len(m.group(1)), int(m.group(2), 16), m.group(3)
        w, h, x, y = int(m.group(4)), int(m.group(5)), int(m.group(6).lstrip("+")), int(m.group(7).lstrip("+"))
        while stack and stack[-1][0] >= indent:
            stack.pop()
        parent = stack[-1][3] if stack else (w, h)
        shown = (max(0, min(w, parent[0] - x)), max(0, min(h, parent[1] - y)))
        yield wid, name, w, h, shown, [s[1:3] for s in stack]
        stack.append((indent, wid, name, (w, h)))


def main():
    width = int(sys.argv[1])
    found = []
    for wid, _name, w, h, shown, ancestors in windows():
        if w != width or not ancestors:
            continue
        top_id, top_name = ancestors[0]  # the top-level window it sits in
        if (top_id & CLIENT_MASK) != (wid & CLIENT_MASK):
            found.append((wid, w, h, shown, top_id, top_name, {a[0] for a in ancestors}))
    # The editor's own child windows of the same width do not count: the outermost.
    ids = {f[0] for f in found}
    outer = [f[:6] for f in found if not (f[6] & ids)]
    if not outer:
        return 1
    if len(outer) > 1:
        print("several editor windows: " + " ".join(hex(f[0]) for f in outer))
        return 2
    wid, w, h, shown, top_id, top_name = outer[0]
    print("%s %d %d %d %d %s %s" % (hex(wid), w, h, shown[0], shown[1], hex(top_id), top_name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
