/*
 * Keeps a background pattern's settings and content and works out where its repetitions fall. Text
 * enters through SetText, which flattens, font-checks and shapes it; a picture enters through
 * SetPicture, trimmed to the size its header claims. When drawn, text is measured by MeasureRun, a
 * seamless pattern has its spacing changed by AdjustSeamless, and TextTiles or PictureTiles lists
 * the tile origins, in that order, since each step reads what the one before it left in the
 * object. Spacing is held twice, as whole percentages and as fractional pitches, and SyncPitches
 * brings the two into line before a grid is built.
 */
#include "decor/UserPatternObj.h"

#include "decor/ArrangeObj.h"
#include "decor/UserPatternPanel.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxGuideShape.h"
#include "layout/LxPanelList.h"
#include "platform/Archive.h"
#include "platform/DibHelpers.h"
#include "platform/LxMath.h"
#include "platform/LxMetafile.h"
#include "platform/LxPackedDib.h"
#include "platform/RuntimeClass.h"
#include "platform/text/LxFont.h"
#include "printer/ModelInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

IMPLEMENT_SERIAL(CUserPatternObj, CFontObj, 1)

namespace {

// As the flags of LoadStyleFromPanel and StoreStyleToPanel this covers both the object style and
// the pattern's own Seamless setting.
constexpr UINT kEveryGroup = 0xFFFFFFFFu;
// Skips the object style and moves the Seamless setting alone.
constexpr UINT kPanelOnly = 0x80000000u;
// Patterns run this far on either side of a whole number before they count as not whole.
constexpr double kSeamlessEpsilon = 1e-10;
// Spacing limits of the seamless adjustment.
constexpr double kMaxSpacing = 200;
// Rows of text may overlap by up to half their height. Columns have no such allowance:
// AdjustSeamless keeps their spacing at 0 or more.
constexpr double kMinLineSpacing = -50;
// More tiles than this draw nothing: a tiny pitch on a large frame would never end.
constexpr qint64 kMaxPatternTiles = qint64(1) << 20;

// Looks at one UTF-16 unit at a time. The range that starts at 0xA840 ends just below the
// surrogates, so the halves of a character outside the basic plane match nothing.
bool IsPatternCjk(char16_t c)
{
    return (c >= 0x2E80 && c <= 0xA71F) || (c >= 0xA840 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

double PatternRadians(int degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// The cosine and sine of a whole-degree angle, exact at the quarter turns so that a turned
// grid counts its tiles as an upright one does.
void PatternCosSin(int degrees, double& c, double& s)
{
    // The remainder of a negative number is negative in C++, hence the added turn: -90 becomes
    // 270. The exact zeros matter to TextTiles as well, where the cosine of 90 degrees computed as
    // about 6e-17 would be rounded up to a step of 1 unit per tile.
    const int d = ((degrees % 360) + 360) % 360;
    switch (d) {
    case 0: c = 1, s = 0; return;
    case 90: c = 0, s = 1; return;
    case 180: c = -1, s = 0; return;
    case 270: c = 0, s = -1; return;
    default:
        c = std::cos(PatternRadians(degrees));
        s = std::sin(PatternRadians(degrees));
        return;
    }
}

// Rounds towards positive infinity for either sign: 2.1 gives 3, -2.5 gives -2.
int PatternCeil(double v)
{
    return int(std::ceil(v));
}

}  // namespace

CUserPatternObj::CUserPatternObj()
{
    InitFromPanel();
}

CUserPatternObj::CUserPatternObj(const RECT& rect) : CFontObj(rect)
{
    InitFromPanel();
}

CUserPatternObj::~CUserPatternObj() = default;

// Pen and brush start out as "none", so that is what stands where the panel supplies no style. The
// lock is cleared because SetText ignores new text while the user lock is set.
void CUserPatternObj::InitFromPanel()
{
    m_nLock = 0;
    m_pen.lopnStyle = PS_NULL;
    m_brush.lbStyle = BS_NULL;
    LoadStyleFromPanel(kEveryGroup, 0, nullptr);
    if (m_pen.lopnStyle != PS_NULL)
        m_pen.lopnStyle = PS_INSIDEFRAME;
    if (fontInfo.effect == LxFontEffect::FrameOut)
        fontInfo.effect = LxFontEffect::NoEffect;
}

void CUserPatternObj::Serialize(CArchive&)
{
}

CLxPanel* CUserPatternObj::GetPanel() const
{
    return CLxPanelList::Instance().Singleton<CUserPatternPanel>();
}

// Copies the settings but no content: text, picture, font and pattern id are left to CopyFrom. The
// mask is not looked at, and the answer is 1 even when the source is no pattern and nothing was
// copied.
int CUserPatternObj::CopyStyle(const CLxObj* source, UINT)
{
    const auto* o = dynamic_cast<const CUserPatternObj*>(source);
    if (!o || o == this)
        return 1;
    watermark = o->watermark;
    colorDepth = o->colorDepth;
    textColumnSpace = o->textColumnSpace;
    textLineSpace = o->textLineSpace;
    pictureColumnSpace = o->pictureColumnSpace;
    pictureLineSpace = o->pictureLineSpace;
    // The fractional pitches travel with the whole percentages. Without them a seamless spacing of
    // 12.7 would arrive as 12 and the pattern would no longer close over the tape.
    textColumnPitch = o->textColumnPitch;
    textLinePitch = o->textLinePitch;
    pictureColumnPitch = o->pictureColumnPitch;
    pictureLinePitch = o->pictureLinePitch;
    charSpace = o->charSpace;
    offset = o->offset;
    angle = o->angle;
    vertical = o->vertical;
    seamless = o->seamless;
    savedSeamless = o->savedSeamless;
    seamlessImpossible = o->seamlessImpossible;
    watermarkDepth = o->watermarkDepth;
    return 1;
}

// For flags other than kEveryGroup and kPanelOnly this ends after the object style and returns
// that result. Otherwise the answer is 1 once a CUserPatternPanel has been read; with another kind
// of panel, or none, the object style's result stands, which is 0 for kPanelOnly.
int CUserPatternObj::LoadStyleFromPanel(UINT flags, int, CLxPanel* panel)
{
    int result = 0;
    // The object style only: the pattern keeps its fonts when the panel is applied.
    if (flags != kPanelOnly)
        result = CLxObj::LoadStyleFromPanel(flags, 0, panel);  // NOLINT(bugprone-parent-virtual-call)
    if (m_pen.lopnStyle != PS_NULL)
        m_pen.lopnStyle = PS_INSIDEFRAME;
    if (flags != kPanelOnly && flags != kEveryGroup)
        return result;
    if (!panel)
        panel = GetPanel();
    if (!panel || !panel->IsKindOf(RUNTIME_CLASS(CUserPatternPanel)))
        return result;
    seamless = static_cast<const CUserPatternPanel*>(panel)->Seamless;
    // A panel value of -1 leaves the choice to the printer. The resolved value is saved as well,
    // because DrawContent sets seamless back from savedSeamless at the start of a drawing.
    if (seamless == -1)
        UpdateSeamlessFromPrinter();
    savedSeamless = seamless;
    return 1;
}

// The counterpart of LoadStyleFromPanel, with the same meaning of flags. It writes seamless as it
// now stands, so a choice already resolved from the printer goes to the panel as 0 or 1, not as
// -1.
int CUserPatternObj::StoreStyleToPanel(UINT flags, int value, CLxPanel* panel)
{
    int result = 0;
    if (flags != kPanelOnly)
        result = CLxObj::StoreStyleToPanel(flags, value, panel);  // NOLINT(bugprone-parent-virtual-call)
    if (flags != kPanelOnly && flags != kEveryGroup)
        return result;
    if (!panel)
        panel = GetPanel();
    if (!panel || !panel->IsKindOf(RUNTIME_CLASS(CUserPatternPanel)))
        return result;
    static_cast<CUserPatternPanel*>(panel)->Seamless = seamless;
    return 1;
}

LxObjPtr CUserPatternObj::Clone()
{
    auto copy = MakeLxObj<CUserPatternObj>();
    copy->CopyFrom(*this);
    return copy;
}

// A null pointer or an object of another class fails the cast and leaves this pattern as it is.
void CUserPatternObj::CopyPatternFrom(const CLxObj* other)
{
    if (const auto* source = dynamic_cast<const CUserPatternObj*>(other))
        CopyFrom(*source);
}

// The order counts: the font style comes before SetText, because SetText shapes the glyphs with
// the fontInfo in force at that moment. Measurements and the guide line are not copied here;
// drawing makes them anew.
void CUserPatternObj::CopyFrom(const CUserPatternObj& source)
{
    if (&source == this)
        return;
    CLxObj::CopyFrom(source);
    CFontObj::CopyStyle(&source, kEveryGroup);
    mergeFieldFlag = source.mergeFieldFlag;
    isText = source.isText;
    patternId = source.patternId;
    fileName = source.fileName;
    SetText(source.text, 0);
    // MakePreparedPicture fills the monochrome copy only when it is empty, so one left from the
    // earlier picture would be drawn in place of the new one.
    monoPicture.clear();
    // When the header claims the whole block, left() returns the same shared array. Both patterns
    // then point at one address, which is what PreparedPictures compares to reuse images made for
    // another pattern.
    pictureData = source.pictureData.left(PictureDataSize(source.pictureData));
    originalBytes = source.originalBytes;
    greyscale = source.greyscale;
    CopyStyle(&source, kEveryGroup);
}

// A document without a sheet or a model gives 0, a definite "not seamless"; -1 is kept for the
// case where there is no document to ask.
void CUserPatternObj::UpdateSeamlessFromPrinter()
{
    if (!m_pDocument) {
        seamless = -1;
        return;
    }
    const CLayoutSheet* sheet = m_pDocument->GetCurrentSheet();
    const _MODEL_INFO* model = sheet ? sheet->GetModelInfo() : nullptr;
    seamless = model && model->FamilyChar() == '8' ? 1 : 0;
}

BOOL CUserPatternObj::Offset(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return FALSE;
    if (guideLine)
        guideLine->Offset(dx, dy);
    m_rect.OffsetRect(dx, dy);
    return TRUE;
}

// The new frame is stored before the guide line is rebuilt, so FALSE can mean either that nothing
// changed or that the frame changed but gave no guide line. A pattern without a guide line gets
// none here; DrawText builds it when needed.
BOOL CUserPatternObj::SetRect(const RECT& rect)
{
    if (rect == m_rect)
        return FALSE;
    m_rect = rect;
    if (guideLine) {
        RebuildGuideLine();
        if (!guideLine)
            return FALSE;
    }
    return TRUE;
}

void CUserPatternObj::GetText(QString& out) const
{
    out = text;
}

// Acts only when the font's charset kind is 0 and at least one character is CJK. After a true
// answer the glyphs still belong to the former font, so the caller has to run ShapeText.
bool CUserPatternObj::CheckTextFont()
{
    if (fontInfo.GetMultiByteCharsetKind() != 0 ||
        std::none_of(text.begin(), text.end(), [](QChar c) { return IsPatternCjk(c.unicode()); }))
        return false;
    CLxFontInfo font;
    GetMultiByteFontInfo(font);
    // The assignment below replaces fontInfo as a whole, so italic and bold are carried over as
    // flags first. A weight of 500 or more counts as bold: 400 does not, 700 does.
    const int flags = (fontInfo.logFont.lfItalic ? LxFontFlag::Italic : 0) |
                      (fontInfo.logFont.lfWeight >= 500 ? LxFontFlag::Bold : 0);
    font.SelectFaceVariant(font.FaceName(), flags);
    fontInfo = font;
    return true;
}

void CUserPatternObj::SetText(const QString& newText, int)
{
    if (m_nLock & LxLock::User)
        return;
    if (!m_pMergeField)
        m_byMark = 0;
    QString flat = newText;
    // A pattern is a single line, so line breaks turn into spaces. The two-character breaks go
    // first, so that "a\r\nb" becomes "a b" with one space rather than two.
    flat.replace(QStringLiteral("\n\r"), QStringLiteral(" "));
    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text = flat;
    // The font has to be settled before shaping, since glyph numbers belong to a face. Linked
    // objects are told last, when text and glyphs agree again.
    CheckTextFont();
    ShapeText();
    if ((m_nLinkStatus & 2) && m_pDocument)
        m_pDocument->UpdateLinkedObjects(this);
}

// Replaces all the glyph arrays together, as they share one index. The positions are cleared
// because they belong to the former glyphs; until MeasureRun fills them again, DrawText's loop has
// nothing to go through.
void CUserPatternObj::ShapeText()
{
    CArrangeObj::ShapedGlyphs shaped;
    glyphIndexFlag = CArrangeObj::ShapeLine(fontInfo, text, false, shaped, glyphIndexFlag);
    glyphs = std::move(shaped.glyphs);
    clusters = std::move(shaped.clusters);
    advances = std::move(shaped.advances);
    glyphOffsets = std::move(shaped.offsets);
    glyphThousandths.clear();
}

void CUserPatternObj::MeasureRun()
{
    LOGFONTW lf = fontInfo.logFont;
    // A width of 0 asks for the font's natural proportions. The average width found is written
    // back to fontInfo, from which DrawText makes its font, so measured and drawn glyphs match.
    // Starting from 0 again keeps repeated calls from building on an earlier result. The font
    // stays upright here; DrawText applies the turn.
    lf.lfWidth = 0;
    lf.lfEscapement = lf.lfOrientation = 0;
    TEXTMETRICW tm{};
    if (LxFont(lf).GetTextMetrics(&tm))
        fontInfo.logFont.lfWidth = tm.tmAveCharWidth;
    lf.lfWidth = fontInfo.logFont.lfWidth;
    const LxFont font(lf);
    // Extra space is a percentage of the average character width: 25 percent of 40 units adds 10
    // to each step.
    const int extra = charSpace * int(tm.tmAveCharWidth) / 100;
    const UINT format = GGO_METRICS | (glyphIndexFlag ? GGO_GLYPH_INDEX : 0);
    std::vector<int> steps(glyphs.size(), 0);
    int sum = 0;
    int height = 0;
    bool any = false;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // A glyph with no advance, such as a combining mark, takes no step of its own and is later
        // placed where the glyph before it stands.
        if (i < advances.size() && advances[i] == 0)
            continue;
        GLYPHMETRICS gm{};
        if (font.GetGlyphOutline(glyphs[i], format, &gm) == int(GDI_ERROR))
            gm = GLYPHMETRICS{};
        // Ink height plus the side space the glyph has in its cell: a cell 50 wide with a 40 by 60
        // black box gives 60 + 50 - 40 = 70. Vertical text advances by this and takes its height
        // from the cell width; horizontal text does the reverse.
        const int across = int(gm.gmBlackBoxY) + gm.gmCellIncX - int(gm.gmBlackBoxX);
        steps[i] = (vertical ? across : gm.gmCellIncX) + extra;
        height = std::max(height, vertical ? int(gm.gmCellIncX) : across);
        sum += steps[i];
        any = true;
    }
    // The space after the last glyph does not belong to the run. Glyphs 40 and 50 wide with 10
    // extra make steps of 50 and 60, a sum of 110 and a run of 100.
    runWidth = any ? sum - extra : 0;
    runHeight = height;
    glyphThousandths.assign(glyphs.size(), 0);
    int before = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (steps[i] == 0 && i > 0) {
            glyphThousandths[i] = glyphThousandths[i - 1];
            continue;
        }
        // Stores the middle of the glyph's step in thousandths of the run. With steps of 50 and 60
        // and a run of 100, the glyphs land at 250 and 800. The cap of 999 keeps a position short
        // of the run's end.
        if (runWidth > 0)
            glyphThousandths[i] = std::min(999, int(1000.0 / runWidth * (before + steps[i] / 2.0)));
        before += steps[i];
    }
}

void CUserPatternObj::SyncPitches()
{
    auto sync = [](double& pitch, int field) {
        if (int(pitch) != field)
            pitch = field;
    };
    sync(textColumnPitch, textColumnSpace);
    sync(textLinePitch, textLineSpace);
    sync(pictureColumnPitch, pictureColumnSpace);
    sync(pictureLinePitch, pictureLineSpace);
}

// The pattern closes when a move by the tape length lands on another repetition: n whole rows
// across, and q whole columns plus the stagger of those n rows along. Both counts are rounded from
// the current spacing, and the spacing is then solved to make them exact.
void CUserPatternObj::AdjustSeamless(int tapeLength, bool turned)
{
    seamlessPending = 0;
    seamlessImpossible = 0;
    const bool textPattern = isText != 0;
    const SIZE tile = textPattern ? SIZE{} : PictureTileSize();
    const double w = textPattern ? runWidth : tile.cx;
    const double h = textPattern ? runHeight : tile.cy;
    // Picture tiles are set 4 units closer than their size, as in PictureTiles. The two must
    // agree, or the spacing found here would not close in the grid drawn there.
    const double shrink = textPattern ? 0 : 4;
    const int lineField = textPattern ? textLineSpace : pictureLineSpace;
    const int columnField = textPattern ? textColumnSpace : pictureColumnSpace;
    const double R = h * (1 + lineField / 100.0) - shrink;
    const double C = w * (1 + columnField / 100.0) - shrink;
    if (R <= 0 || C <= 0)
        return;
    double cosA = 0, sinA = 0;
    PatternCosSin(angle, cosA, sinA);
    const double L = tapeLength;
    double k = offset;
    // The tape length split across the rows (P) and along them (Q). On a turned sheet the tape
    // runs along the other axis, so sine and cosine change places and the stagger changes sign.
    double P = L * sinA, Q = L * cosA;
    if (turned) {
        P = L * cosA;
        Q = L * sinA;
        k = -k;
    }
    // Turns a pitch back into a percentage: with h = 200 and no shrink, a pitch of 230 gives 15. A
    // pitch of practically 0 means the tape sets no condition in this direction, as for rows at
    // angle 0, and the present spacing stays.
    auto lineFrom = [&](double pitch) {
        return std::fabs(pitch) < kSeamlessEpsilon ? double(lineField) : (pitch - h + shrink) * 100 / h;
    };
    auto columnFrom = [&](double pitch) {
        return std::fabs(pitch) < kSeamlessEpsilon ? double(columnField) : (pitch - w + shrink) * 100 / w;
    };
    auto awayFromZero = [](double v, double sign) { return v + (sign < 0 ? -1 : 1); };
    // A count of 0 gives a pitch of 0, which lineFrom and columnFrom read as "keep the present
    // spacing".
    auto divide = [](double a, double b) { return b == 0 ? 0.0 : a / b; };

    std::optional<double> line, column;
    bool exact = true;
    double n = std::floor(P / R + 0.5);
    double q = std::floor(Q / C - n * k / 100 + 0.5);
    // With no tape length along the rows, column spacing cannot make up a remainder, so the
    // stagger itself has to come out whole: at 75 percent, 4 rows give 3 columns and fit, while 3
    // rows give 2.25 and do not.
    if (std::fabs(Q) < kSeamlessEpsilon && std::fabs(Q / C - n * k / 100 - q) > kSeamlessEpsilon)
        exact = false;
    if (exact) {
        const double n1 = P < 0 ? std::min(n, -1.0) : std::max(n, 1.0);
        line = lineFrom(P / n1);
        // Too wide a spacing is cured by one row more, too tight a one by one row fewer. With a
        // single row left, or when one fewer goes past the upper limit, the minimum is taken and
        // the result is marked inexact.
        if (*line > kMaxSpacing) {
            n = awayFromZero(n, P);
            line = lineFrom(divide(P, n));
        }
        if (*line < kMinLineSpacing) {
            if (std::fabs(n) <= 1) {
                line = kMinLineSpacing;
                exact = false;
            } else {
                n += n > 0 ? -1 : 1;
                line = lineFrom(divide(P, n));
                if (*line > kMaxSpacing) {
                    line = kMinLineSpacing;
                    exact = false;
                }
            }
        }
    }
    if (exact) {
        const double j = n * k / 100;
        double pitch = 0;
        if (k != 0 && n != 0) {
            if (q + j == 0) {
                if (std::fabs(Q) >= kSeamlessEpsilon)
                    exact = false;
            } else {
                pitch = Q / (q + j);
            }
        } else {
            // At angle 0 with tape 3000, a run of 300 and 20 percent spacing, the pitch is 360 and
            // 8.33 columns round to 8. The pitch becomes 375 and the spacing 25 percent.
            pitch = Q / (Q < 0 ? std::min(q, -1.0) : std::max(q, 1.0));
        }
        column = columnFrom(pitch);
        if (*column > kMaxSpacing) {
            q = awayFromZero(q, Q);
            column = columnFrom(divide(Q, q + j));
        }
        if (*column < 0) {
            if (std::fabs(q + j) > 1) {
                const double s = Q < 0 ? -1 : 1;
                column = columnFrom(divide(Q, q - s + j));
                if (*column > kMaxSpacing) {
                    column = 0;
                    exact = false;
                }
            } else {
                column = 0;
                exact = false;
            }
        }
    }
    if (exact) {
        if (line && (*line > kMaxSpacing || *line < kMinLineSpacing))
            line = kMinLineSpacing;
        if (column && (*column > kMaxSpacing || *column < 0))
            column = 0;
    }
    double& linePitch = textPattern ? textLinePitch : pictureLinePitch;
    double& columnPitch = textPattern ? textColumnPitch : pictureColumnPitch;
    int& lineSpace = textPattern ? textLineSpace : pictureLineSpace;
    int& columnSpace = textPattern ? textColumnSpace : pictureColumnSpace;
    if (line) {
        linePitch = *line;
        // Cut off, not rounded: SyncPitches compares against the whole part in the same way, and a
        // field of 25 beside a pitch of 24.6 would wipe out the fraction.
        lineSpace = int(*line);
    }
    if (column) {
        columnPitch = *column;
        columnSpace = int(*column);
    }
    seamlessImpossible = exact ? 0 : 1;
}

// The sizes come out at 720 units to the inch, with bitmaps shown at half their screen size: 96
// pixels at 96 dpi give 720 * 96 / 192 = 360. Without a screen, 360 dpi makes a pixel one unit.
// Data that cannot be measured gets a 48 by 48 tile.
SIZE CUserPatternObj::PictureTileSize() const
{
    const QByteArrayView data(pictureData);
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') {
        const LxPackedDib dib(pictureData);
        if (!dib.HasHeaders())
            return SIZE{48, 48};
        const BITMAPINFOHEADER info = dib.InfoHeader();
        int dpiX = 360, dpiY = 360;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            dpiX = std::max(1, qRound(screen->logicalDotsPerInchX()));
            dpiY = std::max(1, qRound(screen->logicalDotsPerInchY()));
        }
        return SIZE{LONG(MulDiv(720, info.biWidth, 2 * dpiX)), LONG(MulDiv(720, std::abs(info.biHeight), 2 * dpiY))};
    }
    QRectF frame;
    int unitsPerInch = 0;
    const int kind = LxMetafile::KindOf(data);
    if (kind != LxMetafile::None && LxMetafile::GetFrame(data, frame, &unitsPerInch)) {
        if (kind == LxMetafile::Placeable && unitsPerInch > 0)
            return SIZE{LONG(frame.width() * 720 / unitsPerInch), LONG(frame.height() * 720 / unitsPerInch)};
        if (kind == LxMetafile::Enhanced)
            return SIZE{LONG(frame.width() * 720 * 0.01 / 25.4), LONG(frame.height() * 720 * 0.01 / 25.4)};
    }
    return SIZE{48, 48};
}

