/*
 * Exercises CSummaryInfo first in memory, where setters, getters and the editing helpers for
 * revision and edit time work on one summary section. It then goes through real compound files in
 * a temporary directory: a summary is written, the file is closed and opened again, and a second
 * object reads it back. An independent reader checks the same file if it is available. The last
 * test builds files whose summary stream lacks the expected section or most properties, and checks
 * what a failed or partial read leaves in the object.
 */
#include "common/OleFileCheck.h"
#include "common/TestStrings.h"
#include "layout/files/SummaryInfo.h"
#include "platform/LxCodePage.h"
#include "platform/LxCompoundFile.h"
#include "platform/LxFileTime.h"
#include "platform/LxStorage.h"
#include "platform/LxStream.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>

namespace {

// The texts "1 min" and "121 min" expected below are this pattern with the minute count filled in.
TestStrings::Add summaryStrings{{1323, QStringLiteral("%lu min")}};

constexpr UINT CreateMode = LxStorage::modeCreate | LxStorage::shareExclusive | LxStorage::modeReadWrite;

}  // namespace

TEST(CSummaryInfo, RevisionsCountUpFromWhateverIsStored)
{
    CSummaryInfo s;
    EXPECT_EQ(s.GetRevision(), QStringLiteral("0"));
    s.SetRevision(QStringLiteral("41"));
    s.IncrementRevision();
    EXPECT_EQ(s.GetRevision(), QStringLiteral("42"));
    // Leading blanks and trailing text are ignored, so " 7 copies" counts as 7 and becomes 8.
    s.SetRevision(QStringLiteral(" 7 copies"));
    s.IncrementRevision();
    EXPECT_EQ(s.GetRevision(), QStringLiteral("8"));
    // Text without a leading number counts as 0, so the first increment gives 1 instead of
    // failing.
    s.SetRevision(QStringLiteral("draft"));
    s.IncrementRevision();
    EXPECT_EQ(s.GetRevision(), QStringLiteral("1"));
    s.SetRevision(QStringLiteral("4294967295"));
    s.IncrementRevision();
    EXPECT_EQ(s.GetRevision(), QStringLiteral("0"));  // the platform's 32-bit unsigned wraps
}

TEST(CSummaryInfo, EditTimeCountsWholeMinutesSinceOpening)
{
    CSummaryInfo s;
    // 90 seconds are one and a half minutes; the text drops the started minute and shows 1.
    s.SetOpenTime(LxFileTime::Now() - 90 * LxFileTime::TicksPerSecond);
    EXPECT_EQ(s.GetEditTimeText(), QStringLiteral("1 min"));
    // The stored time and the time since opening are added before rounding: 120 min + 90 s is
    // 121.5 min, shown as 121.
    s.SetEditTime(120 * LxFileTime::TicksPerMinute);
    EXPECT_EQ(s.GetEditTimeText(), QStringLiteral("121 min"));
    // Up to here the 90 seconds were only added for display; this call puts them into the stored
    // value.
    s.UpdateEditTime();
    const uint64_t t = s.GetEditTime();
    EXPECT_GE(t, 120 * LxFileTime::TicksPerMinute + 90 * LxFileTime::TicksPerSecond);
    // The upper bound leaves a minute of slack for a slow run, since the clock goes on between the
    // calls.
    EXPECT_LT(t, 120 * LxFileTime::TicksPerMinute + 150 * LxFileTime::TicksPerSecond);
    // An open time in the future (a clock set back) adds nothing.
    s.SetOpenTime(LxFileTime::Now() + 3600 * LxFileTime::TicksPerSecond);
    EXPECT_EQ(s.GetEditTimeText(), QString::number(t / LxFileTime::TicksPerMinute) + QStringLiteral(" min"));
}

