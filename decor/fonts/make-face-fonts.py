#!/usr/bin/env python3
"""Writes the four face-part fonts of the face montage: rurivad1.ttf .. rurivad4.ttf, faces
"RU Riva D1" .. "RU Riva D4".

    make-face-fonts.py OUTPUT_FOLDER

The fonts are symbol-encoded: the character byte c of a part sits at U+F000 + c, as the
montage and the symbol object look glyphs up. Every variation of every part, the fill glyphs
drawn under the parts that have them and the extras of the head sit at the codes of the
montage's part table (decor/MontageFace.cpp holds the same rows; a test walks the cmaps of the
built files against it).

Every glyph is a simple drawing computed from its part and variation number, inked between the
baseline and the ascent and within its advance: the montage stretches each glyph to fill its
part box, so the advance is the box's width and the ascent its height.
"""
import math
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4, table__c_m_a_p

UPEM = 1000
ASCENT = 800
DESCENT = 200
ADVANCE = 1000
# A fixed date, so that a build writes the same bytes every time.
FIXED_TIME = 3786825600  # 2020-01-01 in seconds since 1904

# name, font, first glyph, lowest, highest, flags (1: has a fill glyph)
PARTS = [
    ("Head", 1, 191, 1, 54, 41),
    ("Hair", 3, 128, 0, 109, 42),
    ("Bangs", 3, 33, 0, 86, 42),
    ("Eyeblows", 2, 33, 0, 65, 78),
    ("Righteye", 2, 128, 0, 96, 20),
    ("Lefteye", 4, 128, 0, 96, 20),
    ("Rightear", 2, 241, 0, 14, 1),
    ("Leftear", 4, 241, 0, 14, 1),
    ("Nose", 1, 33, 0, 43, 68),
    ("Mouth", 4, 33, 0, 72, 68),
    ("Wmb", 1, 76, 0, 32, 74),
    ("Eyeglasses", 2, 103, 0, 20, 72),
    ("Others", 4, 109, 0, 11, 0),
]
HEAD_UNDER = 125     # drawn in the background colour under the head's fill
HEAD_SUNBURN = 126   # drawn in the face colour over it
HEAD_AGE = 118       # + effectAge (1-5)


def fraction(part, v, k):
    """A repeatable number in [0, 1) for a variation's k-th parameter."""
    h = (part * 7919 + v * 104729 + k * 1299709) & 0xFFFFFFFF
    h = (h ^ (h >> 13)) * 0x5BD1E995 & 0xFFFFFFFF
    h ^= h >> 15
    return (h % 10007) / 10007.0


# ---- Outline helpers (y up, units of the em) ----------------------------------------------------

def clamp_point(p):
    return (int(round(min(max(p[0], 0), ADVANCE))), int(round(min(max(p[1], 0), ASCENT))))


def area(points):
    s = 0
    for i, (x0, y0) in enumerate(points):
        x1, y1 = points[(i + 1) % len(points)]
        s += x0 * y1 - x1 * y0
    return s / 2


def oriented(points, clockwise=True):
    """TrueType fills contours that run clockwise; holes run the other way."""
    points = [clamp_point(p) for p in points]
    dedup = []
    for p in points:
        if not dedup or dedup[-1] != p:
            dedup.append(p)
    if len(dedup) > 1 and dedup[0] == dedup[-1]:
        dedup.pop()
    if len(dedup) < 3 or area(dedup) == 0:
        return None
    if (area(dedup) < 0) != clockwise:
        dedup.reverse()
    return dedup


def ellipse(cx, cy, rx, ry, n=48, a0=0.0, a1=2 * math.pi):
    full = abs(a1 - a0 - 2 * math.pi) < 1e-9
    count = n if full else n + 1
    return [(cx + rx * math.cos(a0 + (a1 - a0) * i / n), cy + ry * math.sin(a0 + (a1 - a0) * i / n))
            for i in range(count)]


def solid(points):
    return [oriented(points, True)]


def ring(cx, cy, rx, ry, t):
    return [oriented(ellipse(cx, cy, rx, ry), True),
            oriented(ellipse(cx, cy, max(rx - t, 1), max(ry - t, 1)), False)]


def stroke(points, t):
    """A polyline of width t as one quad per segment and a square per joint, all running the
    same way so that their overlaps stay filled under the winding rule."""
    contours = []
    h = t / 2.0
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        if length == 0:
            continue
        nx, ny = -dy / length * h, dx / length * h
        contours.append(oriented([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]))
    for x, y in points[1:-1]:
        contours.append(oriented([(x - h, y - h), (x - h, y + h), (x + h, y + h), (x + h, y - h)]))
    return contours


