/*
 * Checks the date/time layout object end to end: fitting its frame or its font to the text, saving
 * and loading it as XML and as binary records, exporting it to INI files and drawing it inside a
 * text run. Many tests start from StoredDate, change a few engine fields, run one conversion and
 * compare the result with fixed values. The clock and the user locale are shared by the whole
 * process, so the fixture sets both before a test and clears both after it. Record versions 66 and
 * 80 and the oldest import format get separate checks because each numbers formats in its own way.
 * The last test ties reading a file to the text budget.
 */
#include "decor/DateTimeObj.h"

#include "DecorTestSupport.h"
#include "common/LayoutImage.h"
#include "layout/EveryClassLayout.h"
#include "layout/LayoutPage.h"
#include "layout/ObjectTestSupport.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LxTextBudget.h"
#include "layout/files/TextBudgetRead.h"
#include "platform/ArchiveException.h"
#include "platform/LxFormatVersion.h"
#include "platform/LxIniFile.h"
#include "text/LxFontInfo.h"
#include "text/LxString.h"
#include "text/TextObj.h"

#include <QBuffer>
#include <QtEndian>

namespace {

class DateTimeObjTest : public ObjectTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the clock and locale overrides
        // live strictly inside its lifetime.
        ObjectTest::SetUp();
        CDateTimeDraw::SetClock([] { return QDateTime(QDate(2008, 1, 31), QTime(10, 20, 30), Qt::UTC); });
        LxLocale::SetUserLocaleName(QStringLiteral("en_US"));
    }
    void TearDown() override
    {
        // An empty function removes the fixed clock. Left in place, it would hold later tests in
        // this process at 2008-01-31.
        CDateTimeDraw::SetClock({});
        LxLocale::SetUserLocaleName(QString());
        ObjectTest::TearDown();
    }
    // A stored date, 2008/03/05, in 200-unit type.
    static LxObjPtr StoredDate(const RECT& frame, int fixedFrame)
    {
        // The object is changed after MakeLxObj and no layout is run here, so a test that depends
        // on measured sizes must call RecalcLayout itself.
        auto obj = MakeLxObj<CDateTimeObj>(frame, 0);
        auto* d = static_cast<CDateTimeObj*>(obj.get());
        d->fontInfo = DecorTestFont(200);
        d->engine.format = 18717;
        d->engine.atPrint = 0;
        d->engine.year = 2008, d->engine.month = 3, d->engine.day = 5;
        d->engine.fixedFrame = fixedFrame;
        return obj;
    }
    static CDateTimeObj& Of(const LxObjPtr& p) { return *static_cast<CDateTimeObj*>(p.get()); }

    static QByteArray Store(CDateTimeObj& obj, int version) { return WriteBaseRecord(obj, version); }
};

TEST_F(DateTimeObjTest, FrameFollowsTheTextAboutItsAnchor)
{
    auto obj = StoredDate(RECT(1000, 1000, 1100, 1040), 0);
    CDateTimeObj& d = Of(obj);
    // Anchor 9 holds the centre. The 100 x 40 frame is centred on (1050, 1020), and that point
    // must survive while the frame widens to fit 200-unit type.
    d.m_byAnchor = 9;
    d.RecalcLayout();
    EXPECT_GT(d.m_rect.Width(), 100);
    // One unit of slack covers integer edges: a frame with an odd width has its centre on a half
    // unit.
    EXPECT_NEAR((d.m_rect.left + d.m_rect.right) / 2.0, 1050, 1);
    EXPECT_NEAR((d.m_rect.top + d.m_rect.bottom) / 2.0, 1020, 1);
    // The top-left anchor keeps the corner.
    d.m_byAnchor = 1;
    // The first layout has already resized the frame, so the starting rectangle is put back before
    // the second anchor is tried.
    d.m_rect = RECT(1000, 1000, 1100, 1040);
    d.RecalcLayout();
    EXPECT_EQ(d.m_rect.left, 1000);
    EXPECT_EQ(d.m_rect.top, 1000);
}