// Finds where the first repetition's base line starts, by quadrant of the angle. At 0 it starts at
// the left edge, runHeight below the top; at 90 it starts at the bottom edge, runHeight in from
// the left, and runs upwards. An unmeasured run counts as 2000 long.
bool CUserPatternObj::TextGuidePoints(POINT& from, POINT& to) const
{
    const int W = m_rect.right - m_rect.left, H = m_rect.bottom - m_rect.top;
    double c = 0, s = 0;
    PatternCosSin(angle, c, s);
    const int a = angle;
    const double l = runWidth != 0 ? runWidth : 2000;
    const double hh = runHeight;
    double sx = 0, sy = 0;
    if (a >= 0 && a < 90) {
        sx = -H * c * s;
        sy = H * s * s + hh;
    } else if (a >= 90 && a < 180) {
        sx = W * c * c + hh;
        sy = H - W * c * s;
    } else if (a >= 180 && a < 270) {
        sx = W + H * c * s;
        sy = H - H * s * s - hh;
    } else {
        sx = W - W * c * c - hh;
        sy = W * c * s;
    }
    const int x0 = int(sx), y0 = int(sy);
    const int x1 = x0 + int(l * c), y1 = y0 - int(l * s);
    if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0)
        return false;
    from = POINT{m_rect.left + x0, m_rect.top + y0};
    to = POINT{m_rect.left + x1, m_rect.top + y1};
    return true;
}

