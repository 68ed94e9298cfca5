"""The values the readers accept for an attribute, read from the readers' own name tables.

Each list comes from the table the reader maps names with (or, for papers, from the printer
descriptions the program ships), so that a value added to a table without a generator here
stops the sweep by its name, as a new row of the element table does.
"""
import configparser
import glob
import os
import re


class TableMissing(Exception):
    pass


# name -> (file, pattern whose first group is the comma-separated names)
_NAME_LISTS = {
    "font_effects": ("text/LxFontInfo.h", r'kFontEffectNames\s*=\s*"([^"]*)"'),
    "text_controls": ("text/TextObjFiles.cpp", r'kControlNames\s*=\s*u"([^"]*)"'),
    "pen_styles": ("layout/LxObjCodes.h", r'PenStyle\[\]\s*=\s*u"([^"]*)"'),
    "brush_styles": ("layout/LxObjCodes.h", r'BrushStyle\[\]\s*=\s*u"([^"]*)"'),
    "hatches": ("layout/LxObjCodes.h", r'Hatch\[\]\s*=\s*u"([^"]*)"'),
    "picture_effects": ("graphics/BitmapObj.cpp", r'kEffectNames\s*=\s*QStringLiteral\("([^"]*)"\)'),
    "mono_operations": ("graphics/BitmapObjFiles.cpp", r'operationNames\s*=\s*QStringLiteral\("([^"]*)"\)'),
}
# name -> (file, pattern whose groups are the least and the largest value)
_RANGES = {
    "char_space": ("text/LxString.h", r"kMinCharSpace\s*=\s*(-?\d+),\s*kMaxCharSpace\s*=\s*(-?\d+);"),
    "line_space": ("text/TextObjFiles.cpp", r'"lineSpace"\), style, 0\), (-?\d+), (-?\d+)\)'),
}
_EXTENSIONS = ("platform/ImageFileFormat.cpp", r"kImageExtensions\s*=\s*\{([^}]*)\}")
# The messages a refusal gives when it does not say why, by their names in the string ids.
_CAUSELESS = ("FileNotOpened", "FailedToOpen")


def _read(root, path):
    try:
        with open(os.path.join(root, path), encoding="utf-8") as f:
            return f.read()
    except OSError as error:
        raise TableMissing(f"{path}: {error}") from error


def _search(root, path, pattern):
    match = re.search(pattern, _read(root, path))
    if not match:
        raise TableMissing(f"no match for {pattern!r} in {path}")
    return match


def _tape_kind(tape):
    """A printer description's tape as the paper kind the program treats it as."""
    flags = int(tape.get("Flags", "0"), 0)
    extra = int(tape.get("ExtraFlags", "0"), 0)
    if not flags & 0x18:
        return "tape"
    if flags & 0x200:
        return "round-hole" if extra & 0xC00 and not extra & 0x1000 else "round"
    return "diecut"


def papers(root):
    """{paper name: (printer name, media id, width, length in 0.1 mm)}: the largest paper of
    each kind each shipped printer takes."""
    out = {}
    for path in sorted(glob.glob(os.path.join(root, "printer", "models", "*.ini"))):
        ini = configparser.ConfigParser(interpolation=None, strict=False)
        ini.optionxform = str
        ini.read(path, encoding="utf-8")
        if not ini.has_section("Printer"):
            continue
        printer = ini["Printer"]["Name"]
        for section in ini.sections():
            if not section.startswith("Tape "):
                continue
            tape = ini[section]
            width, length = int(tape.get("Width", "0")), int(tape.get("Length", "0"))
            name = f"{os.path.basename(path)[:-4]}/{_tape_kind(tape)}"
            if name not in out or width * length > out[name][2] * out[name][3]:
                out[name] = (printer, int(tape["Id"]), width, length)
    if not out:
        raise TableMissing("no paper in printer/models")
    return out


def causeless_messages(root):
    """The texts of the refusals that name no cause."""
    ids = _read(root, "resources/CnStringIds.h")
    strings = _read(root, "resources/StringTable.cpp")
    out = []
    for name in _CAUSELESS:
        number = re.search(rf"\b{name}\s*=\s*(\d+);", ids)
        text = number and re.search(rf'S\({number.group(1)},\s*"([^"]*)"\)', strings)
        if not text:
            raise TableMissing(f"no message for {name}")
        out.append(text.group(1))
    return out


def read(root):
    values = {}
    for name, (path, pattern) in _NAME_LISTS.items():
        values[name] = _search(root, path, pattern).group(1).split(",")
    for name, (path, pattern) in _RANGES.items():
        match = _search(root, path, pattern)
        values[name] = (int(match.group(1)), int(match.group(2)))
    values["picture_formats"] = re.findall(r'"(\w+)"', _search(root, *_EXTENSIONS).group(1))
    values["papers"] = papers(root)
    values["causeless"] = causeless_messages(root)
    return values
