#!/usr/bin/python3
"""Reads the table of a DOCCONV document and compares it with a table's
expected CSV, or prints its cells.

usage: rtf_compare.py READER DOCUMENT [EXPECTED.csv]

READER says who reads the table:
  rtf      DOCUMENT is the .rtf; read by the small RTF reader below (groups,
           control words, \\'hh, \\line, \\cell, \\row, pictures)
  lohtml   DOCUMENT is the XHTML that LibreOffice Writer made of the .rtf (its
           no-break spaces, which keep runs of blanks, read as blanks);
           LibreOffice shows a tab inside a value as a blank, so expected
           tabs are compared as blanks
  unrtf    DOCUMENT is the .rtf; unrtf turns it into HTML (in a scratch
           folder, for the picture files it writes), whose rows end at each
           </tr> (it leaves out some <tr>); a picture cell reads "<picture>"
  pandoc   DOCUMENT is the .rtf; pandoc turns it into HTML, whose table rows
           are taken as they stand. pandoc keeps no runs of blanks and no
           blanks or line breaks at the ends of a value, so both its cells
           and the expected values are compared with their blanks collapsed
           that way

Every reader gives rows of cells: the caption row, the blank row after the
captions (dropped), then one row per record.

With EXPECTED.csv the rows are laid out as an HTML table in the charset of
the document's code page (pictures saved as .bmp files beside it) and compared by the rules of the PAGECONV comparison
(tests/programs/pageconv/html_compare.py): exit code 0 when every cell
matches, 1 when a cell differs, 2 when the document cannot be read.
Without it the cells are printed, one per line with "\\n" for a line break,
and a line "--" after each row.
"""
import html
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "..", "support"), os.path.join(HERE, "..", "pageconv")]
import expected as rules  # noqa: E402  (registers the cp1252_windows codec)
import html_compare  # noqa: E402

SKIPPED = {b"fonttbl", b"colortbl", b"info", b"header", b"footer", b"stylesheet"}


CONTROL_WORD = re.compile(rb"([a-zA-Z]+)(-?\d+)? ?")


class Picture:
    def __init__(self, dib):
        self.dib = dib


def codec_of(data):
    """The codec of the document's \\ansicpg (1252 when it has none)."""
    m = re.search(rb"\\ansicpg(\d+)", data[:200])
    page = int(m.group(1)) if m else 1252
    return "cp1252_windows" if page == 1252 else "utf-8" if page == 65001 else f"cp{page}"


class Text:
    """The text of a cell: bytes in the document's code page and \\uN characters."""

    def __init__(self, codec):
        self.codec, self.parts, self.raw = codec, [], bytearray()

    def byte(self, b):
        self.raw.append(b)

    def char(self, c):
        self.flush()
        self.parts.append(c)

    def flush(self):
        if self.raw:
            self.parts.append(self.raw.decode(self.codec, errors="replace"))
            self.raw = bytearray()

    def value(self):
        self.flush()
        # UTF-16 surrogate pairs written as two \\uN become one character.
        return "".join(self.parts).encode("utf-16", "surrogatepass").decode("utf-16")