// Drops the old line first, so guideLine stays null when the frame is empty or the created object
// offers no LxGuideShape. Callers have to check for that.
void CUserPatternObj::RebuildGuideLine()
{
    guideLine.reset();
    POINT from{}, to{};
    if (m_rect.IsRectEmpty() || !TextGuidePoints(from, to))
        return;
    LxObjPtr line = CreateObjectOf<CLxObj, LxObjDelete>("CPolyObj");
    auto* shape = dynamic_cast<LxGuideShape*>(line.get());
    if (!shape)
        return;
    line->m_rect = RECT{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x), std::max(from.y, to.y)};
    shape->SetGuideShape(2);
    shape->AddGuidePoint(from);
    shape->AddGuidePoint(to);
    line->SetDocument(m_pDocument);
    line->m_nAngle = m_nAngle;
    line->CopyStyle(this, kEveryGroup);
    guideLine = std::move(line);
}

CUserPatternObj::TileGrid CUserPatternObj::TextTiles() const
{
    TileGrid grid;
    auto* self = const_cast<CUserPatternObj*>(this);
    self->SyncPitches();
    const double C = runWidth * (1 + textColumnPitch / 100);
    const double R = runHeight * (1 + textLinePitch / 100);
    grid.columnPitch = C;
    grid.rowPitch = R;
    if (!(C > 0) || !(R > 0))
        return grid;
    const double W = m_rect.right - m_rect.left, H = m_rect.bottom - m_rect.top;
    double c = 0, s = 0;
    PatternCosSin(angle, c, s);
    // The frame's extent along the row direction, in pitches, plus two spare columns. A frame 1000
    // wide at angle 0 with a pitch of 360 needs 3, so 5 are laid, starting one pitch before the
    // edge.
    const double n = std::ceil((std::fabs(c) * W + std::fabs(s) * H) / C);
    const double m = std::ceil((std::fabs(c) * H + std::fabs(s) * W) / R);
    // The finite test comes before the conversion to int, which is undefined for values out of
    // range. The grid is returned without origins, and callers take that as nothing to draw.
    if (!std::isfinite(n) || !std::isfinite(m) || (n + 2) * (m + 2) > double(kMaxPatternTiles))
        return grid;
    grid.columns = int(n) + 2;
    grid.rows = int(m) + 2;
    const int startX = int(-C * c - R * s), startY = int(C * s - R * c);
    // Half the spacing goes on either side of a repetition: a run of 300 at 20 percent moves in by
    // 30.
    const double hC = runWidth * 0.5 * textColumnPitch / 100, hR = runHeight * 0.5 * textLinePitch / 100;
    const int halfX = PatternCeil(hR * s + hC * c), halfY = PatternCeil(hR * c - hC * s);
    const int stepX = PatternCeil(C * c), stepY = -PatternCeil(C * s);
    grid.origins.reserve(size_t(grid.columns) * size_t(grid.rows));
    for (int r = 0; r < grid.rows; ++r) {
        // Stagger of the row, wrapped to one pitch. For a pitch of 360 and an offset of 75, rows 0
        // to 4 begin at 0, 270, 180, 90 and 0.
        const double e = std::fmod(std::ceil(r * C * offset / 100.0), C);
        int x = startX + halfX + PatternCeil(r * R * s) + PatternCeil(e * c);
        int y = startY + halfY + PatternCeil(r * R * c) - PatternCeil(e * s);
        for (int col = 0; col < grid.columns; ++col) {
            grid.origins.push_back(POINT{x, y});
            x += stepX;
            y += stepY;
        }
    }
    return grid;
}

