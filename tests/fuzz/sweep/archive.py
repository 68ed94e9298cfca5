"""The sweep's older layouts (archives in a compound file).

The classes a package holds reach the older layout through the program's own save: the case's
package is converted with `lxdoc convert`. The classes only an archive holds (art text, the bare
bases, the pattern object) are written here, record by record, into a layout the program saved
with placeholders where they go: each placeholder (a rectangle of a frame nothing else has) is
replaced by one record of the class, so the archive's object map keeps its numbering, and the
class record the first placeholder brought names the class instead.
"""
import os
import struct
import subprocess
import zlib

from . import cfb
from . import kinds as K
from . import package as P

# The placeholder: a frame no generated object has, so its record is found by its bytes.
PLACEHOLDER_FRAME = P.Frame(12345, 23456, 100, 50)
PLACEHOLDER_NAME = "SweepHold"
PLACEHOLDER = f"<draw:rect>{P.object_style(PLACEHOLDER_FRAME, PLACEHOLDER_NAME)}</draw:rect>"
PLACEHOLDER_CLASS = b"CRectObj"
# Kinds a package holds that the program's save of an older layout leaves out or refuses.
NOT_IN_OLDER_LAYOUTS = ("oleObject", "cable")


def _u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def _ansi(text):
    """A string as an older archive writes it: ANSI, its length first."""
    data = text.encode("cp1252", "replace")
    n = len(data)
    if n < 0xFF:
        head = bytes([n])
    elif n < 0xFFFE:
        head = b"\xff" + struct.pack("<H", n)
    else:
        head = b"\xff\xff\xff" + struct.pack("<I", n)
    return head + data


def base_record(frame, name=""):
    """CLxObj's record in the older format: frame, pen (none), brush (none), white background
    with the extension block, copy mode, no merge field, unlocked, top-left anchored."""
    return (struct.pack("<iiii", frame.x, frame.y, frame.x + frame.w, frame.y + frame.h) + struct.pack("<H", 0)
            + struct.pack("<IiiI", 5, 5, 5, 0) + struct.pack("<III", 1, 0, 0) + _u32(0xFFFFFF | 0x80000000)
            + struct.pack("<HH", 13, 0) + struct.pack("<i", 0) + struct.pack("<H", 6) + bytes([0, 1, 0, 0, 0, 0])
            + _ansi(name) + _ansi(""))


def font_record(size=110, face="Arial"):
    """CFontObj's part: the ANSI font block (numbers, face, full and style names, effect,
    underline, strikeout, size, flags with the colour marker), then the colour."""
    numbers = struct.pack("<iiiii", -size, 0, 0, 0, 400) + bytes([0, 0, 0, 1, 0, 0, 0, 0])
    names = face.encode("ascii").ljust(32, b"\0") + b"\0" * 64 + b"\0" * 32
    tail = struct.pack("<iiiii", 0, 0, 0, size, 0x01000000)
    return numbers + names + tail + struct.pack("<II", 0, 0)


class ArchiveKind(K.Kind):
    """A class only an archive holds. Its package element is the placeholder; `record` is what
    replaces it."""

    knobs = ("count", "size")
    schema = 1
    archive_only = True

    def __init__(self, name, archive_class):
        super().__init__(name)
        self.archive_class = archive_class

    def element(self, spec):
        return PLACEHOLDER

    def record(self, spec):
        return base_record(spec.frame)


class FontBaseKind(ArchiveKind):
    def record(self, spec):
        return base_record(spec.frame) + font_record()


class PatternKind(ArchiveKind):
    """The pattern object reads nothing of its own from an archive."""

    def record(self, spec):
        return b""


