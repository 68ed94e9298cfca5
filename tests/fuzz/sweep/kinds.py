"""The kinds of object the sweep writes, one generator each, and what each can be pushed on.

A kind writes one object element from a `Spec`: its frame, how much data it carries, a link, a
merge field, an effect, a part file it names, numbering areas. Each kind names the row of the
package's element table it stands for (or the archive class, for the classes only the older
layout holds), so that the sweep can tell which rows and classes have no generator.

The data at its largest is the most a reader takes; the figures are those the readers check,
named beside each (the package-wide ones come from bounds.py).
"""
import io
import string
import struct
import zlib

from . import package as P

SMALL_TEXT = "Sweep 12345"
LETTERS = string.ascii_letters + string.digits


def letters(n):
    """n letters without a break: one word, the longest run a line can get."""
    return (LETTERS * (n // len(LETTERS) + 1))[:n]


def digits(n):
    return ("0123456789" * (n // 10 + 1))[:n]


class Spec:
    """What one object carries. `length` None: the kind's small data; else the kind's own
    measure of data (characters, points, months, cells, pixels)."""

    def __init__(self, frame, length=None, link=None, field=None, effect=False, part=None, numbering=0,
                 name=None, fill=True, **attributes):
        self.frame, self.length, self.link, self.field = frame, length, link, field
        self.effect, self.part, self.numbering, self.name = effect, part, numbering, name
        # A table's cells hold text; without, only its grid (the reader makes the empty cells).
        self.fill = fill
        # The attribute knobs' settings: font_effect, font_size, control, shrink, vertical,
        # char_space, line_space, angle, pen, pen_width, brush, hatch, picture_effect, mono.
        self.attributes = attributes

    def __getattr__(self, name):
        # An attribute no knob set reads as the reader's default.
        if name.startswith("__") or name == "attributes":
            raise AttributeError(name)
        return self.attributes.get(name)


class Kind:
    """One kind of object. `row` is the element's qualified name in the element table,
    `archive_class` the class the older layout names; `knobs` those of the sweep's knobs that
    change this kind's work; `max_length` its data at the readers' bound and `length_unit`
    what that counts."""

    row = None
    archive_class = None
    knobs = ("count", "size")
    max_length = None
    length_unit = ""
    # How many of it one layout may hold besides the package's object bound (barcodes: the
    # symbol budget's object cost).
    max_count = None
    # A variant of a row that another kind already sweeps whole (a barcode protocol): it is
    # swept on the knobs where its own work differs only.
    variant = False
    # A page's background rather than an object: the page is its only container.
    background_only = False
    # A class only an older layout holds (its records are written by archive.py).
    archive_only = False
    # Whether the kind's element carries a font, a base pen and brush worth turning, a picture.
    has_font = False
    has_shape = False
    has_picture = False

    def __init__(self, name):
        self.name = name

    def element(self, spec):
        raise NotImplementedError

    def objects_each(self, length):
        """Objects of the layout one element of the data holds (a group and what it holds)."""
        return 1

    def longest(self, container):
        """The largest data in the container: the kind's, unless the container takes of it."""
        return self.max_length

    def parts(self, bounds, part_name, largest):
        """The part files this kind's objects name: {name: bytes or writer}."""
        return {}

    def csv_value(self, length):
        """A merged value of `length` characters this kind takes."""
        return letters(length)


# The knobs of a kind whose work follows how many there are, how large and how much data each.
DATA_KNOBS = ("count", "size", "length", "count*length", "records", "pages")


def _font(spec):
    return P.font(effect=spec.font_effect or ("OUTLINE" if spec.effect else None), size=spec.font_size)


def _style(spec, link=None, field=None, pen=None):
    """The base's element with the base attributes this object description turns (frame, pen, brush, angle)."""
    return P.object_style(spec.frame, spec.name, link, field, pen=spec.pen or pen, pen_width=spec.pen_width,
                          brush=spec.brush, hatch=spec.hatch, angle=spec.angle)


class TextKind(Kind):
    row = "text:text"
    archive_class = "CTextObj"
    knobs = ("count", "size", "length", "count*length", "links", "count*links", "merge", "effects", "numbering",
             "records", "pages")
    length_unit = "letters"
    has_font = True

    def element(self, spec):
        data = SMALL_TEXT if spec.length is None else letters(spec.length)
        if spec.numbering:
            data = digits(2 * spec.numbering)
        areas = ""
        if spec.numbering:
            areas = "<lx:numbering>" + "".join(
                f'<lx:numArea bgn="{2 * i}" end="{2 * i + 1}"/>' for i in range(spec.numbering)) + "</lx:numbering>"
        # A long text keeps its frame and clips what does not fit, as the long texts of real
        # layouts do; the short one grows with its text.
        control = '<text:textControl control="FIXEDFRAME" clipFrame="true"/>' if spec.length else ""
        if spec.control or spec.shrink:
            control = P.element("text:textControl", control=spec.control or "FIXEDFRAME",
                                shrink="true" if spec.shrink else None)
        text_style = P.element("text:textStyle", vertical="true" if spec.vertical else None,
                               charSpace=spec.char_space, lineSpace=spec.line_space)
        run = f'<text:stringItem charLen="{len(data)}">{_font(spec)}</text:stringItem>'
        style = _style(spec, spec.link, spec.field)
        return (f"<text:text>{style}{control}{text_style}<lx:data>{P.text(data)}</lx:data>{areas}{run}"
                "</text:text>")


class ArrangeKind(Kind):
    row = "text:arrangetext"
    archive_class = "CArrangeObj"
    knobs = ("count", "size", "length", "count*length", "links", "count*links", "merge", "effects", "records",
             "pages")
    length_unit = "letters"
    has_font = True

    def element(self, spec):
        data = SMALL_TEXT if spec.length is None else letters(spec.length)
        style = _style(spec, spec.link, spec.field)
        return (f"<text:arrangetext>{style}{_font(spec)}<lx:data>{P.text(data)}</lx:data>"
                '<text:arrangeTextStyle category="CIRCLE"/></text:arrangetext>')


class DateTimeKind(Kind):
    row = "text:datetime"
    archive_class = "CDateTimeObj"
    knobs = ("count", "size", "effects", "records", "pages")
    has_font = True

    def element(self, spec):
        style = _style(spec)
        return (f"<text:datetime>{style}{_font(spec)}"
                '<text:dateTimeStyle mode="DATE" format="7" atPrint="false"/>'
                '<text:dateAndTime date="2026-12-13" hour="20" minute="41"/></text:datetime>')


class CalendarKind(Kind):
    row = "text:calendar"
    archive_class = "CCalendarObj"
    knobs = ("count", "size", "length", "count*length", "effects", "records", "pages")
    length_unit = "months"
    has_font = True

    def element(self, spec):
        months = spec.length or 1
        style = _style(spec)
        return (f"<text:calendar>{style}{_font(spec)}"
                f'<text:calendarStyle format="4" year="2026" month="12" calendarPeriod="{months}" calendarRow="1"/>'
                "</text:calendar>")


class BarcodeKind(Kind):
    """One protocol of the barcode object: its style record, small data and the most data its
    reader's check takes."""

    row = "barcode:barcode"
    archive_class = "CBcdObj"
    knobs = ("count", "size", "length", "count*length", "count*length+", "links", "count*links", "merge", "numbering",
             "records", "pages")
    length_unit = "characters"

    def __init__(self, name, protocol, small, make_max, max_length, record="", modules=0, series=""):
        super().__init__(name)
        self.protocol, self.small, self.make_max, self.record = protocol, small, make_max, record
        # The record of the largest data: its longest series (the joint attribute's clamp).
        self.series_record = series or record
        self.max_length = max_length
        # The modules one symbol of the largest data takes, roughly: how many of them the symbol
        # budget admits at once.
        self.modules = modules
        if not make_max:
            self.knobs = tuple(k for k in self.knobs if "length" not in k)

    def element(self, spec):
        data = self.small if spec.length is None else self.make_max(spec.length)
        areas = ""
        if spec.numbering:
            areas = "<lx:numbering>" + '<lx:numArea bgn="1" end="2"/>' * spec.numbering + "</lx:numbering>"
        style = _style(spec, spec.link, spec.field)
        return (f"<barcode:barcode>{style}"
                f'<barcode:barcodeStyle protocol="{self.protocol}" humanReadable="true"/>'
                f"{self.record if spec.length is None else self.series_record}"
                f"<lx:data>{P.text(data)}</lx:data>{areas}</barcode:barcode>")

    def csv_value(self, length):
        return self.make_max(min(length, self.max_length)) if self.make_max else self.small


def _code128(n):
    return letters(n)


def _code39(n):
    return ((string.ascii_uppercase + string.digits) * (n // 36 + 1))[:n]


def _itf(n):
    return digits(n - n % 2)


def _codabar(n):
    return "A" + digits(n - 2) + "A"


def _composite(n):
    # The linear part, the pair "\D\A" that ends it, and the two-dimensional part: company
    # element strings of 90 digits each.
    linear = "(01)04912345123459\\D\\A"
    return linear + (("(91)" + digits(90)) * (n // 94 + 1))[:n - len(linear)]


def _qr_record(joint):
    return f'<barcode:qrcodeStyle model="2" eccLevel="7%" cellSize="0.8pt" joint="{joint}" version="auto"/>'


def _pdf417_record(joint):
    return f'<barcode:pdf417Style model="standard" row="auto" column="auto" eccLevel="0" joint="{joint}"/>'


def _datamatrix_record(joint):
    return f'<barcode:datamatrixStyle model="square" cellSize="0.8pt" joint="{joint}"/>'


def _aztec_record(joint):
    return f'<barcode:azteccodeStyle model="FULLRANGE" cellSize="0.8pt" joint="{joint}"/>'


def _maxicode_record(joint):
    return f'<barcode:maxicodeStyle model="4" joint="{joint}"/>'


def barcode_kinds(bounds):
    linear = bounds["barcode_max_data"]
    kinds = [
        BarcodeKind("barcode/CODE128", "CODE128", "Cardeno-128", _code128, linear, modules=11 * linear),
        BarcodeKind("barcode/CODE39", "CODE39", "ABC-123", _code39, linear, modules=16 * linear),
        BarcodeKind("barcode/ITF25", "ITF25", "12345678", _itf, linear, modules=9 * linear),
        # The engine builds Codabar of 60 characters at most, whatever the reader takes.
        BarcodeKind("barcode/CODABAR", "CODABAR", "A123A", _codabar, 60, modules=12 * 60),
        BarcodeKind("barcode/EAN13", "EAN13", "590123412345", None, None),
        BarcodeKind("barcode/POSTNET", "POSTNET", "12345", None, None),
        BarcodeKind("barcode/NEWPOST", "NEWPOST", "1234567-1-2", None, None),
        # GS1 DataBar-14 holds a fixed 13 digits.
        BarcodeKind("barcode/RSS", "RSS", "0123456789012", None, None,
                    '<barcode:rssStyle model="RSS14Standard" column="4" autoAdd01="true"/>'),
        BarcodeKind("barcode/GS1COMPOSITE", "GS1COMPOSITE", "(01)04912345123459\\D\\A10ABC", _composite, linear,
                    '<barcode:gs1compositeStyle model="GS1128CCC" column="4"/>', modules=20000),
        # The longest data of the two-dimensional protocols that their encoders still build in
        # their longest series (the joint attribute's clamp), just under what the readers' data
        # checks take (QR Code 113,424, Data Matrix 49,856, Aztec 99,632 characters).
        BarcodeKind("barcode/QRCODE", "QRCODE", "QR 12345", digits, 113328, _qr_record(1), modules=16 * 177 * 177,
                    series=_qr_record(16)),
        BarcodeKind("barcode/MICROQRCODE", "MICROQRCODE", "12345", None, None),
        BarcodeKind("barcode/PDF417", "PDF417", "PDF417 12345", letters, 5000, _pdf417_record(1), modules=5000 * 10,
                    series=_pdf417_record(99)),
        BarcodeKind("barcode/DATAMATRIX", "DATAMATRIX", "Data 12345", digits, 49728, _datamatrix_record(1),
                    modules=16 * 144 * 144, series=_datamatrix_record(16)),
        BarcodeKind("barcode/AZTECCODE", "AZTECCODE", "Aztec 12345", digits, 99502, _aztec_record(1),
                    modules=26 * 151 * 151, series=_aztec_record(26)),
        BarcodeKind("barcode/MAXICODE", "MAXICODE", "MAXI 12345", letters, 720, _maxicode_record(1),
                    modules=8 * 33 * 30 * 20, series=_maxicode_record(8)),
    ]
    # A linear and a two-dimensional protocol stand for the row in every container and on every
    # knob; the other protocols have builders of their own and are swept on what they build.
    for k in kinds:
        k.variant = k.protocol not in ("CODE128", "QRCODE")
    return kinds


class ImageKind(Kind):
    """A picture object naming a part file. The part at its largest is the most pixels a
    picture reader decodes (four bytes a pixel within its byte bound)."""

    row = "image:image"
    archive_class = "CBitmapObj"
    knobs = ("count", "size", "length", "effects", "parts*objects", "records", "pages")
    length_unit = "pixels a side"
    has_picture = True

    def element(self, spec):
        effect = '<image:effect effect="PHOTO" photoIndex="4"/>' if spec.effect else ""
        if spec.picture_effect:
            effect = P.element("image:effect", effect=spec.picture_effect, photoIndex="4")
        if spec.mono:
            effect += P.element("image:mono", operationKind=spec.mono)
        file_name = spec.part or "Object0.png"
        style = _style(spec)
        return (f'<image:image>{style}<image:imageStyle fileName="{file_name}">{effect}'
                "</image:imageStyle></image:image>")

    def parts(self, bounds, part_name, largest):
        side = picture_side(bounds) if largest else 64
        return {part_name: png(side, side)}


def picture_side(bounds):
    side = 1
    while (2 * side) ** 2 * 4 <= bounds["picture_max_bytes"] and 2 * side <= bounds["picture_max_side"]:
        side *= 2
    return side


def png(width, height):
    """A grey PNG of the size; its rows compress to almost nothing, so the part stays small
    however many pixels it decodes to."""
    row = b"\x00" + b"\x80" * width
    compressor = zlib.compressobj(9)
    body = io.BytesIO()
    chunk_rows = max(1, (1 << 20) // len(row))
    for start in range(0, height, chunk_rows):
        body.write(compressor.compress(row * min(chunk_rows, height - start)))
    body.write(compressor.flush())

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", body.getvalue()) + chunk(b"IEND", b"")


class OleKind(Kind):
    row = "draw:oleObject"
    archive_class = "CLxOleObj"
    knobs = ("count", "size", "length", "parts*objects", "records", "pages")
    length_unit = "item bytes"

    def element(self, spec):
        style = P.object_style(spec.frame, spec.name)
        return f'<draw:oleObject>{style}<draw:oleStyle width="20pt" height="10pt" fileName="{spec.part or "Object0"}"/></draw:oleObject>'

    def parts(self, bounds, part_name, largest):
        size = bounds["ole_max_item_bytes"] if largest else 1024

        def write(member, size=size):
            block = b"\x00" * (1 << 20)
            for start in range(0, size, len(block)):
                member.write(block[: min(len(block), size - start)])

        return {part_name: write}


class SimpleKind(Kind):
    """A kind whose element is fixed apart from the base: shapes, symbols, clip art,
    pictographs, face montages."""

    def __init__(self, name, row, archive_class, body):
        super().__init__(name)
        self.row, self.archive_class, self.body = row, archive_class, body
        self.knobs = ("count", "size", "records", "pages")

    has_shape = True

    def element(self, spec):
        tag = self.row
        return f"<{tag}>{_style(spec, pen='SOLID')}{self.body}</{tag}>"


class SineKind(Kind):
    row, archive_class, length_unit = "draw:sine", "CSineObj", "(the shortest wave, 0.1 pt)"
    knobs = DATA_KNOBS
    has_shape = True

    def element(self, spec):
        # The shortest wave a length can say: one unit, so that the frame holds as many as it
        # is wide.
        base = "0.1pt" if spec.length else "5pt"
        return (f"<draw:sine>{_style(spec, pen='SOLID')}"
                f'<draw:sineStyle base="{base}" minMax="0pt" shape="0"/></draw:sine>')


class PolyKind(Kind):
    row, archive_class, length_unit = "draw:poly", "CPolyObj", "points"
    knobs = DATA_KNOBS
    has_shape = True

    def element(self, spec):
        f, n = spec.frame, spec.length or 3
        points = " ".join(f"{P.pt(f.x + i * f.w // max(1, n - 1))},{P.pt(f.y + (i % 2) * f.h)}" for i in range(n))
        return (f"<draw:poly>{_style(spec, pen='SOLID')}"
                f'<draw:polyStyle shape="{"POLYGON" if spec.brush else "POLYLINE"}"/>'
                f'<draw:polyOrgPos x="{P.pt(f.x)}" y="{P.pt(f.y)}" width="{P.pt(f.w)}" height="{P.pt(f.h)}"/>'
                f'<draw:polyLinePoints points="{points}"/></draw:poly>')


class TableKind(Kind):
    row, archive_class, length_unit = "table:table", "CTableObj", "cells a side"
    knobs = DATA_KNOBS

    def element(self, spec):
        # The small table is a grid of two by two empty cells; the large one has a text in
        # every cell, unless its cells are to cost the file nothing.
        side = spec.length or 2
        fill = spec.fill and spec.length is not None
        cells = [f'<text:text><lx:data>{i}</lx:data><text:stringItem charLen="{len(str(i))}"/></text:text>'
                 for i in range(side * side)] if fill else []
        f = spec.frame
        return P.table(cells, side, side, f, max(1, f.w // side), max(1, f.h // side))


class CableKind(Kind):
    row, archive_class, length_unit = "cable:cable", "CCableObj", "blocks"
    knobs = DATA_KNOBS

    def element(self, spec):
        blocks = spec.length or 3
        return (f"<cable:cable>{P.object_style(spec.frame, spec.name)}"
                '<cable:cableStyle cableType="PATCHPANEL" printerFont="true"/>'
                f'<cable:patchpanel blocknumber="{blocks}" blocklength="10pt"/></cable:cable>')


class GroupKind(Kind):
    """A group as the object itself: its data is how deep groups nest in it."""

    row, archive_class, length_unit = "lx:group", "CGrpObj", "levels"
    knobs = DATA_KNOBS

    def element(self, spec):
        inner = f"<draw:rect>{P.object_style(spec.frame, pen='SOLID')}</draw:rect>"
        for _ in range(spec.length or 1):
            inner = P.group([inner])
        return inner

    def objects_each(self, length):
        return (length or 1) + 1

    def longest(self, container):
        # The XML nesting the container itself takes: a group's two elements, a cell's three
        # (table, cells, cell), a group in a cell's five, a table in a cell's six.
        return self.max_length - {"page": 0, "group": 1, "cell": 2, "groupcell": 3, "tablecell": 3}[container]


class BackgroundKind(Kind):
    """A page's repeated background: a text or a picture tiled over the page. It is no object of
    a list: `background` gives the page's background element, and the page is its only
    container. Its count is the tiles (the smallest text, no spacing), its length the text's
    or the picture's size."""

    knobs = ("count", "length", "pages")
    background_only = True

    def __init__(self, name, picture):
        super().__init__(name)
        self.picture = picture
        self.knobs = ("length", "pages") if picture else ("count", "length", "pages")
        self.length_unit = "pixels a side" if picture else "letters"

    def element(self, spec):
        return ""

    def background(self, spec, many_tiles):
        # Lines as close as the pattern lets them (half a line over each other), columns touching.
        detail = ('watermark="false" seamless="false" angle="0" offset="0" charSpace="0" colorDepth="70" '
                  'lineSpace="-50" columnSpace="0"')
        head = '<style:backGround x="0pt" y="0pt" width="0pt" height="0pt" brushStyle="NULL"'
        if self.picture:
            part = spec.part or "Object0.png"
            return (f'{head} userPattern="IMAGE"><style:userPatternDetail {detail} fileName="{part}"/>'
                    "</style:backGround>")
        data = K_SMALL if spec.length is None else letters(spec.length)
        # The smallest text whose tiles on the sweep's page stay within the pattern's tile bound:
        # a smaller one is not drawn at all.
        size = 40 if many_tiles else None
        return (f'{head} userPattern="TEXT"><style:userPatternDetail {detail}/>{P.font(size=size)}'
                f"<lx:data>{P.text(data)}</lx:data></style:backGround>")

    def parts(self, bounds, part_name, largest):
        if not self.picture:
            return {}
        side = self.max_length if largest else 64
        return {part_name: png(side, side)}


K_SMALL = "x"
# A pattern's picture is read by Qt's image reader with its default allocation limit of 128 MB
# (four bytes a pixel), not through the picture objects' reader.
PATTERN_PICTURE_SIDE = 5792


def all_kinds(bounds):
    """Every kind, by name."""
    xml_letters = bounds["max_xml_bytes"] - (256 << 10)
    kinds = [TextKind("text"), ArrangeKind("arrangetext"), DateTimeKind("datetime"), CalendarKind("calendar")]
    kinds[0].max_length = xml_letters
    kinds[1].max_length = xml_letters
    kinds[3].max_length = bounds["calendar_max_period"]
    kinds += barcode_kinds(bounds)
    image = ImageKind("image")
    image.max_length = picture_side(bounds)
    ole = OleKind("oleObject")
    ole.max_length = bounds["ole_max_item_bytes"]
    kinds += [image, ole]
    kinds += [
        SimpleKind("clipart", "image:clipart", "CClipartObj",
                   '<image:clipartStyle><image:category categoryId="1"/></image:clipartStyle>'),
        SimpleKind("picture", "image:picture", "CPictObj", '<image:pictureStyle category="FACECHILD" value="0 0"/>'),
        SimpleKind("montage", "image:montage", "CMontageObj", '<image:faceStyle race="ASIA" feature="AVERAGE"/>'),
        SimpleKind("symbol", "draw:symbol", "CSymbolObj", '<draw:symbolStyle fontName="DI Rovudari 1" code="65"/>'),
        SimpleKind("rect", "draw:rect", "CRectObj", '<draw:rectStyle shape="ROUNDRECT" roundnessX="5pt" roundnessY="5pt"/>'),
        SimpleKind("frame", "draw:frame", "CFrameObj", '<draw:frameStyle category="THIN" style="0"/>'),
    ]
    sine, poly = SineKind("sine"), PolyKind("poly")
    sine.max_length = 1
    poly.max_length = bounds["poly_max_points"]
    table, cable, group = TableKind("table"), CableKind("cable"), GroupKind("group")
    table.max_length = bounds["table_max_count"]
    cable.max_length = bounds["patchpanel_max_blocks"]
    # libxml2 refuses a document nested deeper than 256 elements; a group takes two of them
    # (the group and its list) below the five of document, body, sheet, list and the leaf.
    group.max_length = (256 - 8) // 2
    kinds += [sine, poly, table, cable, group]
    text_pattern, picture_pattern = BackgroundKind("background/text", False), BackgroundKind("background/image", True)
    text_pattern.max_length = xml_letters
    picture_pattern.max_length = PATTERN_PICTURE_SIDE
    kinds += [text_pattern, picture_pattern]
    return {k.name: k for k in kinds}
