"""The conventions of the shared tables' expected CSVs, for the comparers that
hold a converter's output against them (see expected/README.md beside the CSVs).

Importing this module registers the codec "cp1252_windows": code page 1252 as
Windows reads it, its five undefined bytes being C1 controls.
"""
import codecs
import csv
import hashlib
import re
import sys

# Value forms of the CSVs; match them with fullmatch.
DATE = re.compile(r"(-?\d{4})-(\d{2})-(\d{2})")
STAMP = re.compile(r"(-?\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})(\.\d+)?")
TIME = re.compile(r"(\d{2}):(\d{2}):(\d{2})(\.\d+)?")
NUMBER = re.compile(r"-?\d+(\.\d+)?([eE][-+]?\d+)?")
BINARY_PREFIXES = ("bin:", "hex:")


def _cp1252_windows(name):
    if name != "cp1252_windows":
        return None
    import encodings.cp1252 as base
    table = "".join(chr(i) if base.decoding_table[i] == "\ufffe" else base.decoding_table[i] for i in range(256))
    enc = codecs.charmap_build(table)
    return codecs.CodecInfo(name=name, encode=lambda s, e="strict": codecs.charmap_encode(s, e, enc),
                            decode=lambda b, e="strict": codecs.charmap_decode(b, e, table))


codecs.register(_cp1252_windows)


def read_rows(path):
    """All rows of an expected CSV, the caption row first."""
    csv.field_size_limit(sys.maxsize)
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def lines(text):
    """Text with CR LF and CR line ends as LF."""
    return text.replace("\r\n", "\n").replace("\r", "\n")


def representable(text, codec="cp1252_windows"):
    """Whether text has a form in the code page (text without one is not compared)."""
    try:
        text.encode(codec)
    except UnicodeEncodeError:
        return False
    return True


def ambiguous_columns(header, codec="cp1252_windows"):
    """Columns whose name, in the code page and ignoring case, repeats an
    earlier one: a reader finding fields by name shows the earlier field there."""
    seen, ambiguous = set(), set()
    for c, name in enumerate(header):
        key = name.encode(codec, errors="replace").upper()
        if key in seen:
            ambiguous.add(c)
        seen.add(key)
    return ambiguous


def binary_matches(expected, data):
    """Whether data fits an expected "bin:<size>:<first 16 hex digits of its SHA-256>"."""
    _, size, digest = expected.split(":")
    return len(data) == int(size) and hashlib.sha256(data).hexdigest()[:16] == digest