TEST_F(DateTimeObjTest, FixedFrameKeepsShrinksButNeverGrowsPastOrgSize)
{
    auto roomy = StoredDate(RECT(0, 0, 5000, 1000), 1);
    Of(roomy).RecalcLayout();
    EXPECT_EQ(Of(roomy).fontInfo.size, 200);
    EXPECT_EQ(Of(roomy).m_rect, RECT(0, 0, 5000, 1000));

    // With fixedFrame set the font gives way instead of the frame: 600 units are too narrow for
    // the date at size 200.
    auto tight = StoredDate(RECT(0, 0, 600, 200), 1);
    Of(tight).RecalcLayout();
    EXPECT_LT(Of(tight).fontInfo.size, 200);
    EXPECT_GE(Of(tight).fontInfo.size, CLxFontInfo::kMinSize);
    // The text is measured again in a separate run with the reduced font, so the check does not
    // rely on widths the object worked out for itself.
    CLxString run(Of(tight).fontInfo);
    run.SetString(Of(tight).GetDisplayText());
    run.Shape(nullptr);
    EXPECT_LE(run.width, 600);

    // A 20 x 5 frame cannot hold the date at a readable size, so shrinking stops exactly at
    // kMinSize and the text may overrun the frame.
    auto tiny = StoredDate(RECT(0, 0, 20, 5), 1);
    Of(tiny).RecalcLayout();
    EXPECT_EQ(Of(tiny).fontInfo.size, CLxFontInfo::kMinSize);

    // Made wider again, the text comes back to orgSize and no further.
    Of(tight).SetRect(RECT(0, 0, 20000, 4000));
    // SetRect is enough to fit the text again; no RecalcLayout call is needed. The frame has room
    // for far larger type, yet the size stops at the original 200.
    EXPECT_EQ(Of(tight).fontInfo.size, 200);
}

TEST_F(DateTimeObjTest, XmlFormatsAndRoundTrip)
{
    // The id read back need not be the id written. Offsets 3 and 8 lie 5 apart, but the expected
    // ids 18736 and 18718 lie 18 apart in the other direction, so at least one of the two formats
    // comes back under another id.
    for (const auto& [written, expected] : {std::pair{8, 18718}, std::pair{3, 18736}}) {
        auto obj = StoredDate(RECT(0, 0, 2000, 400), 1);
        Of(obj).engine.format = CDateTimeDraw::kDateFirst + written;
        Of(obj).engine.addition = 1;
        Of(obj).engine.units = CDateTimeDraw::kWeeks;
        Of(obj).engine.addPeriod = -3;
        PackageWriter writer(&m_doc);
        LxXmlElement element = writer.package.CreateElement(QStringLiteral("text:datetime"), writer.body);
        // The same XmlSerialize method works both ways: FALSE here writes the element, TRUE below
        // fills an object from it.
        Of(obj).XmlSerialize(&writer.package, element, FALSE);
        const QByteArray xml = writer.Bytes();
        EXPECT_TRUE(xml.contains("date=\"2008-03-05\"")) << xml.constData();
        EXPECT_TRUE(xml.contains("units=\"WEEKS\"")) << xml.constData();

        PackageReader reader(&m_doc, xml);
        // This must stop the test on failure, because the next step takes the first child of the
        // loaded body.
        ASSERT_TRUE(reader.loaded);
        CDateTimeObj back;
        back.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
        EXPECT_EQ(back.engine.format, expected);
        EXPECT_EQ(back.engine.year, 2008);
        EXPECT_EQ(back.engine.day, 5);
        EXPECT_EQ(back.engine.atPrint, 0);
        EXPECT_EQ(back.engine.units, CDateTimeDraw::kWeeks);
        EXPECT_EQ(back.engine.addPeriod, -3);
    }
}

TEST_F(DateTimeObjTest, IniExportKind)
{
    auto obj = StoredDate(RECT(0, 0, 2000, 400), 1);
    CDateTimeObj& d = Of(obj);
    struct Case {
        int atPrint, mode;
        intptr_t param;
        int answer;
    };
    // With parameter 1 the answer follows atPrint: 0 gives 0 and 1 gives 1. Parameter 2 gives 0
    // for a date set at printing, and parameter 0 gives 1 for a stored date but 0 in mode 2.
    for (const Case& c : {Case{0, 0, 1, 0}, Case{1, 0, 1, 1}, Case{1, 0, 2, 0}, Case{0, 0, 0, 1}, Case{1, 2, 0, 0}}) {
        d.engine.atPrint = c.atPrint;
        d.engine.mode = c.mode;
        // On failure the three inputs are printed without separators, so 101 means atPrint 1, mode
        // 0, parameter 1.
        EXPECT_EQ(d.Query(LxQuery::IniExportKind, c.param, nullptr), c.answer) << c.atPrint << c.mode << c.param;
    }
}

