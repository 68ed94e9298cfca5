// lxshape: shapes a line of text through the text layer and prints what the text engine gets:
// the script items in visual order with their glyphs, logical clusters, visual attributes,
// advances, offsets and extents, and the font's metrics; --png draws the line. --fonts lists
// the installed faces as the fonts panel builds them: face, character set, complex-script
// mark and style variants (synthetic ones marked).
//
//   lxshape --font FAMILY --size N [--rtl] [--vertical] [--png OUT] TEXT
//   lxshape --fonts
#include "platform/text/LxFont.h"
#include "platform/text/LxFontCatalog.h"
#include "platform/text/LxScriptCache.h"
#include "platform/text/LxScriptItemize.h"
#include "platform/text/LxScriptShape.h"
#include "platform/text/LxTextDraw.h"
#include "platform/LxResourceLibrary.h"
#include "text/FontPanel.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <unicode/uscript.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: lxshape --font FAMILY --size N [--rtl] [--vertical] [--png OUT] TEXT\n"
                         "       lxshape --fonts\n"
                         "  N is the font size in layout units (1/720 inch), 10..9999\n");
    return 2;
}

// One item on its way through the text layer. Itemising gives start, length and analysis,
// LxScriptShape fills glyphs, clusters and attrs, and LxScriptPlace fills advances and offsets.
// Clusters has one entry per UTF-16 unit; the other four lists have one per glyph and must stay
// the same length.
struct ShapedItem {
    int start = 0;
    int length = 0;
    SCRIPT_ANALYSIS analysis;
    HRESULT result = S_OK;
    std::vector<WORD> glyphs;
    std::vector<WORD> clusters;
    std::vector<SCRIPT_VISATTR> attrs;
    std::vector<int> advances;
    std::vector<GOFFSET> offsets;
};

template <typename T, typename F>
void printList(const char* name, const std::vector<T>& values, F format)
{
    std::printf("    %-9s", name);
    for (const T& v : values)
        std::printf(" %s", format(v).c_str());
    std::printf("\n");
}

std::string num(long v) { return std::to_string(v); }

