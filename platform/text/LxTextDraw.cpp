/*
 * Draws shaped runs as filled outlines, as glyph masks or as text. Runs get their positions from
 * ForEachPlacement, which walks the pen and has GlyphPlacement build each glyph's transform. Fills
 * gather one path through RunPath and AppendGlyph, except that unsmoothed runs on an image are
 * offered to LxGlyphMasks first. DrawAsText resolves its glyphs to the font instances that hold
 * them and finds a window system font for each before it draws anything; when it returns false,
 * FillRunAsText goes back to FillRun. Those fonts come through three caches, by instance, by face
 * and size, and by face.
 */
#include "platform/text/LxTextDraw.h"

#include "platform/LxDC.h"

#include "platform/text/LxFont.h"
#include "platform/text/LxFontCatalog.h"
#include "platform/text/LxFontInstance.h"
#include "platform/text/LxGlyphMasks.h"
#include "platform/text/LxGlyphOutline.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QSet>

#include <vector>

namespace {

// Shear of synthetic italic, as the font instance slants its outlines (x grows by a fifth of y).
constexpr double kTextSlant = 0x3333 / 65536.0;

// The window system's font for a face file, found by the face's names and style and checked
// against the file's own header table, so that its glyph ids are ours. Kept per face and
// size; an invalid font where the database has no such face.
struct RawFontCache {
    QHash<QString, QRawFont> faces;
    QHash<QString, QRawFont> sized;
    // By instance: a page asks for the same few instances once for each run, and building
    // the keys above cost more than drawing the run.
    QHash<uint64_t, QRawFont> instances;
    QSet<QString> added;
};

RawFontCache& rawFonts()
{
    static RawFontCache c;
    return c;
}

// Tries the catalogue's names for the face first and registers the file only when none of them
// leads to it. The result is invalid when the file has no catalogue face or no head table, or when
// no candidate matches.
QRawFont findRawFont(const LxFontInstance& f)
{
    const LxFontFace* face = LxFontCatalog::FaceOfFile(f.GetKey().file, f.GetKey().index);
    if (!face)
        return {};
    hb_blob_t* blob = hb_face_reference_table(f.HbFace(), HB_TAG('h', 'e', 'a', 'd'));
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    // QByteArray copies the bytes, so the blob can be released right after. The table holds a
    // checksum adjustment for the whole font, which helps tell apart two files whose faces share
    // their names.
    const QByteArray head(data, int(length));
    hb_blob_destroy(blob);
    if (head.isEmpty())
        return {};
    const auto tryFamilies = [&](const QStringList& families) {
        for (const QString& family : families) {
            QFont q(family);
            q.setPixelSize(100);
            q.setWeight(QFont::Weight(face->weight));
            q.setItalic(face->italic);
            q.setStyleStrategy(QFont::NoFontMerging);
            q.setHintingPreference(QFont::PreferNoHinting);
            // First by weight and italic alone, then with the style name added, for families where
            // those two do not single out the face.
            for (int withStyle = 0; withStyle < 2; ++withStyle) {
                if (withStyle)
                    q.setStyleName(face->styleName);
                const QRawFont raw = QRawFont::fromFont(q);
                // Font matching may answer with a substitute, so a valid font alone does not prove
                // that this is the face.
                if (raw.isValid() && raw.fontTable("head") == head)
                    return raw;
            }
        }
        return QRawFont();
    };
    QRawFont raw = tryFamilies(QStringList{face->face} + face->otherNames);
    // A face the database lists under other names: registered from its file.
    if (!raw.isValid() && !rawFonts().added.contains(face->file)) {
        // Noted before the attempt, so a file is registered at most once even if that fails; the
        // family list is then empty and the result invalid.
        rawFonts().added.insert(face->file);
        raw = tryFamilies(QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(face->file)));
    }
    return raw;
}

QRawFont sizedRawFont(const LxFontInstance& f)
{
    RawFontCache& c = rawFonts();
    const LxFontInstance::Key& k = f.GetKey();
    // Synthetic bold, slant and stretch are no part of the key: DrawAsText applies them itself, so
    // instances differing only in those share an entry.
    const QString faceKey = k.file + QLatin1Char('\n') + QString::number(k.index);
    const QString sizedKey = faceKey + QLatin1Char('\n') + QString::number(k.size);
    auto it = c.sized.constFind(sizedKey);
    if (it != c.sized.constEnd())
        return *it;
    auto face = c.faces.constFind(faceKey);
    if (face == c.faces.constEnd())
        face = c.faces.insert(faceKey, findRawFont(f));
    // A copy: resizing it leaves the face's entry as found. Invalid fonts are stored too, which
    // spares searching again for a face the database lacks.
    QRawFont raw = *face;
    if (raw.isValid())
        raw.setPixelSize(k.size);
    // Fitting tries many sizes: the sized fonts are few on a label.
    if (c.sized.size() >= 256)
        c.sized.clear();
    c.sized.insert(sizedKey, raw);
    return raw;
}