TEST_F(DateTimeObjTest, ArchiveIdsAndUnitsAtBothVersions)
{
    auto obj = StoredDate(RECT(0, 0, 2000, 400), 1);
    CDateTimeObj& d = Of(obj);
    d.engine.mode = 1;
    d.engine.format = 18906;
    d.engine.units = CDateTimeDraw::kHours;
    d.engine.charSpace = 7;
    // One object is stored at both versions, so the differences checked below come from the
    // version number alone.
    const QByteArray older = Store(d, 66);
    const QByteArray current = Store(d, 80);
    // Fields 3 and 56 of the record that follows the font part.
    const auto field = [](const QByteArray& bytes, qsizetype recordStart, int n) {
        // Fields are 4-byte little-endian integers counted from 1, so field 3 starts at byte 8 and
        // field 56 at byte 220 of the record.
        return qFromLittleEndian<int32_t>(bytes.constData() + recordStart + 4 * (n - 1));
    };
    // The start is found by counting back from the end, 232 bytes for version 66 and 256 for
    // version 80, so the size of the part ahead does not matter. This holds only while the record
    // is the last thing written.
    const qsizetype olderStart = older.size() - 58 * 4, currentStart = current.size() - 64 * 4;
    EXPECT_EQ(field(older, olderStart, 1), 289);
    EXPECT_EQ(field(older, olderStart, 3), 13119);
    EXPECT_EQ(field(older, olderStart, 56), CDateTimeDraw::kHours - 5592);
    // Version 80 stores the format id lowered by 5773, so 18906 is written as 13133. Units are
    // stored unchanged at this version, but lowered by 5592 at version 66.
    EXPECT_EQ(field(current, currentStart, 3), 18906 - 5773);
    EXPECT_EQ(field(current, currentStart, 56), CDateTimeDraw::kHours);

    CDateTimeObj back;
    ReadBaseRecord(back, current, 80, &m_doc);
    EXPECT_EQ(back.engine.format, 18906);
    EXPECT_EQ(back.engine.units, CDateTimeDraw::kHours);
    EXPECT_EQ(back.engine.charSpace, 7);
    CDateTimeObj olderBack;
    ReadBaseRecord(olderBack, older, 66, &m_doc);
    // Version 66 cannot carry this format: it was stored as 13119 and comes back as 18899, not
    // 18906. The units do survive, because the reader undoes their shift.
    EXPECT_EQ(olderBack.engine.format, 18899);
    EXPECT_EQ(olderBack.engine.units, CDateTimeDraw::kHours);
    // The source had fixedFrame 1, and a new record starts with 1 too, so the 0 must have been set
    // by reading the older version.
    EXPECT_EQ(olderBack.engine.fixedFrame, 0);

    // Date ids of each range come back.
    d.engine.mode = 0;
    for (int format : {18712, 18725, 18735}) {
        d.engine.format = format;
        CDateTimeObj date;
        ReadBaseRecord(date, Store(d, 80), 80, &m_doc);
        EXPECT_EQ(date.engine.format, format);
    }

    // A record cut short raises the archive exception and changes nothing.
    CDateTimeObj cut;
    const int before = cut.engine.format;
    // Ten bytes are two and a half fields, so the data ends in the middle of a field near the end
    // of the record. By then most fields could have been read, which is why the target is checked
    // for being untouched.
    EXPECT_THROW(ReadBaseRecord(cut, current.left(current.size() - 10), 80, &m_doc), CArchiveException);
    EXPECT_EQ(cut.engine.format, before);
}

