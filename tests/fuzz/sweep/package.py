"""Writing layout packages: label.xml of pages and objects, prop.xml and the part files, zipped.

Elements are written as small as the readers allow: an attribute or child left out reads as its
default, and the package's bounds count bytes and elements, so a thousand-object layout has to
spend them on objects, not on defaults.
"""
import zipfile
from xml.sax.saxutils import escape, quoteattr

_BASE = "http://schemas.quenral.com/lumarix/2007/lbx/"
NAMESPACES = ["lx:main", "style:style", "text:text", "draw:draw", "image:image", "barcode:barcode",
              "database:database", "table:table", "cable:cable"]

# A 24 mm tape of the printer the test fixtures are made for; the label grows with its objects.
PAPER = ('<style:paper media="0" width="68pt" height="2834.6pt" marginLeft="8.4pt" marginTop="5.6pt" '
         'marginRight="8.4pt" marginBottom="5.6pt" orientation="landscape" autoLength="true" '
         'monochromeDisplay="true" paperColor="#FFFFFF" paperInk="#000000" split="1" format="261" '
         'backgroundTheme="0" printerID="23088" printerName="Quenral ZL-350"/>')

PROP_XML = ('<?xml version="1.0" encoding="UTF-8"?>'
            '<meta:properties xmlns:meta="http://schemas.quenral.com/lumarix/2007/lbx/meta" '
            'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/">'
            '<meta:appName>Lumarix Address Book</meta:appName><dc:title>Sweep</dc:title></meta:properties>')


def text(value):
    return escape(value)


def attrs(**values):
    """Attributes in the order given; None leaves one out."""
    return "".join(f" {k}={quoteattr(str(v))}" for k, v in values.items() if v is not None)


def element(tag, **values):
    """An empty element of the attributes that are not None; nothing when all are None."""
    present = attrs(**values)
    return f"<{tag}{present}/>" if present else ""


def pt(units):
    """A length of 1/720 inch as the package writes it."""
    whole, tenth = divmod(int(units), 10)
    return f"{whole}.{tenth}pt" if tenth else f"{whole}pt"


class Frame:
    """Where an object sits, in 1/720 inch."""

    def __init__(self, x, y, w, h):
        self.x, self.y, self.w, self.h = x, y, w, h


def object_style(frame=None, name=None, link=None, field=None, pen=None, pen_width=None, brush=None, hatch=None,
                 angle=None):
    """The base's element: the frame, a pen style and width, a brush style and hatch, an angle, a
    name, a link ("PARENT", id) and a merge field by its style name; nothing when all are
    defaults."""
    inner = ""
    if pen:
        width = pt(pen_width) if pen_width else None
        inner += f"<lx:pen{attrs(style=pen, widthX=width, widthY=width)}/>"
    if brush:
        inner += f"<lx:brush{attrs(style=brush, id=hatch)}/>"
    expanded = {}
    if name is not None:
        expanded["objectName"] = name
    if link:
        expanded["linkStatus"], expanded["linkID"] = link
    if field:
        expanded["dbMergeFieldStyleName"] = field
    if expanded:
        inner += f"<lx:expanded{attrs(**expanded)}/>"
    box = {}
    if frame:
        box = dict(x=pt(frame.x), y=pt(frame.y), width=pt(frame.w), height=pt(frame.h))
    if angle is not None:
        box["angle"] = angle
    if not box and not inner:
        return ""
    return f"<lx:objectStyle{attrs(**box)}>{inner}</lx:objectStyle>"


def font(face=None, size=None, effect=None):
    """A run's or an object's font; what is not named reads as the default."""
    log = f"<text:logFont{attrs(name=face)}/>" if face else ""
    ext = f"<text:fontExt{attrs(effect=effect, size=pt(size) if size else None)}/>" if (effect or size) else ""
    return f"<text:lxFontInfo>{log}{ext}</text:lxFontInfo>" if (log or ext) else ""


def group(members, frame=None):
    return f"<lx:group>{object_style(frame)}<lx:objects>{''.join(members)}</lx:objects></lx:group>"


def table(cells, columns, rows, frame, cell_w, cell_h):
    """A table whose cells hold the given contents, row by row (None: an empty cell). Without
    contents the grid is left out too: the reader splits the frame evenly and makes the cells."""
    body = []
    for i, content in enumerate(cells):
        if content is None:
            continue
        body.append(f'<table:cell addressX="{i % columns + 1}" addressY="{i // columns + 1}">{content}</table:cell>')
    grid = ""
    if body:
        xs = " ".join(pt(cell_w * i) for i in range(columns + 1))
        ys = " ".join(pt(cell_h * i) for i in range(rows + 1))
        grid = f'<table:gridPosition x="{xs}" y="{ys}"/>'
    return (f"<table:table>{object_style(frame)}"
            f'<table:tableStyle row="{rows}" column="{columns}" autoSize="false" keepSize="true"/>'
            f'{grid}<table:cells>{"".join(body)}</table:cells></table:table>')


def database(fields, table_name="source.csv"):
    """The merge link naming a CSV source; each field maps a column of the same name."""
    styles = "".join(f'<database:dbMergeFieldStyle name="{f}" fieldName="{f}" joinedField="false"/>' for f in fields)
    return (f'<database:database type="FILE" databasePath="{table_name}" mergeTable="{table_name}" '
            f'mergeTableType="TABLE" currentRecord="1" containsFieldName="true">'
            f"<database:dbMergeFieldStyles>{styles}</database:dbMergeFieldStyles></database:database>")


def paper(printer, media_id, width, length, keeps_length=True):
    """The paper element of a printer's tape (sizes in 1/720 inch), portrait, keeping its length
    unless the label is to grow with its objects."""
    return (PAPER.replace('width="68pt" height="2834.6pt"', f'width="{pt(width)}" height="{pt(length)}"')
            .replace('format="261"', f'format="{media_id}"')
            .replace('orientation="landscape"', 'orientation="portrait"')
            .replace('autoLength="true"', f'autoLength="{"false" if keeps_length else "true"}"')
            .replace('printerName="Quenral ZL-350"', f"printerName={quoteattr(printer)}")
            .replace(' printerID="23088"', ""))


def sheet(objects, number=1, background="", paper_xml=None):
    back = background or ('<style:backGround x="0pt" y="0pt" width="0pt" height="0pt" brushStyle="NULL" '
                          'userPattern="NONE"/>')
    return (f'<style:sheet name="Sheet{number}">{paper_xml or PAPER}<style:cutLine regularCut="0pt" freeCut=""/>{back}'
            f"<lx:objects>{''.join(objects)}</lx:objects></style:sheet>")


def label_xml(sheets, database_xml=""):
    declarations = " ".join(f'xmlns:{p.split(":")[0]}="{_BASE}{p.split(":")[1]}"' for p in NAMESPACES)
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            f'<lx:document {declarations} version="1.4" generator="Sweep">'
            f'<lx:body currentSheet="Sheet1" direction="LTR">{database_xml}{"".join(sheets)}</lx:body></lx:document>')


def write(path, label, parts=None):
    """The package: label.xml, prop.xml and the part files (name -> bytes, or a callable that
    writes the part into an open member, for parts too large to hold)."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr("label.xml", label)
        z.writestr("prop.xml", PROP_XML)
        for name, data in (parts or {}).items():
            if callable(data):
                with z.open(name, "w", force_zip64=True) as member:
                    data(member)
            else:
                z.writestr(name, data)
