# Reads a workbook back as a spreadsheet reader sees it and prints its first sheet as JSON: every
# cell that holds a value or a style, and the column widths.
import json
import sys

import openpyxl

ws = openpyxl.load_workbook(sys.argv[1]).active
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is None and not c.has_style:
            continue
        cells[c.coordinate] = {
            "type": c.data_type,
            "value": c.value,
            "format": c.number_format,
            "bold": bool(c.font.b),
            "align": c.alignment.horizontal,
            "border": c.border.left.style,
            "red": bool(c.font.color is not None and str(c.font.color.rgb).endswith("FF0000")),
            "comment": c.comment.text if c.comment else None,
        }
widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
print(json.dumps({"cells": cells, "widths": widths, "maxRow": ws.max_row}, ensure_ascii=False, default=str))