TEST_F(DateTimeObjTest, IniTextExpressions)
{
    auto obj = StoredDate(RECT(0, 0, 2000, 400), 1);
    CDateTimeObj& d = Of(obj);
    d.engine.atPrint = 1;
    d.engine.format = 18714;
    EXPECT_EQ(d.GetProfileText(0), QStringLiteral("{{Date,%y/%m/%d}}"));
    // 18711, which bit 0x100 asks for, is not among the resource library's strings.
    EXPECT_EQ(d.GetProfileText(0x100), QString());
    d.engine.addition = 1;
    d.engine.units = CDateTimeDraw::kMonths;
    d.engine.addPeriod = 2;
    EXPECT_EQ(d.GetProfileText(0), QStringLiteral("{{Date,%y/%m/%d,m2}}"));
    d.engine.addPeriod = -2;
    // For a date with flags 0 an amount of -2 is written as m0. The time case below, which passes
    // 0x100, keeps the sign and writes m-2.
    EXPECT_EQ(d.GetProfileText(0), QStringLiteral("{{Date,%y/%m/%d,m0}}"));
    d.engine.mode = 1;
    d.engine.format = 18901;
    EXPECT_EQ(d.GetProfileText(0x100), QStringLiteral("{{Time,%H:%M,m-2}}"));
    d.engine.addition = 0;
    // Clearing addition drops the whole suffix, although units and addPeriod still hold months and
    // -2.
    EXPECT_EQ(d.GetProfileText(0), QStringLiteral("{{Time,%H:%M}}"));
    // A stored date is written as its text.
    d.engine.mode = 0;
    d.engine.atPrint = 0;
    d.engine.format = 18717;
    EXPECT_EQ(d.GetProfileText(0), QStringLiteral("2008/03/05"));

    const QString file = m_dir.filePath(QStringLiteral("export.ini"));
    // Printing time is switched on again, since a stored date would be exported as plain text and
    // not as an expression.
    d.engine.atPrint = 1;
    ASSERT_TRUE(d.WriteProfile(TRUE, file, QStringLiteral("Object1"), nullptr));
    // The default is an empty string, so a missing key fails the comparison instead of passing
    // unnoticed.
    EXPECT_EQ(LxIniFile::GetPrivateProfileString(QStringLiteral("Object1"), QStringLiteral("Text"), QString(), file),
              QStringLiteral("{{Date,%Y/%m/%d}}"));
    EXPECT_EQ(
        LxIniFile::GetPrivateProfileString(QStringLiteral("Object1"), QStringLiteral("TextControl2"), QString(), file),
        QStringLiteral("0"));
}

TEST_F(DateTimeObjTest, HasCjkText)
{
    auto obj = StoredDate(RECT(0, 0, 2000, 400), 1);
    EXPECT_FALSE(Of(obj).HasCjkText());
    Of(obj).engine.format = 18712;  // kanji date
    EXPECT_TRUE(Of(obj).HasCjkText());
}

TEST_F(DateTimeObjTest, AdditionLabelReadsUnknownUnitsAsDays)
{
    EXPECT_EQ(CDateTimeObj::AdditionLabel(CDateTimeDraw::kDays, 10), QStringLiteral("+10Days"));
    EXPECT_EQ(CDateTimeObj::AdditionLabel(CDateTimeDraw::kHours, -1), QStringLiteral("-1Hr"));
    EXPECT_EQ(CDateTimeObj::AdditionLabel(4711, 2), QStringLiteral("+2Days"));
}

// ---- Oldest binary records ------------------------------------------------------------------

