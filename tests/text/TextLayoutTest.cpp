#include "text/TextObj.h"

#include "layout/LxObjCodes.h"
#include "platform/LxWorkProbe.h"

#include "common/QStringPrinter.h"
#include "text/TextTestSupport.h"

#include "graphics/GrpObj.h"
#include "layout/LxDoc.h"
#include "layout/ObjectTestSupport.h"
#include "text/TextPanel.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace {

// A text object with the text typed in the face, laid out in the mode.
std::unique_ptr<CTextObj> MakeText(const char16_t* face, const QString& s, const RECT& frame, int mode, int size = 200)
{
    auto t = std::make_unique<CTextObj>(frame);
    t->fontInfo = TestFont(face, size);
    t->SetTextMode(mode);
    t->verticalAlignment = 0;
    t->layoutPending = 0;
    TypeText(*t, s);
    t->RecalcLayout(TRUE, TRUE, 0);
    return t;
}

// A wrapped text in the face at the horizontal alignment, not clipped to its frame, that
// has no text yet.
std::unique_ptr<CTextObj> AlignedText(const char16_t* face, const RECT& frame, int align)
{
    auto t = std::make_unique<CTextObj>(frame);
    t->fontInfo = TestFont(face);
    t->SetTextMode(3);
    t->clipFrame = 0;
    t->horizontalAlignment = align;
    t->verticalAlignment = 0;
    t->layoutPending = 0;
    return t;
}

// The advance of a space of the face.
int SpaceAdvance(const char16_t* face)
{
    GLYPHMETRICS space;
    MakeText(face, QStringLiteral(" "), RECT(0, 0, 100, 100), 0)->runs[0]->GetCharBox(0, &space);
    return space.gmCellIncX;
}

// The lines of the text in logical order; "|" parts the string areas of a line.
QStringList Lines(const CTextObj& t)
{
    QStringList lines{QString()};
    for (const CLxString* run : t.RunPointers()) {
        QString chars = run->GetString();
        const bool cr = chars.endsWith(QChar(13));
        if (cr)
            chars.chop(1);
        lines.back() += chars;
        if (run->lineEndLogicalB)
            lines.back() += QLatin1Char('|');
        if (cr || run->lineEndLogical)
            lines.append(QString());
    }
    if (lines.back().isEmpty() && lines.size() > 1 && !(t.runs.back()->GetString().endsWith(QChar(13))))
        lines.removeLast();
    return lines;
}

// The ink width of the text on one line.
int InkWidth(const char16_t* face, const QString& s, int size = 200)
{
    auto t = MakeText(face, s, RECT(0, 0, 100, 100), 0, size);
    return t->textRect.Width();
}

class TextLayoutTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        CTextPanel::ResetProhibitions();
    }
    // A long text 4000 x 3000 that avoids images, on the page under a group (the image).
    CTextObj* AvoidingText(const RECT& image, const QString& s)
    {
        auto* t = new CTextObj(RECT(0, 0, 4000, 3000));
        t->fontInfo = TestFont(u"Liberation Sans");
        t->SetTextMode(3);
        t->avoidImage = 1;
        t->verticalAlignment = 0;
        t->layoutPending = 0;
        m_doc.AddObject(t, FALSE);
        m_doc.AddObject(new CGrpObj(image), FALSE);
        TypeText(*t, s);
        t->RecalcLayout(TRUE, TRUE, 0);
        return t;
    }
};

}  // namespace

TEST_F(TextLayoutTest, LineBreakingTable)
{
    const struct {
        const char16_t* face;
        const char* name;
        QString text;
        QString fitting;  // the line width is the ink width of this text
        int less;         // minus this
        QStringList lines;
    } rows[] = {
        {u"Liberation Sans",
         "two words just too wide",
         QStringLiteral("Hello world"),
         QStringLiteral("Hello world"),
         1,
         {QStringLiteral("Hello "), QStringLiteral("world")}},
        {u"Liberation Sans",
         "two words that fit",
         QStringLiteral("Hello world"),
         QStringLiteral("Hello world"),
         0,
         {QStringLiteral("Hello world")}},
        {u"Liberation Sans",
         "a word longer than the line",
         QStringLiteral("Abcdefghij"),
         QStringLiteral("Abcdef"),
         0,
         {QStringLiteral("Abcdef"), QStringLiteral("ghij")}},
        {u"Liberation Sans",
         "a closing parenthesis pulls the character before it",
         QStringLiteral("abcd)"),
         QStringLiteral("abcd"),
         0,
         {QStringLiteral("abc"), QStringLiteral("d)")}},
        {u"Liberation Sans",
         "the same in a later paragraph, a run of its own",
         QStringLiteral("ab\rabcd)"),
         QStringLiteral("abcd"),
         0,
         {QStringLiteral("ab"), QStringLiteral("abc"), QStringLiteral("d)")}},
        {u"Liberation Sans",
         "no line ends with an opening parenthesis",
         QStringLiteral("ab(cd"),
         QStringLiteral("ab("),
         0,
         {QStringLiteral("ab"), QStringLiteral("(cd")}},
        {u"Liberation Sans",
         "a hyphen is preferred",
         QStringLiteral("abc-defgh"),
         QStringLiteral("abc-def"),
         0,
         {QStringLiteral("abc-"), QStringLiteral("defgh")}},
        {u"IPAGothic",
         "Japanese breaks between any two characters",
         QString::fromUtf16(u"日本語の文章です"),
         QString::fromUtf16(u"日本語"),
         0,
         {QString::fromUtf16(u"日本語"), QString::fromUtf16(u"の文章"), QString::fromUtf16(u"です")}},
        {u"IPAGothic",
         "Japanese prefers the hyphen",
         QString::fromUtf16(u"ab-cd日本"),
         QString::fromUtf16(u"cd日本"),
         0,
         {QString::fromUtf16(u"ab-"), QString::fromUtf16(u"cd日本")}},
        {u"IPAGothic",
         "a closing parenthesis after Japanese",
         QString::fromUtf16(u"日本語)"),
         QString::fromUtf16(u"日本語"),
         0,
         {QString::fromUtf16(u"日本"), QString::fromUtf16(u"語)")}},
        {u"Garuda",
         "Thai pairs are never parted",
         QString::fromUtf16(u"ab\u0E01\u0E02\u0E04\u0E07"),
         QString::fromUtf16(u"\u0E01\u0E02\u0E04\u0E07"),
         0,
         {QStringLiteral("ab"), QString::fromUtf16(u"\u0E01\u0E02\u0E04\u0E07")}},
        {u"Garuda",
         "Thai wraps at spaces",
         QString::fromUtf16(u"\u0E01\u0E02 \u0E04\u0E07"),
         QString::fromUtf16(u"\u0E01\u0E02 \u0E04"),
         0,
         {QString::fromUtf16(u"\u0E01\u0E02 "), QString::fromUtf16(u"\u0E04\u0E07")}},
        {u"DejaVu Sans",
         "a Hebrew word is never split",
         QString::fromUtf16(u"ab \u05D0\u05D1\u05D2\u05D3"),
         QString::fromUtf16(u"ab \u05D0\u05D1"),
         0,
         {QStringLiteral("ab "), QString::fromUtf16(u"\u05D0\u05D1\u05D2\u05D3")}},
    };
    for (const auto& row : rows) {
        const int width = InkWidth(row.face, row.fitting) - row.less;
        auto t = MakeText(row.face, row.text, RECT(1000, 2000, 1000 + width, 2100), 3);
        EXPECT_EQ(Lines(*t), row.lines) << row.name;
        // Every line starts at the frame's left edge, one line height below the last.
        int expectedTop = t->textRect.top;
        int previousBaseline = INT_MIN;
        for (const CLxString* run : t->lineRuns) {
            if (run->lineAscent == 0 && run->GetSize() == 0)
                continue;
            if (run->penY != previousBaseline) {
                EXPECT_EQ(run->penX, 1000 - run->leftOverhang) << row.name << " " << run->GetString().toStdString();
                EXPECT_EQ(run->penY, expectedTop + run->lineAscent) << row.name << " " << run->GetString().toStdString();
                expectedTop += run->lineAscent + run->lineDescent;
                previousBaseline = run->penY;
            }
        }
        EXPECT_EQ(t->textRect.left, 1000) << row.name;
        EXPECT_EQ(t->textRect.top, 2000) << row.name;
        EXPECT_EQ(t->textRect.bottom, expectedTop) << row.name;
    }
}

