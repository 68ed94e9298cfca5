// The page background: the fill kinds and their XML form, the archive record, its rectangle
// rule, what it draws, and a user-pattern background kept but not saved without its class.
#include "common/GoldenImage.h"
#include "graphics/BkgrObj.h"
#include "graphics/OutlineList.h"
#include "layout/LxViewHooks.h"
#include "layout/LayoutPage.h"
#include "layout/ObjectTestSupport.h"
#include "layout/files/LayoutXml.h"
#include "platform/LxDC.h"

#include <gtest/gtest.h>

namespace {

using BkgrObjTest = ObjectTest;

// The attributes are read back as plain values, so one write can be compared field by field.
// Written() fills the struct by position, so the order of the members here must match the order in
// its return statement.
struct Attributes {
    QString x, y, width, height, brushStyle, userPattern;
    int brushId, userPatternId;
};

// Writes the background into an object element; the attributes of its backGround child.
Attributes Written(CBkgrObj& bg, CLxDoc* doc)
{
    PackageWriter writer(doc);
    const LxXmlElement element = writer.package.CreateElement(QStringLiteral("style:page"), writer.body);
    // FALSE makes XmlSerialize write into the element, while TRUE makes it read from the element,
    // as ReadBackBackground does.
    bg.XmlSerialize(&writer.package, element, FALSE);
    const LxXmlElement e = GetChildElement(QStringLiteral("style:backGround"), element, 0);
    EXPECT_FALSE(e.IsNull());
    // The fallbacks "?" and -1 differ from the values the tests expect, so an attribute that was
    // not written fails its comparison instead of passing as a default.
    const auto s = [&](const char* name) { return GetStringAttribute(QString::fromLatin1(name), e, QStringLiteral("?")); };
    return {s("x"),          s("y"),
            s("width"),      s("height"),
            s("brushStyle"), s("userPattern"),
            GetIntAttribute(QStringLiteral("brushId"), e, -1), GetIntAttribute(QStringLiteral("userPatternId"), e, -1)};
}

// Writes `bg`, lets `edit` change the written element, reads it into a new background.
template <class Edit>
std::unique_ptr<CBkgrObj> ReadBackBackground(CBkgrObj& bg, CLxDoc* doc, Edit edit)
{
    PackageWriter writer(doc);
    const LxXmlElement element = writer.package.CreateElement(QStringLiteral("style:page"), writer.body);
    bg.XmlSerialize(&writer.package, element, FALSE);
    // The edit has to come before writer.Bytes(), because the reader parses those bytes and would
    // not see a later change.
    edit(GetChildElement(QStringLiteral("style:backGround"), element, 0));
    PackageReader reader(doc, writer.Bytes());
    EXPECT_TRUE(reader.loaded);
    // The result is a new object, so the values the tests set on bg can reach it only through the
    // XML.
    auto read = std::make_unique<CBkgrObj>();
    read->XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
    return read;
}

TEST_F(BkgrObjTest, NewPageBackgroundAndItsXml)
{
    CLayoutPage page;
    auto* bg = dynamic_cast<CBkgrObj*>(page.background.get());
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->m_nFillKind, 0);
    EXPECT_EQ(bg->m_clrBack, 0xFFFFFFu);
    // 0x100D is 0x1000 + 8 + 4 + 1, so with every bit asked for, just these four capabilities are
    // reported.
    EXPECT_EQ(bg->GetCapabilities(0xFFFFFFFF), 0x100Du);
    EXPECT_EQ(bg->GetTypeNameText(), QStringLiteral("Background"));
    // The origin is away from zero so that a size can be told from a right or bottom edge: 7272 -
    // 72 gives the width 7200, and 3636 - 36 gives the height 3600.
    bg->SetRect(RECT(72, 36, 7272, 3636));
    const Attributes a = Written(*bg, &m_doc);
    EXPECT_EQ(a.x, FormatLength(72));
    EXPECT_EQ(a.y, FormatLength(36));
    EXPECT_EQ(a.width, FormatLength(7200));
    EXPECT_EQ(a.height, FormatLength(3600));
    EXPECT_EQ(a.brushStyle, QStringLiteral("NULL"));
    EXPECT_EQ(a.brushId, 0);
    EXPECT_EQ(a.userPattern, QStringLiteral("NONE"));
    EXPECT_EQ(a.userPatternId, 0);

    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    LxDC dc = LxDC::ForImage(image, 96, 96);
    // A pattern number is set while the fill kind stays 0. The kind alone must decide, so Draw
    // leaves the image white.
    bg->m_brush.lbHatch = 3;
    bg->Draw(&dc, 0);
    EXPECT_EQ(image, [] { QImage w(40, 40, QImage::Format_RGB32); w.fill(Qt::white); return w; }());
}