QRawFont rawFontOf(const LxFontInstance& f)
{
    RawFontCache& c = rawFonts();
    if (auto known = c.instances.constFind(f.Serial()); known != c.instances.constEnd())
        return *known;
    // Fitting makes an instance for each size it tries.
    if (c.instances.size() >= 256)
        c.instances.clear();
    const QRawFont raw = sizedRawFont(f);
    c.instances.insert(f.Serial(), raw);
    return raw;
}

// Each glyph of the run with its placement (LxTextDraw::GlyphPlacement), in order.
template <class Each>
void ForEachPlacement(const LxGlyphRun& run, QPointF origin, int angle, const Each& each)
{
    // Offsets shift a glyph without moving the pen: with advances 10 and 12 and du 3 on the second
    // glyph, the glyphs stand at 0, 13 and 22.
    double pen = 0;
    for (int i = 0; i < run.count; ++i) {
        const double du = run.offsets ? run.offsets[i].du : 0;
        const double dv = run.offsets ? run.offsets[i].dv : 0;
        each(run.glyphs[i], LxTextDraw::GlyphPlacement(origin, angle, pen, du, dv));
        pen += run.advances[i];
    }
}

struct TextPiece {
    LxFontInstance* font = nullptr;
    uint32_t glyph = 0;  // in that font
    WORD value = 0;      // as the run holds it
    QPointF at;
};

}  // namespace

QTransform LxTextDraw::GlyphPlacement(QPointF origin, int angle, double pen, double du, double dv)
{
    // Run space: x along the pen, y down; outlines come with y up.
    QTransform toDevice;
    toDevice.translate(origin.x(), origin.y());
    toDevice.rotate(angle / 10.0);
    // The left factor applies first: flip and move along the run, then turn, then move to the
    // origin. With origin (10, 20), angle 900, pen 100 and no offset, the glyph's origin goes to
    // (100, 0), then (0, 100), then (10, 120).
    return QTransform(1, 0, 0, -1, pen + du, -dv) * toDevice;
}

bool LxTextDraw::AppendGlyph(QPainterPath& path, const LxFont& font, WORD glyph, bool glyphIndices,
                             const QTransform& placement)
{
    thread_local LxGlyphOutline outline;
    if ((glyph == 0 && !glyphIndices) ||
        font.GetGlyphOutline(glyph, GGO_NATIVE | (glyphIndices ? GGO_GLYPH_INDEX : 0), nullptr, &outline) <= 0)
        return false;
    outline.AppendTo(path, placement);
    return true;
}

QPainterPath LxTextDraw::RunPath(const LxFont& font, const LxGlyphRun& run, QPointF origin, int angle)
{
    QPainterPath path;
    // The default odd-even rule would leave holes where outlines overlap.
    path.setFillRule(Qt::WindingFill);
    if (!font.IsValid() || !run.glyphs || !run.advances || run.count <= 0)
        return path;
    ForEachPlacement(run, origin, angle, [&](WORD glyph, const QTransform& placement) {
        AppendGlyph(path, font, glyph, run.glyphIndices, placement);
    });
    return path;
}

void LxTextDraw::FillRun(LxDC& dc, const LxFont& font, const LxGlyphRun& run, QPointF origin, int angle,
                         COLORREF color, bool antialias)
{
    if (!antialias && dc.IsImage() && font.IsValid() && run.glyphs && run.advances && run.count > 0) {
        thread_local std::vector<LxMaskedGlyph> placed;
        placed.clear();
        ForEachPlacement(run, origin, angle, [](WORD glyph, const QTransform& placement) {
            placed.push_back({glyph, placement});
        });
        if (LxGlyphMasks::Fill(dc, font, placed.data(), int(placed.size()), run.glyphIndices, color))
            return;
    }
    const QPainterPath path = RunPath(font, run, origin, angle);
    if (!path.isEmpty())
        dc.FillAlpha(path, color, 255, antialias);
}

void LxTextDraw::FillRunAsText(LxDC& dc, const LxFont& font, const LxGlyphRun& run, QPointF origin, int angle,
                               COLORREF color, bool antialias)
{
    if (!dc.IsImage() && run.glyphs && run.advances && run.count > 0) {
        thread_local std::vector<LxPlacedGlyph> placed;
        placed.clear();
        ForEachPlacement(run, origin, angle, [](WORD glyph, const QTransform& placement) {
            // Only the glyph's origin is kept here; the turn reaches DrawAsText separately as the
            // angle.
            placed.push_back({glyph, placement.map(QPointF())});
        });
        if (DrawAsText(dc, font, placed.data(), run.count, run.glyphIndices, angle, color))
            return;
    }
    FillRun(dc, font, run, origin, angle, color, antialias);
}

