#!/usr/bin/python3
"""Prints how xlrd sees the set-up of every sheet of a worksheet file, for tests.

usage: xlrd_look.py FILE.xls ROW

  sheet <index> <name> <rows>
  frozen <rows above the split>          (only when panes are frozen)
  filter <first row> <last row> <first col> <last col>   (a _FilterDatabase name)
  height <row> <twips>                   (rows of a height of their own)
  look <col> <bold> <bottom border> <wrap> <number format>   (the cells of ROW)

bold, bottom border and wrap are 0 or 1; the number format is xlrd's text of it.
Exit code 2 when xlrd cannot open the file.
"""
import sys

import xlrd


def main(path, look_row):
    sys.stdout.reconfigure(encoding="utf-8")
    try:
        book = xlrd.open_workbook(path, formatting_info=True, encoding_override="cp1252")
    except Exception as e:  # noqa: BLE001 - any refusal is the finding
        print(f"open failed: {type(e).__name__}: {e}")
        return 2
    for index, sheet in enumerate(book.sheets()):
        print(f"sheet {index} {sheet.name} {sheet.nrows}")
        if sheet.panes_are_frozen:
            print(f"frozen {sheet.horz_split_pos}")
        for name in book.name_obj_list:
            if name.name == "_FilterDatabase" and name.scope == index:
                area = name.result.value[0].coords
                print(f"filter {area[2]} {area[3] - 1} {area[4]} {area[5] - 1}")
        for r in sorted(sheet.rowinfo_map):
            info = sheet.rowinfo_map[r]
            if not info.height_mismatch and info.height == 255:
                continue
            print(f"height {r} {info.height}")
        if index == 0 and look_row < sheet.nrows:
            for c in range(sheet.ncols):
                cell = sheet.cell(look_row, c)
                if cell.xf_index is None:
                    continue
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                fmt = book.format_map[xf.format_key].format_str
                print(f"look {c} {int(font.bold)} {int(xf.border.bottom_line_style != 0)} "
                      f"{int(xf.alignment.text_wrapped)} {fmt}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2])))
