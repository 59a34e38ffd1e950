#!/usr/bin/python3
"""Prints the cells of the first sheet of a .xls (xlrd) or .xlsx (openpyxl)
file, one line per cell: row<TAB>column<TAB>type<TAB>value. Used by the tests
to check what another spreadsheet reader sees in the files we write; the
encoding of a .xls is the one its CODEPAGE record names."""
import sys


def main(path):
    if path.endswith(".xlsx"):
        import openpyxl
        sheet = openpyxl.load_workbook(path).worksheets[0]
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is None:
                    continue
                kind = "number" if isinstance(cell.value, (int, float)) else "text"
                bold = "bold" if cell.font and cell.font.b else ""
                print("%d\t%d\t%s\t%s\t%s" % (cell.row - 1, cell.column - 1, kind, cell.value, bold))
    else:
        import xlrd
        sheet = xlrd.open_workbook(path).sheet_by_index(0)
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                kind = "number" if cell.ctype == xlrd.XL_CELL_NUMBER else "text"
                value = cell.value
                if kind == "number" and float(value).is_integer():
                    value = int(value)
                print("%d\t%d\t%s\t%s\t" % (r, c, kind, value))


if __name__ == "__main__":
    main(sys.argv[1])
