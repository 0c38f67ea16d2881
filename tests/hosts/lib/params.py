#!/usr/bin/env python3
"""Reads `tessivar params` on stdin and prints "INDEX<tab>NAME<tab>START VALUE" for each
of the 55 parameters, the values a new instance starts with; exit status 1 when the
listing does not have 55 of them."""
import re
import sys

# index, name (words with single blanks), an optional unit, min, max, start value, and
# the description after them.
ROW = re.compile(r'^\s*(\d+)\s+(\S(?:.*?\S)?)\s{2,}(?:(\S+)\s+)?(-?[0-9.eE+-]+)\s+(-?[0-9.eE+-]+)\s+'
                 r'(-?[0-9.eE+-]+)(?:\s{2,}.*)?$')
rows = [m.groups() for m in map(ROW.match, sys.stdin.read().splitlines()[1:]) if m]
for index, name, _unit, _low, _high, start in rows:
    print("%s\t%s\t%s" % (index, name, start))
sys.exit(0 if len(rows) == 55 and [int(r[0]) for r in rows] == list(range(55)) else 1)