TEST(CSummaryInfo, TextsAreStoredInTheAnsiCodePageAndCutAt1023Bytes)
{
    CSummaryInfo s;
    s.SetTitle(QString(2000, u'T'));
    // Limit and unit are those of the stored form: 2000 characters of one byte each are cut to
    // 1023 bytes.
    EXPECT_EQ(s.GetSummarySection()->GetAnsiString(CSummaryInfo::PID_TITLE)->size(), 1023);
    EXPECT_EQ(s.GetTitle().size(), 2000);  // the cached text is the caller's
    s.SetSubject(QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(*s.GetSummarySection()->GetAnsiString(CSummaryInfo::PID_SUBJECT), QByteArray("Caf\xe9"));
}

TEST(CSummaryInfo, DatesAreLocalDateValuesOfTheStoredFileTimes)
{
    CSummaryInfo s;
    QDateTime date;
    // A date that was never set is reported by the return value.
    EXPECT_FALSE(s.GetCreated(date));
    const QDateTime when(QDate(2007, 4, 30), QTime(17, 30), Qt::UTC);
    s.SetCreated(*LxFileTime::FromDateTime(when));
    ASSERT_TRUE(s.GetCreated(date));
    EXPECT_EQ(date.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(date.toUTC(), when);
    // File times count 100 ns ticks from 1601 in UTC: 12,822,427,800 seconds times 10,000,000. The
    // local time zone of the test machine must not show up here.
    EXPECT_EQ(s.GetCreatedTime(), 128224278000000000ull);

    s.SetLastSaved(0xFFFFFFFFFFFFFFFFull);  // beyond any calendar
    // True only says that a value is stored. Whether it can be expressed as a date is told by
    // isValid(), so callers have to check both.
    ASSERT_TRUE(s.GetLastSaved(date));
    EXPECT_FALSE(date.isValid());
    s.SetLastPrinted(LxFileTime::Max);  // year 30828: no date value
    ASSERT_TRUE(s.GetLastPrinted(date));
    EXPECT_FALSE(date.isValid());
}

TEST(CSummaryInfo, CountsReadAsUnsignedText)
{
    CSummaryInfo s;
    EXPECT_EQ(s.GetPageCount(), QStringLiteral("0"));
    s.SetPageCount(3);
    s.SetWordCount(-1);
    EXPECT_EQ(s.GetPageCount(), QStringLiteral("3"));
    // The count is held in 32 bits and printed unsigned, so -1 comes out as 2^32 - 1.
    EXPECT_EQ(s.GetWordCount(), QStringLiteral("4294967295"));
    EXPECT_EQ(s.GetCharCount(), QStringLiteral("0"));
    EXPECT_EQ(s.GetSecurity(), QStringLiteral("0"));
}

TEST(CSummaryInfo, StorageRoundTripAndAnIndependentReader)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("summary.lbl"));
    {
        CSummaryInfo s(QStringLiteral("J\u00fcrgen"));
        s.SetTitle(QStringLiteral("Shipping labels"));
        s.SetAppName(QStringLiteral("Cardeno"));
        s.SetLastAuthor(QStringLiteral("Ann"));
        // Two increments from the initial "0" give the "2" that both readers expect.
        s.IncrementRevision();
        s.IncrementRevision();
        s.SetPageCount(1);
        LxCompoundFile file;
        ASSERT_TRUE(file.Create(path));
        ASSERT_TRUE(s.WriteToStorage(file.GetRootStorage()));
        ASSERT_TRUE(file.Close());
    }

    LxCompoundFile file;
    ASSERT_TRUE(file.Open(path));
    CSummaryInfo read;
    ASSERT_TRUE(read.ReadFromStorage(file.GetRootStorage()));
    EXPECT_EQ(read.GetTitle(), QStringLiteral("Shipping labels"));
    EXPECT_EQ(read.GetAuthor(), QStringLiteral("J\u00fcrgen"));
    EXPECT_EQ(read.GetAppName(), QStringLiteral("Cardeno"));
    EXPECT_EQ(read.GetLastAuthor(), QStringLiteral("Ann"));
    EXPECT_EQ(read.GetRevision(), QStringLiteral("2"));
    EXPECT_EQ(read.GetPageCount(), QStringLiteral("1"));
    // The file is closed before the independent reader opens the same path.
    file.Close();

    // The skip comes after the checks of our own reader, so these run even where the outside tool
    // is absent.
    const QString missing = OleFileCheck::MissingReason();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    QString error;
    const QJsonObject report = OleFileCheck::Run(path, &error);
    ASSERT_FALSE(report.isEmpty()) << error.toStdString();
    EXPECT_EQ(report.value(QStringLiteral("title")).toString(), QStringLiteral("Shipping labels"));
    EXPECT_EQ(report.value(QStringLiteral("author")).toString(), QStringLiteral("J\u00fcrgen"));
    EXPECT_EQ(report.value(QStringLiteral("revision")).toString(), QStringLiteral("2"));
    // The name with the umlaut is stored as single bytes, so a foreign reader depends on this code
    // page entry to decode it.
    EXPECT_EQ(report.value(QStringLiteral("codepage")).toInt(), 1252);
    EXPECT_EQ(report.value(QStringLiteral("num_pages")).toInt(), 1);
}