CUserPatternObj::TileGrid CUserPatternObj::PictureTiles() const
{
    TileGrid grid;
    auto* self = const_cast<CUserPatternObj*>(this);
    self->SyncPitches();
    const SIZE tile = PictureTileSize();
    const double w = tile.cx, h = tile.cy;
    const double X = w * (1 + pictureColumnPitch / 100) - 4;
    const double Y = h * (1 + pictureLinePitch / 100) - 4;
    grid.columnPitch = X;
    grid.rowPitch = Y;
    if (!(X > 0) || !(Y > 0))
        return grid;
    const double W = m_rect.right - m_rect.left, H = m_rect.bottom - m_rect.top;
    double c = 0, s = 0;
    PatternCosSin(angle, c, s);
    // The frame's corners turned about its centre.
    double left = 0, top = 0, right = 0, bottom = 0;
    const double cx = W / 2, cy = H / 2;
    bool first = true;
    // The bounds of the turned frame decide how many upright tiles are needed. A 1000 by 400 frame
    // turned by 90 degrees spans 300 to 700 across and -300 to 700 down.
    for (const auto& [px, py] : {std::pair{0.0, 0.0}, {W, 0.0}, {0.0, H}, {W, H}}) {
        const double x = cx + (px - cx) * c - (py - cy) * s;
        const double y = cy + (px - cx) * s + (py - cy) * c;
        left = first ? x : std::min(left, x);
        right = first ? x : std::max(right, x);
        top = first ? y : std::min(top, y);
        bottom = first ? y : std::max(bottom, y);
        first = false;
    }
    const double n = std::ceil((right - left) / X);
    const double m = std::ceil((bottom - top) / Y);
    if (!std::isfinite(n) || !std::isfinite(m) || (n + 2) * (m + 3) > double(kMaxPatternTiles))
        return grid;
    grid.columns = int(n) + 2;
    // Rows start two pitches above the bounds and columns one pitch before them, hence three spare
    // rows against two spare columns.
    grid.rows = int(m) + 3;
    grid.origins.reserve(size_t(grid.columns) * size_t(grid.rows));
    for (int r = 0; r < grid.rows; ++r) {
        const int y = int(top - 2 * Y) + int(h / 2 * pictureLinePitch / 100) + int(r * Y);
        double x = int(std::fmod(r * X * offset / 100, X)) + int(w / 2 * pictureColumnPitch / 100) + int(left) - int(X);
        for (int col = 0; col < grid.columns; ++col) {
            // The position is summed as a double and cut to whole units per tile, so the fraction
            // of the pitch does not add up to a drift along the row.
            grid.origins.push_back(POINT{int(x), y});
            x += X;
        }
    }
    return grid;
}