def arc(cx, cy, rx, ry, a0, a1, n=16):
    return ellipse(cx, cy, rx, ry, n, a0, a1)


def mirrored(contours):
    out = []
    for c in contours:
        if c:
            out.append(oriented([(ADVANCE - x, y) for x, y in c], area(c) < 0))
    return out


# ---- Parts ---------------------------------------------------------------------------------------

def head_shape(v):
    """The outline of the face of head variation v, as one closed polygon: the skull over the
    cheek line, the jaw under it narrowing to the chin at the foot of the cell."""
    width = 0.80 + 0.18 * fraction(0, v, 1)
    jaw = 0.35 + 0.45 * fraction(0, v, 2)
    rx = 480 * width
    top = 790
    cheek = 470
    chin = 15 + 45 * fraction(0, v, 3)
    points = []
    for i in range(25):  # the skull, right to left over the top
        a = math.pi * i / 24
        points.append((500 + rx * math.cos(a), cheek + (top - cheek) * math.sin(a)))
    for i in range(1, 24):  # the jaw, from the left cheek down to the chin and up the right
        a = math.pi + math.pi * i / 24
        r = rx * (1 - (1 - jaw) * math.sin(a - math.pi) ** 2)
        points.append((500 + r * math.cos(a), cheek + (cheek - chin) * math.sin(a)))
    return points


def head(v):
    shape = head_shape(v)
    outer = oriented(shape, True)
    # The line is the shape less the shape pulled in towards its centre.
    inner = oriented([(500 + (x - 500) * 0.94, 420 + (y - 420) * 0.95) for x, y in shape], False)
    return [outer, inner]


def head_fill(v):
    return solid(head_shape(v))


def hair(v):
    length = 330 + 420 * fraction(1, v, 1)
    rx = 470 + 30 * fraction(1, v, 2)
    spikes = int(fraction(1, v, 3) * 6)
    points = [(500 + rx, ASCENT - length)]
    for i in range(33):
        a = math.pi * i / 32
        r = 1.0
        if spikes and i % 4 == 2:
            r = 1.0 + 0.06 * spikes / 6
        points.append((500 + rx * r * math.cos(a), 400 + 395 * r * math.sin(a)))
    points.append((500 - rx, ASCENT - length))
    contours = solid(points)
    if v % 5 == 0:  # a bun on top
        contours += solid(ellipse(500, 700, 120, 95))
    return contours


def bangs(v):
    teeth = 2 + int(fraction(2, v, 1) * 7)
    depth = 200 + 500 * fraction(2, v, 2)
    slant = (fraction(2, v, 3) - 0.5) * 300
    points = [(0, 800), (1000, 800), (1000, 800 - depth * 0.4)]
    for i in range(teeth, -1, -1):
        x = 1000.0 * i / teeth
        points.append((x, 800 - depth * 0.35))
        if i:
            mid = 1000.0 * (i - 0.5) / teeth
            points.append((mid + slant / teeth, 800 - depth))
    points.append((0, 800 - depth * 0.4))
    return solid(points)


def eyebrows(v):
    t = 60 + 120 * fraction(3, v, 1)
    arch = 80 + 400 * fraction(3, v, 2)
    tilt = (fraction(3, v, 3) - 0.5) * 300
    left = [(40 + 340 * i / 8, 300 + arch * math.sin(math.pi * i / 8) + tilt * (i / 8 - 0.5)) for i in range(9)]
    contours = stroke(left, t)
    return contours + mirrored(contours)


def eye(v, part):
    rx = 300 + 180 * fraction(part, v, 1)
    ry = 130 + 200 * fraction(part, v, 2)
    line = 40 + 40 * fraction(part, v, 3)
    pupil = 70 + 90 * fraction(part, v, 4)
    look = (fraction(part, v, 5) - 0.5) * 120
    contours = ring(500, 400, rx, ry, line)
    contours += solid(ellipse(500 + look, 400, min(pupil, rx - line), min(pupil, ry - line)))
    if v % 3 == 0:  # lashes
        for k in range(4):
            a = math.pi * (0.25 + 0.5 * k / 3)
            x0, y0 = 500 + rx * math.cos(a), 400 + ry * math.sin(a)
            contours += stroke([(x0, y0), (x0 + 60 * math.cos(a), min(y0 + 140, 790))], 30)
    return contours


