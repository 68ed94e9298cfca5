"""Compound files (the container of the older layout), read and written: streams of the root
storage only, which is all an older layout holds besides its pages' storage."""
import struct

SECTOR = 512
MINI_SECTOR = 64
MINI_CUTOFF = 4096
FREE, END, FAT_SECTOR, DIFAT_SECTOR = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC
NO_STREAM = 0xFFFFFFFF


def _chain(table, start):
    out = []
    while start not in (END, FREE) and len(out) <= len(table):
        out.append(start)
        start = table[start]
    return out


def read(path):
    """{stream name: bytes} of the root storage's streams."""
    with open(path, "rb") as f:
        data = f.read()
    header = data[:SECTOR]
    if header[:8] != b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1":
        raise ValueError("not a compound file")
    shift = struct.unpack_from("<H", header, 30)[0]
    size = 1 << shift
    first_dir, = struct.unpack_from("<I", header, 48)
    first_minifat, minifat_count, first_difat, difat_count = struct.unpack_from("<IIII", header, 60)

    def sector(n):
        return data[(n + 1) * size:(n + 2) * size]

    fat_sectors = [s for s in struct.unpack_from("<109I", header, 76) if s != FREE]
    d = first_difat
    for _ in range(difat_count):
        entries = struct.unpack(f"<{size // 4}I", sector(d))
        fat_sectors += [s for s in entries[:-1] if s != FREE]
        d = entries[-1]
    fat = []
    for s in fat_sectors:
        fat += struct.unpack(f"<{size // 4}I", sector(s))

    def stream(start):
        return b"".join(sector(s) for s in _chain(fat, start))

    directory = stream(first_dir)
    entries = [directory[i:i + 128] for i in range(0, len(directory), 128)]
    root = entries[0]
    mini_stream = stream(struct.unpack_from("<I", root, 116)[0])
    minifat = []
    for s in _chain(fat, first_minifat)[:minifat_count]:
        minifat += struct.unpack(f"<{size // 4}I", sector(s))
    streams = {}
    for e in entries[1:]:
        if e[66] != 2:
            continue
        name = e[:struct.unpack_from("<H", e, 64)[0]].decode("utf-16-le").rstrip("\0")
        start, length = struct.unpack_from("<II", e, 116)
        if length < MINI_CUTOFF:
            body = b"".join(mini_stream[m * MINI_SECTOR:(m + 1) * MINI_SECTOR] for m in _chain(minifat, start))
        else:
            body = stream(start)
        streams[name] = body[:length]
    return streams


def _entry(name, kind, start=END, size=0, child=NO_STREAM, left=NO_STREAM, right=NO_STREAM):
    encoded = (name + "\0").encode("utf-16-le")
    e = bytearray(128)
    e[:len(encoded)] = encoded
    struct.pack_into("<HBB", e, 64, len(encoded), kind, 1)  # black node
    struct.pack_into("<III", e, 68, left, right, child)
    struct.pack_into("<II", e, 116, start, size)
    return bytes(e)


def write(path, streams):
    """A compound file whose root storage holds the streams, in a chain of right siblings
    ordered as the format orders names: by length, then by upper-case text."""
    names = sorted(streams, key=lambda n: (len(n), n.upper()))
    sectors = []  # contents of each regular sector
    fat = []

    def place(chunks, marker=None):
        first = len(sectors)
        for i, c in enumerate(chunks):
            sectors.append(c.ljust(SECTOR, b"\0"))
            fat.append(marker if marker is not None else (first + i + 1 if i + 1 < len(chunks) else END))
        return first if chunks else END

    mini = bytearray()
    minifat = []
    starts = {}
    for n in names:
        body = streams[n]
        if len(body) < MINI_CUTOFF:
            count = (len(body) + MINI_SECTOR - 1) // MINI_SECTOR
            first = len(mini) // MINI_SECTOR
            starts[n] = first if count else END
            mini += body.ljust(count * MINI_SECTOR, b"\0")
            minifat += [first + i + 1 if i + 1 < count else END for i in range(count)]
        else:
            starts[n] = place([body[i:i + SECTOR] for i in range(0, len(body), SECTOR)])
    mini_start = place([bytes(mini[i:i + SECTOR]) for i in range(0, len(mini), SECTOR)])
    minifat_bytes = b"".join(struct.pack("<I", v) for v in minifat)
    minifat_bytes += b"\xff" * (-len(minifat_bytes) % SECTOR)
    minifat_start = place([minifat_bytes[i:i + SECTOR] for i in range(0, len(minifat_bytes), SECTOR)])

    entries = [_entry("Root Entry", 5, mini_start, len(mini), child=1 if names else NO_STREAM)]
    for i, n in enumerate(names):
        right = i + 2 if i + 1 < len(names) else NO_STREAM
        entries.append(_entry(n, 2, starts[n], len(streams[n]), right=right))
    directory = b"".join(entries)
    directory += _entry("", 0)[:0] + b"\0" * (-len(directory) % SECTOR)
    dir_start = place([directory[i:i + SECTOR] for i in range(0, len(directory), SECTOR)])

    # The FAT describes itself and the sectors that list it beyond the header's 109.
    per = SECTOR // 4
    fat_count = difat_count = 0
    while True:
        need_fat = (len(fat) + fat_count + difat_count + per - 1) // per
        need_difat = max(0, (need_fat - 109 + per - 2) // (per - 1))
        if need_fat == fat_count and need_difat == difat_count:
            break
        fat_count, difat_count = need_fat, need_difat
    fat_first = len(sectors)
    difat_first = fat_first + fat_count
    fat += [FAT_SECTOR] * fat_count + [DIFAT_SECTOR] * difat_count
    fat += [FREE] * (-len(fat) % per)
    table = b"".join(struct.pack("<I", v) for v in fat)
    for i in range(fat_count):
        sectors.append(table[i * SECTOR:(i + 1) * SECTOR])
    fat_sectors = [fat_first + i for i in range(fat_count)]
    rest = fat_sectors[109:]
    for i in range(difat_count):
        entries = rest[i * (per - 1):(i + 1) * (per - 1)]
        entries += [FREE] * (per - 1 - len(entries))
        entries.append(difat_first + i + 1 if i + 1 < difat_count else END)
        sectors.append(b"".join(struct.pack("<I", v) for v in entries))

    header = bytearray(SECTOR)
    header[:8] = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"
    struct.pack_into("<HHHHH", header, 24, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<I", header, 44, fat_count)
    struct.pack_into("<I", header, 48, dir_start)
    struct.pack_into("<I", header, 56, MINI_CUTOFF)
    struct.pack_into("<IIII", header, 60, minifat_start if minifat else END, len(minifat_bytes) // SECTOR if minifat else 0,
                     difat_first if difat_count else END, difat_count)
    difat = fat_sectors[:109] + [FREE] * max(0, 109 - fat_count)
    struct.pack_into("<109I", header, 76, *difat)
    with open(path, "wb") as f:
        f.write(bytes(header))
        for s in sectors:
            f.write(s)
