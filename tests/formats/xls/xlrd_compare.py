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
  Boolean                 true or false
  text                    the text up to 32,767 characters, the most a cell
                          holds, its line breaks as LF (true/false in any
                          case); not compared
                          when the text has no code page 1252 form; a date
                          before 1900 as its text in the run's short date
                          format (M/d/yyyy)
  number                  as tests/support/expected.py compares numbers
  date                    the date (YYYY-MM-DD), the date and time to the second,
                          or the time of day (HH:MM:SS)
  bin:... / hex:...       binary values are not compared (a picture's cell is blank),
                          nor dates before the year 1

A column whose field name repeats an earlier one once written in CODEC is
skipped: fields are found by name, so it shows the earlier field.

Prints one line per difference (at most 20) and a summary; exit code 1 when a
cell differs, 2 when xlrd cannot open the file.
"""
import datetime
import math
import os
import sys

import xlrd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import expected as rules  # noqa: E402

CELL_CHARACTERS = 32767  # the most a cell holds

# The code page the run's text went through.
CODEC = "cp1252_windows"


def check(book, cell, expected):
    """None when the cell matches, else a description of the difference.

    The CSV carries no types, so the kind of the cell xlrd reads decides how
    the expected text is read."""
    kind = cell.ctype if cell is not None else xlrd.XL_CELL_EMPTY
    value = cell.value if cell is not None else None
    want = rules.parse(expected)
    if want.kind in ("binary", "hex") or want.before_year_one:
        return None
    if kind in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK) or (kind == xlrd.XL_CELL_TEXT and value == ""):
        return None if want.kind == "null" else "no value"
    if want.kind == "null":
        return f"expected no value, got {value!r}"
    if kind == xlrd.XL_CELL_BOOLEAN:
        got = "true" if value else "false"
        return None if want.kind == "logical" and got == expected.lower() else f"got Boolean {got}"
    if kind == xlrd.XL_CELL_TEXT:
        if want.kind == "logical":
            return None if value.lower() == expected else f"got {value!r}"
        if not rules.representable(expected, CODEC):
            return None  # not representable in the worksheet's code page
        if want.kind in ("date", "timestamp") and want.year < 1900:
            day = f"{want.month}/{want.day}/{want.year:04d}"
            return None if value.split(" ")[0] == day else f"got {value!r} for a date before 1900"
        # Cells break lines with LF alone.
        lines = expected.replace("\r\n", "\n").replace("\r", "\n")
        return None if value == lines[:CELL_CHARACTERS] else f"got {value[:60]!r}"
    if kind == xlrd.XL_CELL_NUMBER:
        if want.kind != "number":
            return f"got number {value!r}"
        return None if rules.numbers_match(want.number, value) else f"got {value!r}"
    if kind == xlrd.XL_CELL_DATE:
        if want.kind == "time":
            seconds = round((value - math.floor(value)) * 86400)
            got = (datetime.datetime(2000, 1, 1) + datetime.timedelta(seconds=seconds)).strftime("%H:%M:%S")
            return None if got == want.clock() else f"got {got}"
        if want.kind not in ("date", "timestamp"):
            return f"got date {value!r}"
        got = xlrd.xldate.xldate_as_datetime(value, book.datemode)
        if want.kind == "timestamp":
            stamp = f"{want.year:04d}-{want.month:02d}-{want.day:02d} {want.clock()}"
            return None if got.strftime("%Y-%m-%d %H:%M:%S") == stamp else f"got {got}"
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
    rows = rules.read_rows(csv_path)
    header, records = rows[0] if rows else [], rows[1:]

    def cell(r, c):
        return sheet.cell(r, c) if r < sheet.nrows and c < sheet.ncols else None

    # Fields are found by name: a column whose name (as written in the code
    # page) repeats an earlier one shows that earlier field, so it is skipped.
    ambiguous = rules.ambiguous_columns(header, CODEC)

    problems = []
    for c, name in enumerate(header):
        got = cell(0, c)
        if not rules.representable(name, CODEC):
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
    return rules.report(problems, f"{len(records)} records, {compared} cells")


if __name__ == "__main__":
    args = sys.argv[1:]
    if args and args[0].startswith("--cp="):
        CODEC = args.pop(0)[len("--cp="):]
    sys.exit(main(args[0], args[1]))