QByteArray LegacyDateTimeRecord(bool shortRecord, int mode, int index, bool chunkPastEnd)
{
    // Builds one record as the importer reads it: 8 zero bytes, a 24-byte base, the 204- or
    // 210-byte record, a sized 18-byte block, one tagged chunk and a 4-byte end mark. That makes
    // 276 bytes in the short form and 282 in the long one.
    QByteArray r(8, '\0');
    QByteArray base(24, '\0');
    auto* b = reinterpret_cast<uchar*>(base.data());
    qToLittleEndian<int16_t>(10, b + 8), qToLittleEndian<int16_t>(20, b + 10);
    qToLittleEndian<int16_t>(210, b + 12), qToLittleEndian<int16_t>(120, b + 14);
    r += base;
    QByteArray record(shortRecord ? 204 : 210, '\0');
    auto* h = reinterpret_cast<uchar*>(record.data());
    // In the short form the mode, the index, the fixed-date flag and the font each sit 6 bytes
    // earlier, which accounts for the difference between 204 and 210.
    qToLittleEndian<uint16_t>(uint16_t(mode), h + (shortRecord ? 12 : 18));
    qToLittleEndian<uint16_t>(uint16_t(index), h + (shortRecord ? 14 : 20));
    qToLittleEndian<uint16_t>(1, h + (shortRecord ? 16 : 22));  // a fixed date
    auto* font = h + (shortRecord ? 18 : 24);
    qToLittleEndian<int16_t>(-120, font);
    qToLittleEndian<int16_t>(400, font + 8);
    // The face name is written as UTF-16 code units from byte 18 of the font part. The loop does
    // not write the terminator; the zero-filled record supplies it.
    for (int i = 0; u"Liberation Sans"[i]; ++i)
        qToLittleEndian<uint16_t>(u"Liberation Sans"[i], font + 18 + 2 * i);
    qToLittleEndian<int16_t>(12, font + 146);
    r += record;
    QByteArray second(8, '\0');
    // The second 32-bit value gives the length of the block that follows and must stay equal to
    // its 18 bytes.
    qToLittleEndian<uint32_t>(18, second.data() + 4);
    r += second;
    QByteArray block(18, '\0');
    qToLittleEndian<uint16_t>(2009, block.data());
    qToLittleEndian<uint16_t>(2, block.data() + 2);
    r += block;
    QByteArray chunk(8, '\0');
    qToLittleEndian<uint32_t>(0x80000099u, chunk.data());
    // The length 2 matches the two bytes "zz". The length 1000 points far beyond the data and
    // makes the damaged variant.
    qToLittleEndian<uint32_t>(chunkPastEnd ? 1000u : 2u, chunk.data() + 4);
    r += chunk + QByteArray("zz");
    QByteArray end(4, '\0');
    qToLittleEndian<uint32_t>(0x80000002u, end.data());
    return r + end;
}

TEST_F(DateTimeObjTest, OldestRecords)
{
    QByteArray context(110, '\0');
    qToLittleEndian<int16_t>(720, context.data() + 106);
    struct Case {
        bool shortRecord;
        int mode, index, format;
    };
    // The index is read together with the mode: index 3 in mode 1 gives the time format 18904,
    // while index 2 in mode 0 gives the date format 18717.
    for (const Case& c :
         {Case{true, 0, 2, 18717}, Case{false, 0, 12, 18714}, Case{false, 1, 3, 18904}, Case{false, 2, 1, 13141}}) {
        const QByteArray bytes = LegacyDateTimeRecord(c.shortRecord, c.mode, c.index, false);
        QBuffer file;
        file.setData(bytes);
        file.open(QIODevice::ReadOnly);
        CDateTimeObj d;
        // A mark is set beforehand to show that the import clears old contents and does not merely
        // add to them.
        d.engine.weekHolyday[0] = 1;
        // The return value is the number of bytes used, so matching the full size shows that the
        // reader stepped over the extra chunk and reached the end mark.
        EXPECT_EQ(d.ImportLegacy(file, c.shortRecord ? 1 : 3, context), bytes.size()) << c.format;
        EXPECT_EQ(d.engine.mode, c.mode);
        EXPECT_EQ(d.engine.format, c.format);
        // The flag is reversed on import: 1 in the record means a fixed date and becomes atPrint
        // 0.
        EXPECT_EQ(d.engine.atPrint, 0);
        EXPECT_EQ(d.engine.vertical, 0);
        EXPECT_EQ(d.engine.weekHolyday[0], 0);
        EXPECT_EQ(d.fontInfo.FaceName(), QStringLiteral("Liberation Sans"));
        if (c.mode == 2) {
            EXPECT_EQ(d.engine.year, 2009);
            EXPECT_EQ(d.engine.month, 2);
        }
    }
    const QByteArray bad = LegacyDateTimeRecord(false, 0, 0, true);
    QBuffer badFile;
    badFile.setData(bad);
    badFile.open(QIODevice::ReadOnly);
    CDateTimeObj refused;
    // A refused record reports 0 bytes used, which no accepted record can do.
    EXPECT_EQ(refused.ImportLegacy(badFile, 3, context), 0);
}

// ---- Embedded in a text run ----------------------------------------------------------------------

