#!/usr/bin/python3
"""Compares what xlrd reads from a SHEETCONV worksheet with a table's expected CSV.

usage: xlrd_compare.py [--cp=CODEC] FILE.xls EXPECTED.csv

CODEC is the code page the run's text went through (a Python codec name,
default code page 1252): text without a form in it is not compared; with
utf-8 every text is.

The worksheet holds the caption row (row 0), a blank row (row 1) and one row
per record from row 2 on, one column per field. The CSV carries no types, so
the kind of cell xlrd reads decides how an expected value is compared:

  no cell, blank, ""      the expected value is empty (null)
  text                    the text up to 32,767 characters, the most a cell
                          holds (true/false in any case); not compared
                          when the text has no code page 1252 form; a date
                          before 1900 as its text in the run's short date
                          format (M/d/yyyy)
  number                  within 1e-9 relative (a field's text carries 15 digits)
  date                    the date (YYYY-MM-DD), the date and time to the second,
                          or the time of day (HH:MM:SS)
  bin:... / hex:...       binary values are not compared (pictures give no cell)

A column whose field name repeats an earlier one once written in CODEC is
skipped: fields are found by name, so it shows the earlier field.

Prints one line per difference (at most 20) and a summary; exit code 1 when a
cell differs, 2 when xlrd cannot open the file.
"""
import codecs
import csv
import datetime
import math
import re
import sys

import xlrd

DATE = re.compile(r"-?\d{4}-\d{2}-\d{2}")
STAMP = re.compile(r"(\d{4}-\d{2}-\d{2}) (\d{2}:\d{2}:\d{2})(\.\d+)?")
TIME = re.compile(r"(\d{2}:\d{2}:\d{2})(\.\d+)?")
NUMBER = re.compile(r"-?\d+(\.\d+)?")
EARLY = re.compile(r"(\d{4})-(\d{2})-(\d{2})( .*)?")


def _cp1252_windows(name):
    """Code page 1252 as Windows reads it: the five undefined bytes are C1 controls."""
    if name != "cp1252_windows":
        return None
    import encodings.cp1252 as base
    table = base.decoding_table
    table = "".join(chr(i) if table[i] == "\ufffe" else table[i] for i in range(256))
    enc = codecs.charmap_build(table)
    return codecs.CodecInfo(name=name, encode=lambda s, e="strict": codecs.charmap_encode(s, e, enc),
                            decode=lambda b, e="strict": codecs.charmap_decode(b, e, table))


codecs.register(_cp1252_windows)

# The code page the run's text went through.
CODEC = "cp1252_windows"


def check(book, cell, expected):
    """None when the cell matches, else a description of the difference.

    The CSV carries no types, so the kind of the cell xlrd reads decides how
    the expected text is read."""
    kind = cell.ctype if cell is not None else xlrd.XL_CELL_EMPTY
    value = cell.value if cell is not None else None
    if expected.startswith(("bin:", "hex:")):
        return None
    if kind in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK) or (kind == xlrd.XL_CELL_TEXT and value == ""):
        return None if expected == "" else "no value"
    if expected == "":
        return f"expected no value, got {value!r}"
    if kind == xlrd.XL_CELL_TEXT:
        if expected in ("true", "false"):
            return None if value.lower() == expected else f"got {value!r}"
        try:
            expected.encode(CODEC)
        except UnicodeEncodeError:
            return None  # not representable in the worksheet's code page
        early = EARLY.fullmatch(expected)
        if early and int(early.group(1)) < 1900:
            want = f"{int(early.group(2))}/{int(early.group(3))}/{early.group(1)}"
            return None if value.split(" ")[0] == want else f"got {value!r} for a date before 1900"
        want = expected[:32767]  # a cell holds at most 32,767 characters
        return None if value == want else f"got {value[:60]!r}"
    if kind == xlrd.XL_CELL_NUMBER:
        if not NUMBER.fullmatch(expected):
            return f"got number {value!r}"
        want = float(expected)
        return None if math.isclose(value, want, rel_tol=1e-9, abs_tol=1e-9) else f"got {value!r}"
    if kind == xlrd.XL_CELL_DATE:
        stamp = STAMP.fullmatch(expected)
        time = TIME.fullmatch(expected)
        if time:
            seconds = round((value - math.floor(value)) * 86400)
            got = (datetime.datetime(2000, 1, 1) + datetime.timedelta(seconds=seconds)).strftime("%H:%M:%S")
            return None if got == time.group(1) else f"got {got}"
        if not (DATE.fullmatch(expected) or stamp):
            return f"got date {value!r}"
        got = xlrd.xldate.xldate_as_datetime(value, book.datemode)
        if stamp:
            return None if got.strftime("%Y-%m-%d %H:%M:%S") == f"{stamp.group(1)} {stamp.group(2)}" else f"got {got}"
        return None if got.date().isoformat() == expected else f"got {got.date()}"
    return f"unexpected cell kind {kind}"


def main(xls_path, csv_path):
    sys.stdout.reconfigure(encoding="utf-8")
    try:
        book = xlrd.open_workbook(xls_path, formatting_info=True)
    except Exception as e:  # noqa: BLE001
        print(f"open failed: {type(e).__name__}: {e}")
        return 2
    sheet = book.sheet_by_index(0)
    with open(csv_path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    header, records = rows[0] if rows else [], rows[1:]

    def cell(r, c):
        return sheet.cell(r, c) if r < sheet.nrows and c < sheet.ncols else None

    # Fields are found by name: a column whose name (as written in the code
    # page) repeats an earlier one shows that earlier field, so it is skipped.
    seen, ambiguous = set(), set()
    for c, name in enumerate(header):
        key = name.encode(CODEC, errors="replace").upper()
        if key in seen:
            ambiguous.add(c)
        seen.add(key)

    problems = []
    for c, name in enumerate(header):
        got = cell(0, c)
        try:
            name.encode(CODEC)
        except UnicodeEncodeError:
            continue
        if got is None or got.value.upper() != name.upper():
            problems.append(f"caption {c}: expected {name!r}, got {got.value if got else None!r}")
    compared = 0
    for i, record in enumerate(records):
        for c, expected in enumerate(record):
            if c in ambiguous:
                continue
            diff = check(book, cell(i + 2, c), expected)
            compared += 1
            if diff:
                problems.append(f"row {i + 1} {header[c]!r}: {diff} (expected {expected[:60]!r})")
    if sheet.nrows - 2 > len(records) and records:
        problems.append(f"{sheet.nrows - 2} record rows, expected {len(records)}")
    for p in problems[:20]:
        print(p)
    print(f"{len(records)} records, {compared} cells, {len(problems)} differences")
    return 1 if problems else 0


if __name__ == "__main__":
    args = sys.argv[1:]
    if args and args[0].startswith("--cp="):
        CODEC = args.pop(0)[len("--cp="):]
    sys.exit(main(args[0], args[1]))