def read_rtf(data):
    """Rows of cells (str or Picture) of the RTF table in data (bytes)."""
    codec = codec_of(data)
    rows, row, text = [], [], Text(codec)
    pict = None  # (depth of the \pict group, its hex digits) while inside it
    picture = None  # the picture of the cell being read
    stack = [False]  # per group: its text is skipped
    star = False
    skip = 0  # fallback characters of a \uN still to skip
    i, n = 0, len(data)
    while i < n:
        c = data[i]
        if c == 0x7B:  # {
            stack.append(stack[-1])
            i += 1
        elif c == 0x7D:  # }
            if pict is not None and len(stack) == pict[0]:
                picture = Picture(bytes.fromhex(pict[1].decode("ascii")))
                pict = None
            if len(stack) > 1:
                stack.pop()
            i += 1
        elif c == 0x5C:  # backslash
            i += 1
            if i >= n:
                break
            c = data[i]
            if c in b"\\{}":
                if skip:
                    skip -= 1
                elif not stack[-1]:
                    text.byte(c)
                i += 1
            elif c == 0x27:  # \'hh
                if skip:
                    skip -= 1
                elif not stack[-1]:
                    text.byte(int(data[i + 1:i + 3], 16))
                i += 3
            elif chr(c).isalpha():
                m = CONTROL_WORD.match(data, i)
                word = m.group(1)
                i = m.end()
                if star or word in SKIPPED:
                    stack[-1] = True
                if word == b"pict":
                    stack[-1] = True
                    pict = (len(stack), bytearray())
                elif stack[-1]:
                    pass
                elif word == b"u":
                    text.char(chr(int(m.group(2)) & 0xFFFF))
                    skip = 1
                elif word == b"line":
                    text.char("\n")
                elif word == b"tab":
                    text.char("\t")
                elif word == b"pard":
                    text = Text(codec)
                elif word == b"cell":
                    row.append(picture if picture is not None else text.value())
                    text, picture = Text(codec), None
                elif word == b"row":
                    rows.append(row)
                    row, text = [], Text(codec)
                star = False
            else:
                star = c == 0x2A  # \*: the group is a destination
                if star:
                    stack[-1] = True
                i += 1
        elif c in (0x0D, 0x0A):
            i += 1
        else:
            if pict is not None:
                pict[1].append(c)
            elif skip:
                skip -= 1
            elif not stack[-1]:
                text.byte(c)
            i += 1
    return rows


TR = re.compile(r"<tr[^>]*>(.*?)</tr>", re.S)
TD = re.compile(r"<td[^>]*>(.*?)</td>", re.S)
TAG = re.compile(r"<[^>]+>")
BR = re.compile(r"<br\s*/?>\n?")


def html_cells(markup):
    return html.unescape(TAG.sub("", BR.sub("\n", markup)))


def blanks_of_lo(markup):
    """LibreOffice keeps a run of blanks by writing every blank after the
    first, and a leading one, as a no-break space: those read as blanks."""
    out = []
    for ch in markup:
        if ch == "\xa0" and (not out or out[-1] in (" ", ">")):
            ch = " "
        out.append(ch)
    return "".join(out)


def lo_cell(td):
    """A cell of LibreOffice's XHTML; an empty cell is a paragraph holding a
    lone no-break space."""
    return "" if html_cells(td) == "\xa0" else html_cells(blanks_of_lo(td))


def read_lohtml(page):
    return [[lo_cell(td) for td in TD.findall(tr)] for tr in TR.findall(page)]


def read_pandoc(path):
    result = subprocess.run(["pandoc", "-f", "rtf", "-t", "html", "--wrap=none", path],
                            capture_output=True)
    if result.returncode != 0:
        raise OSError(result.stderr.decode(errors="replace"))
    page = result.stdout.decode("utf-8")
    return [[html_cells(TD_P.sub(r"\1", td)) for td in TD_OR_TH.findall(tr)]
            for tr in TR.findall(page)]


def read_unrtf(path):
    with tempfile.TemporaryDirectory() as folder:
        result = subprocess.run(["unrtf", "--html", os.path.abspath(path)], capture_output=True,
                                cwd=folder)
    if result.returncode != 0:
        raise OSError(result.stderr.decode(errors="replace"))
    page = result.stdout.decode("utf-8", errors="replace")
    page = page[page.find("<table"):page.rfind("</table>")]
    rows = []
    for chunk in page.split("</tr>")[:-1]:
        rows.append(["<picture>" if "<img" in td else html_cells(td).strip("\n")
                     for td in TD.findall(chunk)])
    return rows


TD_P = re.compile(r"<p>(.*?)</p>", re.S)
TD_OR_TH = re.compile(r"<t[dh][^>]*>(.*?)</t[dh]>", re.S)


def collapse_blanks(text):
    """text as pandoc keeps it: runs of blanks made one, no blanks at the ends
    of a line, no empty lines at the ends of the value."""
    lines = [" ".join(line.split()) for line in rules.lines(text).split("\n")]
    return "\n".join(lines).strip("\n")


def tabs_as_blanks(text):
    """LibreOffice shows a tab as a blank, and a cell of blanks alone as empty."""
    text = text.replace("\t", " ")
    return "" if text.strip(" ") == "" else text


