#!/usr/bin/python3
"""Prints what xlrd reads from a worksheet file, one fact per line, for tests.

usage: xlrd_cells.py FILE.xls

  sheet <rows> <cols>
  width <col> <width in 1/256 character>
  cell <row> <col> <type> <align> <value>

type is text, number, date, bool or blank; align is xlrd's horizontal alignment
(1 left, 2 centre, 3 right); a date value is printed as ISO date or date-time,
a number with repr(); text with \\, CR and LF escaped. Exit code 2 when xlrd cannot open the file.
"""
import sys

import xlrd


def escape(text):
    return text.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")


def main(path):
    sys.stdout.reconfigure(encoding="utf-8")
    try:
        book = xlrd.open_workbook(path, formatting_info=True, encoding_override="cp1252")
    except Exception as e:  # noqa: BLE001 - any refusal is the finding
        print(f"open failed: {type(e).__name__}: {e}")
        return 2
    sheet = book.sheet_by_index(0)
    print(f"sheet {sheet.nrows} {sheet.ncols}")
    for col, info in sorted(sheet.colinfo_map.items()):
        print(f"width {col} {info.width}")
    kinds = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
             xlrd.XL_CELL_DATE: "date", xlrd.XL_CELL_BLANK: "blank", xlrd.XL_CELL_BOOLEAN: "bool"}
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            kind = kinds.get(cell.ctype, str(cell.ctype))
            align = book.xf_list[cell.xf_index].alignment.hor_align if cell.xf_index is not None else 0
            value = cell.value
            if cell.ctype == xlrd.XL_CELL_DATE:
                dt = xlrd.xldate.xldate_as_datetime(value, book.datemode)
                value = dt.date().isoformat() if value == int(value) else dt.isoformat()
            elif cell.ctype == xlrd.XL_CELL_NUMBER:
                value = repr(value)
            elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                value = repr(bool(value))
            else:
                value = escape(value)
            print(f"cell {r} {c} {kind} {align} {value}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
