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
                             at midnight, h:mm without seconds), to the second
  HH:MM:SS[.mmm]             the cell as h:mm:ss AM/PM (h:mm without seconds)
  a number                   as tests/support/expected.py compares numbers,
                             read as shown ($1,199.50, ($40.00), 1,000);
                             money to the half cent (two decimals shown)
  text without a form in the page's charset is not compared, nor a date
  before the year 1 (the date text has no form for it).

A column whose field name repeats an earlier one once written in the page's
charset (in any letter case) is skipped: fields are found by name, so it
shows the earlier field.

Prints one line per difference (at most 20) and a summary; exit code 1 when a
cell differs, 2 when the page cannot be read.
"""
import html
import os
import re
import sys
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import expected as rules  # noqa: E402

IMG = re.compile(r'<img src="([^"]*)" width="(\d+)" height="(\d+)">')
ROW = re.compile(r"<tr[^>]*>(.*?)</tr>", re.S)
CELL = re.compile(r"<t([dh])(?:\s[^>]*)?>(.*?)</t\1>", re.S)
CHARSET = re.compile(rb"charset=([A-Za-z0-9_-]+)")


def text_of(markup):
    return html.unescape(markup.replace("<br>", "\n"))


def us_date(v):
    return f"{v.month}/{v.day}/{v.year:04d}"


def us_time(v):
    """h:mm:ss AM/PM, or h:mm AM/PM when the time has no seconds (as a value
    is shown: with its seconds when it has them)."""
    suffix = "AM" if v.hour < 12 else "PM"
    seconds = f":{v.second:02d}" if v.second else ""
    return f"{(v.hour + 11) % 12 + 1}:{v.minute:02d}{seconds} {suffix}"


# A number as shown in US settings: money with its symbol, thousands
# separators, a negative amount in parentheses.
SHOWN_NUMBER = re.compile(r"(-?)\(?\$?(-?[0-9][0-9,]*(?:\.[0-9]+)?(?:[eE][-+]?[0-9]+)?)\)?")


def shown_number(text):
    """The number a cell shows, or None."""
    m = SHOWN_NUMBER.fullmatch(text.strip())
    if not m:
        return None
    value = float(m.group(2).replace(",", ""))
    negative = m.group(1) == "-" or text.strip().startswith("(")
    return -value if negative else value


def codec_of(page_bytes):
    """The Python codec of the page's declared charset."""
    m = CHARSET.search(page_bytes[:1000])
    label = m.group(1).decode("ascii").lower() if m else "windows-1252"
    if label == "windows-1252":
        return "cp1252_windows"
    if label.startswith("windows-"):
        return "cp" + label[len("windows-"):]
    return label


# The control bytes a page or document leaves out (C0 but tab, CR and LF).
CONTROLS = re.compile("[\x00-\x08\x0b\x0c\x0e-\x1f]")


def check(markup, expected, folder, codec):
    """None when the cell matches, else a description of the difference."""
    if not expected.startswith(("bin:", "hex:")):
        expected = CONTROLS.sub("", expected)
    img = IMG.fullmatch(markup)
    if img:
        if not expected.startswith("bin:"):
            return f"picture where {expected[:40]!r} was expected"
        path = os.path.join(folder, urllib.parse.unquote(img.group(1)))
        if not os.path.isfile(path):
            return f"image {img.group(1)} missing"
        data = open(path, "rb").read()
        if not rules.binary_matches(expected, data):
            return f"image {img.group(1)} differs ({len(data)} bytes)"
        return None
    got = rules.lines(text_of(markup))
    if got == rules.lines(expected):
        return None
    want = rules.parse(expected)
    if want.kind in ("binary", "hex") or want.before_year_one:
        return None  # raw bytes shown as text; a date the date text has no form for
    if want.kind == "null":
        return f"expected no value, got {got[:60]!r}"
    if want.kind == "logical":
        return None if got.lower() == expected else f"got {got!r}"
    if want.kind == "timestamp":
        day = us_date(want)
        if want.clock() == "00:00:00" and got == day:
            return None
        return None if got == f"{day} {us_time(want)}" else f"got {got!r}"
    if want.kind == "date":
        return None if got == us_date(want) else f"got {got!r}"
    if want.kind == "time":
        return None if got == us_time(want) else f"got {got!r}"
    if want.kind == "number":
        value = shown_number(got)
        if value is None:
            return f"got {got!r}"
        # Money shows the currency's two decimals: to the half cent.
        if "$" in got and abs(value - want.number) <= 0.005 + 1e-9:
            return None
        return None if rules.numbers_match(want.number, value) else f"got {got!r}"
    if not rules.representable(expected, codec):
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
    rows = [[markup for _, markup in CELL.findall(r)] for r in ROW.findall(page)]
    expected = rules.read_rows(csv_path)
    if not expected:
        print("empty CSV")
        return 2
    header, records = expected[0], expected[1:]
    if header == [""]:
        header = []
    problems = []
    ambiguous = rules.ambiguous_columns(header, codec)
    if not rows:
        problems.append("no caption row")
    else:
        got_header = [rules.lines(text_of(c)) for c in rows[0]]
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
    return rules.report(problems, f"{cells} cells compared")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