class ArtKind(ArchiveKind):
    knobs = ("count", "size", "length", "count*length")
    length_unit = "letters"

    def share(self, n, bounds):
        """Letters each when n objects share what a package may hold of text."""
        return max(1, min(self.max_length, bounds["max_xml_bytes"] // n))

    def record(self, spec):
        text = K.SMALL_TEXT if spec.length is None else K.letters(spec.length)
        # Version, text, shape (a wave), orientation, guide, fit, natural proportion, spacing,
        # reverse order, and the six handle values.
        return (base_record(spec.frame) + font_record() + struct.pack("<I", 1) + _ansi(text) + bytes([4])
                + struct.pack("<6i", 0, 1, 1, 0, 0, 0) + struct.pack("<6i", 50, 50, 50, 50, 50, 50))


class ImageBaseKind(ArchiveKind):
    """The first image class. Its current record carries a name only; its first records
    carry the picture itself, compressed, which the load turns into a picture object."""

    knobs = ("count", "size", "length", "count*length")
    length_unit = "pixels a side, one bit each"
    schema = 0
    _block = None

    def record(self, spec):
        frame = spec.frame
        rect = struct.pack("<iiii", frame.x, frame.y, frame.x + frame.w, frame.y + frame.h)
        block = self.block(spec.length) if spec.length else b""
        return (base_record(frame) + struct.pack("<H", 0) + struct.pack("<II", 0, 0) + _u32(0xFFFFFF)
                + struct.pack("<H", 0) + struct.pack("<I", 0) + struct.pack("<H", 1) + rect + rect + rect
                + struct.pack("<I", 0) + struct.pack("<I", len(block)) + block + _ansi("") + struct.pack("<I", 0)
                + b"\0" * 8 + struct.pack("<I", 0))

    def share(self, n, bounds):
        """Pixels a side when n pictures share what a package's parts may hold."""
        side = int((bounds["max_part_total"] * 8 // n) ** 0.5) // 32 * 32
        return max(32, min(self.max_length, side))

    def block(self, side):
        """A one-bit picture of side x side pixels in the compressed block form."""
        if ImageBaseKind._block is None or ImageBaseKind._block[0] != side:
            stride = (side + 31) // 32 * 4
            header = struct.pack("<IiiHHIIiiII", 40, side, side, 1, 1, 0, stride * side, 2835, 2835, 2, 0)
            raw_size = len(header) + 8 + stride * side
            compressor = zlib.compressobj(9)
            # Rows of a pattern the compressor cannot take down past the reader's ratio bound.
            row = (b"\x55\xaa" * (stride // 2 + 1))[:stride]
            parts = [compressor.compress(header + b"\0\0\0\0\xff\xff\xff\0")]
            rows_at_once = max(1, (8 << 20) // stride)
            for start in range(0, side, rows_at_once):
                parts.append(compressor.compress(row * min(rows_at_once, side - start)))
            parts.append(compressor.flush())
            ImageBaseKind._block = (side, b"ZLCWSF01" + struct.pack("<I", raw_size) + b"".join(parts))
        return ImageBaseKind._block[1]


class CableKind(ArchiveKind):
    """A patch-panel cable label, which the program's save of an older layout leaves out. Its
    cells are left to the reader, which makes them from the grid."""

    knobs = ("count", "size", "length", "count*length")
    length_unit = "blocks"

    def share(self, n, bounds):
        return self.max_length

    def record(self, spec):
        blocks = spec.length or 3
        f = spec.frame
        columns = [f.w * i // blocks for i in range(blocks + 1)]
        grid = struct.pack("<H", len(columns)) + b"".join(struct.pack("<i", c) for c in columns)
        grid += struct.pack("<Hii", 2, 0, f.h)
        # Block length, block count, separator, reverse, orientation, font size; the
        # multipliers; the reserved integer.
        fields = struct.pack("<6i", 100, blocks, 0, 0, 0, 240) + struct.pack("<50i", *([10] * 50)) + struct.pack("<i", 0)
        return (base_record(f) + struct.pack("<H", 100) + struct.pack("<i", 6) + _ansi("") + struct.pack("<i", 1)
                + grid + fields + struct.pack("<H", 0) + struct.pack("<I", 0))


class OleKind(ArchiveKind):
    """An embedded item's object without its item, which an older layout cannot hold."""

    def record(self, spec):
        return base_record(spec.frame) + struct.pack("<Hii", 0, 200, 100) + struct.pack("<H", 0)


def archive_kinds(bounds, package_kinds):
    """The kinds of the older layout: those the program's save keeps, and those only an
    archive holds."""
    out = {name: k for name, k in package_kinds.items() if name not in NOT_IN_OLDER_LAYOUTS}
    art = ArtKind("archive/art", "CArtObj")
    art.schema = 1
    art.max_length = bounds["max_xml_bytes"]
    image = ImageBaseKind("archive/image", "CImageObj")
    side = 1
    # The largest one-bit picture whose block expands within the reader's bound.
    while ((2 * side + 31) // 32 * 4) * 2 * side + 48 <= bounds["max_part_bytes"]:
        side *= 2
    image.max_length = side
    cable = CableKind("archive/cable", "CCableObj")
    cable.max_length = bounds["patchpanel_max_blocks"]
    for k in (ArchiveKind("archive/base", "CLxObj"), FontBaseKind("archive/font", "CFontObj"), art, image,
              PatternKind("archive/pattern", "CUserPatternObj"), cable, OleKind("archive/ole", "CLxOleObj")):
        out[k.name] = k
    return out


def make_older_layout(case, lbx, lbl, bin_dir, env, limits):
    """The case as an older layout: (path, None), or (None, why there is none). `limits` is
    (preexec function, wall-clock timeout command) of the sweep's runs."""
    limit, wall_timeout = limits
    done = subprocess.run(wall_timeout + [os.path.join(bin_dir, "lxdoc"), "convert", lbx, lbl], env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=limit)
    if done.returncode != 0 or not os.path.exists(lbl):
        why = done.stderr.decode("utf-8", "replace").strip().splitlines()
        why = [w for w in why if "XDG_RUNTIME_DIR" not in w]
        return None, f"no older layout: convert ended {done.returncode} {why[0] if why else ''}".strip()
    if not isinstance(case.kind, ArchiveKind):
        return lbl, None
    streams = cfb.read(lbl)
    try:
        streams["Contents"] = replace_placeholders(streams["Contents"], case.kind, case.specs)
    except ValueError as error:
        return None, f"no older layout: {error}"
    cfb.write(lbl, streams)
    return lbl, None


def replace_placeholders(contents, kind, specs):
    """The archive with its placeholder records replaced by the kind's records, one a spec.
    A placeholder's record is found by its name, which sits at a fixed place in it: the table
    moves the frames of the objects in its cells."""
    marker = _ansi(PLACEHOLDER_NAME) + _ansi("")
    name_at = len(base_record(PLACEHOLDER_FRAME)) - 2
    # The base's fixed part, the name, and the rectangle's version, shape and two roundnesses.
    length = name_at + len(marker) + 12
    header = b"\xff\xff" + struct.pack("<H", 1) + struct.pack("<H", len(PLACEHOLDER_CLASS)) + PLACEHOLDER_CLASS
    first = contents.find(marker)
    if first < 0 or contents[first - name_at - len(header):first - name_at] != header:
        raise ValueError("no placeholder class record")
    name = kind.archive_class.encode("ascii")
    out = [contents[:first - name_at - len(header)], b"\xff\xff", struct.pack("<HH", kind.schema, len(name)), name]
    position = first - name_at
    for spec in specs:
        found = contents.find(marker, position + name_at)
        if found < 0:
            raise ValueError("fewer placeholders than objects")
        out.append(contents[position:found - name_at])
        out.append(kind.record(spec))
        position = found - name_at + length
    if contents.find(marker, position) >= 0:
        raise ValueError("more placeholders than objects")
    out.append(contents[position:])
    return b"".join(out)
