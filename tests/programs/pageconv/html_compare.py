#!/usr/bin/python3
"""Compares the cells of a PAGECONV page with a table's expected CSV.

usage: html_compare.py PAGE.htm EXPECTED.csv

The page holds one table: the caption row, then one row per record, one cell
per field. Cell markup is read as a browser's parser would: "<br>" is a line
break and entities are resolved; the page is decoded in the charset its meta
element declares (windows-1252 the way Windows reads it, utf-8, gbk, ...);
bytes that are no character there (raw binary values shown as text) become
U+FFFD, as in a browser. The CSV carries no types, so an expected value is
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
  text without a form in the page's charset is not compared, nor a date
  before the year 1 (the date text has no form for it).

A column whose field name repeats an earlier one once written in the page's
charset (in any letter case) is skipped: fields are found by name, so it
shows the earlier field.

Prints one line per difference (at most 20) and a summary; exit code 1 when a
cell differs, 2 when the page cannot be read.
"""
import codecs
import csv
import datetime
import hashlib
import html
import math
import os
import re
import sys
import urllib.parse

DATE = re.compile(r"(-?\d{4})-(\d{2})-(\d{2})")
STAMP = re.compile(r"(-?\d{4}-\d{2}-\d{2}) (\d{2}):(\d{2}):(\d{2})(\.\d+)?")
TIME = re.compile(r"(\d{2}):(\d{2}):(\d{2})(\.\d+)?")
NUMBER = re.compile(r"-?\d+(\.\d+)?(e-?\d+)?")
IMG = re.compile(r'<img src="([^"]*)" width="(\d+)" height="(\d+)">')
ROW = re.compile(r"<tr[^>]*>(.*?)</tr>", re.S)
CELL = re.compile(r"<td[^>]*>(.*?)</td>", re.S)
CHARSET = re.compile(rb"charset=([A-Za-z0-9_-]+)")


def _cp1252_windows(name):
    """Code page 1252 as Windows reads it: the five undefined bytes are C1 controls."""
    if name != "cp1252_windows":
        return None
    import encodings.cp1252 as base
    table = "".join(chr(i) if base.decoding_table[i] == "\ufffe" else base.decoding_table[i]
                    for i in range(256))
    enc = codecs.charmap_build(table)
    return codecs.CodecInfo(name=name, encode=lambda s, e="strict": codecs.charmap_encode(s, e, enc),
                            decode=lambda b, e="strict": codecs.charmap_decode(b, e, table))


codecs.register(_cp1252_windows)


def lines(text):
    return text.replace("\r\n", "\n").replace("\r", "\n")


def text_of(markup):
    return html.unescape(markup.replace("<br>", "\n"))


def us_date(d):
    return f"{int(d.group(2))}/{int(d.group(3))}/{int(d.group(1)):04d}"


def us_time(h, m, s):
    hour = int(h)
    suffix = "AM" if hour < 12 else "PM"
    return f"{(hour + 11) % 12 + 1}:{m}:{s} {suffix}"


def codec_of(page_bytes):
    """The Python codec of the page's declared charset."""
    m = CHARSET.search(page_bytes[:1000])
    label = m.group(1).decode("ascii").lower() if m else "windows-1252"
    if label == "windows-1252":
        return "cp1252_windows"
    if label.startswith("windows-"):
        return "cp" + label[len("windows-"):]
    return label


def check(markup, expected, folder, codec):
    """None when the cell matches, else a description of the difference."""
    img = IMG.fullmatch(markup)
    if img:
        if not expected.startswith("bin:"):
            return f"picture where {expected[:40]!r} was expected"
        _, size, digest = expected.split(":")
        path = os.path.join(folder, urllib.parse.unquote(img.group(1)))
        if not os.path.isfile(path):
            return f"image {img.group(1)} missing"
        data = open(path, "rb").read()
        if len(data) != int(size) or hashlib.sha256(data).hexdigest()[:16] != digest:
            return f"image {img.group(1)} differs ({len(data)} bytes)"
        return None
    got = lines(text_of(markup))
    want = lines(expected)
    if got == want:
        return None
    if expected.startswith(("bin:", "hex:")):
        return None
    if expected == "":
        return f"expected no value, got {got[:60]!r}"
    if expected in ("true", "false"):
        return None if got.lower() == expected else f"got {got!r}"
    if expected.startswith("-") and DATE.match(expected):
        return None  # before the year 1
    stamp = STAMP.fullmatch(expected)
    if stamp:
        day = us_date(DATE.fullmatch(stamp.group(1)))
        if (stamp.group(2), stamp.group(3), stamp.group(4)) == ("00", "00", "00") and got == day:
            return None
        return None if got == f"{day} {us_time(*stamp.group(2, 3, 4))}" else f"got {got!r}"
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
    try:
        expected.encode(codec)
    except UnicodeEncodeError:
        return None  # not representable in the page's code page
    return f"got {got[:60]!r}"


def main(page_path, csv_path):
    sys.stdout.reconfigure(encoding="utf-8")
    try:
        raw = open(page_path, "rb").read()
        codec = codec_of(raw)
        page = raw.decode(codec, errors="replace")
    except (OSError, LookupError) as e:
        print(f"cannot read page: {e}")
        return 2
    folder = os.path.dirname(os.path.abspath(page_path))
    rows = [CELL.findall(r) for r in ROW.findall(page)]
    with open(csv_path, newline="", encoding="utf-8") as f:
        expected = list(csv.reader(f))
    if not expected:
        print("empty CSV")
        return 2
    header, records = expected[0], expected[1:]
    if header == [""]:
        header = []
    problems = []
    seen, ambiguous = set(), set()
    for c, name in enumerate(header):
        key = name.encode(codec, errors="replace").upper()
        if key in seen:
            ambiguous.add(c)
        seen.add(key)
    if not rows:
        problems.append("no caption row")
    else:
        got_header = [lines(text_of(c)) for c in rows[0]]
        for c, name in enumerate(header):
            if c >= len(got_header):
                problems.append(f"caption {c} missing")
            elif c not in ambiguous and check(rows[0][c], name, folder, codec) is not None:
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
            why = check(row[c], value, folder, codec)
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
