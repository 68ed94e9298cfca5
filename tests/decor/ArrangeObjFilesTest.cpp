// The archive and package forms of arranged text.
#include "decor/ArrangeObj.h"
#include "decor/ArrangeScreenFont.h"
#include "layout/ObjectTestSupport.h"
#include "platform/ArchiveException.h"
#include "platform/LxCodePage.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Helpers to write an arranged text in a given archive version, read it back and find a place in
// the raw record. Version 80 stands for the Unicode format and 66 for the older one.
class ArrangeFilesTest : public ObjectTest {
protected:
    // The category comes before CreateGuides because it decides which class of guide is made.
    static std::unique_ptr<CArrangeObj, LxObjDelete> Make(int category)
    {
        auto obj = MakeLxObj<CArrangeObj>(RECT(100, 100, 1100, 600));
        obj->category = category;
        obj->CreateGuides();
        return obj;
    }
    // Writes and reads the object with its class information. Returns null if the object read is
    // of another class.
    std::unique_ptr<CArrangeObj> Archived(CArrangeObj& obj, int version)
    {
        std::unique_ptr<CLxObj> read = ArchiveRoundTrip(obj, version, &m_doc);
        auto* arranged = dynamic_cast<CArrangeObj*>(read.get());
        if (arranged)
            static_cast<void>(read.release());
        // Ownership moves over only after the cast has succeeded; otherwise the first pointer
        // still deletes what was read.
        return std::unique_ptr<CArrangeObj>(arranged);
    }
    // Reads a record written by Serialize without class information; the cause of the
    // archive exception, 0 when none.
    int ReadCause(const QByteArray& bytes, int version, CArrangeObj& into)
    {
        try {
            ReadBaseRecord(into, bytes, version, &m_doc);
        } catch (const CArchiveException& e) {
            return e.m_cause;
        }
        return 0;
    }
    // Finds the word 0x012C followed directly by the category in four bytes, low byte first;
    // category 2 is sought as 2C 01 02 00 00 00. Having the category in the pattern makes a chance
    // match elsewhere unlikely. Returns -1 if there is none, which callers must check before they
    // count from it.
    static int IndexOfSchema(const QByteArray& bytes, DWORD category)
    {
        QByteArray pattern("\x2C\x01", 2);
        for (int i = 0; i < 4; ++i)
            pattern.append(char((category >> (8 * i)) & 0xFF));
        return int(bytes.indexOf(pattern));
    }
};

TEST_F(ArrangeFilesTest, PackageFormKeepsEveryCategoryWithItsThreeGuides)
{
    // Indexed by category: neighbouring categories share an element name, so the category has to
    // be stored beside the guides to tell them apart.
    const char* const elements[6] = {"draw:poly", "draw:poly", "draw:rect", "draw:rect", "draw:sine", "draw:sine"};
    for (int category = 0; category < 6; ++category) {
        SCOPED_TRACE(category);
        auto obj = Make(category);
        obj->text = QStringLiteral("line\nbreak");
        obj->alignment = CArrangeObj::JUSTIFY;
        obj->verticalAlignment = CArrangeObj::MIDDLE;
        obj->orient = 4;
        obj->reverse = 1;
        obj->charGap = 3;
        obj->charWidth = 80;
        obj->beginOfRange = 10;
        obj->endOfRange = 60;
        obj->offsetFromBaseline = -20;
        PackageWriter writer(&m_doc);
        LxXmlElement element = writer.package.CreateElement(QStringLiteral("text:arrangetext"), writer.body);
        obj->XmlSerialize(&writer.package, element, FALSE);
        const QByteArray xml = writer.Bytes();
        // The class at the end requires a space, slash or bracket after the name, so a longer
        // element name that begins the same way is not counted.
        const QRegularExpression guideElement(QStringLiteral("<%1[ />]").arg(QLatin1String(elements[category])));
        // One element each for the base, sub and centre guide.
        EXPECT_EQ(QString::fromUtf8(xml).count(guideElement), 3) << xml.constData();
        PackageReader reader(&m_doc, xml);
        ASSERT_TRUE(reader.loaded);
        CArrangeObj read;
        // The document is set before reading, and the guides made while reading must point to it
        // as well.
        read.SetDocument(&m_doc);
        read.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
        EXPECT_EQ(read.text, QStringLiteral("line\nbreak"));
        EXPECT_EQ(read.category, category);
        EXPECT_EQ(read.alignment, CArrangeObj::JUSTIFY);
        EXPECT_EQ(read.verticalAlignment, CArrangeObj::MIDDLE);
        EXPECT_EQ(read.orient, 4);
        EXPECT_EQ(read.reverse, 1);
        EXPECT_EQ(read.charGap, 3);
        EXPECT_EQ(read.charWidth, 80);
        EXPECT_EQ(read.beginOfRange, 10);
        EXPECT_EQ(read.endOfRange, 60);
        EXPECT_EQ(read.offsetFromBaseline, -20);
        EXPECT_EQ(read.baseRect, obj->baseRect);
        EXPECT_EQ(read.subRect, obj->subRect);
        for (auto [mine, theirs] : {std::pair{obj->baseGuide.get(), read.baseGuide.get()},
                                    std::pair{obj->subGuide.get(), read.subGuide.get()},
                                    std::pair{obj->centerGuide.get(), read.centerGuide.get()}}) {
            ASSERT_TRUE(theirs);
            // Runtime classes are single objects, so comparing the pointers compares the classes.
            EXPECT_EQ(theirs->GetRuntimeClass(), mine->GetRuntimeClass());
            EXPECT_EQ(theirs->m_rect, mine->m_rect);
            EXPECT_EQ(theirs->m_pDocument, &m_doc);
        }
        // The glyphs are not among the values set above: reading has to shape the text again.
        EXPECT_FALSE(read.glyphs.empty());
    }
}

