"""What the sweep must cover, read from the sources: the rows of the package's element table and
the classes the older layout's archive creates by name (every serializable kind of layout object)."""
import os
import re

_ROW = re.compile(r'\{u"(\w+)",\s*u"\w+",\s*u"(\w+)",\s*"(\w+)"\}')
_SERIAL = re.compile(r"IMPLEMENT_SERIAL\(\s*(\w+)\s*,\s*(\w+)\s*,")
# Folders of the program's own classes (tests and benchmarks declare classes of their own).
_PRODUCT = ("layout", "text", "graphics", "barcode", "table", "decor", "printing", "database", "addressbook", "app")


def element_rows(root):
    """[(qualified element name, class)] in the table's order."""
    with open(os.path.join(root, "layout/files/ElementClassTable.cpp"), encoding="utf-8") as f:
        return [(f"{prefix}:{element}", cls) for prefix, element, cls in _ROW.findall(f.read())]


def archive_classes(root):
    """Classes an archive may name for a layout object: serializable and a kind of CLxObj."""
    base = {}
    for folder in _PRODUCT:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if name.endswith(".cpp"):
                    with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                        for cls, parent in _SERIAL.findall(f.read()):
                            base[cls] = parent

    def is_object(cls):
        seen = set()
        while cls in base and cls not in seen:
            if cls == "CLxObj":
                return True
            seen.add(cls)
            cls = base[cls]
        return cls == "CLxObj"

    return sorted(c for c in base if is_object(c))


def missing(root, package_kinds, archive_kinds):
    """What has no generator: element rows no package kind writes, archive classes no kind of
    either format writes into an older layout."""
    rows = {k.row for k in package_kinds}
    classes = {k.archive_class for k in archive_kinds}
    gaps = [f"element row {qname} ({cls})" for qname, cls in element_rows(root) if qname not in rows]
    gaps += [f"archive class {cls}" for cls in archive_classes(root) if cls not in classes]
    return gaps
