// The symbol: its frame fitted to the glyph at every quarter turn, drawing in the object's or
// the mask's colour, and both stored forms with the archive's optional extra block.
#include "ShapeObjectSupport.h"

#include "graphics/SymbolObj.h"
#include "platform/ArchiveException.h"
#include "platform/LxDC.h"
#include "platform/text/LxFont.h"

#include <gtest/gtest.h>

namespace {

using SymbolObjTest = ObjectTest;

// Measures the glyph independently through the font's own metrics, then checks that
// FitFrameToGlyph gives the frame that height and width at each angle. The probe supplies both the
// font measured here and the name and code copied into each case.
TEST_F(SymbolObjTest, FrameFitsTheGlyphAtEveryQuarterTurn)
{
    CSymbolObj probe;
    probe.m_strFontName = QStringLiteral("DejaVu Sans");
    probe.m_nCode = 'W';
    // The size must match the 400 passed to FitFrameToGlyph below, which answers with a height of
    // -400; otherwise the two measurements would not be comparable.
    const LxFont font(probe.SymbolFont(-400));
    ASSERT_TRUE(font.IsValid());
    TEXTMETRICW tm;
    ASSERT_TRUE(font.GetTextMetrics(&tm));
    GLYPHMETRICS gm;
    const WCHAR w = u'W';
    WORD glyph = 0;
    ASSERT_EQ(font.GetGlyphIndices(&w, 1, &glyph, 1), 1);
    // GGO_GLYPH_INDEX makes the call take the index looked up above; without it the number would
    // be read as a character code.
    ASSERT_NE(font.GetGlyphOutline(glyph, GGO_METRICS | GGO_GLYPH_INDEX, &gm), GDI_ERROR);
    const LONG H = tm.tmHeight, B = LONG(gm.gmBlackBoxX);
    ASSERT_GT(H, B / 2);

    struct Case {
        int angle;
        RECT expected;
    };
    // The corner of the old frame where the turned glyph starts stays fixed: top left at 0, top
    // right at 90, bottom right at 180, bottom left at 270. At 90 and 270 height and width change
    // places, so at 90 the frame runs left from 5000 by H and down from 2000 by B.
    const Case cases[] = {
        {0, RECT(1000, 2000, 1000 + B, 2000 + H)},
        {90, RECT(5000 - H, 2000, 5000, 2000 + B)},
        {180, RECT(5000 - B, 6000 - H, 5000, 6000)},
        {270, RECT(1000, 6000 - B, 1000 + H, 6000)},
    };
    for (const Case& c : cases) {
        CSymbolObj obj(RECT(1000, 2000, 5000, 6000));
        obj.CopyFrom(probe);
        // Set again after CopyFrom, so the expected corners hold whatever rectangle the copy
        // brought along.
        obj.m_rect = RECT(1000, 2000, 5000, 6000);
        obj.m_nAngle = c.angle;
        LOGFONTW lf;
        const LOGFONTW answered = obj.FitFrameToGlyph(lf, 400);
        EXPECT_EQ(answered.lfHeight, -400);
        EXPECT_EQ(answered.lfCharSet, SYMBOL_CHARSET);
        EXPECT_EQ(obj.m_rect, c.expected) << c.angle;
    }
}

// Draws on white at 720 units to 96 pixels, or 7.5 units a pixel, so a frame edge at 150 falls on
// pixel 20 and one at 750 on pixel 100.
QImage DrawSymbol(CSymbolObj& obj, DWORD flags, COLORREF textColour)
{
    QImage image(QSize(120, 120), QImage::Format_RGB32);
    image.fill(Qt::white);
    LxDC dc = LxDC::ForImage(image, 96, 96);
    // The mapping mode comes first because, as in GDI, the extents take effect only in a mode that
    // lets them be set.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(96, 96);
    dc.SetTextColor(textColour);
    obj.Draw(&dc, flags);
    return image;
}

// Counts exact matches only; a pixel blended at an edge does not count.
int Count(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    }
    return n;
}

TEST_F(SymbolObjTest, GlyphFillsTheFrameInItsColour)
{
    for (int angle : {0, 90, 180, 270}) {
        SCOPED_TRACE(angle);
        CSymbolObj obj(RECT(150, 150, 750, 750));
        obj.m_strFontName = QStringLiteral("DejaVu Sans");
        obj.m_nCode = 0x25A0;  // a black square: its black box is its whole width
        obj.m_nAngle = angle;
        obj.m_brush.lbColor = RGB(0, 0, 200);
        // The text colour differs from the brush colour, so a red pixel would show that the
        // object's own colour had been passed over.
        const QImage image = DrawSymbol(obj, LxDraw::NoDecorations, RGB(200, 0, 0));
        EXPECT_EQ(Count(image, qRgb(200, 0, 0)), 0);
        // The square is stretched from edge to edge of the frame (pixels 20..100) along the
        // glyph's width and sits in its cell across it.
        const bool across = angle % 180 != 0;
        EXPECT_EQ(image.pixel(60, 60), qRgb(0, 0, 200));
        // At 90 and 270 the glyph's width runs down the image, so the probes just inside the
        // frame's ends move from x to y.
        EXPECT_EQ(image.pixel(across ? 60 : 21, across ? 21 : 60), qRgb(0, 0, 200));
        EXPECT_EQ(image.pixel(across ? 60 : 98, across ? 98 : 60), qRgb(0, 0, 200));
        EXPECT_EQ(image.pixel(10, 60), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(110, 60), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(60, 110), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(60, 10), qRgb(255, 255, 255));
    }

    // The mask pass writes in the device context's text colour.
    CSymbolObj obj(RECT(150, 150, 750, 750));
    obj.m_strFontName = QStringLiteral("DejaVu Sans");
    obj.m_nCode = 0x25A0;
    obj.m_brush.lbColor = RGB(0, 0, 200);
    const QImage mask = DrawSymbol(obj, LxDraw::NoDecorations | LxDraw::MonoMask, RGB(200, 0, 0));
    EXPECT_EQ(Count(mask, qRgb(0, 0, 200)), 0);
    EXPECT_EQ(mask.pixel(60, 60), qRgb(200, 0, 0));
}