TEST(CSummaryInfo, ForeignOrDamagedStreamsFailWithoutLeavingAStaleSection)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("foreign.lbl"));
    {
        // A summary stream whose only section is another one, and no "Contents".
        CPropertySet other;
        // Property 2 is also the number of the title, so a reader that ignored the section's
        // format id would find something here.
        other.AddSection(FMTID{1, 2, 3})->SetI4(2, 5);
        LxCompoundFile file;
        ASSERT_TRUE(file.Create(path));
        std::unique_ptr<LxStream> s = file.GetRootStorage()->CreateStream(CSummaryInfo::StreamName, CreateMode);
        ASSERT_TRUE(other.WriteToStream(s.get()));
        s.reset();
        std::unique_ptr<LxStorage> sub = file.GetRootStorage()->CreateStorage(QStringLiteral("Sub"), CreateMode);
        CPropertySet titleOnly;
        titleOnly.AddSection(CSummaryInfo::FMTID_SummaryInformation)->SetAnsiString(2, "Only a title");
        s = sub->CreateStream(CSummaryInfo::StreamName, CreateMode);
        ASSERT_TRUE(titleOnly.WriteToStream(s.get()));
        s.reset();
        ASSERT_TRUE(file.Close());
    }
    LxCompoundFile file;
    ASSERT_TRUE(file.Open(path));
    // The old texts are there to be lost: if one of them survived the failed read, the checks
    // below would see it.
    CSummaryInfo s(QStringLiteral("Before"));
    s.SetTitle(QStringLiteral("Before"));
    EXPECT_FALSE(s.ReadFromStorage(file.GetRootStorage()));
    ASSERT_NE(s.GetSummarySection(), nullptr);
    EXPECT_EQ(s.GetTitle(), QString());
    // The section after a failed read is empty, so the revision is no text at all and not the "0"
    // of a new object.
    EXPECT_EQ(s.GetRevision(), QString());
    s.SetTitle(QStringLiteral("After"));  // the section in use is the live one
    EXPECT_EQ(s.GetPropertySet().GetSection(CSummaryInfo::FMTID_SummaryInformation)->GetAnsiString(2),
              QByteArray("After"));

    // A set that lacks most properties: absent values read empty, and the editing helpers
    // start from nothing.
    std::unique_ptr<LxStorage> sub = file.GetRootStorage()->OpenStorage(QStringLiteral("Sub"), LxStorage::modeRead);
    CSummaryInfo partial;
    ASSERT_TRUE(partial.ReadFromStorage(sub.get()));
    EXPECT_EQ(partial.GetTitle(), QStringLiteral("Only a title"));
    EXPECT_EQ(partial.GetAuthor(), QString());
    EXPECT_EQ(partial.GetPageCount(), QString());
    // A missing number reads as 0, whereas the missing counts above read as empty text.
    EXPECT_EQ(partial.GetEditTime(), 0u);
    partial.IncrementRevision();
    EXPECT_EQ(partial.GetRevision(), QStringLiteral("1"));

    EXPECT_FALSE(partial.ReadFromStorage(nullptr));
    EXPECT_FALSE(partial.WriteToStorage(nullptr));
    std::unique_ptr<LxStorage> none = file.GetRootStorage()->OpenStorage(QStringLiteral("Sub"), LxStorage::modeRead);
    CSummaryInfo fresh;
    EXPECT_FALSE(fresh.WriteToStorage(none.get()));  // a file being read takes no new stream
}
