"""The bounds the readers hold a layout to, read from the sources of the tree being swept.

Each knob of the sweep goes to the largest value a reader still takes, so the values come from
the constants that the readers check, not from copies of them: a bound that moves moves the
sweep with it, and a constant that is renamed or removed stops the sweep with its name instead
of leaving a stale figure behind.
"""
import os
import re


class BoundMissing(Exception):
    pass


# name -> (file, pattern whose first group is the C++ expression of the value)
_SOURCES = {
    "max_xml_bytes": ("layout/files/PackageLimits.h", r"kMaxXmlBytes\s*=\s*([^;]+);"),
    "max_elements": ("layout/files/PackageLimits.h", r"kMaxElements\s*=\s*([^;]+);"),
    "max_sheets": ("layout/files/PackageLimits.h", r"kMaxSheets\s*=\s*([^;]+);"),
    "max_objects": ("layout/files/PackageLimits.h", r"kMaxObjects\s*=\s*([^;]+);"),
    "max_part_bytes": ("layout/files/PackageLimits.h", r"kMaxPartBytes\s*=\s*([^;]+);"),
    "max_part_total": ("layout/files/PackageLimits.h", r"kMaxPartTotal\s*=\s*([^;]+);"),
    "symbol_budget": ("layout/files/LxSymbolBudget.h", r"kMaxCost\s*=\s*([^;]+);"),
    "symbol_object_cost": ("layout/files/LxSymbolBudget.h", r"kObjectCost\s*=\s*([^;]+);"),
    "table_max_count": ("table/TableObj.h", r"kMaxCount\s*=\s*([^;]+);"),
    "poly_max_points": ("graphics/PolyObj.h", r"kMaxPoints\s*=\s*([^;]+);"),
    "ole_max_item_bytes": ("graphics/LxOleObj.h", r"kMaxItemBytes\s*=\s*([^;]+);"),
    "picture_max_bytes": ("graphics/ImageFileLoader.h", r"MaxPictureBytes\s*=\s*([^;]+);"),
    "picture_max_side": ("graphics/ImageFileLoader.h", r"MaxPictureSide\s*=\s*([^;]+);"),
    "barcode_max_data": ("barcode/BcdData.h", r"MaxDataLength\s*=\s*([^;]+);"),
    "barcode_numbering_ranges": ("barcode/BcdObj.h", r"kNumberingRanges\s*=\s*([^;]+);"),
    "calendar_max_period": ("decor/CalendarObj.cpp", r"\"calendarPeriod\"\), style, 1\), 1, (\d+)\)"),
    "csv_max_bytes": ("database/DBCtl.cpp", r"kMaxTextFileBytes\s*=\s*([^;]+);"),
    "patchpanel_max_blocks": ("table/CablePatchpanelData.h", r"kMaxBlocks\s*=\s*([^;]+);"),
    "max_stored_coordinate": ("layout/GeometryHelpers.h", r"kMaxStoredCoordinate\s*=\s*([^;]+);"),
    "font_max_size": ("text/LxFontInfo.h", r"kMaxSize\s*=\s*([^;]+);"),
    "text_budget": ("layout/files/LxTextBudget.h", r"kMaxCost\s*=\s*([^;]+);"),
    "text_run_cost": ("layout/files/LxTextBudget.h", r"kRunCost\s*=\s*([^;]+);"),
    "text_line_cost": ("layout/files/LxTextBudget.h", r"kLineCost\s*=\s*([^;]+);"),
}
# Bounds a tree may not have yet: absent, the knob takes its own largest value.
_OPTIONAL = {
    "merged_value_max": ("layout/LxDocMerge.cpp", r"kMaxMergedValueChars\s*=\s*([^;]+);"),
}


def _evaluate(expression):
    """The value of a constant expression of the forms the headers use: shifts, products and
    casts of integer literals ("qint64(256) << 20", "8LL << 20", "1 << 9", "0xFFFF")."""
    text = re.sub(r"\b(?:q?u?int\d+_t|qint64|qsizetype|int64_t|size_t|int)\s*\(([^()]*)\)", r"(\1)", expression)
    text = re.sub(r"(?<=[0-9a-fA-F])(?:[uU]?[lL]{1,2}|[uU])\b", "", text)
    if not re.fullmatch(r"[\s0-9a-fA-FxX()<>*+\-]+", text):
        raise BoundMissing(f"cannot evaluate {expression!r}")
    return int(eval(text, {"__builtins__": {}}))  # noqa: S307 - digits and operators only, checked above


def read(root):
    values = {}
    for optional, sources in ((False, _SOURCES), (True, _OPTIONAL)):
        for name, (path, pattern) in sources.items():
            try:
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    match = re.search(pattern, f.read())
            except OSError as error:
                if optional:
                    continue
                raise BoundMissing(f"{name}: {error}") from error
            if match:
                values[name] = _evaluate(match.group(1))
            elif not optional:
                raise BoundMissing(f"{name}: no match for {pattern!r} in {path}")
    return values