TEST_F(SymbolObjTest, ArchiveRecordVersions)
{
    CSymbolObj obj(RECT(0, 0, 100, 100));
    obj.m_strFontName = QStringLiteral("Sym");
    obj.m_nCode = 0xF041;
    // Little-endian fields: version 0x78 (120), code 0xF041, the Unicode string marker with length
    // 3 and the name in UTF-16, then an extra block of length 4 holding four zero bytes.
    EXPECT_EQ(OwnRecord(obj), Hex("7800 41f00000 fffeff03 5300 7900 6d00 04000000 00000000"));

    struct Case {
        const char* own;
        int code;
    };
    const Case cases[] = {
        {"7700 41000000 fffeff01 4100", 0x41},                               // 119: no extra block
        {"7800 42000000 fffeff01 4100 08000000 1122334455667788", 0x42},     // 120: 8 bytes skipped
        {"7800 43000000 01 41 00000000", 0x43},                              // ANSI name, empty block
    };
    for (const Case& c : cases) {
        // The trailing byte is a sentinel: reading too much or too little of the record makes the
        // next read differ from 0xEE.
        const QByteArray bytes = WithBaseRecord(Hex(c.own)) + Hex("ee");
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        {
            CArchive ar(&buffer, CArchive::load);
            ar.SetFormatVersion(81);
            CSymbolObj read;
            read.Serialize(ar);
            EXPECT_EQ(read.m_nCode, c.code);
            EXPECT_EQ(read.m_strFontName, QStringLiteral("A"));
            BYTE next = 0;
            ar >> next;
            EXPECT_EQ(next, 0xEE) << c.own;  // the record ends where it should
        }
    }
    CSymbolObj damaged;
    // The first block promises 8 bytes and has 2; the second claims 0xFFFFFFFF and has none. Both
    // must end in an end-of-file error.
    for (const char* own : {"7800 42000000 fffeff01 4100 08000000 1122", "7800 42000000 fffeff01 4100 ffffffff"})
        ExpectArchiveError([&] { ReadBaseRecord(damaged, WithBaseRecord(Hex(own)), 81, &m_doc); },
                           CArchiveException::endOfFile);
}

TEST_F(SymbolObjTest, PackageForm)
{
    CSymbolObj obj(RECT(0, 0, 100, 100));
    // The ampersand has to be escaped in XML and come back unchanged.
    obj.m_strFontName = QStringLiteral("Sym & Co");
    obj.m_nCode = 61505;
    CSymbolObj read;
    XmlRoundTrip(obj, read, &m_doc, QStringLiteral("draw:symbol"));
    EXPECT_EQ(read.m_strFontName, obj.m_strFontName);
    EXPECT_EQ(read.m_nCode, 61505);

    CLxObj plain(RECT(0, 0, 10, 10));
    CSymbolObj fresh;
    // A value other than 0 beforehand shows that reading an element without symbol data resets the
    // code instead of leaving it.
    fresh.m_nCode = 7;
    XmlRoundTrip(plain, fresh, &m_doc, QStringLiteral("draw:symbol"));
    EXPECT_EQ(fresh.m_strFontName, QStringLiteral("DI Rovudari 1"));
    EXPECT_EQ(fresh.m_nCode, 0);
}

TEST_F(SymbolObjTest, Answers)
{
    CSymbolObj obj(RECT(0, 0, 400, 200));
    RECT square;
    EXPECT_EQ(obj.QueryDisplayRect(square), 1);
    // The largest square centred in the frame: the side is the shorter edge, 200, and (400 - 200)
    // / 2 leaves 100 on either side.
    EXPECT_EQ(square, RECT(100, 0, 300, 200));
    EXPECT_EQ(obj.QueryContentKind(), 85);
    EXPECT_EQ(obj.QueryInt(LxQuery::PlaceholderState), 0);
    obj.m_bTextSet = 1;
    EXPECT_EQ(obj.QueryInt(LxQuery::PlaceholderState), 2);
    EXPECT_EQ(obj.GetCapabilities(0xFFFF), 0x29u);
}

}  // namespace