TEST_F(TextLayoutTest, ImagesOverTheTextSplitTheLines)
{
    for (const int rtl : {0, 1}) {
        m_doc.m_bRightToLeft = rtl;
        CTextObj* t = AvoidingText(RECT(1500, -100, 2500, 3100), QStringLiteral("aaaa bbbb cccc dddd eeee ffff"));
        ASSERT_EQ(t->avoidRects.size(), 1u);
        EXPECT_EQ(t->avoidRects[0], RECT(1490, -110, 2510, 3110));
        const QStringList lines = Lines(*t);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.front(), QStringLiteral("aaaa bbbb cccc |dddd eeee ffff")) << rtl;
        // The first area of the line lies left of the image in a left-to-right document and
        // right of it in a right-to-left one.
        const CLxString* first = t->runs.front().get();
        if (rtl)
            EXPECT_GE(first->penX, 2500) << lines.join(u'/').toStdString();
        else
            EXPECT_LT(first->penX, 1500) << lines.join(u'/').toStdString();
        const CLxString* second = t->runs[1].get();
        if (rtl)
            EXPECT_LT(second->penX, 1500);
        else
            EXPECT_GE(second->penX, 2500);
        m_doc.GetCurrentPageObjList()->DeleteAll();
    }
}

TEST_F(TextLayoutTest, AnImageOverAWholeBandPushesTheTextBelowIt)
{
    CTextObj* t = AvoidingText(RECT(-100, -100, 4100, 600), QStringLiteral("aaaa bbbb"));
    const CLxString* text = nullptr;
    for (const CLxString* run : t->RunPointers()) {
        if (run->GetSize() > 0)
            text = run;
    }
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetString(), QStringLiteral("aaaa bbbb"));
    EXPECT_GT(text->penY - text->ascent, 610);
    EXPECT_EQ(t->GetEffectiveVerticalAlignment(), 0);
}

TEST_F(TextLayoutTest, PlacementAtEveryAngle)
{
    // A LEFT, TOP aligned fixed frame: where the first line starts at each line angle.
    const RECT frame(1000, 1000, 5000, 3000);
    const struct {
        int angle;
        int vertical;
    } rows[] = {{0, 0}, {90, 0}, {180, 0}, {270, 0}, {0, 1}};
    for (const auto& row : rows) {
        auto t = std::make_unique<CTextObj>(frame);
        t->fontInfo = TestFont(u"Liberation Sans");
        t->SetTextMode(1);
        t->verticalAlignment = 0;
        t->layoutPending = 0;
        t->m_nAngle = row.angle;
        t->vertical = row.vertical;
        TypeText(*t, QStringLiteral("AB"));
        for (CLxString* run : t->RunPointers()) {
            run->angle = row.angle * 10;
            run->SetVertical(row.vertical);
        }
        t->RecalcLayout(TRUE, TRUE, 0);
        ASSERT_EQ(t->lineRuns.size(), 1u);
        const CLxString* run = t->lineRuns[0];
        const int lineAngle = t->GetLineAngle();
        EXPECT_EQ(t->m_rect, frame) << lineAngle;
        switch (lineAngle) {
        case 90:  // lines run downward from the top, the first at the right edge
            EXPECT_EQ(t->textRect.right, frame.right) << row.vertical;
            EXPECT_EQ(t->textRect.top, frame.top);
            EXPECT_EQ(run->penX, frame.right - run->lineAscent);
            EXPECT_EQ(run->penY, frame.top - run->leftOverhang);
            break;
        case 180:
            EXPECT_EQ(t->textRect.bottom, frame.bottom);
            EXPECT_EQ(t->textRect.right, frame.right);
            EXPECT_EQ(run->penX, frame.right + run->leftOverhang);
            EXPECT_EQ(run->penY, frame.bottom - run->lineAscent);
            break;
        case 270:
            EXPECT_EQ(t->textRect.left, frame.left);
            EXPECT_EQ(t->textRect.bottom, frame.bottom);
            EXPECT_EQ(run->penX, frame.left + run->lineAscent);
            EXPECT_EQ(run->penY, frame.bottom + run->leftOverhang);
            break;
        default:
            EXPECT_EQ(t->textRect.left, frame.left);
            EXPECT_EQ(t->textRect.top, frame.top);
            EXPECT_EQ(run->penX, frame.left - run->leftOverhang);
            EXPECT_EQ(run->penY, frame.top + run->lineAscent);
            break;
        }
    }
}

TEST_F(TextLayoutTest, ACombinedBlockStandsUprightCentredOnItsColumn)
{
    // "和[12]年" in a vertical column turned to each angle: the block keeps the column's own
    // angle (its digits upright beside each other), fills its cell along the column and is
    // centred on the column's centre line, where the kanji stand.
    CLxFontInfo font = TestFont(u"IPAGothic", 160);
    font.logFont.lfCharSet = SHIFTJIS_CHARSET;
    font.Resolve();
    for (const int angle : {0, 90, 180, 270}) {
        SCOPED_TRACE(angle);
        auto column = std::make_unique<CTextObj>(RECT(1000, 1000, 1400, 2000));
        column->fontInfo = font;
        column->vertical = 1;
        TypeText(*column, QStringLiteral("和"));
        CTextObj* block = MakeCombinedBlock(font, QStringLiteral("12"));
        column->InsertChar(CLxString::kObjectChar, block, 0xFFFF);
        TypeText(*column, QStringLiteral("年"));
        for (CLxString* run : column->RunPointers())
            run->SetVertical(TRUE);
        column->RecalcLayout(TRUE, TRUE, 0);
        if (angle != 0) {
            ASSERT_TRUE(column->Rotate(angle));
        }
        ASSERT_EQ(column->lineRuns.size(), 3u);
        const CLxString* kanji = column->lineRuns[0];
        const CLxString* holder = column->lineRuns[1];
        ASSERT_EQ(holder->GetEmbeddedObject(), block);

        EXPECT_EQ(block->m_nAngle, angle);
        ASSERT_FALSE(block->lineRuns.empty());
        EXPECT_EQ(block->lineRuns[0]->angle, angle * 10);
        EXPECT_EQ(block->GetLineAngle(), angle);
        const RECT& r = block->m_rect;
        // Lines of the column run along y at 0 and 180 degrees, along x at 90 and 270.
        const bool columnAlongY = angle % 180 == 0;
        if (columnAlongY) {
            EXPECT_NEAR((r.left + r.right) / 2, kanji->penX, 1);
            EXPECT_EQ(r.Height(), holder->width);
            EXPECT_EQ(angle == 0 ? r.top : r.bottom, holder->penY);
        } else {
            EXPECT_NEAR((r.top + r.bottom) / 2, kanji->penY, 1);
            EXPECT_EQ(r.Width(), holder->width);
            EXPECT_EQ(angle == 270 ? r.left : r.right, holder->penX);
        }
    }
}

