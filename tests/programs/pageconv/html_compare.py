#!/usr/bin/python3
"""Compares the cells of a PAGECONV page with a table's expected CSV.

usage: html_compare.py PAGE.htm EXPECTED.csv

The page holds one table: the caption row, then one row per record, one cell
per field. Cell markup is read as a browser's parser would: "<br>" is a line
break and entities are resolved; the page is decoded as code page 1252 the
way Windows reads it. The CSV carries no types, so an expected value is
compared by its shape:

  same text                  equal (line breaks CR LF, CR and LF alike)
  ""                         the cell is empty
  bin:N:HASH with an <img>   the image file next to the page has N bytes and
                             that SHA-256 prefix; other binary values and hex:
                             values are not compared (raw bytes as text)
  true / false               the cell's text in any letter case
  YYYY-MM-DD                 the cell as M/D/YYYY
  YYYY-MM-DD HH:MM:SS[.mmm]  the cell as M/D/YYYY h:mm:ss AM/PM (the date alone
                             at midnight), to the second
  HH:MM:SS[.mmm]             the cell as h:mm:ss AM/PM, to the second
  a number                   within 1e-9 relative (15 digits) or 5e-5 (BCD)
  text without a code page 1252 form is not compared, nor a date before the
  year 1 (the date text has no form for it).

A column whose field name repeats an earlier one once written in code page
1252 (in any letter case) is skipped: fields are found by name, so it shows
the earlier field.

Prints one line per difference (at most 20) and a summary; exit code 1 when a
cell differs, 2 when the page cannot be read.
"""
import html
import math
import os
import re
import sys
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from expected import (BINARY_PREFIXES, DATE, NUMBER, STAMP, TIME, ambiguous_columns,  # noqa: E402
                      binary_matches, lines, read_rows, representable)

IMG = re.compile(r'<img src="([^"]*)" width="(\d+)" height="(\d+)">')
ROW = re.compile(r"<tr[^>]*>(.*?)</tr>", re.S)
CELL = re.compile(r"<td[^>]*>(.*?)</td>", re.S)


def text_of(markup):
    return html.unescape(markup.replace("<br>", "\n"))


def us_date(d):
    return f"{int(d.group(2))}/{int(d.group(3))}/{int(d.group(1)):04d}"


def us_time(h, m, s):
    hour = int(h)
    suffix = "AM" if hour < 12 else "PM"
    return f"{(hour + 11) % 12 + 1}:{m}:{s} {suffix}"


def check(markup, expected, folder):
    """None when the cell matches, else a description of the difference."""
    img = IMG.fullmatch(markup)
    if img:
        if not expected.startswith("bin:"):
            return f"picture where {expected[:40]!r} was expected"
        path = os.path.join(folder, urllib.parse.unquote(img.group(1)))
        if not os.path.isfile(path):
            return f"image {img.group(1)} missing"
        data = open(path, "rb").read()
        if not binary_matches(expected, data):
            return f"image {img.group(1)} differs ({len(data)} bytes)"
        return None
    got = lines(text_of(markup))
    want = lines(expected)
    if got == want:
        return None
    if expected.startswith(BINARY_PREFIXES):
        return None
    if expected == "":
        return f"expected no value, got {got[:60]!r}"
    if expected in ("true", "false"):
        return None if got.lower() == expected else f"got {got!r}"
    if expected.startswith("-") and DATE.match(expected):
        return None  # before the year 1
    stamp = STAMP.fullmatch(expected)
    if stamp:
        day = us_date(stamp)
        if stamp.group(4, 5, 6) == ("00", "00", "00") and got == day:
            return None
        return None if got == f"{day} {us_time(*stamp.group(4, 5, 6))}" else f"got {got!r}"
    date = DATE.fullmatch(expected)
    if date:
        return None if got == us_date(date) else f"got {got!r}"
    time = TIME.fullmatch(expected)
    if time:
        return None if got == us_time(*time.group(1, 2, 3)) else f"got {got!r}"
    if NUMBER.fullmatch(expected):
        try:
            value = float(got)
        except ValueError:
            return f"got {got!r}"
        want_value = float(expected)
        close = math.isclose(value, want_value, rel_tol=1e-9, abs_tol=1e-12) or abs(value - want_value) <= 5e-5
        return None if close else f"got {got!r}"
    if not representable(expected):
        return None  # not representable in the page's code page
    return f"got {got[:60]!r}"


def main(page_path, csv_path):
    sys.stdout.reconfigure(encoding="utf-8")
    try:
        page = open(page_path, "rb").read().decode("cp1252_windows")
    except OSError as e:
        print(f"cannot read page: {e}")
        return 2
    folder = os.path.dirname(os.path.abspath(page_path))
    rows = [CELL.findall(r) for r in ROW.findall(page)]
    expected = read_rows(csv_path)
    if not expected:
        print("empty CSV")
        return 2
    header, records = expected[0], expected[1:]
    if header == [""]:
        header = []
    problems = []
    ambiguous = ambiguous_columns(header)
    if not rows:
        problems.append("no caption row")
    else:
        got_header = [lines(text_of(c)) for c in rows[0]]
        for c, name in enumerate(header):
            if c >= len(got_header):
                problems.append(f"caption {c} missing")
            elif c not in ambiguous and check(rows[0][c], name, folder) is not None:
                problems.append(f"caption {c}: expected {name!r}, got {got_header[c]!r}")
    data = rows[1:]
    if len(data) != len(records):
        problems.append(f"{len(data)} records, expected {len(records)}")
    cells = 0
    for r, (row, want) in enumerate(zip(data, records), start=1):
        want = [] if want == [""] and not header else want
        if len(row) != len(header):
            problems.append(f"row {r}: {len(row)} cells, expected {len(header)}")
            continue
        for c, value in enumerate(want):
            if c in ambiguous:
                continue
            cells += 1
            why = check(row[c], value, folder)
            if why:
                problems.append(f"row {r} field {header[c]!r}: expected {value[:60]!r}, {why}")
    for p in problems[:20]:
        print(p)
    print(f"{cells} cells compared, {len(problems)} differences")
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