TEST_F(BkgrObjTest, FillKindsThroughXml)
{
    CBkgrObj bg;
    bg.SetRect(RECT(0, 0, 720, 720));
    bg.m_nFillKind = 2;
    // The pattern number travels in lbHatch and is written as brushId, so 7 must come back in both
    // places.
    bg.m_brush.lbHatch = 7;
    bg.m_brush.lbColor = RGB(10, 20, 30);
    const Attributes a = Written(bg, &m_doc);
    EXPECT_EQ(a.brushStyle, QStringLiteral("DIBPATTERN"));
    EXPECT_EQ(a.brushId, 7);
    // An edit that does nothing makes this a plain round trip, which also covers the colour and
    // the rectangle.
    auto read = ReadBackBackground(bg, &m_doc, [](LxXmlElement) {});
    EXPECT_EQ(read->m_nFillKind, 2);
    EXPECT_EQ(read->m_brush.lbHatch, 7u);
    EXPECT_EQ(read->m_brush.lbColor, RGB(10, 20, 30));
    EXPECT_EQ(read->m_rect, RECT(0, 0, 720, 720));

    bg.m_nFillKind = 1;
    EXPECT_EQ(Written(bg, &m_doc).brushStyle, QStringLiteral("PATTERN"));
    EXPECT_EQ(ReadBackBackground(bg, &m_doc, [](LxXmlElement) {})->m_nFillKind, 1);

    struct Case {
        const char* brushStyle;
        const char* userPattern;
        int fillKind;
    };
    // Every row starts from the same bg, still of kind 1, with the two attributes overwritten. The
    // brush style is decided first: PATTERN gives 1 and DIBPATTERN 2 whatever the user pattern
    // says. Only with NULL does TEXT give 3 and IMAGE 4, and other styles end as 0.
    const Case cases[] = {
        {"SOLID", "NONE", 0},      // no solid fill for backgrounds
        {"PATTERN", "TEXT", 1},    // a user pattern needs the NULL brush
        {"DIBPATTERN", "IMAGE", 2},
        {"NULL", "TEXT", 3},
        {"NULL", "IMAGE", 4},
        {"HATCHED", "NONE", 0},
    };
    for (const Case& c : cases) {
        auto r = ReadBackBackground(bg, &m_doc, [&](LxXmlElement e) {
            SetStringAttribute(QStringLiteral("brushStyle"), QString::fromLatin1(c.brushStyle), e);
            SetStringAttribute(QStringLiteral("userPattern"), QString::fromLatin1(c.userPattern), e);
            SetIntAttribute(QStringLiteral("userPatternId"), 5, e);
        });
        EXPECT_EQ(r->m_nFillKind, c.fillKind) << c.brushStyle << " " << c.userPattern;
    }

    // A missing element leaves the object as it was.
    CBkgrObj untouched;
    // Kind 1 is not the kind a new page background has, so a read that reset the object would
    // show.
    untouched.m_nFillKind = 1;
    PackageWriter writer(&m_doc);
    const LxXmlElement empty = writer.package.CreateElement(QStringLiteral("style:page"), writer.body);
    untouched.XmlSerialize(&writer.package, empty, TRUE);
    EXPECT_EQ(untouched.m_nFillKind, 1);
}

TEST_F(BkgrObjTest, UserPatternWithoutItsClassIsKeptButNotSaved)
{
    CBkgrObj bg;
    bg.SetRect(RECT(0, 0, 720, 720));
    // bg has kind 0 and so writes the NULL brush, which is what lets the IMAGE attribute turn the
    // read object into kind 4.
    auto kept = ReadBackBackground(bg, &m_doc, [](LxXmlElement e) {
        SetStringAttribute(QStringLiteral("userPattern"), QStringLiteral("IMAGE"), e);
        SetIntAttribute(QStringLiteral("userPatternId"), 12, e);
    });
    ASSERT_EQ(kept->m_nFillKind, 4);
    // No pattern object exists for identifier 12, yet the name and the number are written again
    // below, so the background must hold them itself.
    EXPECT_EQ(kept->GetPatternObject(), nullptr);
    const Attributes again = Written(*kept, &m_doc);
    EXPECT_EQ(again.userPattern, QStringLiteral("IMAGE"));
    EXPECT_EQ(again.userPatternId, 12);

    // It draws nothing, and the document will not be written over.
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    LxDC dc = LxDC::ForImage(image, 96, 96);
    kept->Draw(&dc, 0);
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
    // The document is asked before and after the background is put on its page, so the change in
    // the answer comes from this one object.
    EXPECT_FALSE(m_doc.HoldsUnsavableObjects());
    // release() hands the object to the page, which now owns it. kept is null from here on and
    // must not be used.
    m_doc.GetCurrentPage()->background.reset(kept.release());
    EXPECT_TRUE(m_doc.HoldsUnsavableObjects());
}

