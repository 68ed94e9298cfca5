"""Large layouts a real user makes, which must be admitted: each opens, draws and prints
RECORDS records of its source. A refusal of one of them is a fault, as a run over the time or
memory bars is.

  address-sheet   an A4 sheet of 80 address labels, each a text and a QR Code of the record
  banner          a 1 m banner on 24 mm tape: a text of the record at the tape's height
  year-calendar   a calendar of twelve months on an A4 sheet
  merged-table    a table of 30 x 10 cells, each a text of the record
  price-tags      an A4 sheet of 100 price tags: a name, a price and a Code 128 of the record
  shipping-label  a 4 x 6 inch shipping label: addresses, a Code 128, a QR Code, a table
and tables and grids of ordinary cells filling their sheet:
  tape-table      13 x 20 cells of 100 letters on 24 mm tape
  numbered-grid   80 x 100 cells numbered 1 to 8,000 on an A4 sheet
  cells-300x100   300 cells of 100 letters, cells-500x60 500 of 60, cells-144x300 144 of 300
Each is written as small as the reader takes, and is a row again as the program saves it (a
"saved" case, which the sweep makes with the program): there each object and cell text is
written whole, the numbered grid's body 14.1 MB.
"""
from . import package as P
from .kinds import letters

RECORDS = 1000
FIELD = "Name"
# An A4 sheet and a 4 x 6 inch label, in 1/720 inch, with the tape's other settings.
A4 = (5953, 8419)
SHIPPING = (2880, 4320)
TAPE_HEIGHT = 568  # the 24 mm tape's printable height


def paper(width, height):
    """A sheet of the given size (1/720 inch) that keeps its length."""
    return P.PAPER.replace('width="68pt" height="2834.6pt"', f'width="{P.pt(width)}" height="{P.pt(height)}"') \
        .replace('orientation="landscape" autoLength="true"', 'orientation="portrait" autoLength="false"')


def text(frame, data=None, size=None, fit=False):
    """A text: merged from the record's field when `data` is None, else the data. `fit` keeps
    its frame and shrinks the text into it, as a label's text does."""
    field = FIELD if data is None else None
    value = FIELD if data is None else data
    control = '<text:textControl control="FIXEDFRAME" shrink="true"/>' if fit else ""
    style = P.object_style(frame, field=field)
    return (f"<text:text>{style}{control}<lx:data>{P.text(value)}</lx:data>"
            f'<text:stringItem charLen="{len(value)}">{P.font(size=size)}</text:stringItem></text:text>')


def cell_text(data):
    return f'<text:text><lx:data>{P.text(data)}</lx:data><text:stringItem charLen="{len(data)}"/></text:text>'


def barcode(frame, protocol, record=""):
    style = P.object_style(frame, field=FIELD)
    return (f"<barcode:barcode>{style}"
            f'<barcode:barcodeStyle protocol="{protocol}" humanReadable="true"/>{record}'
            f"<lx:data>{FIELD}</lx:data></barcode:barcode>")


QR = '<barcode:qrcodeStyle model="2" eccLevel="15%" cellSize="0.8pt" joint="1" version="auto"/>'


