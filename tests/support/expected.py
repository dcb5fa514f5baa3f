"""The conventions of the shared tables' expected CSVs, for the comparers that
hold a converter's output against them (see expected/README.md beside the CSVs).

The CSV carries no types: parse() tells a value's kind by its shape, and the
comparers ask the rules here how a reader may show it:

  ""                         null (an empty string looks the same)
  true / false               a logical
  bin:N:HASH                 binary data: N bytes, that SHA-256 prefix
  hex:BYTES                  a bytes field, all its bytes
  YYYY-MM-DD                 a date; years before 1 (-0001 is 2 BC) have no
                             form in the readers' calendars
  YYYY-MM-DD HH:MM:SS[.mmm]  a timestamp, compared to the second
  HH:MM:SS[.mmm]             a time of day, compared to the second
  a number                   within 1e-9 relative (15 digits), or 5e-5 apart:
                             BCD values pass through a four-decimal currency
  anything else              text; line ends CR LF, CR and LF alike

Importing this module registers the codec "cp1252_windows": code page 1252 as
Windows reads it, its five undefined bytes being C1 controls; and lets the csv
module read fields of any length.
"""
import codecs
import csv
import datetime
import hashlib
import math
import re
import sys
from dataclasses import dataclass

# Value forms of the CSVs; match them with fullmatch.
DATE = re.compile(r"(-?\d{4})-(\d{2})-(\d{2})")
STAMP = re.compile(r"(-?\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})(\.\d+)?")
TIME = re.compile(r"(\d{2}):(\d{2}):(\d{2})(\.\d+)?")
NUMBER = re.compile(r"-?\d+(\.\d+)?([eE][-+]?\d+)?")
BINARY_PREFIXES = ("bin:", "hex:")
# The header Borland puts before a picture in a memo file: 01 00 00 01 and a
# 4-byte length. The CSVs hold the image without it.
PICTURE_HEADER = b"\x01\x00\x00\x01"


def _cp1252_windows(name):
    if name != "cp1252_windows":
        return None
    import encodings.cp1252 as base
    table = "".join(chr(i) if base.decoding_table[i] == "\ufffe" else base.decoding_table[i] for i in range(256))
    enc = codecs.charmap_build(table)
    return codecs.CodecInfo(name=name, encode=lambda s, e="strict": codecs.charmap_encode(s, e, enc),
                            decode=lambda b, e="strict": codecs.charmap_decode(b, e, table))


codecs.register(_cp1252_windows)
csv.field_size_limit(sys.maxsize)  # memo values run past the csv module's default limit


@dataclass(frozen=True)
class Value:
    """An expected value and its kind: null, logical, binary, hex, date,
    timestamp, time, number or text."""
    kind: str
    text: str
    year: int = 0
    month: int = 0
    day: int = 0
    hour: int = 0
    minute: int = 0
    second: int = 0
    fraction: float = 0.0  # of a second, from the ".mmm" part

    @property
    def logical(self):
        return self.text == "true"

    @property
    def number(self):
        return float(self.text)

    @property
    def before_year_one(self):
        """A date or timestamp no reader's calendar shows."""
        return self.kind in ("date", "timestamp") and self.year < 1

    def moment(self):
        """The value as a datetime to the microsecond: a date at midnight, a
        time on 1899-12-30 (day 0 of the OLE and Excel calendars); None for a
        date before the year 1 and for other kinds."""
        if self.kind == "time":
            base = datetime.datetime(1899, 12, 30, self.hour, self.minute, self.second)
        elif self.kind in ("date", "timestamp") and not self.before_year_one:
            base = datetime.datetime(self.year, self.month, self.day, self.hour, self.minute, self.second)
        else:
            return None
        return base + datetime.timedelta(seconds=self.fraction)

    def clock(self):
        """HH:MM:SS of a timestamp or time, the fraction left off."""
        return f"{self.hour:02d}:{self.minute:02d}:{self.second:02d}"


def parse(text):
    """The Value that an expected CSV cell stands for."""
    if text == "":
        return Value("null", text)
    if text in ("true", "false"):
        return Value("logical", text)
    if text.startswith("bin:"):
        return Value("binary", text)
    if text.startswith("hex:"):
        return Value("hex", text)
    m = STAMP.fullmatch(text)
    if m:
        return Value("timestamp", text, *(int(g) for g in m.group(1, 2, 3, 4, 5, 6)),
                     fraction=float(m[7]) if m[7] else 0.0)
    m = DATE.fullmatch(text)
    if m:
        return Value("date", text, *(int(g) for g in m.group(1, 2, 3)))
    m = TIME.fullmatch(text)
    if m:
        return Value("time", text, hour=int(m[1]), minute=int(m[2]), second=int(m[3]),
                     fraction=float(m[4]) if m[4] else 0.0)
    if NUMBER.fullmatch(text):
        return Value("number", text)
    return Value("text", text)


def numbers_match(want, got):
    """Whether a number a reader shows is the expected one: within 1e-9
    relative (a field's text carries 15 digits), or 5e-5 apart (a BCD value
    passes through a currency of four decimals)."""
    return math.isclose(got, want, rel_tol=1e-9, abs_tol=1e-12) or abs(got - want) <= 5e-5


def moments_match(want, got, seconds=1):
    """Whether a datetime a reader shows is at most seconds from the expected one."""
    return abs((got - want).total_seconds()) <= seconds


def read_rows(path):
    """All rows of an expected CSV, the caption row first."""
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


def binary_matches(expected, data, picture_header=False):
    """Whether data fits an expected "bin:<size>:<first 16 hex digits of its
    SHA-256>"; with picture_header, also data that is such an image behind
    the 8-byte Borland picture header."""
    _, size, digest = expected.split(":")
    candidates = [data]
    if picture_header and data[:4] == PICTURE_HEADER:
        candidates.append(data[8:])
    return any(len(b) == int(size) and hashlib.sha256(b).hexdigest()[:16] == digest for b in candidates)


def report(problems, summary):
    """Prints the first 20 differences and the summary line; the comparer's
    exit code: 1 when something differs, else 0."""
    for p in problems[:20]:
        print(p)
    print(f"{summary}, {len(problems)} differences")
    return 1 if problems else 0