def ear_shape(v):
    rx = 330 + 150 * fraction(6, v, 1)
    ry = 330 + 60 * fraction(6, v, 2)
    return ellipse(520, 400, rx, ry)


def ear(v):
    contours = [oriented(ear_shape(v), True),
                oriented([(520 + (x - 520) * 0.8, 400 + (y - 400) * 0.88) for x, y in ear_shape(v)], False)]
    contours += stroke(arc(540, 420, 160, 220, 0.6 * math.pi, 1.5 * math.pi, 10), 50)
    return contours


def ear_fill(v):
    return solid(ear_shape(v))


def nose(v):
    width = 150 + 300 * fraction(8, v, 1)
    t = 40 + 30 * fraction(8, v, 2)
    contours = stroke([(500, 780), (480 - 60 * fraction(8, v, 3), 300), (520, 240)], t)
    contours += stroke(arc(500 - width / 2, 240, width / 3, 140, 0.5 * math.pi, 1.6 * math.pi, 10), t)
    contours += stroke(arc(500 + width / 2, 240, width / 3, 140, -0.6 * math.pi, 0.5 * math.pi, 10), t)
    return contours


def mouth(v):
    smile = (fraction(9, v, 1) - 0.35) * 500
    width = 500 + 400 * fraction(9, v, 2)
    t = 70 + 70 * fraction(9, v, 3)
    x0 = 500 - width / 2
    line = [(x0 + width * i / 12, 420 - smile * math.sin(math.pi * i / 12)) for i in range(13)]
    if v % 4 == 0:  # open
        return ring(500, 400, width / 2, 160 + 150 * fraction(9, v, 4), t)
    contours = stroke(line, t)
    if v % 4 == 1:  # an upper lip
        contours += stroke([(x0 + width * 0.2, 560), (500, 520), (x0 + width * 0.8, 560)], t)
    return contours


def wmb(v):
    kind = v % 4
    if kind == 0:  # a moustache
        return solid([(150, 380), (500, 520), (850, 380), (800, 330), (500, 420), (200, 330)])
    if kind == 1:  # a beard round the jaw
        outer = arc(500, 560, 480, 560, math.pi, 2 * math.pi, 24)
        inner = arc(500, 560, 360, 380, 2 * math.pi, math.pi, 24)
        return solid(outer + inner)
    # Wrinkles from the nose to the mouth: more with higher numbers.
    contours = []
    lines = 1 + v % 3
    for k in range(lines):
        dx = 40 * k
        contours += stroke([(300 - dx, 700), (250 - dx, 500), (280 - dx, 320)], 24)
        contours += stroke([(700 + dx, 700), (750 + dx, 500), (720 + dx, 320)], 24)
    return contours


def eyeglasses(v):
    t = 30 + 40 * fraction(11, v, 1)
    r = 150 + 60 * fraction(11, v, 2)
    contours = []
    if v % 2:
        contours += ring(280, 420, r, r * 0.8, t) + ring(720, 420, r, r * 0.8, t)
    else:
        for cx in (280, 720):
            outer = [(cx - r, 420 - r * 0.7), (cx - r, 420 + r * 0.7), (cx + r, 420 + r * 0.7), (cx + r, 420 - r * 0.7)]
            inner = [(cx - r + t, 420 - r * 0.7 + t), (cx - r + t, 420 + r * 0.7 - t),
                     (cx + r - t, 420 + r * 0.7 - t), (cx + r - t, 420 - r * 0.7 + t)]
            contours += [oriented(outer, True), oriented(inner, False)]
    contours += stroke([(280 + r - t, 470), (500, 520), (720 - r + t, 470)], t)
    contours += stroke([(280 - r, 480), (10, 560)], t) + stroke([(720 + r, 480), (990, 560)], t)
    return contours


def others(v):
    x = 200 + 600 * fraction(12, v, 1)
    y = 200 + 400 * fraction(12, v, 2)
    kind = v % 3
    if kind == 0:  # a mole
        return solid(ellipse(x, y, 60, 60))
    if kind == 1:  # a plaster
        return solid([(x - 200, y - 60), (x - 200, y + 60), (x + 200, y + 60), (x + 200, y - 60)])
    return stroke([(x - 150, y - 150), (x + 150, y + 150)], 50) + stroke([(x - 150, y + 150), (x + 150, y - 150)], 50)


def head_under():
    return solid(ellipse(500, 470, 470, 320))


