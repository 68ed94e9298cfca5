"""The sweep's cases: every kind in every container with one knob at its largest, and the pairs
that multiply, each written as a layout package with the CSV source that prints it.

Knobs (each alone at the readers' bound, the others small):
  count          as many objects as one layout may hold (for barcodes, as many as one read of the
                 layout admits, measured against the symbol budget: calibrate.py)
  size           one object whose frame is as large as a stored frame may be
  length         one object with the most data its reader takes
  links          one link parent whose children are as many as the layout may hold
  merge          one object merging a record value of MERGE_CHARS characters
  effects        the costliest effect on as many objects as the layout may hold (on the
                 largest picture, for pictures)
  numbering      one object with as many numbering areas as its reader takes
  records        a source of RECORDS records, each printed once
  pages          as many pages as a layout may hold, one object on each
and the pairs:
  count*length   as many objects as the layout holds, sharing its bytes (or its symbol budget)
  count*links    link pairs, as many as the layout holds: parents on the page, children inside
  parts*objects  as many objects as the layout holds naming one part file at its largest
and, past a bound on purpose:
  count*length+  barcodes only: as many as the symbol budget admits objects (its object cost
                 alone), each with its longest data; the budget refuses it where it charges
                 every module it builds
and the attributes, each value of the readers' tables (tables.py) on the page, the others small:
  angle, angle+  as many objects as the layout holds at 45 degrees; one at the largest angle
  effect/E       font effects: as many objects as the layout holds with the effect;
  effect/E*size  and one of the largest font in the largest frame with it
  fit/C, vertical, spacing/...
                 the longest text in each fitting mode, vertical, at the least and the most
                 character and line spacing
  pen/S, brush/B, hatch/H
                 one shape in the largest frame with the pen style at the largest width, each
                 brush style, each hatch
  format/F       one picture of the format at the budget's side (metafiles: one bitmap record;
                 SVG: 20,000 dashed circles); format/F+ at the largest side the format says (30
                 records, 100,000 circles); format/F*objects as many objects naming it
  effect/E, mono/O
                 picture effects and the monochrome operations on the largest picture
  paper/P        as many objects as the layout holds on the largest paper of each kind of each
                 shipped printer, and on an A4 sheet
The container tablecell is a table in a table's cell, its cells holding the objects.
"""
import math

from . import package as P
from . import pictures
from .kinds import SMALL_TEXT, Spec

CONTAINERS = ("page", "group", "cell", "groupcell", "tablecell")
# Where each knob is turned. Those that multiply with what a container does to its members go
# into every container; those about one object's own data into the page and the deepest
# container (groups in cells); those about the whole layout or print into the page.
EVERY_CONTAINER = ("count", "links", "count*links", "count*length", "count*length+", "parts*objects", "effects")
PAGE_AND_DEEPEST = ("length", "merge", "numbering")
PAGE_ONLY = ("size", "records", "pages")
KNOBS = EVERY_CONTAINER + PAGE_AND_DEEPEST + PAGE_ONLY
# A protocol variant is swept on how much it builds; a package kind read from an older layout
# on how much the archive reader takes (the rest of its work is that of the package).
VARIANT_KNOBS = ("count", "length", "count*length", "count*length+")
OLDER_LAYOUT_KNOBS = ("count", "count*length")
ANGLE, ANGLE_MAX = 45, (1 << 31) - 1
# The attribute knobs' names before their value (attribute_knobs).
ATTRIBUTE_FAMILIES = ("angle", "angle+", "effect", "fit", "vertical", "spacing", "pen", "brush", "hatch", "format",
                      "mono", "paper")
# Kinds whose drawing follows the paper: a text, a picture, a shape, a symbol, a grid.
PAPER_KINDS = ("text", "image", "rect", "barcode/QRCODE", "table", "background/text", "background/image")
A4 = (5953, 8419)
# Past the budget on purpose: a metafile's bitmap records, an SVG's elements.
METAFILE_RECORDS, SVG_ELEMENTS = 30, 100000

# A record value far past every layout bound, where the merge has none of its own (bounds.py:
# merged_value_max): the CSV source itself reads files up to its byte bound, and a value that
# size measures the source's reader, not the merge.
MERGE_CHARS = 1 << 20
RECORDS = 1000
FIELD = "Name"
# Bytes of label.xml kept for what is not the objects: the document, the pages, the merge link.
XML_RESERVE = 256 << 10