TEST_F(TextLayoutTest, LinesTallerThanIntTogetherKeepTheFrameInRange)
{
    // Three lines of objects a billion units tall with doubled line spacing: their total
    // passes int, and the frame is as tall as int goes.
    for (const int mode : {int(CTextObj::FREE), int(CTextObj::LONGTEXT)}) {
        auto t = std::make_unique<CTextObj>(RECT(0, 0, 2000, 1000));
        t->fontInfo = TestFont(u"Liberation Sans", 200);
        t->SetTextMode(mode);
        t->lineSpace = 100;
        for (int i = 0; i < 3; ++i) {
            t->InsertChar(CLxString::kObjectChar, new CLxObj(RECT(0, 0, 100, 1'000'000'000)), 0xFFFF);
            TypeText(*t, QString(QChar(CLxString::kCR)));
        }
        t->RecalcLayout(TRUE, TRUE, 0);
        const RECT r = t->m_rect.Normalized();
        EXPECT_EQ(int64_t(r.bottom) - r.top, INT_MAX) << mode;
    }
}

TEST_F(TextLayoutTest, HorizontalAlignments)
{
    const QString text = QStringLiteral("aa bb cc dd ee ff gg");
    const int width = InkWidth(u"Liberation Sans", QStringLiteral("aa bb cc d"));
    const RECT frame(0, 0, width, 3000);
    auto lineEnds = [](const CTextObj& t) {
        // The pen start and the pen end of each line (in lineRuns order).
        std::vector<std::pair<int, int>> out;
        int y = INT_MIN;
        for (const CLxString* run : t.lineRuns) {
            if (run->GetSize() == 0)
                continue;
            if (run->penY != y)
                out.push_back({run->penX, run->penX + run->width});
            else
                out.back().second = run->penX + run->width;
            y = run->penY;
        }
        return out;
    };
    std::map<int, std::vector<std::pair<int, int>>> ends;
    for (int align : {0, 1, 2, 3, 4}) {
        auto t = AlignedText(u"Liberation Sans", frame, align);
        TypeText(*t, text);
        t->RecalcLayout(TRUE, TRUE, 0);
        EXPECT_EQ(Lines(*t), (QStringList{QStringLiteral("aa bb cc "), QStringLiteral("dd ee ff "), QStringLiteral("gg")}))
            << align;
        ends[align] = lineEnds(*t);
        ASSERT_EQ(ends[align].size(), 3u) << align;
    }
    const auto& left = ends[0];
    const auto& centre = ends[1];
    const auto& right = ends[2];
    const auto& justify = ends[3];
    const auto& equal = ends[4];
    for (size_t l = 0; l < 3; ++l) {
        EXPECT_GT(centre[l].first, left[l].first);
        EXPECT_GT(right[l].first, centre[l].first);
        EXPECT_EQ(justify[l].first, left[l].first);
        EXPECT_EQ(equal[l].first, left[l].first);
    }
    // Justified lines reach further, except the last of the paragraph, which stays left.
    EXPECT_GT(justify[0].second, left[0].second);
    EXPECT_GT(justify[1].second, left[1].second);
    EXPECT_EQ(justify[2].second, left[2].second);
    // Equal length spreads every line, the last one too.
    EXPECT_GT(equal[2].second, left[2].second);
    EXPECT_NEAR(equal[2].second, right[2].second, 60);
    // A right-aligned line's trailing space hangs past the edge: its words stand where they
    // stand on a line that ends without one (but for the overhangs of the ends, well under
    // a space).
    auto ended = AlignedText(u"Liberation Sans", frame, CTextObj::RIGHT);
    TypeText(*ended, QStringLiteral("aa bb cc\rdd ee ff\rgg"));
    ended->RecalcLayout(TRUE, TRUE, 0);
    const auto endedEnds = lineEnds(*ended);
    ASSERT_EQ(endedEnds.size(), 3u);
    const int space = SpaceAdvance(u"Liberation Sans");
    ASSERT_GT(space, 20);
    for (size_t l = 0; l < 3; ++l)
        EXPECT_NEAR(endedEnds[l].first, right[l].first, space / 4.0) << l;
}

TEST_F(TextLayoutTest, ALeftAlignedLineOfARightToLeftDocumentHangsTheSpacesItStartsWith)
{
    // In a right-to-left document the spaces a line starts with are left out of its length:
    // left-aligned, the words stand a space further left than on the line without them.
    m_doc.m_bRightToLeft = 1;
    const auto firstPen = [&](const QString& text) {
        // In the document, whose direction the layout reads.
        CTextObj* t = AlignedText(u"DejaVu Sans", RECT(0, 0, 4000, 3000), CTextObj::LEFT).release();
        m_doc.AddObject(t, FALSE);
        TypeText(*t, text);
        t->RecalcLayout(TRUE, TRUE, 0);
        return t->lineRuns.front()->penX;
    };
    const int spaced = firstPen(QStringLiteral(" سلام عليكم"));
    const int plain = firstPen(QStringLiteral("سلام عليكم"));
    const int space = SpaceAdvance(u"DejaVu Sans");
    ASSERT_GT(space, 20);
    EXPECT_NEAR(plain - spaced, space, space / 4.0);
    m_doc.GetCurrentPageObjList()->DeleteAll();
    m_doc.m_bRightToLeft = 0;
}

TEST_F(TextLayoutTest, LineSpacingAndTrailingParagraphEnd)
{
    auto heightOf = [](const QString& s, int lineSpace) {
        auto t = std::make_unique<CTextObj>(RECT(0, 0, 2000, 2000));
        t->fontInfo = TestFont(u"Liberation Sans");
        t->SetTextMode(0);
        t->lineSpace = lineSpace;
        t->layoutPending = 0;
        TypeText(*t, s);
        t->RecalcLayout(TRUE, TRUE, 0);
        return std::pair{t->textRect.Height(), t->lineRuns.size() > 1 ? t->lineRuns.back()->penY - t->lineRuns.front()->penY : 0};
    };
    const auto [one, none] = heightOf(QStringLiteral("A"), 0);
    const auto [two, step] = heightOf(QStringLiteral("A\rB"), 0);
    const auto [spaced, spacedStep] = heightOf(QStringLiteral("A\rB"), 50);
    const auto [trailing, unusedStep] = heightOf(QStringLiteral("A\r"), 0);
    EXPECT_EQ(two, 2 * one);
    EXPECT_EQ(step, one);
    // The second line gets half a line of extra ascent; the first does not.
    EXPECT_EQ(spacedStep, one + one / 2);
    EXPECT_EQ(spaced, 2 * one + one / 2);
    EXPECT_EQ(trailing, 2 * one);
    (void)none;
    (void)unusedStep;
}

TEST_F(TextLayoutTest, FramesFollowTheirMode)
{
    const RECT frame(1000, 1000, 1500, 1200);
    // FREE: the frame is the text rectangle (no pen: no margin).
    auto free = MakeText(u"Liberation Sans", QStringLiteral("Some text"), frame, 0);
    EXPECT_EQ(free->m_rect, free->textRect);
    EXPECT_GT(free->m_rect.Width(), frame.Width());
    // With a pen the margin is the pen width plus 10 on each side.
    free->m_pen.lopnStyle = PS_SOLID;
    free->m_pen.lopnWidth.x = 5;
    free->RecalcLayout(TRUE, TRUE, 0);
    RECT grown = free->textRect;
    grown.InflateRect(15, 15);
    EXPECT_EQ(free->m_rect, grown);
    // FIXEDFRAME keeps its frame.
    auto fixed = MakeText(u"Liberation Sans", QStringLiteral("Some longer text here"), frame, 1);
    EXPECT_EQ(fixed->m_rect, frame);
    // LONGTEXT with clipFrame keeps its frame even when the text grows beyond it.
    auto clipped = std::make_unique<CTextObj>(frame);
    clipped->fontInfo = TestFont(u"Liberation Sans");
    clipped->clipFrame = 1;
    clipped->SetTextMode(3);
    clipped->control = CTextObj::LONGTEXT;
    clipped->verticalAlignment = 0;
    clipped->layoutPending = 0;
    TypeText(*clipped, QStringLiteral("one two three four five six seven"));
    clipped->RecalcLayout(TRUE, TRUE, 0);
    EXPECT_EQ(clipped->m_rect, frame);
    EXPECT_GT(clipped->textRect.Height(), frame.Height());
    // Without clipFrame the frame grows to hold the text.
    clipped->clipFrame = 0;
    clipped->RecalcLayout(TRUE, TRUE, 0);
    EXPECT_EQ(clipped->m_rect.bottom, clipped->textRect.bottom);
    EXPECT_EQ(clipped->m_rect.top, frame.top);
}

TEST_F(TextLayoutTest, LongParagraphIsCutWithoutReshapingItsRest)
{
    // Slicing the shaped rest at each break gives what shaping it anew gives.
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    auto t = MakeText(u"Liberation Sans", text, RECT(0, 0, 3000, 100), 3);
    ASSERT_GT(t->runs.size(), 5u);
    for (CLxString* run : t->RunPointers()) {
        const int width = run->width, left = run->leftOverhang, right = run->rightOverhang;
        const std::vector<WORD> glyphs = run->glyphs;
        run->Shape();
        EXPECT_EQ(run->glyphs, glyphs) << run->GetString().toStdString();
        EXPECT_EQ(run->width, width) << run->GetString().toStdString();
        EXPECT_EQ(run->leftOverhang, left) << run->GetString().toStdString();
        EXPECT_EQ(run->rightOverhang, right) << run->GetString().toStdString();
    }
}

TEST_F(TextLayoutTest, LinesPartedFromOneRunShareItsMetrics)
{
    // A frame narrower than a character holds a line per character: one metrics record serves
    // them all, and each line measures as its character shaped alone.
    auto t = MakeText(u"Liberation Sans", QStringLiteral("abcdef"), RECT(0, 0, 10, 100), 3);
    ASSERT_EQ(Lines(*t).join(u'|'), QStringLiteral("a|b|c|d|e|f"));
    for (CLxString* run : t->RunPointers()) {
        EXPECT_EQ(run->outlineMetrics, t->runs.front()->outlineMetrics) << run->GetString().toStdString();
        const int width = run->width, height = run->height;
        run->Shape();
        EXPECT_EQ(run->width, width) << run->GetString().toStdString();
        EXPECT_EQ(run->height, height) << run->GetString().toStdString();
    }
}

TEST_F(TextLayoutTest, ShapedRunsOfOneItemMergeWithTheirGlyphs)
{
    auto t = MakeText(u"Liberation Sans", QStringLiteral("Hello wide world of words"), RECT(0, 0, 1200, 100), 3);
    ASSERT_GT(t->runs.size(), 1u);
    const int lines = int(t->runs.size());
    std::vector<WORD> glyphs;
    for (const CLxString* run : t->RunPointers())
        glyphs.insert(glyphs.end(), run->glyphs.begin(), run->glyphs.end());
    // Line ends keep their runs apart; without the marks the runs join, glyphs and all.
    t->MergeLikeShapedRuns();
    EXPECT_EQ(int(t->runs.size()), lines);
    for (CLxString* run : t->RunPointers())
        run->lineEnd = run->lineEndLogical = 0;
    t->MergeLikeShapedRuns();
    ASSERT_EQ(t->runs.size(), 1u);
    EXPECT_EQ(t->runs[0]->GetString(), QStringLiteral("Hello wide world of words"));
    EXPECT_EQ(t->runs[0]->glyphs, glyphs);
}

TEST_F(TextLayoutTest, InsertedDoubleByteTextSwitchesToTheMultiByteFont)
{
    CTextObj t;
    t.fontInfo = TestFont(u"Liberation Sans");
    t.fontInfo.logFont.lfWeight = FW_BOLD;
    t.multiByteFont = TestFont(u"IPAGothic", 300);
    t.multiByteFont.logFont.lfCharSet = SHIFTJIS_CHARSET;
    t.SwitchToMultiByteFont();
    EXPECT_EQ(t.fontInfo.FaceName(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(t.fontInfo.logFont.lfWeight, FW_BOLD);
    EXPECT_EQ(t.fontInfo.size, 300);
    // Already a double-byte font: nothing changes.
    t.multiByteFont = TestFont(u"IPAMincho");
    t.SwitchToMultiByteFont();
    EXPECT_EQ(t.fontInfo.FaceName(), QStringLiteral("IPAGothic"));
}

TEST_F(TextLayoutTest, ResizingScalesFreeTextAndLaysOutFixedFrames)
{
    auto widthsOf = [](const CTextObj& t) {
        std::vector<std::pair<int, LONG>> out;
        for (const CLxString* run : t.RunPointers())
            out.push_back({run->fontInfo.size, run->fontInfo.logFont.lfWidth});
        return out;
    };
    for (const int aspect : {0, 1}) {
        auto t = MakeText(u"Liberation Sans", QStringLiteral("Scale me"), RECT(0, 0, 100, 100), 0);
        t->aspectNormal = aspect;
        t->RecalcLayout(TRUE, TRUE, 0);
        const RECT frame = t->m_rect;
        const int size = t->runs[0]->fontInfo.size;
        const int natural = t->runs[0]->naturalCharWidth;
        RECT wider = frame;
        wider.right = frame.left + 2 * frame.Width();
        ASSERT_TRUE(t->SetRect(wider));
        EXPECT_EQ(t->m_rect, wider) << aspect;
        EXPECT_EQ(t->runs[0]->fontInfo.size, size) << aspect;
        if (aspect)
            EXPECT_NEAR(t->runs[0]->fontInfo.logFont.lfWidth, 0, 1);  // the aspect is kept: nothing changes
        else
            EXPECT_NEAR(t->runs[0]->fontInfo.logFont.lfWidth, 2 * natural, 4);
    }
    // A fixed frame lays its text out again and keeps every size.
    auto fixed = MakeText(u"Liberation Sans", QStringLiteral("Fixed"), RECT(0, 0, 2000, 400), 1);
    const auto before = widthsOf(*fixed);
    ASSERT_TRUE(fixed->SetRect(RECT(0, 0, 1000, 900)));
    EXPECT_EQ(fixed->m_rect, RECT(0, 0, 1000, 900));
    EXPECT_EQ(widthsOf(*fixed), before);
    // A new frame scales its text on the first resize even when it is fixed.
    auto pending = MakeText(u"Liberation Sans", QStringLiteral("New"), RECT(0, 0, 2000, 400), 1);
    pending->layoutPending = 1;
    const int size = pending->runs[0]->fontInfo.size;
    RECT taller = pending->m_rect;
    taller.bottom = taller.top + 2 * taller.Height();
    ASSERT_TRUE(pending->SetRect(taller));
    EXPECT_GT(pending->runs[0]->fontInfo.size, size);
}

TEST_F(TextLayoutTest, DraggingAHandleScalesFreeTextAndKeepsFixedSizes)
{
    // Dragging the right side to twice the width: a free frame stretches the glyphs, one that
    // keeps the aspect grows them, a fixed frame only lays the text out again.
    struct Case {
        int mode;
        int aspect;
        int handle;
        double sizeRatio, widthRatio;  // 0: width left to the font (aspect kept)
    };
    const Case cases[] = {
        {0, 0, LxAnchor::Right, 1.0, 2.0},
        {0, 1, LxAnchor::Right, 2.0, 0.0},
        {0, 1, LxAnchor::Bottom, 2.0, 0.0},
        {1, 0, LxAnchor::Right, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        auto t = MakeText(u"Liberation Sans", QStringLiteral("Drag me"), RECT(0, 0, 100, 100), c.mode);
        t->aspectNormal = c.aspect;
        t->RecalcLayout(TRUE, TRUE, 0);
        const RECT frame = t->m_rect;
        const int size = t->runs[0]->fontInfo.size;
        const int natural = t->runs[0]->naturalCharWidth;
        const LONG width = t->runs[0]->fontInfo.logFont.lfWidth;
        if (c.handle == LxAnchor::Right)
            ASSERT_TRUE(t->MoveHandleTo(c.handle, frame.left + 2 * frame.Width(), frame.top, 1));
        else
            ASSERT_TRUE(t->MoveHandleTo(c.handle, frame.left, frame.top + 2 * frame.Height(), 1));
        const CLxString& run = *t->runs[0];
        EXPECT_NEAR(run.fontInfo.size, size * c.sizeRatio, 3) << c.mode << c.aspect << c.handle;
        if (c.widthRatio > 0) {
            EXPECT_NEAR(run.fontInfo.logFont.lfWidth, natural * c.widthRatio, 4) << c.mode << c.aspect << c.handle;
        } else if (c.mode == 1) {
            EXPECT_EQ(run.fontInfo.logFont.lfWidth, width);
        }
        EXPECT_EQ(t->fontInfo.size, run.fontInfo.size);
        if (c.mode == 1) {
            EXPECT_EQ(t->m_rect, RECT(frame.left, frame.top, frame.left + 2 * frame.Width(), frame.bottom));
        }
    }
}

TEST_F(TextLayoutTest, FrameHelpers)
{
    CTextObj t(RECT(0, 0, 7200, 720));
    t.fontInfo.SetSize(100);
    int capacity[2] = {0, 0};
    t.GetCharCapacity(capacity);
    EXPECT_EQ(capacity[0], 144);
    EXPECT_EQ(capacity[1], 7);
    // Offset (0, 0) changes nothing; any other offset moves frame, text and runs.
    auto moved = MakeText(u"Liberation Sans", QStringLiteral("Move"), RECT(0, 0, 100, 100), 0);
    const RECT frame = moved->m_rect, text = moved->textRect;
    const int penX = moved->runs[0]->penX, penY = moved->runs[0]->penY;
    EXPECT_FALSE(moved->Offset(0, 0));
    EXPECT_EQ(moved->m_rect, frame);
    EXPECT_TRUE(moved->Offset(30, -20));
    RECT expected = frame;
    expected.OffsetRect(30, -20);
    EXPECT_EQ(moved->m_rect, expected);
    EXPECT_EQ(moved->textRect.left, text.left + 30);
    EXPECT_EQ(moved->runs[0]->penX, penX + 30);
    EXPECT_EQ(moved->runs[0]->penY, penY - 20);
    // A move past the int range (a crafted table's cell) saturates frame, text and pens.
    ASSERT_GT(penX + 30, 0);
    EXPECT_TRUE(moved->Offset(INT_MAX, 0));
    EXPECT_EQ(moved->m_rect.right, INT_MAX);
    EXPECT_EQ(moved->textRect.right, INT_MAX);
    EXPECT_EQ(moved->runs[0]->penX, INT_MAX);
    EXPECT_EQ(moved->runs[0]->penY, penY - 20);
    // Shrink-fit resets leave a fixed frame alone and turn free text into mode 6.
    moved->SetTextMode(1);
    moved->ResetToShrinkFit();
    EXPECT_EQ(moved->GetTextMode(), 1);
    moved->SetTextMode(0);
    moved->ResetToShrinkFit();
    EXPECT_EQ(moved->GetTextMode(), 6);
    moved->SetFreeLayout(true);
    EXPECT_EQ(moved->control, CTextObj::FREE);
    EXPECT_EQ(moved->layoutPending, 1);
    moved->ResetFitScale();
    EXPECT_EQ(moved->fitScale, 10000);
    EXPECT_EQ(moved->orgPoint, moved->m_rect.Height());
}

TEST_F(TextLayoutTest, ShrinkToFitKeepsTheDesignSizeOrShrinksAllRunsTogether)
{
    // Mode 2: a fixed frame that shrinks its text, keeping the glyphs' aspect.
    auto t = MakeText(u"Liberation Sans", QStringLiteral("Short"), RECT(0, 0, 3000, 600), 2);
    t->orgPoint = 200;
    t->RecalcLayout(TRUE, TRUE, 0);
    EXPECT_EQ(t->fitScale, 10000);
    EXPECT_EQ(t->runs[0]->fontInfo.size, 200);
    EXPECT_EQ(t->m_rect, RECT(0, 0, 3000, 600));
    // A second run at a larger size; more text makes both smaller, keeping their ratio.
    t->fontInfo = TestFont(u"Liberation Sans", 300);
    t->caret = t->length;
    TypeText(*t, QStringLiteral(" and much longer text that overflows"));
    t->RecalcLayout(TRUE, TRUE, 0);
    ASSERT_EQ(t->runs.size(), 2u);
    EXPECT_LT(t->fitScale, 10000);
    EXPECT_LT(t->runs[1]->fontInfo.size, 300);
    EXPECT_NEAR(double(t->runs[1]->fontInfo.size) / t->runs[0]->fontInfo.size, 1.5, 0.05);
    EXPECT_LE(t->textRect.Width(), 3000);
    // Deleting it again grows them back to the design size and no further.
    t->selStart = 5;
    t->selEnd = t->length;
    t->DeleteSelection();
    t->RecalcLayout(TRUE, TRUE, 0);
    EXPECT_EQ(t->runs[0]->fontInfo.size, 200);
    EXPECT_EQ(t->fitScale, 10000);

    // Without the aspect the text is stretched to fill the frame.
    auto stretched = MakeText(u"Liberation Sans", QStringLiteral("Short"), RECT(0, 0, 3000, 600), 4);
    stretched->RecalcLayout(TRUE, TRUE, 0);
    EXPECT_GT(stretched->runs[0]->fontInfo.logFont.lfWidth, stretched->runs[0]->naturalCharWidth);
    EXPECT_GT(stretched->textRect.Width(), 2500);
}

TEST_F(TextLayoutTest, ShrinkToFitSetsTextThatFitsAtItsDesignSizeIntoTheWholeFrame)
{
    // A text that fits keeps its size; its text rectangle takes the frame's width, and the
    // height the same lines have in a frame that does not shrink, placed by the vertical alignment.
    const RECT frame(100, 200, 3100, 1400);
    for (const QString& s : {QStringLiteral("Short"), QStringLiteral("Two\rlines"), QStringLiteral("Ends\r")}) {
        for (int h : {CTextObj::LEFT, CTextObj::CENTER, CTextObj::RIGHT}) {
            for (int v : {0, 1, 2}) {
                SCOPED_TRACE(s.toStdString() + " h" + std::to_string(h) + " v" + std::to_string(v));
                const auto laidOut = [&](int mode) {
                    auto t = MakeText(u"Liberation Sans", s, frame, mode);
                    t->orgPoint = 200;
                    t->horizontalAlignment = h;
                    t->verticalAlignment = v;
                    t->RecalcLayout(TRUE, TRUE, 0);
                    return t;
                };
                const auto fitted = laidOut(2);
                const auto fixed = laidOut(1);
                const RECT layout = fitted->GetLayoutRect();
                EXPECT_EQ(fitted->fitScale, 10000);
                EXPECT_EQ(fitted->runs[0]->fontInfo.size, 200);
                EXPECT_EQ(fitted->textRect.left, layout.left);
                EXPECT_EQ(fitted->textRect.right, layout.right);
                EXPECT_EQ(fitted->textRect.Height(), fixed->textRect.Height());
                if (v == 0)
                    EXPECT_EQ(fitted->textRect.top, layout.top);
                else if (v == 2)
                    EXPECT_EQ(fitted->textRect.bottom, layout.bottom);
                else
                    EXPECT_NEAR(fitted->textRect.top + fitted->textRect.bottom, layout.top + layout.bottom, 1);
                // The lines stand where the frame that does not shrink puts them.
                ASSERT_EQ(fitted->runs.size(), fixed->runs.size());
                for (size_t r = 0; r < fitted->runs.size(); ++r)
                    EXPECT_EQ(fitted->runs[r]->penY - fitted->textRect.top, fixed->runs[r]->penY - fixed->textRect.top);
            }
        }
    }
}

TEST_F(TextLayoutTest, ShrinkToFitFindsAFitForEveryFrameItCanFit)
{
    // A three-line label in frames from a little to five times too small: the text always
    // ends up inside the frame.
    auto t = MakeText(u"Liberation Sans", QStringLiteral("Anna Example\rLabel Street 12\r1234 Sample Town"),
                      RECT(0, 0, 4000, 2000), 2);
    t->orgPoint = 200;
    t->RecalcLayout(TRUE, TRUE, 0);
    const int natural = t->textRect.Height();
    int misses = 0;
    for (int height = natural / 5; height < natural; height += 7) {
        t->m_rect = RECT(0, 0, 4000, height);
        t->RecalcLayout(TRUE, TRUE, 0);
        misses += t->textRect.Height() > height || t->textRect.Width() > 4000;
    }
    EXPECT_EQ(misses, 0);
}

// Without the aspect a line much longer than its frame is squeezed along its length into it,
// in any script.
TEST_F(TextLayoutTest, AFreeAspectFrameSqueezesALongLineIntoIt)
{
    const RECT frame(0, 0, 1450, 130);
    for (const QString& line : {QStringLiteral("Long Street 1234567890 ").repeated(5).left(100),
                                QString::fromUtf8("شارع النيل الطويل 1234567890 ").repeated(4).left(100),
                                QString::fromUtf8("東京都中央区銀座一丁目 1234567890 ").repeated(5).left(100)}) {
        SCOPED_TRACE(line.left(20).toStdString());
        auto t = MakeText(u"Liberation Sans", line, frame, 4, 115);
        t->RecalcLayout(TRUE, TRUE, 0);
        EXPECT_EQ(t->m_rect, frame);
        EXPECT_LE(t->textRect.Width(), frame.Width());
        // Most of the frame is used.
        EXPECT_GT(t->textRect.Width(), frame.Width() / 2);
    }
}

TEST_F(TextLayoutTest, TheSameFrameKeepsItsFittedLayoutAndEveryChangeLaysItOutAgain)
{
    // The text of a table cell: a fixed frame that wraps and fits its text to the design size.
    const RECT frame(0, 0, 2400, 900);
    const auto cell = [&] {
        auto t = MakeText(u"Liberation Sans", QStringLiteral("Anna Example, Label Street 12"), frame, 6);
        t->orgPoint = 200;
        t->SetRect(frame);
        return t;
    };
    // Where every run stands and at what size, and the text rectangle.
    const auto layoutOf = [](const CTextObj& t) {
        std::vector<std::vector<int>> out{{t.textRect.left, t.textRect.top, t.textRect.right, t.textRect.bottom}};
        for (const CLxString* run : t.lineRuns)
            out.push_back({run->GetSize(), run->fontInfo.size, run->penX, run->penY, run->width});
        return out;
    };
    // A change made without a layout, then the frame set: the same as laying the changed text out.
    const auto check = [&](const char* what, const std::function<void(CTextObj&)>& change, const RECT& to) {
        auto t = cell();
        const auto before = layoutOf(*t);
        change(*t);
        EXPECT_TRUE(t->SetRect(to));
        auto fresh = cell();
        change(*fresh);
        fresh->m_rect = to;
        fresh->RecalcLayout(TRUE, FALSE, 0);
        EXPECT_EQ(layoutOf(*t), layoutOf(*fresh)) << what;
        return before != layoutOf(*t);
    };
    const auto unchanged = [](CTextObj&) {};
    EXPECT_FALSE(check("nothing", unchanged, frame));
    EXPECT_TRUE(check("frame", unchanged, RECT(0, 0, 1200, 900)));
    const std::pair<const char*, std::function<void(CTextObj&)>> changes[] = {
        {"run font", [](CTextObj& t) { t.runs[0]->fontInfo.logFont.lfWeight = FW_BOLD; }},
        {"run characters", [](CTextObj& t) { t.runs[0]->SetString(QString(t.runs[0]->GetSize(), u'W')); }},
        {"pen",
         [](CTextObj& t) {
             t.m_pen = LOGPEN{PS_SOLID, {60, 0}, 0};
         }},
        {"alignment", [](CTextObj& t) { t.horizontalAlignment = CTextObj::CENTER; }},
    };
    for (const auto& [what, change] : changes)
        EXPECT_TRUE(check(what, change, frame)) << what;
}

TEST_F(TextLayoutTest, ATextStartingFromTheStateOfTheTwoBeforeTakesTheirLayoutAsItsOwn)
{
    // Three texts set up alike in frames of one size at different places: the third takes the
    // layout of the second, moved to its frame, which must be what it gives alone. The second
    // frame lies left of and above 0, where halving its edges' sums rounds the other way if
    // centring truncates.
    struct Case {
        int mode, angle, hAlign, vAlign;
    };
    const Case cases[] = {
        {6, 0, CTextObj::CENTER, 1}, {6, 90, CTextObj::RIGHT, 2}, {6, 270, CTextObj::JUSTIFY, 1},
        {3, 0, CTextObj::CENTER, 1}, {7, 180, CTextObj::LEFT, 0},
    };
    const auto layoutOf = [](const CTextObj& t) {
        std::vector<std::vector<int>> out{{t.m_rect.left, t.m_rect.top, t.m_rect.right, t.m_rect.bottom,
                                           t.textRect.left, t.textRect.top, t.textRect.right, t.textRect.bottom,
                                           t.fontInfo.size, t.fitScale}};
        for (const CLxString* run : t.lineRuns) {
            std::vector<int> r{run->fontInfo.size, run->penX,    run->penY,           run->width,
                               run->height,        run->lineEnd, run->lineEndLogical, run->lineAscent};
            for (QChar c : run->GetString())
                r.push_back(c.unicode());
            r.insert(r.end(), run->advances.begin(), run->advances.end());
            r.insert(r.end(), run->charExtra.begin(), run->charExtra.end());
            out.push_back(std::move(r));
        }
        return out;
    };
    for (const Case& c : cases) {
        const auto make = [&](int x, int y) {
            auto t = std::make_unique<CTextObj>(RECT(x, y, x + 2401, y + 1401));
            t->fontInfo = TestFont(u"Liberation Sans", 200);
            t->SetTextMode(c.mode);
            t->m_nAngle = c.angle;
            t->horizontalAlignment = c.hAlign;
            t->verticalAlignment = c.vAlign;
            t->orgPoint = 240;
            t->layoutPending = 0;
            TypeText(*t, QStringLiteral("Anna Example, Label Street 12, 4051 Town"));
            t->RecalcLayout(TRUE, TRUE, 0);
            return t;
        };
        const std::string what = "mode " + std::to_string(c.mode) + " angle " + std::to_string(c.angle);
        CTextObj::ForgetSharedLayout();
        const auto first = make(0, 0);
        const auto second = make(-3001, -2001);
        const int64_t shared = LxWorkProbe::Read("CTextObj.SharedLayouts");
        const auto third = make(3001, 77);
        EXPECT_EQ(LxWorkProbe::Read("CTextObj.SharedLayouts"), shared + 1) << what;
        CTextObj::ForgetSharedLayout();
        const auto alone = make(3001, 77);
        EXPECT_EQ(layoutOf(*third), layoutOf(*alone)) << what;
        CTextObj::ForgetSharedLayout();
        EXPECT_EQ(layoutOf(*second), layoutOf(*make(-3001, -2001))) << what;
        EXPECT_GT(third->lineRuns.size(), 1u) << what;  // wrapped
    }
}

TEST_F(TextLayoutTest, ATextTakesTheSharedLayoutOnlyFromTheSameState)
{
    // Two texts set up alike leave a shared layout; a third, set up alike but for one field,
    // takes it only when the field is no part of what its layout reads. A text's own kept
    // layout stands through a change only of what no wrapped layout reads.
    using Change = std::function<void(CTextObj&)>;
    struct Case {
        const char* what;
        Change change;
        bool takes, keeps;
    };
    const auto field = [](int CTextLayoutFields::*member, int value) -> Change {
        return [member, value](CTextObj& t) { t.*member = value; };
    };
    const auto onRun = [](const std::function<void(CLxString&)>& change) -> Change {
        return [change](CTextObj& t) { change(*t.runs.front()); };
    };
    const Case cases[] = {
        {"nothing", [](CTextObj&) {}, true, true},
        {"fill", [](CTextObj& t) { t.m_nFillKind = 1; }, true, true},
        {"run pen", onRun([](CLxString& r) { r.penX += 7, r.penY += 3; }), true, false},
        {"angle", [](CTextObj& t) { t.m_nAngle = 90; }, false, false},
        {"vertical", field(&CTextLayoutFields::vertical, 1), false, false},
        {"combinedChars", field(&CTextLayoutFields::combinedChars, 1), false, false},
        {"autoLenActive", field(&CTextLayoutFields::autoLenActive, 1), false, true},
        {"joinWithLineFeed", field(&CTextLayoutFields::joinWithLineFeed, 1), false, true},
        {"orgPoint", field(&CTextLayoutFields::orgPoint, 250), false, false},
        {"itemCount", field(&CTextLayoutFields::itemCount, 9), false, true},
        {"reservedA", field(&CTextLayoutFields::reservedA, 2), false, true},
        {"reservedB", [](CTextObj& t) { t.reservedB = 1; }, false, true},
        {"reservedC", field(&CTextLayoutFields::reservedC, 1), false, true},
        {"horizontalAlignment", field(&CTextLayoutFields::horizontalAlignment, CTextObj::RIGHT), false, false},
        {"verticalAlignment", field(&CTextLayoutFields::verticalAlignment, 2), false, false},
        {"inLineAlignment", field(&CTextLayoutFields::inLineAlignment, 1), false, false},
        {"caret", field(&CTextLayoutFields::caret, 1), false, true},
        {"selStart", field(&CTextLayoutFields::selStart, 1), false, false},
        {"selEnd", field(&CTextLayoutFields::selEnd, 2), false, false},
        {"editing", field(&CTextLayoutFields::editing, 1), false, false},
        {"reservedD", field(&CTextLayoutFields::reservedD, 0), false, true},
        {"control", field(&CTextLayoutFields::control, CTextObj::LONGTEXT), false, false},
        {"shrink", field(&CTextLayoutFields::shrink, 0), false, false},
        {"aspectNormal", field(&CTextLayoutFields::aspectNormal, 0), false, false},
        {"clipFrame", field(&CTextLayoutFields::clipFrame, 1), false, false},
        {"placeAtOrigin", field(&CTextLayoutFields::placeAtOrigin, 1), false, false},
        {"fitScale", field(&CTextLayoutFields::fitScale, 9000), false, false},
        {"reservedE", field(&CTextLayoutFields::reservedE, 1), false, true},
        {"reservedF", field(&CTextLayoutFields::reservedF, 0), false, true},
        {"reservedG", field(&CTextLayoutFields::reservedG, 0), false, true},
        {"nullBlock", field(&CTextLayoutFields::nullBlock, 1), false, false},
        {"reservedH", field(&CTextLayoutFields::reservedH, 1), false, true},
        {"charSpace", field(&CTextLayoutFields::charSpace, 20), false, false},
        {"lineSpace", field(&CTextLayoutFields::lineSpace, 20), false, false},
        {"reservedI", field(&CTextLayoutFields::reservedI, 1), false, true},
        {"run font", onRun([](CLxString& r) { r.fontInfo.logFont.lfWeight = 700; }), false, false},
        {"run width", onRun([](CLxString& r) { r.width += 1; }), false, false},
        {"run ascent", onRun([](CLxString& r) { r.ascent += 1; }), false, false},
        {"run item", onRun([](CLxString& r) { r.itemIndex += 1; }), false, false},
        {"run line end", onRun([](CLxString& r) { r.lineEndB = 1; }), false, false},
        {"run back colour", onRun([](CLxString& r) { r.backColor = 0xFF; }), false, false},
        {"run indent", onRun([](CLxString& r) { r.indent = 5; }), false, false},
        {"run print correction", onRun([](CLxString& r) { r.printCorrection += 1; }), false, false},
        {"run char extra", onRun([](CLxString& r) { r.charExtra.assign(size_t(r.GetSize()), 1); }), false, false},
    };
    const auto make = [](int x, const Change& change, BOOL refit = TRUE) {
        auto t = std::make_unique<CTextObj>(RECT(x, 0, x + 2401, 1401));
        t->fontInfo = TestFont(u"Liberation Sans", 200);
        t->SetTextMode(6);
        t->orgPoint = 240;
        t->layoutPending = 0;
        TypeText(*t, QStringLiteral("Anna Example, Label Street 12, 4051 Town"));
        change(*t);
        t->RecalcLayout(TRUE, refit, 0);
        return t;
    };
    const Change nothing = [](CTextObj&) {};
    for (const Case& c : cases) {
        CTextObj::ForgetSharedLayout();
        make(0, nothing);
        make(3001, nothing);
        const int64_t shared = LxWorkProbe::Read("CTextObj.SharedLayouts");
        make(5003, c.change);
        EXPECT_EQ(LxWorkProbe::Read("CTextObj.SharedLayouts"), shared + (c.takes ? 1 : 0)) << c.what;
    }
    for (const Case& c : cases) {
        // Setting the same frame again lays the text out unless it keeps its layout; the
        // order cleared here shows which (a layout fills it again).
        auto t = make(5003, nothing);
        ASSERT_FALSE(t->visualToLogical.empty());
        t->visualToLogical.clear();
        c.change(*t);
        t->SetRect(t->m_rect);
        EXPECT_EQ(t->visualToLogical.empty(), c.keeps) << c.what;
    }
}

TEST_F(TextLayoutTest, AutoLengthFillsTheTapeAndTheFrameFollowsAlong)
{
    auto t = MakeText(u"Liberation Sans", QStringLiteral("Tape"), RECT(0, 0, 1000, 720), 5);
    // The tape's width across; setting a text lays it out with the automatic length.
    t->m_rect = RECT(0, 0, 1000, 720);
    t->autoLenActive = 1;
    t->RecalcLayout(TRUE, TRUE, 0);
    t->autoLenActive = 0;
    EXPECT_NEAR(t->textRect.Height(), 720, 30);
    EXPECT_EQ(t->m_rect.top, 0);
    EXPECT_EQ(t->m_rect.bottom, 720);
    EXPECT_EQ(t->m_rect.Width(), t->textRect.Width());
}

TEST_F(TextLayoutTest, LongTextInAFixedFrameShrinksAndGrowsBackToItsDesignSize)
{
    const RECT frame(0, 0, 2000, 700);
    auto t = MakeText(u"Liberation Sans", QStringLiteral("Words that fill a frame"), frame, 7);
    t->orgPoint = 200;
    t->caret = t->length;
    TypeText(*t, QStringLiteral(" with many more words than the frame can hold at the design size"));
    t->RecalcLayout(TRUE, TRUE, 0);
    EXPECT_EQ(t->m_rect, frame);
    EXPECT_LT(t->runs[0]->fontInfo.size, 200);
    EXPECT_LE(t->textRect.Height(), 700);
    const int shrunk = t->runs[0]->fontInfo.size;
    t->selStart = 10;
    t->selEnd = t->length;
    t->DeleteSelection();
    t->RecalcLayout(TRUE, TRUE, 0);
    EXPECT_GT(t->runs[0]->fontInfo.size, shrunk);
    EXPECT_LE(t->runs[0]->fontInfo.size, 200);
}

TEST_F(TextLayoutTest, LongTextTooBigForItsFrameAtAnySizeEndsAsLaidOutAtTheSmallest)
{
    // A frame narrower and lower than a character: the search shrinks the text to the smallest
    // size and ends there with the layout that size gives, as if the text had started there.
    const RECT frame(0, 0, 12, 12);
    auto shrunk = MakeText(u"Liberation Sans", QStringLiteral("abcdef"), frame, 7);
    auto smallest = MakeText(u"Liberation Sans", QStringLiteral("abcdef"), frame, 7, CLxFontInfo::kMinSize);
    ASSERT_EQ(Lines(*shrunk).join(u'|'), QStringLiteral("a|b|c|d|e|f"));
    EXPECT_EQ(Lines(*shrunk), Lines(*smallest));
    EXPECT_EQ(shrunk->textRect, smallest->textRect);
    EXPECT_EQ(shrunk->m_rect, smallest->m_rect);
    ASSERT_EQ(shrunk->runs.size(), smallest->runs.size());
    for (size_t r = 0; r < shrunk->runs.size(); ++r) {
        const CLxString& a = *shrunk->runs[r];
        const CLxString& b = *smallest->runs[r];
        EXPECT_EQ(a.fontInfo.size, CLxFontInfo::kMinSize) << r;
        EXPECT_EQ(std::tuple(a.penX, a.penY, a.width, a.height), std::tuple(b.penX, b.penY, b.width, b.height)) << r;
    }
}

TEST_F(TextLayoutTest, LongTextShrunkInAFixedFrameTakesTheSizeLinesAndWidthsOfItsSearch)
{
    // Each step of the search shapes the runs the last step's line breaks parted once together:
    // the size it ends at, the lines and every run's width stay what shaping each part alone
    // gives (as recorded from that).
    const QString latin = QStringLiteral("Smythe-Jones, 12 Avenue");
    const QString mixed = QString::fromUtf16(u"日本語のテキスト、ABC 12");
    const struct {
        const char16_t* face;
        QString chars;
        RECT frame;
        const char* expected;  // size, text rectangle's width and height, lines, run widths
    } cases[] = {
        {u"Liberation Sans", QStringLiteral("ABCDEFGHIJKL"), RECT(0, 0, 12, 12),
         "10 12x143 A/B/C/D/E/F/G/H/I/J/K/L 7,7,7,7,7,6,8,7,3,5,7,6"},
        {u"Liberation Sans", QStringLiteral("ABCDEFGHIJKL"), RECT(0, 0, 60, 400),
         "40 60x308 AB/C/DE/FG/HI/JK/L 27,27,29,29,27,24,31,40,47,22"},
        {u"Liberation Sans", latin, RECT(0, 0, 150, 300),
         "44 150x294 Smyth/e-/Jones, /12 /Avenu/e 124,39,128,12,60,123,24"},
        {u"DejaVu Sans", latin, RECT(0, 0, 400, 200), "57 400x198 Smythe-/Jones, 12 /Avenue 240,279,215"},
        {u"DejaVu Sans", latin, RECT(0, 0, 900, 120), "70 900x82 Smythe-Jones, 12 Avenue 635,263"},
        {u"IPAGothic", mixed, RECT(0, 0, 100, 300), "39 100x294 日本/語の/テキ/スト/、/ABC /12 78,78,78,78,39,80,40"},
        {u"IPAGothic", mixed, RECT(0, 0, 500, 150), "69 500x150 日本語のテキス/ト、ABC 12 483,138,210"},
    };
    for (const auto& c : cases) {
        auto t = MakeText(c.face, c.chars, c.frame, 7);
        QStringList widths;
        for (const auto& run : t->runs)
            widths << QString::number(run->width);
        const QString got = QStringLiteral("%1 %2x%3 %4 %5")
                                .arg(t->runs[0]->fontInfo.size)
                                .arg(t->textRect.Width())
                                .arg(t->textRect.Height())
                                .arg(Lines(*t).join(u'/'), widths.join(u','));
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.chars.toStdString() << " in " << c.frame.Width();
    }
}

TEST_F(TextLayoutTest, AnchoredResizesOfLongText)
{
    const QString words = QStringLiteral("Long text that wraps over several lines of the frame");
    // Mode 1: the text scales with the frame's corner.
    auto corner = MakeText(u"Liberation Sans", words, RECT(0, 0, 2000, 1500), 3);
    ASSERT_TRUE(corner->SetRectAnchored(RECT(0, 0, 1000, 750), 1, 0));
    EXPECT_LT(corner->runs[0]->fontInfo.size, 200);
    EXPECT_GE(corner->runs[0]->fontInfo.size, 90);
    // Mode 4 shrinks text for a smaller area and leaves a larger one alone.
    auto area = MakeText(u"Liberation Sans", words, RECT(0, 0, 2000, 1500), 3);
    ASSERT_TRUE(area->SetRectAnchored(RECT(0, 0, 1000, 1500), 4, 0));
    EXPECT_LT(area->fitScale, 10000);
    EXPECT_LT(area->runs[0]->fontInfo.size, 200);
    auto larger = MakeText(u"Liberation Sans", words, RECT(0, 0, 2000, 1500), 3);
    larger->SetRectAnchored(RECT(0, 0, 4000, 3000), 4, 0);
    EXPECT_EQ(larger->fitScale, 10000);
    EXPECT_EQ(larger->runs[0]->fontInfo.size, 200);
    // Mode 2: a new width; the long text sets the height.
    auto width = MakeText(u"Liberation Sans", words, RECT(0, 0, 2000, 1500), 3);
    width->SetRectAnchored(RECT(0, 0, 1200, 1500), 2, 0);
    EXPECT_EQ(width->m_rect.Width(), 1200);
    EXPECT_EQ(width->runs[0]->fontInfo.size, 200);
}
