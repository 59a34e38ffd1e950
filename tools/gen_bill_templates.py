#!/usr/bin/env python3
"""Writes the six bill templates printing/templates/*.rmf (installed as report/) (JSON, see docs/template-format.md).

    python3 tools/gen_bill_templates.py

Three paper settings (三等份 on 241 x 280 mm continuous paper, 二等份 on the
same paper, 仅打三行 on A4), each for outbound (销售) and inbound (入库) bills.
The templates can then be changed in the program's template designer.
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "printing", "templates")

# Columns of the line table: field, title, width on 225 mm, alignment.
COLUMNS = [("ixh", "序号", 8, "center"), ("spmc", "商品名称", 36, "left"), ("xhgg", "规格", 24, "left"),
           ("dw", "单位", 9, "center"), ("sl", "数量", 13, "right"), ("dj", "单价", 15, "right"),
           ("je", "金额", 18, "right"), ("ph", "批号", 18, "left"), ("yxrq", "有效期", 19, "center"),
           ("sccj", "生产厂家", 34, "left"), ("zl", "批准文号", 31, "left")]


def font(size, bold=False):
    f = {"size": size}
    if bold:
        f["bold"] = True
    return f


def text(x, y, w, h, s, size=9, align="left", bold=False):
    return {"type": "text", "x": x, "y": y, "w": w, "h": h, "text": s, "font": font(size, bold), "align": align}


def field(x, y, w, h, name, label="", size=9, align="left", bold=False):
    item = {"type": "field", "x": x, "y": y, "w": w, "h": h, "field": name, "font": font(size, bold), "align": align}
    if label:
        item["text"] = label
    return item


def box(x, y, w, h):
    return {"type": "box", "x": x, "y": y, "w": w, "h": h, "lineWidth": 0.3}


def make(name, paper, sheet_height, per_page, rows, inbound, row_height, title_size):
    left = 8.0
    usable = paper[0] - 2 * left
    scale = usable / 225.0
    party = "供应商：" if inbound else "购货单位："
    y = 3.0
    items = [field(left, y, usable, 8, "gsmc", size=title_size, align="center", bold=True)]
    y += 9.5
    items += [field(left, y, 95 * scale, 5, "khmc", party),
              field(left + 97 * scale, y, 50 * scale, 5, "khdh", "电话："),
              field(left + 149 * scale, y, 36 * scale, 5, "drq", "日期："),
              field(left + 187 * scale, y, 38 * scale, 5, "sgdh", "NO.", align="right")]
    y += 5.5
    items += [field(left, y, 147 * scale, 5, "khdz", "地址："),
              field(left + 149 * scale, y, 76 * scale, 5, "djh", "单据号：", align="right")]
    y += 6
    band_top = y
    x = left
    columns = []
    for f, title, width, align in COLUMNS:
        columns.append({"field": f, "title": title, "x": round(x, 2), "w": round(width * scale, 2), "align": align})
        x += width * scale
    y = band_top + row_height + rows * row_height + 1
    items += [box(left, y, usable, 6),
              field(left + 1, y + 0.5, 120 * scale, 5, "jedx", "合计金额(大写)：", bold=True),
              field(left + 122 * scale, y + 0.5, 40 * scale, 5, "zsl", "数量合计："),
              field(left + 164 * scale, y + 0.5, 60 * scale, 5, "zje", "金额合计：¥", align="right", bold=True)]
    y += 7
    items += [field(left, y, 45 * scale, 5, "jsr", "经手人："),
              field(left + 47 * scale, y, 45 * scale, 5, "ywy", "业务员："),
              field(left + 94 * scale, y, 45 * scale, 5, "ylk", "存储方式："),
              field(left + 141 * scale, y, 84 * scale, 5, "bz", "备注：")]
    y += 5.5
    items += [field(left, y, 70 * scale, 5, "gsdh", "公司电话："),
              field(left + 72 * scale, y, 110 * scale, 5, "gsdz", "地址："),
              field(left + 184 * scale, y, 41 * scale, 5, "zdjh", "联号：", size=7, align="right")]
    y += 5.5
    sign = "验收人签字：" if inbound else "收货人签字："
    items += [text(left, y, 80 * scale, 5, sign + "________________"),
              text(left + 100 * scale, y, 125 * scale, 5, "第一联：存根  第二联：" + ("供应商" if inbound else "客户") + "  第三联：财务",
                   size=7, align="right")]
    assert y + 5 <= sheet_height, (name, y, sheet_height)
    return {
        "format": "quvo-bill-template", "version": 1, "name": name,
        "paper": {"width": paper[0], "height": paper[1]},
        "sheet": {"height": sheet_height, "perPage": per_page},
        "items": items,
        "band": {"top": round(band_top, 2), "titleHeight": row_height, "rowHeight": row_height, "rows": rows,
                 "grid": True, "font": font(8), "titleFont": font(8, True), "columns": columns},
    }


def main():
    continuous = (241, 280)
    a4 = (210, 297)
    specs = [
        ("sdg", "销售单 三等份", continuous, 93.33, 3, 5, False, 5.0, 15),
        ("sdgr", "入库单 三等份", continuous, 93.33, 3, 5, True, 5.0, 15),
        ("sdg3", "销售单 二等份", continuous, 140.0, 2, 7, False, 7.0, 17),
        ("sdgr3", "入库单 二等份", continuous, 140.0, 2, 7, True, 7.0, 17),
        ("sdgk", "销售单 仅打三行(A4三等份)", a4, 99.0, 3, 3, False, 6.5, 15),
        ("sdgrk", "入库单 仅打三行(A4三等份)", a4, 99.0, 3, 3, True, 6.5, 15),
    ]
    for file, name, paper, height, per_page, rows, inbound, row_height, title_size in specs:
        t = make(name, paper, height, per_page, rows, inbound, row_height, title_size)
        with open(os.path.join(OUT, file + ".rmf"), "w", encoding="utf-8") as f:
            json.dump(t, f, ensure_ascii=False, indent=2)
            f.write("\n")


if __name__ == "__main__":
    main()
