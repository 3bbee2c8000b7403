#!/usr/bin/python3
"""Prints what xlrd, an independent reader, finds in an .xls workbook, one fact a line, so
that tests can look for the lines they expect:

  sheets <count>
  sheet <n> <name> rows=<nrows> cols=<ncols>
  cell <n> <row> <col> <type> <value> xf=<xf>      type: text, number, date, bool, blank
  width <n> <col> <width>
  height <n> <row> <height>
  rowxf <n> <row> <xf>
  xf <xf> font=<name>/<height>/<b|->/<i|->/<colour> num=<format> align=<h>/<v>
     border=<left style>:<colour>,<right>,<top>,<bottom> fill=<pattern>:<fore>:<back> locked=<0|1>

Texts are printed as Python string literals (ascii()), numbers with repr()."""
import sys

import xlrd


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True, on_demand=False)
    print("sheets", book.nsheets)
    used_xf = set()
    for n in range(book.nsheets):
        sheet = book.sheet_by_index(n)
        print("sheet", n, ascii(sheet.name), "rows=%d" % sheet.nrows, "cols=%d" % sheet.ncols)
        for r in range(sheet.nrows):
            for c in range(sheet.row_len(r)):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                kind = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
                        xlrd.XL_CELL_DATE: "date",
                        xlrd.XL_CELL_BOOLEAN: "bool", xlrd.XL_CELL_BLANK: "blank"}.get(cell.ctype, str(cell.ctype))
                value = ascii(cell.value) if kind == "text" else repr(cell.value) if kind in ("number", "date") \
                    else str(int(cell.value)) if kind == "bool" else "-"
                print("cell", n, r, c, kind, value, "xf=%d" % cell.xf_index)
                used_xf.add(cell.xf_index)
        for c, info in sorted(sheet.colinfo_map.items()):
            print("width", n, c, info.width)
        for r, info in sorted(sheet.rowinfo_map.items()):
            if info.height_mismatch:
                print("height", n, r, info.height)
            if info.has_default_xf_index:
                print("rowxf", n, r, info.xf_index)
                used_xf.add(info.xf_index)
    for x in sorted(used_xf):
        xf = book.xf_list[x]
        font = book.font_list[xf.font_index]
        b = xf.border
        print("xf", x,
              "font=%s/%d/%s/%s/%d" % (font.name, font.height, "b" if font.bold else "-",
                                      "i" if font.italic else "-", font.colour_index),
              "num=%s" % ascii(book.format_map[xf.format_key].format_str),
              "align=%d/%d" % (xf.alignment.hor_align, xf.alignment.vert_align),
              "border=%d:%d,%d:%d,%d:%d,%d:%d" % (b.left_line_style, b.left_colour_index,
                                                  b.right_line_style, b.right_colour_index,
                                                  b.top_line_style, b.top_colour_index,
                                                  b.bottom_line_style, b.bottom_colour_index),
              "fill=%d:%d:%d" % (xf.background.fill_pattern, xf.background.pattern_colour_index,
                                 xf.background.background_colour_index),
              "locked=%d" % xf.protection.cell_locked)


if __name__ == "__main__":
    main(sys.argv[1])
