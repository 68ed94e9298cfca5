// The barcode's section of an INI export, compared with the whole file the export writes.
#include "barcode/BcdObj.h"
#include "layout/LxPanelList.h"
#include "layout/LxProfileCounters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A fixture object is made for each test, so the folder and the file counter start afresh there,
// and QTemporaryDir removes the folder with its exports afterwards.
class BcdObjProfileTest : public testing::Test {
protected:
    static void TearDownTestSuite() { CLxPanelList::Instance().DeleteAll(); }

    // The file after the object wrote its section "Barcode1" into a new one.
    QByteArray Exported(CBcdObj& obj, BOOL* result = nullptr)
    {
        // The counter gives each export a name of its own, export1.ini, then export2.ini. Writing
        // into an earlier file would mix its keys into the comparison.
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("export%1.ini").arg(++m_files));
        LxProfileCounters counters;
        // The file is read whatever the call answers, because a failing export still has contents
        // to compare, as the customer barcode case shows.
        const BOOL ok = obj.WriteProfile(TRUE, path, QStringLiteral("Barcode1"), &counters);
        if (result)
            *result = ok;
        QFile file(path);
        // The stand-alone text tells a file that was never written from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    }

private:
    QTemporaryDir m_dir;
    int m_files = 0;
};

// An unbuilt object with the given linear settings; the rectangle stays as made.
std::unique_ptr<CBcdObj> ProfileBarcode(int protocol)
{
    // These four numbers come back as "Rect=100,200,1100,500". SetText is avoided because building
    // would size the rectangle to the symbol.
    auto obj = std::make_unique<CBcdObj>(RECT(100, 200, 1100, 500));
    obj->m_style.Protocol = protocol;
    // A bar width index, not the written number: the linear cases expect 0 as 6, 2 as 12 and 3 as
    // 16.
    obj->m_style.Width = 2;
    obj->m_style.Ratio = 1;
    obj->m_style.CheckDigit = 1;
    obj->m_style.Char = 1;
    // Written as the second number of UnderChar, but not as stored: the linear cases expect 0 as
    // 1, 2 as 2 and 3 as 4.
    obj->m_style.Align = 0;
    obj->m_style.Margin = 1;
    // This and the next two settings are filled for every protocol, so a family that wrongly wrote
    // BearerBar, EqualLengthBar or RemoveParentheses would add a line and fail.
    obj->m_style.BearerBar = 0;
    obj->m_style.SameLengthBar = 1;
    obj->m_style.RemoveParenthesis = 1;
    obj->m_style.LengthAuto = 1;
    return obj;
}

void AddRange(CBcdObj& obj, int begin, int end)
{
    // Appends behind the ranges already there. The end is exclusive: 1 and 3 mark the "12" of
    // "A12,B".
    obj.m_ranges[size_t(obj.m_nRangeCount++)] = {begin, end};
}

}  // namespace