class Case:
    def __init__(self, kind, container, knob, note):
        self.kind, self.container, self.knob, self.note = kind, container, knob, note
        self.label = ""
        self.parts = {}
        self.csv = ""
        self.specs = []

    @property
    def name(self):
        return f"{self.kind.name}.{self.container}.{self.knob}".replace("/", "-").replace("*", "x")


def _frame(i):
    """A frame as large as the label's printable width, each a little off the one before: every
    object covers the label, as the work of drawing it is largest then."""
    return P.Frame(60 + (i % 7) * 3, 60 + (i % 11) * 3, 480, 480)


def attribute_knobs(kind, tables):
    """The knobs that turn the kind's attributes, one for each value of the readers' tables."""
    if kind.variant or kind.archive_only or not tables:
        return []
    knobs = []
    if kind.has_font or kind.has_shape or kind.has_picture or hasattr(kind, "protocol"):
        knobs += ["angle", "angle+"]
    if kind.has_font:
        knobs += [f"effect/{e}" for e in tables["font_effects"]] + [f"effect/{e}*size" for e in tables["font_effects"]]
    if kind.name == "text":
        knobs += [f"fit/{c}" for c in tables["text_controls"]] + ["fit/shrink", "vertical"]
        knobs += ["spacing/char-", "spacing/char+", "spacing/line-", "spacing/line+"]
    if kind.has_shape:
        knobs += [f"pen/{p}" for p in tables["pen_styles"]]
        knobs += [f"brush/{b}" for b in tables["brush_styles"] if b != "HATCHED"]
        knobs += [f"hatch/{h}" for h in tables["hatches"]]
    if kind.has_picture or getattr(kind, "picture", False):
        for name, (_, _, largest, _) in pictures.FORMATS.items():
            knobs.append(f"format/{name}")
            if kind.has_picture:
                if largest > _format_side(name, kind):
                    knobs.append(f"format/{name}+")
                knobs.append(f"format/{name}*objects")
    if kind.has_picture:
        knobs += [f"effect/{e}" for e in tables["picture_effects"]] + [f"mono/{o}" for o in tables["mono_operations"]]
    if kind.name in PAPER_KINDS:
        knobs += [f"paper/{p}" for p in list(tables["papers"]) + ["sheet"]]
    return knobs


def _format_side(name, kind):
    """A picture's side of the format at the knob's base: the budget's, within the format's."""
    return min(kind.max_length, pictures.FORMATS[name][2])


def matrix(fmt, kind, tables=None):
    """[(container, knob)] of the kind in the format ("lbx" a package, "lbl" an older layout)."""
    attributes = [("page", k) for k in attribute_knobs(kind, tables)] if fmt == "lbx" else []
    if kind.background_only:
        return ([("page", k) for k in kind.knobs] if fmt == "lbx" else []) + attributes
    if fmt == "lbl":
        if kind.variant:
            return []
        # A class only an archive holds is swept on all it has; the others on the reader's share.
        wanted = kind.knobs if kind.archive_only else OLDER_LAYOUT_KNOBS
    else:
        wanted = VARIANT_KNOBS if kind.variant else KNOBS
    out = []
    for knob in KNOBS:
        if knob not in wanted or knob not in kind.knobs:
            continue
        if fmt == "lbl" or kind.variant:
            places = ("page", "groupcell")
        else:
            places = CONTAINERS if knob in EVERY_CONTAINER else ("page", "groupcell") if knob in PAGE_AND_DEEPEST \
                else ("page",)
        out += [(c, knob) for c in places]
    return out + attributes


def _cell_grid(n, side_max):
    columns = min(side_max, max(1, math.ceil(math.sqrt(n))))
    rows = min(side_max, max(1, math.ceil(n / columns)))
    return columns, rows