def transformed_csv(csv_path, folder, transform):
    """A copy of the expected CSV with transform applied to every value."""
    import csv
    rows = rules.read_rows(csv_path)
    path = os.path.join(folder, "expected.csv")
    with open(path, "w", newline="", encoding="utf-8") as f:
        csv.writer(f).writerows([rows[0]] + [[transform(v) for v in r] for r in rows[1:]])
    return path


def dib_size(dib):
    width = int.from_bytes(dib[4:8], "little", signed=True)
    height = int.from_bytes(dib[8:12], "little", signed=True)
    return width, abs(height)


def bmp_file(dib):
    """The BMP file of a device-independent bitmap."""
    header = int.from_bytes(dib[0:4], "little")
    bits = int.from_bytes(dib[14:16], "little")
    compression = int.from_bytes(dib[16:20], "little")
    used = int.from_bytes(dib[32:36], "little") if header >= 36 else 0
    masks = 12 if header == 40 and compression in (3, 6) else 0
    palette = (used or (1 << bits if bits <= 8 else 0)) * 4
    offset = 14 + header + masks + palette
    return (b"BM" + (14 + len(dib)).to_bytes(4, "little") + bytes(4) +
            offset.to_bytes(4, "little") + dib)


def write_page(rows, folder, codec):
    """rows as the HTML table that html_compare reads, in the charset of the
    document's code page (text without a form there is not compared);
    pictures beside it."""
    charset = "windows-1252" if codec == "cp1252_windows" else codec
    out = [f'<meta http-equiv="Content-Type" content="text/html; charset={charset}">', "<table>"]
    number = 0
    for row in rows:
        cells = []
        for cell in row:
            if isinstance(cell, Picture):
                number += 1
                name = f"img{number}.bmp"
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(bmp_file(cell.dib))
                w, h = dib_size(cell.dib)
                cells.append(f'<td><img src="{name}" width="{w}" height="{h}"></td>')
            else:
                cells.append("<td>" + html.escape(cell, quote=False).replace("\n", "<br>") + "</td>")
        out.append("<tr>" + "".join(cells) + "</tr>")
    out.append("</table>")
    path = os.path.join(folder, "page.htm")
    with open(path, "wb") as f:
        f.write("\n".join(out).encode(codec, errors="replace"))
    return path


def page_codec(reader, document, rows):
    """The codec of the document's code page; the XHTML that LibreOffice
    makes no longer tells it, so there it is UTF-8 when a cell holds text
    that code page 1252 cannot."""
    if reader != "lohtml":
        return codec_of(open(document, "rb").read(200))
    for row in rows:
        for cell in row:
            if isinstance(cell, str):
                try:
                    cell.encode("cp1252_windows")
                except UnicodeEncodeError:
                    return "utf-8"
    return "cp1252_windows"


def main(argv):
    if len(argv) not in (3, 4) or argv[1] not in ("rtf", "lohtml", "pandoc", "unrtf"):
        print(__doc__)
        return 2
    sys.stdout.reconfigure(encoding="utf-8")
    reader, document = argv[1], argv[2]
    expected = argv[3] if len(argv) == 4 else None
    try:
        if reader == "rtf":
            rows = read_rtf(open(document, "rb").read())
        elif reader == "lohtml":
            rows = read_lohtml(open(document, "rb").read().decode("utf-8"))
        elif reader == "unrtf":
            rows = read_unrtf(document)
        else:
            rows = read_pandoc(document)
    except (OSError, ValueError) as e:
        print(f"cannot read {document}: {e}")
        return 2
    if len(rows) >= 2:
        del rows[1]  # the blank row after the captions
    if expected is None:
        for row in rows:
            for cell in row:
                print(f"<picture {len(cell.dib)} bytes>" if isinstance(cell, Picture)
                      else cell.replace("\n", "\\n"))
            print("--")
        return 0
    codec = page_codec(reader, document, rows)
    with tempfile.TemporaryDirectory() as folder:
        if reader == "pandoc":
            rows = [[collapse_blanks(c) for c in row] for row in rows]
            expected = transformed_csv(expected, folder, collapse_blanks)
        elif reader == "lohtml":
            expected = transformed_csv(expected, folder, tabs_as_blanks)
        return html_compare.main(write_page(rows, folder, codec), expected)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
