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
                             that graphic fields carry; a picture stored as an
                             Access OLE object is compared by its image
  hex:BYTES                  the field's bytes
  YYYY-MM-DD                 that day at midnight
  YYYY-MM-DD HH:MM:SS[.mmm]  that moment, to the second
  HH:MM:SS[.mmm]             that time on 1899-12-30, to the second
                             (mdbtools prints dates it cannot show, such as
                             those before 1900, as "1900-01-00": not compared)
  a number                   as tests/support/expected.py compares numbers
  text without a form in CODEPAGE (the converter's ANSI code page, 1252 when
  not given; 65001 is UTF-8) is not compared.

Prints one line per difference (at most 20) and a summary; exit code 1 when a
value differs, 2 when the table cannot be read.
"""
import csv
import datetime
import io
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import expected as rules  # noqa: E402

FIELD = re.compile(r"^\s*\[(.*)\]\s+(.*?),?\s*$")


def moment(g):
    return datetime.datetime.strptime(g, "%Y-%m-%d %H:%M:%S")


def u32(data, at):
    return int.from_bytes(data[at:at + 4], "little")


def access_picture(data):
    """The picture inside an OLE object as Access stores an inserted one (the
    Access OLE header, an OLE 1.0 embedded object of class PBrush holding the
    bitmap, or Package holding the file), else None."""
    if data[:2] != b"\x15\x1c":
        return None
    ole = data[int.from_bytes(data[2:4], "little"):]
    at, names = 8, []
    for _ in range(3):  # class, topic and item names
        names.append(ole[at + 4:at + 4 + u32(ole, at)].rstrip(b"\0"))
        at += 4 + u32(ole, at)
    native = ole[at + 4:at + 4 + u32(ole, at)]
    if names[0] == b"PBrush":
        return native
    if names[0] != b"Package":
        return None
    at = native.index(b"\0", 2) + 1  # the label
    at = native.index(b"\0", at) + 1 + 4  # the file's path, the format
    at += 4 + u32(native, at)  # the path it unpacks to
    return native[at + 4:at + 4 + u32(native, at)]


def same(e, g, kind):
    want = rules.parse(e)
    if want.kind == "null":
        return g == "" or (kind == "Boolean" and g == "0")
    if rules.lines(e) == rules.lines(g):
        return True
    if kind == "Boolean" and want.kind == "logical":
        return g == ("1" if want.logical else "0")
    if want.kind == "binary":
        data = bytes.fromhex(g) if g else b""
        picture = access_picture(data)
        if picture is not None:
            # The table's value held the picture, maybe behind the picture header.
            header = rules.PICTURE_HEADER + len(picture).to_bytes(4, "little")
            return rules.binary_matches(e, picture) or rules.binary_matches(e, header + picture)
        return rules.binary_matches(e, data, picture_header=True)
    if want.kind == "hex":
        return g.lower() == e[4:]
    if kind == "DateTime" and want.kind in ("date", "timestamp", "time"):
        if want.before_year_one:
            return True  # no date of the Access calendar
        try:
            got = moment(g)
        except ValueError:
            return False
        # mdb-export prints whole seconds; a date carries no time at all.
        return rules.moments_match(want.moment(), got, 0 if want.kind == "date" else 1)
    if want.kind == "number" and rules.NUMBER.fullmatch(g):
        return rules.numbers_match(want.number, float(g))
    return False


def main():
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
    want = rules.read_rows(expected_csv)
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
            if not rules.representable(e, codec):
                continue
            if g.startswith("1900-01-00"):
                continue
            compared += 1
            kind = kinds[c] if c < len(kinds) else ""
            if not same(e, g, kind):
                problems.append(f"row {r} field {c + 1} ({kind}): expected {e[:60]!r}, got {g[:60]!r}")
    return rules.report(problems, f"{compared} values compared")


if __name__ == "__main__":
    sys.exit(main())