def contain(elements, container, bounds, roomy=False):
    """The page's elements holding `elements` in the container. Tables are as large as the label
    (a hundred cells a side make cells of half a point), or with `roomy` cells of six points: the
    older layout's save leaves out what a cell has squeezed to nothing."""
    side_max = bounds["table_max_count"]

    def grid_table(contents, columns, rows):
        if roomy:
            return P.table(contents, columns, rows, P.Frame(20, 20, 60 * columns, 60 * rows), 60, 60)
        return P.table(contents, columns, rows, P.Frame(20, 20, 500, 400), 5, 4)

    if container == "page":
        return list(elements)
    if container == "group":
        return [P.group(elements)]
    if container == "cell":
        tables = []
        per_table = side_max * side_max
        for start in range(0, len(elements), per_table):
            chunk = elements[start:start + per_table]
            tables.append(grid_table(chunk, *_cell_grid(len(chunk), side_max)))
        return tables
    if container == "tablecell":
        inner = contain(elements, "cell", bounds, roomy)
        return [grid_table(inner, *_cell_grid(len(inner), side_max))]
    if container == "groupcell":
        cells = min(side_max * side_max, max(1, math.ceil(math.sqrt(len(elements)))))
        per_group = math.ceil(len(elements) / cells)
        groups = [P.group(elements[i:i + per_group]) for i in range(0, len(elements), per_group)]
        return [grid_table(groups, *_cell_grid(len(groups), side_max))]
    raise ValueError(container)


def _container_objects(n, container, bounds):
    """Objects the container itself adds to the layout's object count."""
    if container == "group":
        return 1
    if container == "cell":
        return math.ceil(n / bounds["table_max_count"] ** 2)
    if container == "tablecell":
        return 1 + math.ceil(n / bounds["table_max_count"] ** 2)
    if container == "groupcell":
        return 1 + max(1, math.ceil(math.sqrt(n)))
    return 0