qsizetype CUserPatternObj::PictureDataSize(QByteArrayView data)
{
    const qsizetype size = data.size();
    qint64 claimed = 0;
    if (size >= LxPackedDib::HeadersSize && data[0] == 'B' && data[1] == 'M') {
        // Only the headers are copied for the reading, not the whole picture.
        const LxPackedDib dib{QByteArray(data.data(), LxPackedDib::HeadersSize)};
        const BITMAPINFOHEADER info = dib.InfoHeader();
        claimed = GetDibFileSize(&info);
    } else if (size >= 32 && qFromLittleEndian<quint32>(data.data()) == LxMetafile::PlaceableKey) {
        // The placeable header takes 22 bytes, and the metafile header after it gives its size in
        // 16-bit words. Doubling in 64 bits keeps a huge claim from wrapping round to a small one
        // that would pass the test below.
        claimed = 22 + 2 * qint64(qFromLittleEndian<quint32>(data.data() + 28));
    } else if (size >= 52 && qFromLittleEndian<quint32>(data.data()) == 1) {
        claimed = qFromLittleEndian<quint32>(data.data() + 48);
    }
    // A header that claims more than the block holds gives no picture.
    return claimed > 0 && claimed <= size ? qsizetype(claimed) : 0;
}

// A block whose header cannot be believed becomes an empty picture, for which DrawContent draws
// nothing. The grey test runs once here, so that drawing can decide about tinting without going
// through the pixels.
void CUserPatternObj::SetPicture(const QByteArray& picture, const QByteArray& original)
{
    pictureData = picture.left(PictureDataSize(picture));
    monoPicture.clear();
    originalBytes = original.isEmpty() ? pictureData : original;
    greyscale = IsGreyscalePicture(pictureData) ? 1 : 0;
}
