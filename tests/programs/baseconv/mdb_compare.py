#!/usr/bin/python3
"""Compares one table of an Access database, as mdb-export reads it, with a
table's expected CSV.

usage: mdb_compare.py FILE.mdb TABLE EXPECTED.csv [CODEPAGE]

Fields are compared by position (the database table has one field per source
field, in order). mdb-export prints the values; mdb-schema gives the field
types. The CSV carries no types, so an expected value is compared by its shape:

  same text                  equal (line breaks CR LF, CR and LF alike)
  ""                         Null (a Boolean field, which cannot be Null, 0)
  true / false               1 / 0
  bin:N:HASH                 the field's bytes have N bytes and that SHA-256
                             prefix, with or without the 8-byte picture header
                             that graphic fields carry
  hex:BYTES                  the field's bytes
  YYYY-MM-DD                 that day at midnight
  YYYY-MM-DD HH:MM:SS[.mmm]  that moment, to the second
  HH:MM:SS[.mmm]             that time on 1899-12-30, to the second
                             (mdbtools prints dates it cannot show, such as
                             those before 1900, as "1900-01-00": not compared)
  a number                   within 1e-9 relative or 5e-5 (BCD)
  text without a form in CODEPAGE (the converter's ANSI code page, 1252 when
  not given; 65001 is UTF-8) is not compared.

Prints one line per difference (at most 20) and a summary; exit code 1 when a
value differs, 2 when the table cannot be read.
"""
import csv
import datetime
import hashlib
import io
import re
import subprocess
import sys

DATE = re.compile(r"^(\d{4})-(\d{2})-(\d{2})$")
STAMP = re.compile(r"^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})(\.\d+)?$")
TIME = re.compile(r"^(\d{2}):(\d{2}):(\d{2})(\.\d+)?$")
NUMBER = re.compile(r"^-?\d+(\.\d+)?([eE][-+]?\d+)?$")
FIELD = re.compile(r"^\s*\[(.*)\]\s+(.*?),?\s*$")


def lines(text):
    return text.replace("\r\n", "\n").replace("\r", "\n")


def moment(g):
    return datetime.datetime.strptime(g, "%Y-%m-%d %H:%M:%S")


def near(expected, got_text, seconds):
    try:
        got = moment(got_text)
    except ValueError:
        return False
    return abs((got - expected).total_seconds()) <= seconds


def with_fraction(base, fraction):
    return base + datetime.timedelta(seconds=float(fraction)) if fraction else base


def same(e, g, kind):
    if e == "":
        return g == "" or (kind == "Boolean" and g == "0")
    if lines(e) == lines(g):
        return True
    if kind == "Boolean" and e in ("true", "false"):
        return g == ("1" if e == "true" else "0")
    if e.startswith("bin:"):
        _, n, digest = e.split(":")
        data = bytes.fromhex(g) if g else b""
        for b in (data, data[8:] if data[:4] == b"\x01\x00\x00\x01" else None):
            if b is not None and len(b) == int(n) and hashlib.sha256(b).hexdigest()[:16] == digest:
                return True
        return False
    if e.startswith("hex:"):
        return g.lower() == e[4:]
    m = DATE.match(e)
    if m and kind == "DateTime":
        return near(datetime.datetime(int(m[1]), int(m[2]), int(m[3])), g, 0)
    m = STAMP.match(e)
    if m and kind == "DateTime":
        base = datetime.datetime(*(int(m[i]) for i in range(1, 7)))
        return near(with_fraction(base, m[7]), g, 1)
    m = TIME.match(e)
    if m and kind == "DateTime":
        base = datetime.datetime(1899, 12, 30, int(m[1]), int(m[2]), int(m[3]))
        return near(with_fraction(base, m[4]), g, 1)
    if NUMBER.match(e) and NUMBER.match(g):
        a, b = float(e), float(g)
        return abs(a - b) <= max(1e-9 * max(abs(a), abs(b)), 5e-5)
    return False


def main():
    csv.field_size_limit(sys.maxsize)
    mdb, table, expected_csv = sys.argv[1:4]
    code_page = sys.argv[4] if len(sys.argv) > 4 else "1252"
    codec = "utf-8" if code_page == "65001" else "cp" + code_page
    try:
        schema = subprocess.run(["mdb-schema", "-T", table, mdb, "access"], check=True,
                                capture_output=True, text=True).stdout
        exported = subprocess.run(["mdb-export", "-D", "%Y-%m-%d %H:%M:%S", "-T", "%Y-%m-%d %H:%M:%S", "-b", "hex",
                                   mdb, table],
                                  check=True, capture_output=True, text=True, encoding="utf-8").stdout
    except (subprocess.CalledProcessError, OSError) as e:
        print(f"cannot read {mdb}: {e}")
        return 2
    kinds = []
    for line in schema.splitlines():
        m = FIELD.match(line)
        if m:
            kinds.append(m[2].split(" (")[0].replace(" NOT NULL", ""))
    got = list(csv.reader(io.StringIO(exported, newline="")))
    with open(expected_csv, newline="", encoding="utf-8") as f:
        want = list(csv.reader(f))
    problems = []
    if len(got) != len(want):
        problems.append(f"{len(got) - 1} rows, expected {len(want) - 1}")
    compared = 0
    for r, (wrow, grow) in enumerate(zip(want[1:], got[1:]), start=1):
        # A one-field table prints a Null as an empty line.
        wrow = wrow if wrow != [] else [""]
        grow = grow if grow != [] else [""]
        if len(wrow) != len(grow):
            problems.append(f"row {r}: {len(grow)} fields, expected {len(wrow)}")
            continue
        for c, (e, g) in enumerate(zip(wrow, grow)):
            try:
                e.encode(codec)
            except UnicodeEncodeError:
                continue
            if g.startswith("1900-01-00"):
                continue
            compared += 1
            kind = kinds[c] if c < len(kinds) else ""
            if not same(e, g, kind):
                problems.append(f"row {r} field {c + 1} ({kind}): expected {e[:60]!r}, got {g[:60]!r}")
    for p in problems[:20]:
        print(p)
    print(f"{compared} values compared, {len(problems)} differences")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
