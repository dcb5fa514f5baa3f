#!/usr/bin/python3
"""Compares what xlrd reads from a SHEETCONV worksheet with a table's expected CSV.

usage: xlrd_compare.py FILE.xls EXPECTED.csv

The worksheet holds the caption row (row 0), a blank row (row 1) and one row
per record from row 2 on, one column per field. Every expected cell is checked
against the cell xlrd reads, by the kind of value:

  empty (null)            no cell, or a blank or empty text cell
  bin:... / hex:...       not compared (binary data, pictures)
  true / false            the text True / False
  number                  a number cell within 1e-9 relative (field text carries 15 digits)
  YYYY-MM-DD[ HH:MM:SS]   a date cell with that date (and time to the second)
  HH:MM:SS                a date cell with that time of day
  any other text          a text cell holding the first 255 characters, when the
                          text is written in code page 1252; else not compared

Prints one line per difference (at most 20) and a summary; exit code 1 when a
cell differs, 2 when xlrd cannot open the file.
"""
import csv
import datetime
import math
import re
import sys

import xlrd

DATE = re.compile(r"^-?\d{4}-\d{2}-\d{2}$")
STAMP = re.compile(r"^(\d{4}-\d{2}-\d{2}) (\d{2}:\d{2}:\d{2})(\.\d+)?$")
TIME = re.compile(r"^(\d{2}:\d{2}:\d{2})(\.\d+)?$")
NUMBER = re.compile(r"^-?\d+(\.\d+)?$")


def cell_date(book, cell):
    return xlrd.xldate.xldate_as_datetime(cell.value, book.datemode)


def check(book, cell, expected):
    """None when the cell matches, else a description of the difference."""
    kind = cell.ctype if cell is not None else xlrd.XL_CELL_EMPTY
    value = cell.value if cell is not None else None
    if expected == "":
        if kind in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK) or value == "":
            return None
        return f"expected no value, got {value!r}"
    if expected.startswith(("bin:", "hex:")):
        return None
    if expected in ("true", "false"):
        return None if kind == xlrd.XL_CELL_TEXT and value.lower() == expected else f"got {value!r}"
    if NUMBER.match(expected):
        if kind not in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
            return f"expected number {expected}, got {value!r}"
        want = float(expected)
        return None if math.isclose(value, want, rel_tol=1e-9, abs_tol=1e-9) else f"got {value!r}"
    stamp = STAMP.match(expected)
    if DATE.match(expected) or stamp:
        if kind != xlrd.XL_CELL_DATE:
            return f"expected date {expected}, got {value!r}"
        if value < 61:  # before 1900-03-01 readers count Excel's phantom 29 Feb 1900
            return None
        got = cell_date(book, cell)
        text = got.date().isoformat() if not stamp else got.strftime("%Y-%m-%d %H:%M:%S")
        want = expected if not stamp else f"{stamp.group(1)} {stamp.group(2)}"
        return None if text == want else f"got {text}"
    time = TIME.match(expected)
    if time:
        if kind != xlrd.XL_CELL_DATE:
            return f"expected time {expected}, got {value!r}"
        seconds = round((value - math.floor(value)) * 86400)
        got = (datetime.datetime(2000, 1, 1) + datetime.timedelta(seconds=seconds)).strftime("%H:%M:%S")
        return None if got == time.group(1) else f"got {got}"
    try:
        expected.encode("cp1252")
    except UnicodeEncodeError:
        return None
    if kind != xlrd.XL_CELL_TEXT:
        return f"expected text, got {value!r}"
    # The label holds at most 255 bytes of the table's text.
    want = expected[:255]
    return None if value == want or value.rstrip() == want.rstrip() else f"got {value[:60]!r}"


def main(xls_path, csv_path):
    sys.stdout.reconfigure(encoding="utf-8")
    try:
        book = xlrd.open_workbook(xls_path, formatting_info=True, encoding_override="cp1252")
    except Exception as e:  # noqa: BLE001
        print(f"open failed: {type(e).__name__}: {e}")
        return 2
    sheet = book.sheet_by_index(0)
    with open(csv_path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    header, records = rows[0] if rows else [], rows[1:]

    def cell(r, c):
        return sheet.cell(r, c) if r < sheet.nrows and c < sheet.ncols else None

    problems = []
    for c, name in enumerate(header):
        got = cell(0, c)
        if got is None or got.value.upper() != name.upper()[:255]:
            problems.append(f"caption {c}: expected {name!r}, got {got.value if got else None!r}")
    compared = 0
    for i, record in enumerate(records):
        for c, expected in enumerate(record):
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
    sys.exit(main(sys.argv[1], sys.argv[2]))
