#!/usr/bin/env python3
"""Writes general_legacy_codes.txt, the Jet 4 "General Legacy" sort codes of
U+0100..U+FFFF in this project's own table form, from the two code resources
of a Jackcess checkout (Apache-2.0; see NOTICE):

  make_general_legacy_codes.py JACKCESS/src/main/resources/com/healthmarketscience/jackcess > general_legacy_codes.txt

The resources list one character per line from U+0100 on, surrogates left out
(Jet computes their codes; computed here the same way).
"""
import os
import sys

HEADER = """\
# Jet 4 "General Legacy" sort codes of U+0100..U+FFFF (see NOTICE).
# A line gives the code point of its first field (hex), then one field per
# code point from there on:
#   -          ignored character
#   HH..       inline code bytes (simple character)
#   HH../EE..  inline bytes / extra bytes (international character)
#   HH../EE../F  inline / extra (possibly none) / kana flag F (2 or 3)
#   ^HH        unprintable character with its code
#   +HH        modifier added to the previous extra byte
"""


def surrogate_code(c):
    if c < 0xDC00:
        value = c - 10238
    else:
        off = (c - 0xDC00) % 1024
        value = c - (9992 if off < 8 else 9990 if off < 262 else 9988 if off < 516 else 9986 if off < 770 else 9984)
    return "%04X/3F" % value


def field(line):
    kind, rest = line[0], line[1:]
    parts = rest.split(",")
    pad = lambda h: ("0" + h if len(h) % 2 else h).upper()
    if kind == "X":
        return "-"
    if kind == "S":
        return pad(parts[0])
    if kind == "I":
        return pad(parts[0]) + "/" + pad(parts[1])
    if kind == "Z":
        return pad(parts[0]) + "/" + (pad(parts[1]) if parts[1] else "") + "/" + ("2" if parts[2] == "1" else "3")
    if kind == "U":
        return "^" + pad(parts[0])
    if kind == "P":
        return "+" + pad(parts[0])
    raise SystemExit("unknown code kind: " + line)


def main():
    src = sys.argv[1]
    lines = open(os.path.join(src, "index_codes_ext_genleg.txt")).read().split("\n")
    fields = []
    it = iter(lines)
    for c in range(0x100, 0x10000):
        fields.append(surrogate_code(c) if 0xD800 <= c < 0xE000 else field(next(it)))
    out = [HEADER]
    c = 0
    while c < len(fields):
        if fields[c] == "-":
            c += 1
            continue
        row = []
        start = c
        while c < len(fields) and len(row) < 16:
            # A run of ignored characters ends the line.
            if fields[c] == "-" and all(f == "-" for f in fields[c:c + 4]):
                break
            row.append(fields[c])
            c += 1
        out.append("%04X %s\n" % (start + 0x100, " ".join(row)))
    sys.stdout.write("".join(out))


main()
