"""Picture parts of every format a picture reader meets, at a size given in pixels a side.

Each picture is one flat colour, written so that its file stays small however many pixels it
decodes to: the cost the sweep measures is the decode's, not the package's. The formats are
those of the readers' extension table (tables.py), the forms of them that decode to other
depths (16-bit, palette, one bit, CMYK), the metafiles with a bitmap record, and the formats no
table names that a picture part may still hold (WebP, SVG).
"""
import io
import struct
import zlib


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def _deflated_rows(row, height):
    """The zlib stream of `height` copies of `row`. A block of rows is compressed once and its
    output repeated: a full flush leaves the compressor as new, so each block compresses alike."""
    rows = max(1, (1 << 22) // len(row))
    block = row * rows
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    piece = compressor.compress(block) + compressor.flush(zlib.Z_FULL_FLUSH)
    whole, rest = divmod(height, rows)
    body = io.BytesIO()
    body.write(b"\x78\xda")
    checksum = 1
    for _ in range(whole):
        body.write(piece)
        checksum = zlib.adler32(block, checksum)
    body.write(compressor.compress(row * rest) + compressor.flush())
    checksum = zlib.adler32(row * rest, checksum)
    body.write(struct.pack(">I", checksum))
    return body.getvalue()


def png(width, height, depth=8, colour=0, palette=None):
    """A PNG of one colour: grey (colour 0), RGBA (6) or palette (3), of the bit depth."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    row = b"\x00" + (b"\x00" if colour == 3 else b"\x80") * ((width * channels * depth + 7) // 8)
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    extra = _chunk(b"PLTE", palette or b"\x80\x80\x80" * 16) if colour == 3 else b""
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + extra + _chunk(b"IDAT", _deflated_rows(row, height))
            + _chunk(b"IEND", b""))


def jpeg(width, height, cmyk=False):
    """A baseline JPEG whose every block is flat: Huffman tables of one code each, so that a
    block takes two bits a component."""
    components = 4 if cmyk else 1
    out = bytearray(b"\xff\xd8")
    if cmyk:
        out += b"\xff\xee" + struct.pack(">H", 14) + b"Adobe" + struct.pack(">HHHB", 100, 0, 0, 0)
    out += b"\xff\xdb" + struct.pack(">HB", 67, 0) + b"\x01" * 64
    out += b"\xff\xc0" + struct.pack(">HBHHB", 8 + 3 * components, 8, height, width, components)
    for c in range(components):
        out += bytes([c + 1, 0x11, 0])
    for table in (0x00, 0x10):
        out += b"\xff\xc4" + struct.pack(">HB", 3 + 16 + 1, table) + b"\x01" + b"\x00" * 15 + b"\x00"
    out += b"\xff\xda" + struct.pack(">HB", 6 + 2 * components, components)
    for c in range(components):
        out += bytes([c + 1, 0x00])
    out += b"\x00\x3f\x00"
    blocks = ((width + 7) // 8) * ((height + 7) // 8) * components
    out += b"\x00" * ((2 * blocks + 7) // 8)
    return bytes(out + b"\xff\xd9")


def gif(width, height):
    """A GIF whose LZW codes stand for ever longer runs of the one colour, a clear code before
    the table is full."""
    clear, end, per_cycle = 4, 5, 4000
    codes = []
    remaining = width * height
    while remaining:
        codes.append((clear, None))
        j = 0
        while remaining and j < per_cycle:
            run = min(j + 1, remaining)
            codes.append((0 if run == 1 else run + 4, j))
            remaining -= run
            j += 1
    codes.append((end, None))
    # The decoder reads the j-th code after a clear at the width its table then needs.
    bits = bytearray()
    acc = nbits = 0
    since_clear = 0
    for code, _ in codes:
        width_bits = min(12, (5 + since_clear).bit_length())
        acc |= code << nbits
        nbits += width_bits
        while nbits >= 8:
            bits.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
        since_clear = 0 if code == clear else since_clear + 1
    if nbits:
        bits.append(acc & 0xFF)
    blocks = b"".join(bytes([len(bits[i:i + 255])]) + bits[i:i + 255] for i in range(0, len(bits), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) + b"\x80\x80\x80" * 4
            + b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02" + blocks + b"\x00\x3b")


def _bitmap_info(width, height, bits, compression=0, colours=2):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, 2835, 2835, colours, 0) \
        + b"\x80\x80\x80\x00" * colours


def bmp(width, height, one_bit=False):
    """An 8-bit BMP in runs (RLE8), or a one-bit BMP as it is."""
    if one_bit:
        info = _bitmap_info(width, height, 1)
        pixels = b"\x00" * (((width + 31) // 32) * 4 * height)
    else:
        info = _bitmap_info(width, height, 8, compression=1)
        row = b"".join(bytes([min(255, width - x), 0]) for x in range(0, width, 255)) + b"\x00\x00"
        pixels = row * height + b"\x00\x01"
    offset = 14 + len(info)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + pixels


def tiff(width, height, sixteen=False):
    """A TIFF in one deflated strip: 8-bit grey, or 16-bit RGB."""
    samples, depth = (3, 16) if sixteen else (1, 8)
    strip = _deflated_rows(b"\x80" * (width * samples * depth // 8), height)
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, samples, None), (259, 3, 1, 8),
               (262, 3, 1, 2 if sixteen else 1), (273, 4, 1, None), (277, 3, 1, samples), (278, 4, 1, height),
               (279, 4, 1, len(strip)), (284, 3, 1, 1)]
    ifd_size = 2 + 12 * len(entries) + 4
    depths_at = 8 + ifd_size
    strip_at = depths_at + 2 * samples
    out = bytearray(b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", len(entries)))
    for tag, kind, count, value in entries:
        if tag == 258:
            value = depth if samples == 1 else depths_at
        elif tag == 273:
            value = strip_at
        out += struct.pack("<HHI", tag, kind, count)
        out += struct.pack("<HH", value, 0) if kind == 3 and count == 1 else struct.pack("<I", value)
    out += struct.pack("<I", 0) + struct.pack("<H", depth) * samples
    return bytes(out) + strip


def ico(side):
    """An icon of one 32-bit bitmap (a side of 256 at most)."""
    side = min(side, 256)
    info = struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, 32, 0, 0, 0, 0, 0, 0)
    image = info + b"\x80\x80\x80\xff" * side * side + b"\x00" * (((side + 31) // 32) * 4 * side)
    entry = struct.pack("<BBBBHHII", side % 256, side % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def webp(width, height):
    """A lossless WebP whose prefix codes each hold one symbol: no bits a pixel."""
    bits = []

    def put(value, count):
        bits.extend((value >> i) & 1 for i in range(count))

    put(0x2F, 8)
    put(width - 1, 14)
    put(height - 1, 14)
    put(0, 1)  # no alpha
    put(0, 3)  # version
    put(0, 1)  # no transform
    put(0, 1)  # no colour cache
    put(0, 1)  # no meta prefix codes
    for symbol in (0x80, 0x80, 0x80, 0xFF, 0):  # green, red, blue, alpha, distance
        put(1, 1)  # simple code
        put(0, 1)  # one symbol
        put(1, 1)  # of eight bits
        put(symbol, 8)
    data = bytes(sum(b << i for i, b in enumerate(bits[k:k + 8])) for k in range(0, len(bits), 8))
    chunk = b"VP8L" + struct.pack("<I", len(data)) + data + (b"\x00" if len(data) % 2 else b"")
    return b"RIFF" + struct.pack("<I", 4 + len(chunk)) + b"WEBP" + chunk


def svg(side, elements=20000):
    """A drawing of the declared size and as many dashed circles: its cost is its elements."""
    circles = "".join(f'<circle cx="{(i * 37) % side}" cy="{(i * 91) % side}" r="{side // 3}" fill="none" '
                      'stroke="#000" stroke-dasharray="1 1"/>' for i in range(elements))
    return (f'<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="{side}" height="{side}" '
            f'viewBox="0 0 {side} {side}">{circles}</svg>').encode()


def _one_bit_dib(side):
    return _bitmap_info(side, side, 1), b"\x00" * (((side + 31) // 32) * 4 * side)


def emf(side, records=1):
    """An EMF of STRETCHDIBITS records, each a one-bit bitmap of the side drawn into 10 x 10
    device pixels."""
    info, bits = _one_bit_dib(side)
    body = struct.pack("<iiii", 0, 0, 9, 9) + struct.pack("<iiiiii", 0, 0, 0, 0, side, side)
    body += struct.pack("<IIII", 80, len(info), 80 + len(info), len(bits)) + struct.pack("<II", 0, 0x00CC0020)
    body += struct.pack("<ii", 10, 10)
    record = struct.pack("<II", 81, 8 + len(body) + len(info) + len(bits)) + body + info + bits
    eof = struct.pack("<IIIII", 14, 20, 0, 16, 20)
    total = 88 + records * len(record) + len(eof)
    header = struct.pack("<II", 1, 88) + struct.pack("<iiii", 0, 0, 9, 9) + struct.pack("<iiii", 0, 0, 264, 264)
    header += struct.pack("<IIIIHHIII", 0x464D4520, 0x10000, total, records + 2, 1, 0, 0, 0, 0)
    header += struct.pack("<iiii", 1000, 1000, 264, 264)
    return header + record * records + eof


def wmf(side, records=1):
    """A placeable WMF of META_STRETCHDIB records, each a one-bit bitmap of the side drawn
    into 10 x 10 units."""
    info, bits = _one_bit_dib(side)
    params = struct.pack("<IH", 0x00CC0020, 0) + struct.pack("<hhhhhhhh", side, side, 0, 0, 10, 10, 0, 0)
    body = struct.pack("<H", 0x0F43) + params + info + bits
    record = struct.pack("<I", (4 + len(body)) // 2) + body
    window = struct.pack("<IHhh", 5, 0x020C, 10, 10)
    eof = struct.pack("<IH", 3, 0)
    words = (18 + len(window) + records * len(record) + len(eof)) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, words, 0, len(record) // 2, 0)
    key = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 10, 10, 96, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", key):
        checksum ^= word
    return key + struct.pack("<H", checksum) + header + window + record * records + eof


# Generators by the sweep's name of the form: (writer of a side, file extension, the largest
# side the format can say, the extensions of the readers' table it stands for).
FORMATS = {
    "png": (lambda s: png(s, s), "png", 32767, ("png",)),
    "png16": (lambda s: png(s, s, depth=16, colour=6), "png", 32767, ()),
    "png-palette": (lambda s: png(s, s, depth=8, colour=3), "png", 32767, ()),
    "png1": (lambda s: png(s, s, depth=1), "png", 32767, ()),
    "jpg": (lambda s: jpeg(s, s), "jpg", 32767, ("jpg",)),
    "jpeg-cmyk": (lambda s: jpeg(s, s, cmyk=True), "jpeg", 32767, ("jpeg",)),
    "gif": (lambda s: gif(s, s), "gif", 32767, ("gif",)),
    "bmp": (lambda s: bmp(s, s), "bmp", 32767, ("bmp",)),
    "dib": (lambda s: bmp(s, s, one_bit=True), "dib", 32767, ("dib",)),
    "tif": (lambda s: tiff(s, s), "tif", 32767, ("tif",)),
    "tiff16": (lambda s: tiff(s, s, sixteen=True), "tiff", 16384, ("tiff",)),
    "ico": (ico, "ico", 256, ("ico",)),
    "emf": (emf, "emf", 8000, ("emf",)),
    "wmf": (wmf, "wmf", 8000, ("wmf",)),
    "webp": (lambda s: webp(s, s), "webp", 16384, ()),
    "svg": (svg, "svg", 8000, ()),
}


def missing(table_extensions):
    """Extensions of the readers' table that no generator writes."""
    covered = {e for _, _, _, extensions in FORMATS.values() for e in extensions}
    return [e for e in table_extensions if e not in covered]
