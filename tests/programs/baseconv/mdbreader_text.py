#!/usr/bin/python3
"""Compares the field names and text values of one table, as mdb-reader reads
it (the JSON of tests/node/jet_read.mjs), with a table's expected CSV.

usage: mdbreader_text.py READ.json TABLE EXPECTED.csv

Fields are compared by position. Text and memo values must equal the CSV's
(line breaks CR LF, CR and LF alike; an empty CSV cell is a null or empty
value); other kinds are left to mdb_compare.py. Prints one line per
difference (at most 20) and a summary; exit code 1 when something differs.
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import expected as rules  # noqa: E402


def main(json_path, table, csv_path):
    sys.stdout.reconfigure(encoding="utf-8")
    with open(json_path, encoding="utf-8") as f:
        got = json.load(f)["tables"][table]
    want = rules.read_rows(csv_path)
    problems = []
    names = [c["name"] for c in got["columns"]]
    if names != want[0]:
        problems.append(f"field names {names!r}, expected {want[0]!r}")
    if len(got["rows"]) != len(want) - 1:
        problems.append(f"{len(got['rows'])} rows, expected {len(want) - 1}")
    compared = 0
    for r, (row, expected) in enumerate(zip(got["rows"], want[1:]), start=1):
        for c, column in enumerate(got["columns"]):
            if column["type"] not in ("text", "memo") or c >= len(expected):
                continue
            value = row.get(column["name"]) or ""
            compared += 1
            if rules.lines(value) != rules.lines(expected[c]):
                problems.append(f"row {r} field {column['name']!r}: expected {expected[c][:40]!r}, got {value[:40]!r}")
    return rules.report(problems, f"{compared} text values compared")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