def sunburn():
    contours = []
    for cx in (230, 770):
        for dx, dy in ((-40, 0), (40, 20), (0, -50), (10, 60)):
            contours += solid(ellipse(cx + dx, 360 + dy, 18, 18, 12))
    return contours


def age_lines(age):
    contours = []
    for k in range(age):
        y = 700 - 40 * k
        contours += stroke([(330, y), (420, y + 12), (580, y + 12), (670, y)], 16)
    return contours


# ---- Fonts ---------------------------------------------------------------------------------------

def glyphs_of_font(n):
    """code -> (glyph name, contours) of font n."""
    glyphs = {}

    def put(code, name, contours):
        code &= 0xFF
        if code in glyphs:
            raise SystemExit(f"rurivad{n}: code {code} taken by {glyphs[code][0]} and {name}")
        glyphs[code] = (name, [c for c in contours if c])

    drawings = {
        "Head": head, "Hair": hair, "Bangs": bangs, "Eyeblows": eyebrows,
        "Righteye": lambda v: eye(v, 4), "Lefteye": lambda v: mirrored(eye(v, 4)),
        "Rightear": ear, "Leftear": lambda v: mirrored(ear(v)), "Nose": nose, "Mouth": mouth,
        "Wmb": wmb, "Eyeglasses": eyeglasses, "Others": others,
    }
    fills = {"Head": head_fill, "Rightear": ear_fill, "Leftear": lambda v: mirrored(ear_fill(v))}
    for name, font, first, lowest, highest, flags in PARTS:
        if font != n:
            continue
        for v in range(max(lowest, 1), highest + 1):
            g = (first + v - 1) & 0xFF
            put(g, f"{name.lower()}{v}", drawings[name](v))
            if flags & 1:
                fill = (g - 63 if name == "Head" else g - 14) & 0xFF
                put(fill, f"{name.lower()}{v}.fill", fills[name](v))
        if name == "Head":
            put(HEAD_UNDER, "head.under", head_under())
            put(HEAD_SUNBURN, "head.sunburn", sunburn())
            for age in range(1, 6):
                put(HEAD_AGE + age, f"head.age{age}", age_lines(age))
    return glyphs


def build_font(n, path):
    glyphs = glyphs_of_font(n)
    order = [".notdef"] + [glyphs[c][0] for c in sorted(glyphs)]
    fb = FontBuilder(UPEM, isTTF=True)
    fb.font["head"].created = fb.font["head"].modified = FIXED_TIME
    fb.setupGlyphOrder(order)
    outlines = {}
    empty = TTGlyphPen(None)
    outlines[".notdef"] = empty.glyph()
    for code in sorted(glyphs):
        name, contours = glyphs[code]
        pen = TTGlyphPen(None)
        for contour in contours:
            pen.moveTo(contour[0])
            for p in contour[1:]:
                pen.lineTo(p)
            pen.closePath()
        outlines[name] = pen.glyph()
    fb.setupGlyf(outlines)
    glyf = fb.font["glyf"]
    metrics = {}
    for name in order:
        g = glyf[name]
        g.recalcBounds(glyf)
        metrics[name] = (ADVANCE, getattr(g, "xMin", 0) if g.numberOfContours else 0)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)

    # A symbol cmap (Windows platform, symbol encoding) holding the bytes at U+F000 + c.
    sub = cmap_format_4(4)
    sub.platformID, sub.platEncID, sub.language = 3, 0, 0
    sub.cmap = {0xF000 + code: glyphs[code][0] for code in glyphs}
    table = table__c_m_a_p()
    table.tableVersion = 0
    table.tables = [sub]
    fb.font["cmap"] = table

    family = f"RU Riva D{n}"
    fb.setupNameTable({"familyName": family, "styleName": "Regular", "uniqueFontIdentifier": family,
                       "fullName": family, "psName": f"RURivaD{n}", "version": "Version 1.0"})
    codes = sorted(sub.cmap)
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0, usWinAscent=ASCENT,
                usWinDescent=DESCENT, xAvgCharWidth=ADVANCE, usFirstCharIndex=codes[0], usLastCharIndex=codes[-1],
                ulCodePageRange1=1 << 31, ulCodePageRange2=0, fsType=0, achVendID="NONE", version=4,
                usDefaultChar=0, usBreakChar=0xF020)
    fb.setupPost()
    fb.save(path)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for n in range(1, 5):
        build_font(n, os.path.join(folder, f"rurivad{n}.ttf"))


if __name__ == "__main__":
    main()