def max_count(kind, container, bounds, data="small", per_object=None, builds=1):
    """The most objects of the kind one layout holds in the container, besides the printed
    field: the package's object bound, and for barcodes of the small or the largest data the
    symbol budget's share when each object is built `builds` times while the layout is read."""
    limit = bounds["max_objects"] - 2
    per_object = per_object or kind.objects_each(None)
    n = limit // per_object
    while n > 1 and n * per_object + _container_objects(n, container, bounds) > limit:
        n -= 1
    if hasattr(kind, "protocol"):
        n = min(n, max(1, barcode_count(kind, data, bounds) // builds))
    return n


def estimated_barcode_count(kind, data, bounds):
    """How many barcodes of the data the symbol budget admits, from rough module counts."""
    modules = kind.modules if data == "max" else small_modules(kind) if data == "small" else 0
    return max(1, bounds["symbol_budget"] // (bounds["symbol_object_cost"] + modules))


def barcode_count(kind, data, bounds):
    """How many barcodes of the data ("small", "max", or "objects": the object cost alone) one
    layout's read admits: measured where the sweep has measured it (bounds["barcode_count"]),
    else estimated."""
    if data == "objects":
        return max(1, bounds["symbol_budget"] // bounds["symbol_object_cost"])
    measured = bounds.get("barcode_count")
    return measured(kind, data) if measured else estimated_barcode_count(kind, data, bounds)


def small_modules(kind):
    """The modules a barcode's small data takes, roughly (a composite's two symbols more)."""
    if kind.protocol == "GS1COMPOSITE":
        return 2000
    return 441 if kind.protocol in ("QRCODE", "DATAMATRIX", "AZTECCODE", "PDF417", "MAXICODE") else 200


def _field_text():
    """The small text that makes a layout printable from the source: lxprint prints nothing for
    a layout none of whose fields reads a column."""
    return ('<text:text><lx:objectStyle x="20pt" y="1pt" width="40pt" height="8pt">'
            f'<lx:expanded dbMergeFieldStyleName="{FIELD}"/></lx:objectStyle>'
            f'<lx:data>{FIELD}</lx:data><text:stringItem charLen="{len(FIELD)}"/></text:text>')


def build(kind, container, knob, bounds):
    """The case's layout and source."""
    specs, parents, pages, note = _plan(kind, container, knob, bounds)
    case = Case(kind, container, knob, note)
    case.specs = specs
    records = [("Ada",)]
    if knob == "merge":
        value = kind.csv_value(bounds.get("merged_value_max", MERGE_CHARS))
        records = [(value,)]
    elif knob == "records":
        records = [(f"Name {i}",) for i in range(RECORDS)]
    case.csv = "Name\n" + "".join(f'"{r[0]}"\n' for r in records)

    family, _, value = knob.partition("/")
    parts_largest = knob in ("length", "parts*objects") or (knob == "effects" and kind.name == "image") or (
        kind.background_only and knob in ("pages", "length")) or family in ("effect", "mono") and kind.has_picture or (
        family == "paper" and kind.name in ("image", "background/image"))
    case.parts = kind.parts(bounds, "Object0" if kind.name == "oleObject" else "Object0.png", parts_largest)
    if family == "format":
        case.parts = {specs[0].part: _picture(kind, value)}
    paper_xml = None
    if family == "paper":
        paper_xml = _paper(value, bounds)
        # The print binds the paper's printer; the read and the render keep the current one, as
        # a layout of another printer opens.
        printer = "Quenral ZL-350" if value == "sheet" else bounds["tables"]["papers"][value][0]
        case.print_options = ["--printer", printer, "--force"]
    sheets = []
    for number in range(1, pages + 1):
        if kind.background_only:
            background = kind.background(specs[0], knob == "count" or family == "paper" and not kind.picture)
            objects = [_field_text()] if number == 1 else []
            sheets.append(P.sheet(objects, number, background, paper_xml))
            continue
        inside = [kind.element(s) for s in specs]
        objects = [kind.element(s) for s in parents] + contain(inside, container, bounds, roomy=kind.archive_only)
        if number == 1 and knob != "merge":
            objects.append(_field_text())
        sheets.append(P.sheet(objects, number, paper_xml=paper_xml))
    case.label = P.label_xml(sheets, P.database([FIELD]))
    return case


def _picture(kind, value):
    """The part of a format knob's picture: at the base side, or past it ("+")."""
    name = value.rstrip("+").split("*")[0]
    write, _, largest, _ = pictures.FORMATS[name]
    past = value.endswith("+")
    if name in ("emf", "wmf"):
        return write(_format_side(name, kind), METAFILE_RECORDS if past else 1)
    if name == "svg":
        return write(_format_side(name, kind), SVG_ELEMENTS if past else 20000)
    return write(largest if past else _format_side(name, kind))


def _paper(name, bounds):
    """The paper element of a paper knob: a shipped printer's paper, or an A4 sheet."""
    if name == "sheet":
        return P.paper("Quenral ZL-350", 0, *A4)
    printer, media_id, width, length = bounds["tables"]["papers"][name]
    return P.paper(printer, media_id, width * 720 // 254, length * 720 // 254)


def estimated_text_count(kind, bounds):
    """How many small texts of the kind the text budget lays out, were each shaped once."""
    each = len(SMALL_TEXT) + bounds["text_run_cost"] + bounds["text_line_cost"]
    return max(1, bounds["text_budget"] // each)


def _attribute_count(kind, bounds):
    """As many objects as the layout holds whose attribute is drawn: for a kind with a font, as
    many as the text budget lays out (measured where the sweep measures, a tenth spare for what
    the attribute adds)."""
    n = max_count(kind, "page", bounds)
    if kind.has_font:
        measured = bounds.get("barcode_count")
        admitted = measured(kind, "text") if measured else estimated_text_count(kind, bounds)
        n = min(n, max(1, admitted * 9 // 10))
    return n


def _plan_attribute(kind, knob, bounds):
    """(specs, parents, pages, what the knob is at) of an attribute knob."""
    tables = bounds["tables"]
    family, _, value = knob.partition("/")
    side = bounds["max_stored_coordinate"] - 1
    largest = P.Frame(0, 0, side, side)
    if family in ("angle", "angle+"):
        if family == "angle+":
            return [Spec(_frame(0), angle=ANGLE_MAX)], [], 1, f"1 object at {ANGLE_MAX} degrees"
        n = _attribute_count(kind, bounds)
        return [Spec(_frame(i), angle=ANGLE) for i in range(n)], [], 1, f"{n} objects at {ANGLE} degrees"
    if family == "effect" and kind.has_font:
        effect, _, pair = value.partition("*")
        if pair:
            size = bounds["font_max_size"]
            return [Spec(largest, font_effect=effect, font_size=size)], [], 1, \
                f"{effect}, font of {size / 10} pt, frame {side} units"
        n = _attribute_count(kind, bounds)
        return [Spec(_frame(i), font_effect=effect) for i in range(n)], [], 1, f"{n} objects with {effect}"
    if family in ("fit", "vertical", "spacing"):
        # The longest text the text budget lays out in its lines, not the longest the file holds.
        length = min(kind.longest("page"), bounds["text_budget"] // 2)
        settings = {"fit": {"shrink": True} if value == "shrink" else {"control": value},
                    "vertical": {"vertical": True}}.get(family)
        if family == "spacing":
            least, most = tables["char_space" if value.startswith("char") else "line_space"]
            settings = {("char_space" if value.startswith("char") else "line_space"): most if value.endswith("+")
                        else least}
        return [Spec(_frame(0), length=length, **settings)], [], 1, \
            f"{length} letters, " + ", ".join(f"{k} {v}" for k, v in settings.items())
    if family == "pen":
        return [Spec(largest, pen=value, pen_width=side)], [], 1, f"frame and pen {side} units"
    if family in ("brush", "hatch"):
        brush = {"brush": value, "hatch": "HATCHED"}[family]
        hatch = tables["hatches"].index(value) if family == "hatch" else None
        return [Spec(largest, brush=brush, hatch=hatch)], [], 1, f"frame {side} units"
    if family == "format":
        name, _, pair = value.rstrip("+").partition("*")
        spec = Spec(_frame(0), part=f"Object0.{pictures.FORMATS[name][1]}")
        if kind.background_only:
            return [spec], [], 1, f"{name} pattern"
        if value.endswith("+"):
            return [spec], [], 1, f"{name} past the budget"
        if pair:
            n = _attribute_count(kind, bounds)
            return [Spec(_frame(i), part=spec.part) for i in range(n)], [], 1, f"{n} objects naming one {name}"
        return [spec], [], 1, f"{name} at the budget's side"
    if family in ("effect", "mono"):
        effect = value if family == "effect" else "MONO"
        mono = value if family == "mono" else None
        return [Spec(_frame(0), picture_effect=effect, mono=mono)], [], 1, \
            f"{effect} {mono or ''} on {kind.max_length} px a side".replace("  ", " ")
    if family == "paper":
        if kind.background_only:
            return [Spec(_frame(0), length=kind.max_length if kind.picture else None)], [], 1, f"paper {value}"
        n = _attribute_count(kind, bounds)
        return [Spec(_frame(i)) for i in range(n)], [], 1, f"{n} objects on paper {value}"
    raise ValueError(knob)


def _plan(kind, container, knob, bounds):
    """(specs inside the container, parents on the page, pages, what the knob is at)."""
    if knob.partition("/")[0] in ATTRIBUTE_FAMILIES:
        return _plan_attribute(kind, knob, bounds)
    one = [Spec(_frame(0))]
    if kind.background_only:
        length = kind.max_length if knob == "length" else None
        what = {"count": "4 pt text, lines half over each other", "length": f"{kind.max_length} {kind.length_unit}",
                "pages": f"{bounds['max_sheets']} pages"}[knob]
        return [Spec(_frame(0), length=length)], [], bounds["max_sheets"] if knob == "pages" else 1, what
    if knob == "count":
        n = max_count(kind, container, bounds)
        return [Spec(_frame(i)) for i in range(n)], [], 1, f"{n} objects"
    if knob == "size":
        side = bounds["max_stored_coordinate"] - 1
        return [Spec(P.Frame(0, 0, side, side))], [], 1, f"frame {side} x {side} units"
    if knob == "length":
        length = kind.longest(container)
        return [Spec(_frame(0), length=length)], [], 1, f"{length} {kind.length_unit}"
    if knob == "count*length+":
        # As many as the symbol budget's object cost admits, or as the package's bytes hold.
        each = len(kind.element(Spec(_frame(0), length=kind.max_length))) + 64
        n = min(max_count(kind, container, bounds, data="objects"), (bounds["max_xml_bytes"] - XML_RESERVE) // each)
        return [Spec(_frame(i), length=kind.max_length) for i in range(n)], [], 1, \
            f"{n} objects x {kind.max_length} {kind.length_unit}"
    if knob == "count*length":
        n, length = _count_by_length(kind, container, bounds)
        fill = kind.name != "table"
        return [Spec(_frame(i), length=length, fill=fill) for i in range(n)], [], 1, \
            f"{n} objects x {length} {kind.length_unit}" + ("" if fill else " (empty)")
    if knob == "links":
        # A barcode child is built when it is read and again when its parent's text reaches it.
        n = max_count(kind, container, bounds, builds=2)
        children = [Spec(_frame(i), link=("CHILD", 1)) for i in range(n - 1)]
        return children, [Spec(_frame(0), link=("PARENT", 1))], 1, f"1 parent, {n - 1} children"
    if knob == "count*links":
        # Each pair: the parent built once, the child twice.
        n = max_count(kind, container, bounds, builds=3) if hasattr(kind, "protocol") else \
            max_count(kind, container, bounds) // 2
        children = [Spec(_frame(i), link=("CHILD", i + 1)) for i in range(n)]
        parents = [Spec(_frame(i), link=("PARENT", i + 1)) for i in range(n)]
        return children, parents, 1, f"{n} parents, {n} children"
    if knob == "merge":
        chars = bounds.get("merged_value_max", MERGE_CHARS)
        return [Spec(_frame(0), field=FIELD)], [], 1, f"1 object, value of {chars} characters"
    if knob == "effects":
        if kind.name == "image":
            return [Spec(_frame(0), effect=True)], [], 1, f"photo effect on {kind.max_length} px a side"
        n = max_count(kind, container, bounds)
        return [Spec(_frame(i), effect=True) for i in range(n)], [], 1, f"{n} objects with an outline effect"
    if knob == "numbering":
        areas = _numbering_areas(kind, bounds)
        return [Spec(_frame(0), numbering=areas)], [], 1, f"{areas} numbering areas"
    if knob == "records":
        return one, [], 1, f"{RECORDS} records"
    if knob == "pages":
        return one, [], bounds["max_sheets"], f"{bounds['max_sheets']} pages"
    if knob == "parts*objects":
        n = max_count(kind, container, bounds)
        return [Spec(_frame(i)) for i in range(n)], [], 1, f"{n} objects naming one part of {kind.max_length} {kind.length_unit}"
    raise ValueError(knob)


def _numbering_areas(kind, bounds):
    if hasattr(kind, "protocol"):
        return bounds["barcode_numbering_ranges"]
    # An area's element at its longest, and the two digits of the text it covers.
    guess = (bounds["max_xml_bytes"] - XML_RESERVE) // 40
    each = len(f'<lx:numArea bgn="{2 * guess}" end="{2 * guess + 1}"/>') + 2
    return min(bounds["max_elements"] // 2, (bounds["max_xml_bytes"] - XML_RESERVE) // each)


def _count_by_length(kind, container, bounds):
    """Objects and data each, for as many objects as the layout holds sharing its bytes or,
    for barcodes, its symbol budget at their largest data."""
    if hasattr(kind, "protocol"):
        return max_count(kind, container, bounds, data="max"), kind.max_length
    if kind.name == "group":
        length = kind.longest(container)
        return max_count(kind, container, bounds, per_object=kind.objects_each(length)), length
    n = max_count(kind, container, bounds)
    if kind.archive_only:
        return n, kind.share(n, bounds)
    if kind.name == "table":
        # The grid alone: the reader makes the empty cells, which cost the file nothing.
        return n, kind.max_length
    # What the objects' data costs in label.xml, from the elements themselves (at the longest of
    # the frames' numbers): what one more unit of data adds, and what an object costs besides
    # (its cell, in cells).
    def size(length):
        return max(len(kind.element(Spec(_frame(i), length=length))) for i in range(12))

    one = size(1)
    per_unit = (size(101) - one) / 100
    if per_unit <= 0:
        # Data the file does not grow with (a count in an attribute).
        return n, kind.max_length
    cell = 48 if "cell" in container else 0
    budget = bounds["max_xml_bytes"] - XML_RESERVE
    length = max(1, min(kind.max_length, int((budget - n * (one - per_unit + cell)) // (n * per_unit))))
    # Numbers in the data grow longer with it: measured again until the objects fit.
    while length > 1 and n * (size(length) + cell) > budget:
        length = int(length * 0.95)
    return n, length