TEST_F(DateTimeObjTest, EmbeddedInATextRunIsMeasuredDrawnAndExported)
{
    auto text = std::make_unique<CTextObj>(RECT(0, 0, 3000, 600));
    text->fontInfo = DecorTestFont(200);
    auto date = StoredDate(RECT(0, 0, 10, 10), 0);
    Of(date).engine.atPrint = 1;
    Of(date).m_pParent = text.get();
    auto run = std::make_unique<CLxString>(*text);
    run->SetString(QString(QChar(CLxString::kObjectChar)));
    // The run needs its placeholder character before the object is attached. release() gives up
    // the test's ownership, so the date must be reached through the run from here on.
    run->SetEmbeddedObject(date.release());
    run->Shape(nullptr, TRUE);
    // The date's own frame is only 10 units wide, so a width above 500 can only come from
    // measuring its text.
    EXPECT_GT(run->width, 500);
    text->runs.push_back(std::move(run));
    // The run was added directly, so the text and its length are set by hand to match it: one
    // object character, length 1.
    text->text = QString(QChar(CLxString::kObjectChar));
    text->length = 1;
    text->RecalcLayout(TRUE, TRUE, 0);

    // At 720 units to the inch the 3000 x 600 frame covers 300 x 60 pixels at 72 dpi, exactly the
    // image.
    const QImage image = PaintLayoutImage(QSize(300, 60), 72, [&](LxDC& dc) { text->Draw(&dc, 0); });
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 50);

    const QString file = m_dir.filePath(QStringLiteral("embedded.ini"));
    // The export must replace the object character with the expression of the embedded date.
    ASSERT_TRUE(text->WriteProfile(TRUE, file, QStringLiteral("Object1"), nullptr));
    EXPECT_EQ(LxIniFile::GetPrivateProfileString(QStringLiteral("Object1"), QStringLiteral("Text"), QString(), file),
              QStringLiteral("{{Date,%Y/%m/%d}}"));
}

TEST_F(DateTimeObjTest, AReadChargesTheRunEachDateDraws)
{
    // Dates on the page are laid out only when drawn, so their read charges the text budget
    // the run each draws, its letters and a run's cost, in either format: the budget refuses
    // a layout of more dates than it can draw.
    const QString text = Of(StoredDate(RECT(0, 0, 2000, 400), 1)).GetDisplayText();
    ASSERT_FALSE(text.isEmpty());
    const qint64 perDate = LxTextBudget::kRunCost + text.size();
    const auto read = [this](int count, const char* suffix, int effect = LxFontEffect::NoEffect) {
        // The file name includes the effect as well as the count, so the outline files do not
        // overwrite the plain ones.
        const QString path =
            m_dir.filePath(QStringLiteral("%1-%2.%3").arg(count).arg(effect).arg(QLatin1String(suffix)));
        {
            // The inner block destroys the written document before another is created, so the
            // charge is measured on a document that came from the file alone.
            CLxDoc doc;
            EXPECT_TRUE(doc.InitNewDocument(FALSE));
            for (int i = 0; i < count; ++i) {
                LxObjPtr date = StoredDate(RECT(100, 100 + 10 * i, 2100, 500 + 10 * i), 1);
                Of(date).fontInfo.effect = effect;
                date->SetDocument(&doc);
                doc.GetCurrentPage()->objects.AddTail(date.release());
            }
            WriteLayoutFile(doc, path);
        }
        CLxDoc doc;
        return ReadChargingText(doc, path);
    };
    for (const char* format : {"lbx", "lbl"}) {
        SCOPED_TRACE(format);
        const TextBudgetRead ten = read(10, format), twenty = read(20, format);
        EXPECT_TRUE(ten.opened && twenty.opened);
        // Subtracting the smaller read cancels whatever a document costs by itself, leaving ten
        // dates. Each shows 2008/03/05, ten letters, so the expected difference is 10 * (kRunCost
        // + 10).
        EXPECT_EQ(twenty.charged - ten.charged, 10 * perDate);
    }
    // Drawn as outlines, each letter costs more.
    EXPECT_EQ(read(20, "lbx", LxFontEffect::Outline).charged - read(10, "lbx", LxFontEffect::Outline).charged,
              10 * (perDate + text.size() * CDateTimeDraw::kEffectCharacterCost));
}

}  // namespace