TEST_F(ArrangeFilesTest, PackageDefaultsAndAMissingSubGuide)
{
    CArrangeObj bare(RECT(0, 0, 100, 100));
    PackageWriter writer(&m_doc);
    LxXmlElement element = writer.package.CreateElement(QStringLiteral("text:arrangetext"), writer.body);
    // The qualified call writes only the part of the base class, so everything that belongs to
    // arranged text is absent from the element.
    bare.CFontObj::XmlSerialize(&writer.package, element, FALSE);
    PackageReader reader(&m_doc, writer.Bytes());
    CArrangeObj read;
    // Starts from a value other than the default, so LINE afterwards shows that reading sets the
    // default instead of leaving what was there.
    read.category = CArrangeObj::SINE;
    read.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
    EXPECT_EQ(read.beginOfRange, 270);
    EXPECT_EQ(read.endOfRange, 90);
    EXPECT_EQ(read.category, CArrangeObj::LINE);
    EXPECT_EQ(read.alignment, CArrangeObj::LEFT);
    EXPECT_EQ(read.verticalAlignment, CArrangeObj::TOP);
    EXPECT_EQ(read.charWidth, 100);
    EXPECT_FALSE(read.baseGuide);

    auto obj = Make(CArrangeObj::ARC);
    // The centre guide must come back as the centre guide and not slip into the empty place of the
    // sub guide.
    obj->subGuide.reset();
    CArrangeObj single;
    XmlRoundTrip(*obj, single, &m_doc, QStringLiteral("text:arrangetext"));
    EXPECT_TRUE(single.baseGuide);
    EXPECT_FALSE(single.subGuide);
    EXPECT_TRUE(single.centerGuide);
    // An arc has two handles on each guide. With the sub guide gone only the base guide's remain;
    // the centre guide adds none.
    EXPECT_EQ(single.GetHandleCount(CArrangeObj::kGuideMode), 2);
}

TEST_F(ArrangeFilesTest, ArchiveKeepsTheCentreGuideFromTheUnicodeFormatOnly)
{
    auto circle = Make(CArrangeObj::CIRCLE);
    circle->verticalAlignment = CArrangeObj::TOP;
    // Made different from subRect, so a reader that filled it from the sub guide would be noticed.
    circle->centerRect = RECT(5, 6, 95, 94);
    circle->text = QStringLiteral("a\r\nb");
    auto newer = Archived(*circle, 80);
    ASSERT_TRUE(newer);
    EXPECT_EQ(newer->verticalAlignment, CArrangeObj::TOP);
    ASSERT_TRUE(newer->centerGuide);
    EXPECT_EQ(newer->centerRect, RECT(5, 6, 95, 94));
    EXPECT_EQ(newer->baseGuide->m_rect, circle->baseGuide->m_rect);
    EXPECT_EQ(newer->text, QStringLiteral("a\r\nb"));

    // The older format loses what it has no room for: TOP comes back as BOTTOM, the centre guide
    // is absent, and the line break becomes one space. The base and sub guides must survive.
    auto older = Archived(*circle, 66);
    ASSERT_TRUE(older);
    EXPECT_EQ(older->verticalAlignment, CArrangeObj::BOTTOM);
    EXPECT_FALSE(older->centerGuide);
    ASSERT_TRUE(older->subGuide);
    EXPECT_EQ(older->subRect, circle->subRect);
    EXPECT_EQ(older->text, QStringLiteral("a b"));
}