void LxTextDraw::FillRun(QPainter& painter, const LxFont& font, const LxGlyphRun& run, QPointF origin, int angle, const QColor& color)
{
    const QPainterPath path = RunPath(font, run, origin, angle);
    if (!path.isEmpty())
        painter.fillPath(path, color);
}

bool LxTextDraw::DrawAsText(LxDC& dc, const LxFont& font, const LxPlacedGlyph* glyphs, int count, bool glyphIndices,
                            int angle, COLORREF color)
{
    if (dc.IsImage() || !font.IsValid() || !glyphs || count <= 0 || font.IsVertical() ||
        !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    LxFontInstance& f = *font.Instance();
    thread_local std::vector<TextPiece> pieces;
    pieces.clear();
    for (int i = 0; i < count; ++i) {
        uint32_t id = glyphs[i].glyph;
        if (!glyphIndices) {
            // Characters: a pair of surrogates is its lead's glyph; controls show nothing.
            char32_t c = glyphs[i].glyph;
            if (QChar::isLowSurrogate(c))
                continue;
            // D83D followed by DE00 gives U+1F600, and the next pass skips the low half. A lead
            // without its partner becomes 0 and is dropped as a control.
            if (QChar::isHighSurrogate(c))
                c = i + 1 < count && QChar::isLowSurrogate(glyphs[i + 1].glyph)
                        ? QChar::surrogateToUcs4(char16_t(c), glyphs[i + 1].glyph)
                        : 0;
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
                continue;
            id = f.CharGlyph(c);
        }
        const LxFontInstance::Resolved r = f.Resolve(id);
        if (!r.font)
            continue;
        // Checked while collecting, so a refusal comes before anything is drawn. A glyph in the
        // same font as the piece before it needs no second check.
        if ((pieces.empty() || pieces.back().font != r.font) && !rawFontOf(*r.font).isValid())
            return false;
        pieces.push_back({r.font, r.glyph, glyphs[i].glyph, glyphs[i].at});
    }

    QPainterPath bold;
    const int zero = 0;
    // A QGlyphRun holds a single font, so each stretch of neighbours in one font is drawn by
    // itself: fonts A, A, B, A make three runs.
    for (size_t first = 0; first < pieces.size();) {
        LxFontInstance* face = pieces[first].font;
        size_t end = first;
        while (end < pieces.size() && pieces[end].font == face)
            ++end;
        const LxFontInstance::Key& k = face->GetKey();
        // Glyph space to layout space, without the move: stretched, slanted, turned.
        QTransform frame;
        // Qt applies the last call first, so points are stretched, then slanted, then turned. With
        // y down the shear is negative: a point 10 above the baseline moves about 2 to the right.
        frame.rotate(angle / 10.0);
        if (k.synthItalic)
            frame.shear(-kTextSlant, 0);
        const double em26 = k.size * 64.0;
        frame.scale(face->XScale26() / em26, 1.0);
        const QTransform back = frame.inverted();
        QList<quint32> ids;
        QList<QPointF> positions;
        ids.reserve(qsizetype(end - first));
        positions.reserve(qsizetype(end - first));
        for (size_t i = first; i < end; ++i) {
            ids.append(pieces[i].glyph);
            // The frame acts on positions as well as glyph shapes, so they go through its inverse
            // first: under a stretch of 0.5, x = 30 is passed as 60 and lands on 30 again.
            positions.append(back.map(pieces[i].at));
            // Synthetic bold has no text form: its outlines cover the glyphs.
            if (k.synthBold) {
                bold.setFillRule(Qt::WindingFill);
                // A run of one glyph at its own origin. It takes the run's value, not the resolved
                // id, because RunPath looks it up in `font`; the zero advance is there because
                // RunPath returns an empty path without advances.
                LxGlyphRun one;
                one.glyphs = &pieces[i].value;
                one.advances = &zero;
                one.count = 1;
                one.glyphIndices = glyphIndices;
                bold.addPath(RunPath(font, one, pieces[i].at, angle));
            }
        }
        QGlyphRun run;
        run.setRawFont(rawFontOf(*face));
        run.setGlyphIndexes(ids);
        run.setPositions(positions);
        dc.DrawGlyphRun(run, frame, color);
        first = end;
    }
    // Filled once after the last run, so the outlines from all stretches lie over the text.
    if (!bold.isEmpty())
        dc.FillAlpha(bold, color, 255, true);
    return true;
}