// One line per installed face, then its variants indented; synthetic variants are the ones
// the face has no font file for.
int listFonts()
{
    LxResourceLibrary resources;
    if (!resources.LoadFromProgramFolder()) {
        std::fprintf(stderr, "lxshape: cannot load the resource library\n");
        return 1;
    }
    resources.Install();
    CFontPanel panel;
    panel.EnumerateFonts();
    for (const CLxFontInfo& f : CFontPanel::InstalledFonts()) {
        std::printf("%s charset %d%s\n", qPrintable(f.FaceName()), f.logFont.lfCharSet, f.complexScript ? " complex" : "");
        std::vector<CLxFontInfo> variants;
        CFontPanel::BuildFaceVariants(f.FaceName(), variants, DEFAULT_CHARSET);
        const std::vector<const LxFontFace*> styles = LxFontCatalog::StylesOf(f.FaceName());
        for (const CLxFontInfo& v : variants) {
            // A variant counts as real only if one catalogue face has the same style name, slant
            // and weight. A bold variant of a family with just a regular face finds no match and
            // is marked.
            const bool synthetic = std::none_of(styles.begin(), styles.end(), [&](const LxFontFace* s) {
                return s->styleName == v.StyleName() && s->italic == (v.logFont.lfItalic != 0) && s->weight == v.logFont.lfWeight;
            });
            std::printf("  %s weight %ld%s%s\n", qPrintable(v.StyleName()), long(v.logFont.lfWeight),
                        v.logFont.lfItalic ? " italic" : "", synthetic ? " [synthetic]" : "");
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString family, text, png;
    int size = 0;
    bool rtl = false, vertical = false;
    const QStringList args = app.arguments();
    // Valid only on its own; next to other arguments it falls through to the loop, which treats it
    // as an unknown option.
    if (args.size() == 2 && args.at(1) == QLatin1String("--fonts"))
        return listFonts();
    // An option missing its value at the end of the line fails its own test and is caught by the
    // "--" branch, which also rejects a second text. A size that is no number becomes 0 and fails
    // the range check below.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--font") && i + 1 < args.size())
            family = args.at(++i);
        else if (a == QLatin1String("--size") && i + 1 < args.size())
            size = args.at(++i).toInt();
        else if (a == QLatin1String("--png") && i + 1 < args.size())
            png = args.at(++i);
        else if (a == QLatin1String("--rtl"))
            rtl = true;
        else if (a == QLatin1String("--vertical"))
            vertical = true;
        else if (a.startsWith(QLatin1String("--")) || !text.isEmpty())
            return usage();
        else
            text = a;
    }
    // LF_FACESIZE is 32, so a family name has at most 30 UTF-16 units: with the "@" of vertical
    // writing that makes 31 and leaves room for a closing zero in lfFaceName.
    if (family.isEmpty() || text.isEmpty() || size < 10 || size > 9999 || family.size() >= LF_FACESIZE - 1)
        return usage();

    // The record the text engine would hold: the face's double-byte character set when it
    // has one (vertical writing depends on it), else the default one.
    LOGFONTW lf;
    // A negative height asks for the em size, not the cell height. In units of 1/720 inch, 120 is
    // a 12-point font.
    lf.lfHeight = -size;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    // The first double-byte set found is kept: once lfCharSet differs from the default, later
    // matches leave it alone.
    for (const LxFontFace* f : LxFontCatalog::StylesOf(family))
        for (BYTE cs : f->charsets)
            if (cs == SHIFTJIS_CHARSET || cs == HANGUL_CHARSET || cs == GB2312_CHARSET || cs == CHINESEBIG5_CHARSET)
                lf.lfCharSet = lf.lfCharSet == DEFAULT_CHARSET ? cs : lf.lfCharSet;
    const QString face = (vertical ? QStringLiteral("@") : QString()) + family;
    for (int i = 0; i < face.size(); ++i)
        lf.lfFaceName[i] = face.at(i).unicode();
    const LxFont font(lf);
    if (!font.IsValid()) {
        std::fprintf(stderr, "lxshape: no installed face can draw \"%s\"\n", qPrintable(family));
        return 1;
    }

    TEXTMETRICW tm;
    OUTLINETEXTMETRICW otm;
    font.GetTextMetrics(&tm);
    font.GetOutlineTextMetrics(&otm);
    std::printf("font \"%s\" drawn by \"%s\" (%s)%s%s%s%s\n", qPrintable(font.TextFace()), qPrintable(font.DrawingFace()),
                qPrintable(font.FilePath()), font.FaceFound() ? "" : " [substitute]", font.SyntheticBold() ? " [synthetic bold]" : "",
                font.SyntheticItalic() ? " [synthetic italic]" : "", font.IsVertical() ? " [vertical]" : "");
    // TMPF_FIXED_PITCH means the opposite of its name: the bit is set for variable-pitch fonts.
    std::printf("metrics  size %d charset %d height %ld ascent %ld descent %ld internal %ld external %ld avgwidth %ld maxwidth %ld "
                "weight %ld pitch %s\n",
                font.Size(), tm.tmCharSet, long(tm.tmHeight), long(tm.tmAscent), long(tm.tmDescent), long(tm.tmInternalLeading),
                long(tm.tmExternalLeading), long(tm.tmAveCharWidth), long(tm.tmMaxCharWidth), long(tm.tmWeight),
                (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) ? "variable" : "fixed");
    std::printf("outline  em %u strikeout %d/%u underline %d/%d fontbox %ld,%ld..%ld,%ld\n", otm.otmEMSquare, otm.otmsStrikeoutPosition,
                otm.otmsStrikeoutSize, otm.otmsUnderscorePosition, otm.otmsUnderscoreSize, long(otm.otmrcFontBox.left),
                long(otm.otmrcFontBox.bottom), long(otm.otmrcFontBox.right), long(otm.otmrcFontBox.top));
    if (vertical)
        std::printf("vertical baseline shift (ascent - height/2) %ld\n", long(tm.tmAscent - tm.tmHeight / 2));

    // Itemise with the document's direction and the user's digits, order the items visually.
    const int length = int(text.size());
    // Points into the buffer of text, so text must not change while items are shaped. The length
    // counts UTF-16 units; a surrogate pair counts as two.
    const WCHAR* chars = reinterpret_cast<const WCHAR*>(text.utf16());
    SCRIPT_DIGITSUBSTITUTE sds;
    LxScriptRecordDigitSubstitution(LxUserLocaleName(), &sds);
    SCRIPT_CONTROL control;
    SCRIPT_STATE state;
    state.uBidiLevel = rtl ? 1 : 0;
    state.fGcpClusters = 1;
    LxScriptApplyDigitSubstitution(&sds, &control, &state);
    // An item covers at least one unit, so there are at most length items; the extra slot holds
    // the closing item, whose position ends the last one.
    std::vector<SCRIPT_ITEM> items(size_t(length) + 1);
    int count = 0;
    if (FAILED(LxScriptItemize(chars, length, length + 1, &control, &state, items.data(), &count)) || count <= 0) {
        std::fprintf(stderr, "lxshape: itemisation failed\n");
        return 1;
    }
    std::vector<BYTE> levels(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        levels[size_t(i)] = BYTE(items[size_t(i)].a.s.uBidiLevel);
    std::vector<int> visualToLogical(static_cast<size_t>(count));
    // Turns levels into screen order, left to right: levels 0,1,1,0 give items 0,2,1,3. From here
    // on items are handled in that order, so their advances can simply be added up.
    LxScriptLayout(count, levels.data(), visualToLogical.data(), nullptr);

    std::vector<ShapedItem> shaped;
    LxScriptCache cache;
    for (int v = 0; v < count; ++v) {
        const int k = visualToLogical[size_t(v)];
        ShapedItem s;
        s.start = items[size_t(k)].iCharPos;
        // The length is the distance to the next item's start: items at 0 and 3 with the closing
        // one at 5 have lengths 3 and 2.
        s.length = items[size_t(k) + 1].iCharPos - s.start;
        s.analysis = items[size_t(k)].a;
        // Shaping may yield more glyphs than characters: five characters get 26 slots, and the
        // fixed 16 gives short items room.
        const int max = 2 * s.length + 16;
        s.glyphs.resize(size_t(max));
        s.clusters.resize(size_t(s.length));
        s.attrs.resize(size_t(max));
        int n = 0;
        s.result = LxScriptShape(font, &cache, chars + s.start, s.length, max, &s.analysis, s.glyphs.data(), s.clusters.data(),
                                 s.attrs.data(), &n);
        // The second attempt drops the script from the analysis so that the run can still get
        // glyphs. The printout then names the script Undefined, while s.result keeps the first
        // attempt's code and so the reason.
        if (s.result == USP_E_SCRIPT_NOT_IN_FONT) {
            s.analysis.eScript = SCRIPT_UNDEFINED;
            LxScriptShape(font, &cache, chars + s.start, s.length, max, &s.analysis, s.glyphs.data(), s.clusters.data(), s.attrs.data(), &n);
        }
        // Cut to the count shaping reported, because the loops below and the glyph runs take their
        // length from glyphs.size().
        s.glyphs.resize(size_t(n));
        s.attrs.resize(size_t(n));
        s.advances.resize(size_t(n));
        s.offsets.resize(size_t(n));
        if (n > 0)
            LxScriptPlace(font, &cache, s.glyphs.data(), n, s.attrs.data(), &s.analysis, s.advances.data(), s.offsets.data(), nullptr);
        cache.Clear();
        shaped.push_back(std::move(s));
    }

    // Print the runs with their extents: the advance and the union of the black boxes.
    long pen = 0;
    for (size_t r = 0; r < shaped.size(); ++r) {
        const ShapedItem& s = shaped[r];
        const WORD script = s.analysis.eScript;
        std::printf("run %zu  chars %d..%d  level %d  script %s%s%s%s\n", r, s.start, s.start + s.length - 1, int(s.analysis.s.uBidiLevel),
                    script ? uscript_getName(UScriptCode(script)) : "Undefined", s.analysis.fRTL ? "  rtl" : "",
                    s.analysis.digitZero ? "  native digits" : "", s.result == USP_E_SCRIPT_NOT_IN_FONT ? "  script not in font" : "");
        printList("glyphs", s.glyphs, [](WORD g) { return num(g); });
        printList("clusters", s.clusters, [](WORD c) { return num(c); });
        // Three letters per glyph: S-- starts a cluster, -DZ is a zero-width diacritic inside one.
        printList("attrs", s.attrs, [](const SCRIPT_VISATTR& a) {
            std::string f;
            f += a.fClusterStart ? 'S' : '-';
            f += a.fDiacritic ? 'D' : '-';
            f += a.fZeroWidth ? 'Z' : '-';
            return f;
        });
        printList("advances", s.advances, [](int a) { return num(a); });
        printList("offsets", s.offsets, [](const GOFFSET& o) { return num(o.du) + "," + num(o.dv); });
        // The limits start inverted, so the first inked glyph sets all four; if there is none,
        // left stays above right and the run is reported as having no ink.
        long width = 0, left = LONG_MAX, right = LONG_MIN, top = LONG_MIN, bottom = LONG_MAX;
        for (size_t g = 0; g < s.glyphs.size(); ++g) {
            GLYPHMETRICS gm;
            if (font.GetGlyphOutline(s.glyphs[g], GGO_METRICS | GGO_GLYPH_INDEX, &gm) > 0 && gm.gmBlackBoxX && gm.gmBlackBoxY) {
                // Measured from the run's own start; add pen for the place on the line. With width
                // 100, offset 5, origin 3 and a box 40 wide, the ink spans 108 to 148.
                const long x = width + s.offsets[g].du + gm.gmptGlyphOrigin.x;
                // y grows upwards and the glyph origin is the top of the box: origin 70 and height
                // 90 reach down to -20, below the baseline.
                const long y = s.offsets[g].dv + gm.gmptGlyphOrigin.y;
                left = std::min(left, x);
                right = std::max(right, x + long(gm.gmBlackBoxX));
                top = std::max(top, y);
                bottom = std::min(bottom, y - long(gm.gmBlackBoxY));
            }
            width += s.advances[g];
        }
        if (left <= right)
            std::printf("    extents   advance %ld  ink x %ld..%ld y %ld..%ld (pen %ld)\n", width, left, right, bottom, top, pen);
        else
            std::printf("    extents   advance %ld  no ink (pen %ld)\n", width, pen);
        pen += width;
    }
    std::printf("line     advance %ld\n", pen);

    if (!png.isEmpty()) {
        const int angle = vertical ? 900 : 0;
        QPainterPath path;
        std::vector<std::pair<LxGlyphRun, QPointF>> runs;
        double x = 0;
        for (const ShapedItem& s : shaped) {
            // The run holds pointers into shaped, which must not be changed until FillRun has
            // drawn it.
            LxGlyphRun run{s.glyphs.data(), s.advances.data(), s.offsets.data(), int(s.glyphs.size()), true};
            const QPointF origin = vertical ? QPointF(0, x) : QPointF(x, 0);
            path.addPath(LxTextDraw::RunPath(font, run, origin, angle));
            runs.emplace_back(run, origin);
            for (int a : s.advances)
                x += a;
        }
        // A quarter pixel per layout unit, with a margin of a tenth of the size.
        const double scale = 0.25;
        // The ink box is joined with the line's nominal box, so text without ink still gives a
        // picture. In vertical writing the descent lies left of the baseline: ascent 100 and
        // descent 20 span -20 to 100.
        const QRectF box = path.boundingRect().united(vertical ? QRectF(-tm.tmDescent, 0, tm.tmHeight, x) : QRectF(0, -tm.tmAscent, x, tm.tmHeight));
        const double margin = size / 10.0;
        // Size 120 gives margin 12, and a box 400 wide gives (400 + 24) * 0.25 + 1 = 107 pixels;
        // the 1 makes up for the fraction int cuts off.
        QImage image(qMax(1, int((box.width() + 2 * margin) * scale + 1)), qMax(1, int((box.height() + 2 * margin) * scale + 1)),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        // Called after scale, so the shift is in layout units and puts the box's corner one margin
        // inside the image.
        p.translate(margin - box.left(), margin - box.top());
        // Width 0 is a cosmetic pen, one pixel wide at any scale. The baseline goes first so that
        // the glyphs cover it.
        p.setPen(QPen(QColor(200, 200, 255), 0));
        p.drawLine(QPointF(0, 0), vertical ? QPointF(0, x) : QPointF(x, 0));
        for (const auto& [run, origin] : runs)
            LxTextDraw::FillRun(p, font, run, origin, angle, Qt::black);
        p.end();
        if (!image.save(png, "PNG")) {
            std::fprintf(stderr, "lxshape: cannot write %s\n", qPrintable(png));
            return 1;
        }
    }
    return 0;
}