TEST_F(ArrangeFilesTest, OlderFormatTextGoesThroughTheCodePage)
{
    auto obj = Make(CArrangeObj::LINE);
    obj->text = QString::fromUtf16(u"caf\u00E9");
    auto read = Archived(*obj, 66);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, QString::fromUtf16(u"caf\u00E9"));

    const int ansi = LxCodePage::Ansi();
    // The code page holds for the whole process, so writing and reading both happen before it is
    // put back. It is put back before the first assertion that could leave the test.
    LxCodePage::SetAnsi(932);
    obj->text = QString::fromUtf16(u"\u65E5\u672Ca");
    const QByteArray record = WriteBaseRecord(*obj, 66);
    auto japanese = Archived(*obj, 66);
    LxCodePage::SetAnsi(ansi);
    ASSERT_TRUE(japanese);
    EXPECT_EQ(japanese->text, QString::fromUtf16(u"\u65E5\u672Ca"));
    // One word per character: two double-byte words and one byte.
    const int schema = IndexOfSchema(record, CArrangeObj::LINE);
    // Guards the slice below, which begins eight bytes before the place found.
    ASSERT_GT(schema, 8);
    // The count is 3 characters, not the 5 bytes they take in code page 932. The first character
    // has the bytes 93 FA there and is stored as the word 0x93FA, so its low byte FA comes first
    // in the record.
    EXPECT_EQ(record.mid(schema - 8, 8), QByteArray::fromHex("0300"
                                                             "fa93"
                                                             "7b96"
                                                             "6100"));
}

TEST_F(ArrangeFilesTest, TurnedGlyphOffsetSurvivesTheOlderFormat)
{
    ASSERT_GT(CArrangeScreenFont::AscentRatio(), 0);
    auto obj = Make(CArrangeObj::LINE);
    obj->orient = 1;
    obj->offsetFromBaseline = 15;
    auto read = Archived(*obj, 66);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->offsetFromBaseline, 15);
    // Writing must not leave a changed value behind in the object that was saved.
    EXPECT_EQ(obj->offsetFromBaseline, 15);
}

TEST_F(ArrangeFilesTest, CraftedRecordsFailCleanly)
{
    auto circle = Make(CArrangeObj::CIRCLE);
    circle->text = QStringLiteral("ab");
    const QByteArray good = WriteBaseRecord(*circle, 80);
    const int schema = IndexOfSchema(good, CArrangeObj::CIRCLE);
    ASSERT_GT(schema, 0);

    // A guide of the wrong class for the category.
    QByteArray wrongClass = good;
    // Overwrites the low byte of the category, while the guides that follow in the record are
    // still those of a circle.
    wrongClass[schema + 2] = char(CArrangeObj::LINE);
    CArrangeObj a;
    EXPECT_EQ(ReadCause(wrongClass, 80, a), CArchiveException::badClass);

    // An orientation outside the table reads as 0.
    QByteArray badOrient = good;
    // The orientation lies ten bytes after the start of the pattern. A bad value is corrected and
    // does not end the reading: the guides behind it still arrive.
    badOrient[schema + 10] = 9;
    CArrangeObj b;
    EXPECT_EQ(ReadCause(badOrient, 80, b), 0);
    EXPECT_EQ(b.orient, 0);
    EXPECT_TRUE(b.baseGuide);

    // A word count past the end of the record.
    const QByteArray older = WriteBaseRecord(*circle, 66);
    const int olderSchema = IndexOfSchema(older, CArrangeObj::CIRCLE);
    ASSERT_GT(olderSchema, 6);
    // In the older format "ab" takes six bytes before the pattern: a count word and two character
    // words. The record is cut in front of them and given a count of 0xFFF0, or 65,520, with a
    // single character behind it.
    QByteArray longCount = older.left(olderSchema - 6);
    longCount += QByteArray::fromHex(
        "f0ff"
        "4100");
    CArrangeObj c;
    EXPECT_EQ(ReadCause(longCount, 66, c), CArchiveException::endOfFile);

    // A record cut inside a rectangle.
    CArrangeObj d;
    EXPECT_EQ(ReadCause(good.left(schema + 40), 80, d), CArchiveException::endOfFile);
}

}  // namespace