def grid(cells, columns, rows, frame):
    return P.table(cells, columns, rows, frame, frame.w // columns, frame.h // rows)


def address_sheet():
    objects = []
    w, h = A4[0] // 4, A4[1] // 20
    for i in range(80):
        x, y = (i % 4) * w, (i // 4) * h
        objects.append(text(P.Frame(x + 20, y + 20, w - h - 40, h - 40), fit=True))
        objects.append(barcode(P.Frame(x + w - h, y + 20, h - 40, h - 40), "QRCODE", QR))
    return A4, objects


def banner():
    length = 28346  # 1 m
    return None, [text(P.Frame(0, 0, length, TAPE_HEIGHT), size=1400, fit=True)]


def year_calendar():
    calendar = (f"<text:calendar>{P.object_style(P.Frame(200, 200, A4[0] - 400, A4[1] - 1200))}"
                '<text:calendarStyle format="4" year="2027" month="1" calendarPeriod="12" calendarRow="4"/>'
                "</text:calendar>")
    return A4, [calendar, text(P.Frame(200, A4[1] - 900, A4[0] - 400, 600), fit=True)]


def merged_table():
    frame = P.Frame(100, 100, A4[0] - 200, A4[1] - 200)
    cells = [text(None) for _ in range(300)]
    return A4, [grid(cells, 10, 30, frame)]


def price_tags():
    objects = []
    w, h = A4[0] // 5, A4[1] // 20
    for i in range(100):
        x, y = (i % 5) * w, (i // 5) * h
        members = [text(P.Frame(x + 20, y + 10, w - 40, h // 3), fit=True),
                   text(P.Frame(x + 20, y + h // 3, w - 40, h // 3), data=f"EUR {i + 1},99", fit=True),
                   barcode(P.Frame(x + 20, y + 2 * h // 3, w - 40, h // 3 - 10), "CODE128")]
        objects.append(P.group(members))
    return A4, objects


def shipping_label():
    w, h = SHIPPING
    rows = [cell_text(v) for v in ("Weight", "2.4 kg", "Parcels", "1 of 1", "Service", "Express", "Date", "2027-01-04")]
    return SHIPPING, [
        text(P.Frame(100, 100, w - 200, 500), data="From: Cardeno Ltd, 1 Harbour Road, Portsmouth", fit=True),
        text(P.Frame(100, 700, w - 200, 900), fit=True),
        barcode(P.Frame(100, 1700, w - 200, 800), "CODE128"),
        barcode(P.Frame(100, 2600, 1200, 1200), "QRCODE", QR),
        grid(rows, 2, 4, P.Frame(1400, 2600, w - 1500, 1200)),
    ]


def cells_of(columns, rows, size, frame, each):
    def layout():
        cells = [cell_text(each(i)) for i in range(columns * rows)]
        # The record's field below the table, so that the print has a record to print.
        field = text(P.Frame(frame.x, frame.y + frame.h, 800, 90), fit=True)
        return size, [grid(cells, columns, rows, frame), field]
    return layout


def _a4_frame():
    return P.Frame(100, 100, A4[0] - 200, A4[1] - 300)


LAYOUTS = {
    "address-sheet": (address_sheet, "80 labels: 80 texts, 80 QR Codes"),
    "banner": (banner, "1 m of 24 mm tape, 70 pt text"),
    "year-calendar": (year_calendar, "12 months"),
    "merged-table": (merged_table, "30 x 10 merged cells"),
    "price-tags": (price_tags, "100 tags: 200 texts, 100 Code 128"),
    "shipping-label": (shipping_label, "4 x 6 in: 3 texts, 2 barcodes, a table"),
    "tape-table": (cells_of(20, 13, None, P.Frame(0, 0, 5670, TAPE_HEIGHT - 100), lambda i: letters(100)),
                   "13 x 20 cells of 100 letters"),
    "numbered-grid": (cells_of(80, 100, A4, _a4_frame(), lambda i: str(i + 1)), "80 x 100 cells, 1-8,000"),
    "cells-300x100": (cells_of(15, 20, A4, _a4_frame(), lambda i: letters(100)), "300 cells of 100 letters"),
    "cells-500x60": (cells_of(20, 25, A4, _a4_frame(), lambda i: letters(60)), "500 cells of 60 letters"),
    "cells-144x300": (cells_of(12, 12, A4, _a4_frame(), lambda i: letters(300)), "144 cells of 300 letters"),
}


class Case:
    """One real layout: its package, its source of RECORDS records, and that it must be admitted."""

    must_admit = True

    def __init__(self, name, saved=False):
        make, self.note = LAYOUTS[name]
        self.name = name + ("-saved" if saved else "")
        # Saved by the program before it is read: the sweep writes it so.
        self.saved = saved
        if saved:
            self.note += ", as saved"
        size, objects = make()
        # None: the 24 mm tape, as long as its objects.
        sheet = P.sheet(objects)
        if size:
            sheet = sheet.replace(P.PAPER, paper(*size))
        self.label = P.label_xml([sheet], P.database([FIELD]))
        # The printer the fixtures are made for holds 24 mm tape: a sheet prints on it as it is.
        self.print_options = ["--force"] if size else []
        self.parts = {}
        self.csv = "Name\n" + "".join(f'"Ada Lovelace {i}, 12 Harbour Road, Portsmouth"\n' for i in range(RECORDS))
