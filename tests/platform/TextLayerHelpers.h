// Small helpers of the text-layer tests: font records, one-call shaping of a text, and
// comparing the edges of drawn glyphs.
#pragma once

#include "platform/text/LxFont.h"
#include "platform/text/LxScriptCache.h"
#include "platform/text/LxScriptItemize.h"
#include "platform/text/LxScriptShape.h"

#include <QImage>
#include <QString>

#include <vector>

inline LOGFONTW MakeLogFont(const QString& face, int size, BYTE charset = DEFAULT_CHARSET, LONG weight = FW_NORMAL,
                            bool italic = false, LONG width = 0)
{
    LOGFONTW lf;
    // A negative height asks for the character height rather than the cell height: size 12 becomes
    // -12.
    lf.lfHeight = -size;
    lf.lfWidth = width;
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 255 : 0;
    lf.lfCharSet = charset;
    // A longer name is cut to LF_FACESIZE - 1 UTF-16 units; the last element of the array is never
    // written here.
    for (int i = 0; i < face.size() && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = face.at(i).unicode();
    return lf;
}

// What ShapeItem found for one item. clusters has an entry for each UTF-16 unit of the text;
// glyphs, attrs, advances and offsets run in parallel with an entry for each glyph. hr is the
// result of shaping alone, so check it before reading the rest.
struct ShapedText {
    HRESULT hr = S_OK;
    SCRIPT_ANALYSIS sa;
    std::vector<WORD> glyphs;
    std::vector<WORD> clusters;
    std::vector<SCRIPT_VISATTR> attrs;
    std::vector<int> advances;
    std::vector<GOFFSET> offsets;

    // The flags come as ints so that a test can compare them with a plain list such as {1, 0, 1}.
    std::vector<int> ClusterStarts() const
    {
        std::vector<int> v;
        for (const SCRIPT_VISATTR& a : attrs)
            v.push_back(a.fClusterStart);
        return v;
    }
    std::vector<int> Diacritics() const
    {
        std::vector<int> v;
        for (const SCRIPT_VISATTR& a : attrs)
            v.push_back(a.fDiacritic);
        return v;
    }
    // The sum of the advances; glyph offsets do not count towards it.
    int Width() const
    {
        int w = 0;
        for (int a : advances)
            w += a;
        return w;
    }
};

// Shapes and places `text` as one item with analysis `sa`.
inline ShapedText ShapeItem(const LxFont& font, const QString& text, SCRIPT_ANALYSIS sa,
                            LxFaceLinking linking = LxFaceLinking::On)
{
    ShapedText s;
    s.sa = sa;
    const int n = int(text.size());
    // Room for more glyphs than characters: 3 units get space for 22. The vectors are cut to the
    // real count after shaping.
    const int max = 2 * n + 16;
    s.glyphs.resize(size_t(max));
    s.clusters.resize(size_t(n));
    s.attrs.resize(size_t(max));
    int count = 0;
    // The cache lives for this call only. Shaping and placing share it, and nothing carries over
    // to the next item.
    LxScriptCache cache;
    s.hr = LxScriptShape(font, &cache, reinterpret_cast<const WCHAR*>(text.utf16()), n, max, &s.sa, s.glyphs.data(),
                         s.clusters.data(), s.attrs.data(), &count, linking);
    s.glyphs.resize(size_t(count));
    s.attrs.resize(size_t(count));
    s.advances.resize(size_t(count));
    s.offsets.resize(size_t(count));
    // Without glyphs there is nothing to place; after a failure the advances and offsets keep
    // their zeros.
    if (SUCCEEDED(s.hr) && count > 0)
        LxScriptPlace(font, &cache, s.glyphs.data(), count, s.attrs.data(), &s.sa, s.advances.data(), s.offsets.data(), nullptr);
    return s;
}

// Splits a text into items and returns them with one closing entry, whose position ends the last
// item. Callers therefore loop to size() - 1.
inline std::vector<SCRIPT_ITEM> Itemize(const QString& text, int baseLevel, const SCRIPT_CONTROL* control = nullptr,
                                        SCRIPT_STATE state = SCRIPT_STATE())
{
    // An item holds at least one UTF-16 unit, so a text of n units needs at most n entries and the
    // closing one.
    std::vector<SCRIPT_ITEM> items(size_t(text.size()) + 1);
    // baseLevel replaces whatever level the caller's state carried.
    state.uBidiLevel = WORD(baseLevel);
    int count = 0;
    LxScriptItemize(reinterpret_cast<const WCHAR*>(text.utf16()), int(text.size()), int(items.size()), control, &state, items.data(), &count);
    items.resize(size_t(count) + 1);
    return items;
}

// Shapes the items of a text one by one; the results come in logical item order.
inline std::vector<ShapedText> ShapeLine(const LxFont& font, const QString& text, int baseLevel, const SCRIPT_CONTROL* control = nullptr,
                                         SCRIPT_STATE state = SCRIPT_STATE())
{
    std::vector<ShapedText> out;
    const std::vector<SCRIPT_ITEM> items = Itemize(text, baseLevel, control, state);
    // An item's length is the distance to the next entry's start: starts 0 and 3 with a closing
    // entry at 5 give lengths 3 and 2. The closing entry itself is not shaped.
    for (size_t i = 0; i + 1 < items.size(); ++i)
        out.push_back(ShapeItem(font, text.mid(items[i].iCharPos, items[i + 1].iCharPos - items[i].iCharPos), items[i].a));
    return out;
}

// Pixels of `a` and `b` that differ; -1 when one of them lies off a shape's edge (a pixel
// differing with no neighbour both pictures share in one of the two colours).
inline int PixelsApartOffEdges(const QImage& a, const QImage& b)
{
    // Pictures of different sizes give -1 as well, so a result below zero does not always mean a
    // stray pixel.
    if (a.size() != b.size())
        return -1;
    int apart = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y))
                continue;
            bool edge = false;
            // Looks at the four side neighbours, not the diagonal ones. If a pixel is black in one
            // picture and white in the other, a neighbour that is white in both makes it an edge.
            // A black 3 x 3 block found in only one picture gives -1, because all neighbours of
            // its centre differ too. The sizes are equal, so a.valid(n) covers both pictures.
            for (const QPoint n : {QPoint(x - 1, y), QPoint(x + 1, y), QPoint(x, y - 1), QPoint(x, y + 1)})
                edge = edge || (a.valid(n) && a.pixel(n) == b.pixel(n) &&
                                (a.pixel(n) == a.pixel(x, y) || a.pixel(n) == b.pixel(x, y)));
            if (!edge)
                return -1;
            ++apart;
        }
    }
    return apart;
}