TEST_F(BkgrObjTest, RectangleArchiveAndCopy)
{
    CBkgrObj bg;
    // SetRect reports whether the rectangle changed, so setting the same one again returns FALSE.
    EXPECT_TRUE(bg.SetRect(RECT(0, 0, 100, 100)));
    EXPECT_FALSE(bg.SetRect(RECT(0, 0, 100, 100)));
    bg.m_nFillKind = 2;
    bg.m_brush.lbStyle = BS_DIBPATTERN;
    bg.m_brush.lbHatch = 4;
    bg.m_clrBack = RGB(1, 2, 3);
    bg.m_reserved[2] = 9;
    // The record is read back below with the same 80 it was written with.
    const QByteArray bytes = WriteBaseRecord(bg, 80);
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(bytes.right(2), QByteArray(2, '\0'));  // the background's own WORD
    CBkgrObj read;
    ReadBaseRecord(read, bytes, 80, &m_doc);
    EXPECT_EQ(read.m_nFillKind, 2);
    EXPECT_EQ(read.m_clrBack, RGB(1, 2, 3));

    LxObjPtr clone = bg.Clone();
    auto* copy = dynamic_cast<CBkgrObj*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_nFillKind, 2);
    EXPECT_EQ(copy->m_brush.lbHatch, 4u);
    // The clone must carry the reserved values as well, not just the fields that affect drawing.
    EXPECT_EQ(copy->m_reserved[2], 9);
}

TEST_F(BkgrObjTest, FillsMatchTheirGoldenImage)
{
    // Library patterns come through the families' hooks; this program has only the graphics
    // family, so only that slot is filled.
    struct OutlineLibrary : LxViewHooks {
        bool LoadOutlineBitmap(QImage& out, UINT id) override { return LoadOutlineLibraryBitmap(out, id); }
    } hooks;
    // Install returns the hooks that were in place, and the destructor puts them back. restore is
    // declared after hooks and so is destroyed first, which means the installed pointer never
    // outlives the local object.
    struct Restore {
        LxViewHooks* previous;
        ~Restore() { LxViewHooks::Install(previous); }
    } restore{LxViewHooks::Install(&hooks)};
    QImage image(QSize(240, 120), QImage::Format_RGB32);
    image.fill(Qt::white);
    LxDC dc = LxDC::ForImage(image, 96, 96);
    // The mapping mode is set before the extents, which GDI ignores in its fixed modes. 720 units
    // become 96 pixels, so the 1800 by 900 units of the four fills cover the 240 by 120 image
    // exactly.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(96, 96);
    struct Fill {
        RECT rect;
        int kind, pattern;
        COLORREF brush, back;
        DWORD flags;
    };
    const Fill fills[] = {
        {RECT(0, 0, 900, 450), 1, 5, RGB(0, 0, 160), RGB(255, 255, 200), 0},
        {RECT(900, 0, 1800, 450), 2, 3, 0, 0xFFFFFF, 0},
        {RECT(0, 450, 900, 900), 2, 4, 0, 0xFFFFFF, LxDraw::MonoMask},
        {RECT(900, 450, 1800, 900), 1, 9, RGB(200, 0, 0), 0xFFFFFF, 0},
    };
    for (const Fill& f : fills) {
        // Each fill gets its own object, so no brush, pen or colour carries over from the one
        // before.
        CBkgrObj bg;
        bg.SetRect(f.rect);
        bg.m_nFillKind = f.kind;
        bg.m_brush.lbHatch = uint32_t(f.pattern);
        bg.m_brush.lbColor = f.brush;
        bg.m_pen.lopnColor = f.brush;
        bg.m_clrBack = f.back;
        bg.Draw(&dc, f.flags);
    }
    EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("background-fills"), {2, 0.001}));
}

}  // namespace