TEST_F(BcdObjProfileTest, EachFamilyWritesItsKeysInOrder)
{
    struct Case {
        const char* name;
        int protocol;
        std::function<void(CBcdObj&)> setup;
        const char* keys;  // after "Rect" and "Anchor"
        // Only the customer barcode overrides this; it is expected to report failure although its
        // remaining keys are written.
        BOOL result = TRUE;
    };
    // Adjacent literals form one expected text, so a key in the wrong place fails as surely as a
    // wrong value. In Data a numbered range becomes a Num field that holds the lowest and highest
    // text of its character classes, then the present text: "Ab7" gives Aa0, Zz9, Ab7. Characters
    // outside a range are escaped instead.
    const Case cases[] = {
        {"code128: backslash, a high byte and braces escaped", 7, [](CBcdObj& o) { o.m_strText = "x\\y\xB0{{z}}"; },
         "Protocol=7\nWidth=12\nRatio=1\nCheckDigit=1\nUnderChar=1,1\nMargin=1\nRotate=0\n"
         "Data=\"x\\\\y\\0'{{'z'}}'\"\n"},
        {"isbn-5 in hexadecimal, with equal-length bars", 12,
         [](CBcdObj& o) {
             o.m_strText = "12345";
             o.m_style.Width = 3;
             o.m_style.Align = 3;
             o.m_nAngle = 90;
         },
         "Protocol=C\nWidth=16\nRatio=1\nCheckDigit=1\nUnderChar=1,4\nMargin=1\nEqualLengthBar=1\nRotate=90\n"
         "Data=\"12345\"\n"},
        {"itf bearer bar, ean128 parentheses", 1, [](CBcdObj& o) { o.m_style.Width = 0; },
         "Protocol=1\nWidth=6\nRatio=1\nCheckDigit=1\nUnderChar=1,1\nMargin=1\nBearerBar=0\nRotate=0\nData=\"\"\n"},
        {"ean128", 8, [](CBcdObj& o) { o.m_style.Align = 2; },
         "Protocol=8\nWidth=12\nRatio=1\nCheckDigit=1\nUnderChar=1,2\nMargin=1\nRemoveParentheses=1\nRotate=0\n"
         "Data=\"\"\n"},
        {"postnet has no readable text", 9, [](CBcdObj& o) { o.m_strText = "12345"; },
         "Protocol=9\nWidth=12\nRatio=1\nCheckDigit=1\nMargin=1\nRotate=0\nData=\"12345\"\n"},
        {"customer barcode: no protocol, and a failure", 269, [](CBcdObj& o) { o.m_strText = "1234567-1\t2"; },
         "Width=12\nRatio=1\nCheckDigit=1\nUnderChar=1,1\nMargin=1\nRotate=0\nData=\"1234567-1\\92\"\n", FALSE},
        {"numbered digits between a letter and a comma", 0,
         [](CBcdObj& o) {
             // The range turns into the Num field with bounds 00 and 99, while the comma behind it
             // is ordinary data and gets a backslash.
             o.m_strText = "A12,B";
             AddRange(o, 1, 3);
         },
         "Protocol=0\nWidth=12\nRatio=1\nCheckDigit=1\nUnderChar=1,1\nMargin=1\nRotate=0\n"
         "Data=\"A{{Num,00,99,12,1}}\\,B\"\n"},
        {"zero fill shifts the range; letters take their classes", 0,
         [](CBcdObj& o) {
             // Three characters filled to length 5 become "00Ab7". The range 0 to 3 must move by
             // the two zeros to 2 to 5, or the field would swallow the fill and lose "b7".
             o.m_strText = "Ab7";
             o.m_style.LengthAuto = 0;
             o.m_style.ZeroFill = 1;
             o.m_style.Length = 5;
             AddRange(o, 0, 3);
             AddRange(o, 9, 12);  // past the text: left out
         },
         "Protocol=0\nWidth=12\nRatio=1\nCheckDigit=1\nUnderChar=1,1\nMargin=1\nRotate=0\n"
         "Data=\"00{{Num,Aa0,Zz9,Ab7,1}}\"\n"},
        {"databar takes its own record and puts 01 in front", 18,
         [](CBcdObj& o) {
             // With 01 in front the text has 15 characters, so the range 11 to 13 moves to 13 to
             // 15 and marks "34". The protocol, 18, is written in hexadecimal as 12.
             o.m_strText = "2345678901234";
             o.m_rss.Model = 6;
             o.m_rss.Width = 1;
             o.m_rss.Char = 0;
             o.m_rss.Align = 2;
             o.m_rss.Margin = 0;
             o.m_rss.ExpColum = 3;
             o.m_rss.Auto01 = 1;
             AddRange(o, 11, 13);
         },
         "Rect=100,200,1100,500\nAnchor=1\nProtocol=12\nModel=6\nWidth=8\nUnderChar=0,2\nMargin=0\nExpColum=3\n"
         "Rotate=0\nData=\"0123456789012{{Num,00,99,34,1}}\"\n"},
        {"gs1 composite", 788,
         [](CBcdObj& o) {
             // The carriage return between the linear and the two-dimensional data is written as
             // \D.
             o.m_strText = "12\r10A";
             o.m_gs1Composite.Model = 22;
             o.m_gs1Composite.Width = 3;
             o.m_gs1Composite.Aspect = 2;
             o.m_gs1Composite.ExpColum = 5;
             o.m_gs1Composite.Align = 1;
         },
         "Rect=100,200,1100,500\nAnchor=1\nProtocol=16\nModel=22\nMargin=1\nRemoveParentheses=1\nWidth=16\n"
         "UnderChar=1,0\nExpColum=5\n2DAspect=2\nRotate=0\nData=\"12\\D10A\"\n"},
        {"maxicode mode 2 keeps its primary message unescaped", 787,
         [](CBcdObj& o) {
             // The first three commas separate the fields of the primary message and must stay
             // bare. The comma in "A,B" belongs to the data and is escaped, 0x1D becomes \T and
             // the [NUL] token \0.
             o.m_strText = "152382802,840,001,A,B\x1D[NUL]";
             o.m_maxiCode.Model = 0;
             o.m_maxiCode.JointFlag = 1;
             // Counts because JointFlag is set; the next case leaves the flag alone and expects
             // JointNum=1.
             o.m_maxiCode.JointData = 3;
         },
         "Protocol=15\nModel=0\nJointNum=3\nJointInterval=8\nJointVertical=0\nRotate=0\n"
         "Data=\"152382802,840,001,A\\,B\\T\\0\"\n"},
        {"maxicode mode 4 escapes every comma", 787,
         [](CBcdObj& o) {
             o.m_strText = "1,2,3,4";
             // Stored counting from 0 while the mode counts from 2, so 2 is mode 4. That mode has
             // no primary message whose commas would need to stay.
             o.m_maxiCode.Model = 2;
         },
         "Protocol=15\nModel=2\nJointNum=1\nJointInterval=8\nJointVertical=0\nRotate=0\n"
         "Data=\"1\\,2\\,3\\,4\"\n"},
        {"micro qr writes the protocol of qr code", 785,
         [](CBcdObj& o) {
             // The range 8 to 10 counts characters of this stored text, where [FNC1] takes six. In
             // the file the token shrinks to \a and the backslash doubles, so escaping must not
             // shift which characters count as "Z9".
             o.m_strTextW = QStringLiteral("[FNC1]\u00E9\\Z9");
             o.m_qrCode.Model = 2;
             o.m_qrCode.CellSize = 3;
             o.m_qrCode.Level = 0;
             o.m_qrCode.VersionAuto = 0;
             o.m_qrCode.Version = 2;
             o.m_qrCode.JointFlag = 1;
             // An automatic count is written as JointNum=0.
             o.m_qrCode.JointAuto = 1;
             AddRange(o, 8, 10);
         },
         "Protocol=11\nModel=2\nSize=12\nECC=0\nVersion=2\nJointNum=0\nJointInterval=8\nJointVertical=0\nRotate=0\n"
         "Data=\"\\a\u00E9\\\\{{Num,A0,Z9,Z9,1}}\"\n"},
        {"pdf417", 782,
         [](CBcdObj& o) {
             // Truncate appears as Model=1. An automatic row count is written as 0, while the
             // fixed column count keeps its 6.
             o.m_pdf417.Truncate = 1;
             o.m_pdf417.Width = 10;
             o.m_pdf417.Eccl = 3;
             o.m_pdf417.RowAuto = 1;
             o.m_pdf417.ColAuto = 0;
             o.m_pdf417.Col = 6;
         },
         "Protocol=10\nModel=1\nSize=10\nECC=3\nRow=0\nColumn=6\nJointNum=1\nJointInterval=8\nJointVertical=0\n"
         "Rotate=0\nData=\"\"\n"},
        {"data matrix macro", 784,
         [](CBcdObj& o) {
             o.m_dataMatrix.Fnc = 0;
             // Written one higher than stored, as Macro=3.
             o.m_dataMatrix.Macro = 2;
             o.m_dataMatrix.JointFlag = 1;
             o.m_dataMatrix.JointAuto = 0;
             o.m_dataMatrix.JointData = 4;
         },
         "Protocol=12\nModel=0\nSize=16\nMacro=3\nJointNum=4\nJointInterval=8\nJointVertical=0\nRotate=0\n"
         "Data=\"\"\n"},
        {"aztec without appending writes an empty message id", 789,
         [](CBcdObj& o) {
             o.m_aztec.Append = 0;
             // Set so that the test can tell suppressed from absent: without Append the key must
             // still be written, but empty.
             o.m_aztec.MessageID = QStringLiteral("kept");
             o.m_aztec.SymbolSizeAutoMinimize = 0;
             o.m_aztec.SymbolSize = 7;
         },
         "Protocol=17\nModel=0\nSize=16\nECC=0\nSymbolSize=7\nMessageID=\nJointNum=1\nJointInterval=8\n"
         "JointVertical=0\nRotate=0\nData=\"\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto obj = ProfileBarcode(c.protocol);
        c.setup(*obj);
        // Neither TRUE nor FALSE, so a result that was never filled in cannot pass.
        BOOL result = -1;
        const QByteArray file = Exported(*obj, &result);
        // The two-dimensional writer does not run the base keys twice; the others repeat them
        // into the same lines.
        QByteArray expected = "[Barcode1]\n";
        // A list that begins with "Rect=" is already complete; the others get the two base lines
        // here.
        if (!QByteArray(c.keys).startsWith("Rect="))
            expected += "Rect=100,200,1100,500\nAnchor=1\n";
        expected += QByteArray(c.keys);
        EXPECT_EQ(file.toStdString(), expected.toStdString());
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(BcdObjProfileTest, WritesNothingWithoutTheWriteFlag)
{
    auto obj = ProfileBarcode(7);
    // The null counters show that the flag is looked at before anything is counted. The path lies
    // in the common temporary folder, so a never.ini already there would fail the check below.
    EXPECT_EQ(
        obj->WriteProfile(FALSE, QDir::temp().filePath(QStringLiteral("never.ini")), QStringLiteral("B"), nullptr),
        FALSE);
    EXPECT_FALSE(QFile::exists(QDir::temp().filePath(QStringLiteral("never.ini"))));
}
