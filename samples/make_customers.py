#!/usr/bin/env python3
"""Writes samples/customers.dbf + .dbt: a small dBase III table with a memo, in code page 1252.

The data is made up for this project. Run from anywhere: python3 samples/make_customers.py
"""
import datetime
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIELDS = [("ID", "N", 6, 0), ("NAME", "C", 24, 0), ("CITY", "C", 16, 0), ("BALANCE", "N", 10, 2),
          ("SINCE", "D", 8, 0), ("ACTIVE", "L", 1, 0), ("NOTES", "M", 10, 0)]
ROWS = [
    (1, "Müller & Söhne", "Zürich", 1520.5, datetime.date(1998, 3, 14), True, "Pays on time.\r\nPrefers mail."),
    (2, "Café Olé", "Montréal", -42.25, datetime.date(2001, 11, 2), False, ""),
    (3, "Smith <Trading>", "Leeds", 0.0, None, True, "Key account since the merger."),
    (4, "Åsa Björk", "Göteborg", 99999.99, datetime.date(1989, 12, 31), None, None),
]


def main():
    memo = bytearray(512)  # block 0: header
    records = bytearray()
    for row in ROWS:
        rec = bytearray(b" ")
        for (name, ftype, length, dec), value in zip(FIELDS, row):
            if value is None:
                cell = b" " * length
            elif ftype == "N":
                cell = (f"{value:.{dec}f}" if dec else str(value)).rjust(length).encode("ascii")
            elif ftype == "C":
                cell = value.encode("cp1252").ljust(length, b" ")
            elif ftype == "D":
                cell = value.strftime("%Y%m%d").encode("ascii")
            elif ftype == "L":
                cell = b"T" if value else b"F"
            else:  # memo: block number of the text, or blank
                if value:
                    block = len(memo) // 512
                    text = value.encode("cp1252") + b"\x1a\x1a"
                    memo += text + b"\0" * (-len(text) % 512)
                    cell = str(block).rjust(length).encode("ascii")
                else:
                    cell = b" " * length
            rec += cell
        records += rec
    struct.pack_into("<I", memo, 0, len(memo) // 512)
    memo[16] = 0x03  # dBase III memo version byte

    header_size = 32 + 32 * len(FIELDS) + 1
    record_size = 1 + sum(f[2] for f in FIELDS)
    header = bytearray(32)
    header[0] = 0x83
    header[1:4] = bytes([1998 - 1900, 3, 14])
    struct.pack_into("<IHH", header, 4, len(ROWS), header_size, record_size)
    header[29] = 0x03  # language driver: Windows ANSI (1252)
    for name, ftype, length, dec in FIELDS:
        desc = bytearray(32)
        desc[0:len(name)] = name.encode("ascii")
        desc[11] = ord(ftype)
        desc[16], desc[17] = length, dec
        header += desc
    header += b"\r"
    with open(os.path.join(HERE, "customers.dbf"), "wb") as f:
        f.write(header + records + b"\x1a")
    with open(os.path.join(HERE, "customers.dbt"), "wb") as f:
        f.write(memo)


if __name__ == "__main__":
    main()
