#include "text/TextObj.h"

#include "common/QStringPrinter.h"
#include "platform/LxWorkProbe.h"
#include "text/TextTestSupport.h"

#include "graphics/GrpObj.h"
#include "layout/ObjectTestSupport.h"
#include "platform/LxZipArchive.h"
#include "platform/text/LxFontCache.h"
#include "platform/text/LxFontInstance.h"
#include "text/TextPanel.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

namespace {

struct Piece {
    QString chars;
    int size;
    // Above 0: a combined-characters block of the characters at the size, holding this many
    // less one blocks more, each in its first run.
    int blockDepth = 0;
};

// A combined-characters block of `chars` holding `depth` less one blocks more.
CTextObj* NestedBlock(const CLxFontInfo& font, const QString& chars, int depth)
{
    CTextObj* block = MakeCombinedBlock(font, QString());
    if (depth > 1)
        block->InsertChar(CLxString::kObjectChar, NestedBlock(font, chars, depth - 1), 0xFFFF);
    TypeText(*block, chars);
    return block;
}

// A wrapped text of pieces typed each at its own size, kept inside its frame (mode 7, or 6: a
// fixed frame that shrinks and wraps), with the design size it may grow back to.
std::unique_ptr<CTextObj> FixedLongText(const char16_t* face, std::initializer_list<Piece> pieces, const RECT& frame,
                                        int orgPoint, int mode = 7, BYTE charset = ANSI_CHARSET)
{
    auto t = std::make_unique<CTextObj>(frame);
    t->SetTextMode(mode);
    t->verticalAlignment = 0;
    t->layoutPending = 0;
    for (const Piece& piece : pieces) {
        CLxFontInfo font = TestFont(face, piece.size);
        font.logFont.lfCharSet = charset;
        font.Resolve();
        t->fontInfo = font;
        if (piece.blockDepth > 0)
            t->InsertChar(CLxString::kObjectChar, NestedBlock(font, piece.chars, piece.blockDepth), 0xFFFF);
        else
            TypeText(*t, piece.chars);
    }
    t->orgPoint = orgPoint;
    t->RecalcLayout(TRUE, TRUE, 0);
    return t;
}

// A text with a picture taller than its frame on its line: no size makes it fit, and its
// letters go down to the smallest size. The letters before the picture may have a size of
// their own, and a block two deep of another may follow the picture.
std::unique_ptr<CTextObj> TextAroundPicture(int before = 2000, int blockSize = 0)
{
    auto t = std::make_unique<CTextObj>(RECT(0, 0, 1000, 500));
    t->SetTextMode(7);
    t->verticalAlignment = 0;
    t->layoutPending = 0;
    t->fontInfo = TestFont(u"Liberation Sans", before);
    TypeText(*t, QStringLiteral("ab"));
    t->InsertChar(CLxString::kObjectChar, new CGrpObj(RECT(0, 0, 100, 2000)), u'b');
    if (blockSize > 0) {
        t->fontInfo = TestFont(u"Liberation Sans", blockSize);
        t->InsertChar(CLxString::kObjectChar, NestedBlock(t->fontInfo, QStringLiteral("12"), 2), 0xFFFF);
    }
    t->fontInfo = TestFont(u"Liberation Sans", 2000);
    TypeText(*t, QStringLiteral("cd"));
    t->orgPoint = 2000;
    t->RecalcLayout(TRUE, TRUE, 0);
    return t;
}

// A letter after a plain text of two letters at sizes of their own, which the steps change
// with the run holding it.
std::unique_ptr<CTextObj> TextHoldingPlainText(int holder, int first, int second, int after, const RECT& frame,
                                               int orgPoint)
{
    auto* nested = new CTextObj(RECT(0, 0, 100, 100));
    nested->fontInfo = TestFont(u"Liberation Sans", first);
    TypeText(*nested, QStringLiteral("1"));
    nested->fontInfo = TestFont(u"Liberation Sans", second);
    TypeText(*nested, QStringLiteral("2"));
    auto t = std::make_unique<CTextObj>(frame);
    t->SetTextMode(7);
    t->verticalAlignment = 0;
    t->layoutPending = 0;
    t->fontInfo = TestFont(u"Liberation Sans", holder);
    t->InsertChar(CLxString::kObjectChar, nested, 0xFFFF);
    t->fontInfo = TestFont(u"Liberation Sans", after);
    TypeText(*t, QStringLiteral("A"));
    t->orgPoint = orgPoint;
    t->RecalcLayout(TRUE, TRUE, 0);
    return t;
}

// A vertical column of two kanji at 5 pt around a combined-characters block at its own size,
// whose runs the steps change with the column's.
std::unique_ptr<CTextObj> ColumnWithBlock(int blockSize, const RECT& frame, int orgPoint)
{
    auto font = [](int size) {
        CLxFontInfo f = TestFont(u"IPAGothic", size);
        f.logFont.lfCharSet = SHIFTJIS_CHARSET;
        f.Resolve();
        return f;
    };
    auto t = std::make_unique<CTextObj>(frame);
    t->SetTextMode(7);
    t->verticalAlignment = 0;
    t->layoutPending = 0;
    t->vertical = 1;
    t->fontInfo = font(50);
    TypeText(*t, QString::fromUtf16(u"和"));
    t->fontInfo = font(blockSize);
    t->InsertChar(CLxString::kObjectChar, MakeCombinedBlock(font(blockSize), QStringLiteral("12")), 0xFFFF);
    t->fontInfo = font(50);
    TypeText(*t, QString::fromUtf16(u"年"));
    for (CLxString* run : t->RunPointers())
        run->SetVertical(TRUE);
    t->orgPoint = orgPoint;
    t->RecalcLayout(TRUE, TRUE, 0);
    return t;
}

// The first text object of a stored layout package, read as the package holds it and laid out.
std::unique_ptr<CTextObj> StoredText(CLxDoc* doc, const char* package)
{
    QTemporaryDir folder;
    const QString path =
        QStringLiteral(CARDENO_SOURCE_DIR "/tests/fuzz/corpus/layout_package/") + QLatin1String(package);
    if (!LxZipArchive::ExtractAll(path, folder.path()))
        return nullptr;
    QFile label(folder.filePath(QStringLiteral("label.xml")));
    if (!label.open(QIODevice::ReadOnly))
        return nullptr;
    PackageReader reader(doc, label.readAll());
    if (!reader.loaded)
        return nullptr;
    // The sheet's object list, after its paper, cut line and background.
    LxXmlElement objects = reader.body.FirstChildElement().FirstChildElement();
    while (objects && objects.LocalName() != u"objects")
        objects = objects.NextSiblingElement();
    const LxXmlElement text = objects.FirstChildElement();
    if (!text || text.LocalName() != u"text")
        return nullptr;
    auto t = std::make_unique<CTextObj>();
    t->XmlSerialize(&reader.package, text, TRUE);
    t->RecalcLayout(TRUE, TRUE, 0);
    return t;
}

// The sizes of the runs of the texts nested in `t`'s runs, each text in braces after the texts
// it holds.
QString NestedSizes(const CTextObj& t)
{
    QStringList texts;
    for (const CLxString* run : t.RunPointers()) {
        const auto* nested = dynamic_cast<const CTextObj*>(run->GetEmbeddedObject());
        if (!nested)
            continue;
        QStringList parts;
        for (const CLxString* inner : nested->RunPointers())
            parts << QString::number(inner->fontInfo.size);
        if (const QString deeper = NestedSizes(*nested); !deeper.isEmpty())
            parts << deeper;
        texts << u'{' + parts.join(u' ') + u'}';
    }
    return texts.join(u' ');
}

// What a fitted text stores and shows: its text rectangle, each run's characters, size and
// width, and where its lines end, then the run sizes of the texts its runs hold.
QString Fitted(const CTextObj& t)
{
    QStringList runs;
    for (const CLxString* run : t.RunPointers()) {
        QString chars = run->GetString();
        chars.replace(QChar(13), QLatin1Char('^')).replace(QChar(CLxString::kObjectChar), QLatin1Char('#'));
        runs << QStringLiteral("%1:%2:%3%4")
                    .arg(chars)
                    .arg(run->fontInfo.size)
                    .arg(run->width)
                    .arg(run->lineEndLogical ? "/" : "");
    }
    if (const QString nested = NestedSizes(t); !nested.isEmpty())
        runs << nested;
    return QStringLiteral("%1 %2x%3 %4")
        .arg(t.fontInfo.size)
        .arg(t.textRect.Width())
        .arg(t.textRect.Height())
        .arg(runs.join(u' '));
}

class TextObjFittingTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        CTextPanel::ResetProhibitions();
    }
};

}  // namespace

TEST_F(TextObjFittingTest, LongTextInAFixedFrameEndsAtTheSizeOfTheSingleSteps)
{
    // The sizes, runs and lines each text ends with, and the run sizes of the texts nested in
    // its runs, as taking the size a tenth of a point at a time gave them (recorded from that):
    // growing back to the design size, stopping below it where the text stops fitting, runs held
    // at the largest or smallest size while the others go on, combined-characters blocks and
    // plain texts nested at any depth, which each step changes with the run holding them, held
    // at either end of the range, and a text that cannot fit at any size.
    const RECT large(0, 0, 22000, 22000);
    const QString words = QStringLiteral("Words that fill a frame with many more words");
    const QString address = QStringLiteral("Ann Lee\rMain Street 1\r12345 Town");
    const QString mixed = QString::fromUtf16(u"日本語のテキスト、ABC 12");
    const struct {
        const char* name;
        std::unique_ptr<CTextObj> text;
        const char* expected;
    } cases[] = {
        {"a letter at 1 pt grows in a frame of 1100 pt",
         FixedLongText(u"Liberation Sans", {{"A", 10}}, RECT(0, 0, 11000, 11000), 9990),
         "9846 11000x11000 A:9846:6567"},
        {"the same in a fixed frame that shrinks and wraps",
         FixedLongText(u"Liberation Sans", {{"A", 10}}, RECT(0, 0, 11000, 11000), 9990, 6),
         "9846 11000x11000 A:9846:6567"},
        {"words grow until a line more would not fit",
         FixedLongText(u"Liberation Sans", {{words, 100}}, RECT(0, 0, 2000, 700), 400),
         "209 2000x699 Words that fill a :209:1496/ frame with many :209:1590/ more words:209:1092"},
        {"words grow back to the design size",
         FixedLongText(u"Liberation Sans", {{words, 100}}, RECT(0, 0, 8000, 3000), 240),
         "240 8000x268 Words that fill a frame with many more words:240:4798"},
        {"paragraphs", FixedLongText(u"DejaVu Sans", {{address, 40}}, RECT(0, 0, 3000, 1500), 900),
         "430 3000x1500 Ann Lee^:430:1747 Main Street 1^:430:2893 12345 Town:430:2658"},
        {"double-byte text",
         FixedLongText(u"IPAGothic", {{mixed, 50}}, RECT(0, 0, 1500, 800), 600, 7, SHIFTJIS_CHARSET),
         "248 1500x534 日本語のテ:248:1240 キ:248:248/ スト、:248:744 ABC 12:248:744"},
        {"right to left",
         FixedLongText(u"DejaVu Sans", {{QString::fromUtf16(u"שלום עולם ומלואו"), 60}}, RECT(0, 0, 1800, 900), 700),
         "363 1800x846 שלום :363:918 עולם :363:888/ ומלואו:363:993"},
        {"a run held at the largest size",
         FixedLongText(u"Liberation Sans", {{"A", 9990}, {"b", 10}}, RECT(0, 0, 30000, 30000), 9999),
         "9998 30000x11170 Ab:9998:12229"},
        {"the largest run between smaller ones",
         FixedLongText(u"Liberation Sans", {{"x", 500}, {"Y", 9000}, {"z", 600}}, RECT(0, 0, 40000, 12000), 9999),
         "9998 40000x11170 x:9908:4954 Yz:9998:11668"},
        {"the last run the largest",
         FixedLongText(u"Liberation Sans", {{"b", 10}, {"A", 9000}}, RECT(0, 0, 30000, 30000), 9999),
         "9998 30000x11170 b:1908:1061 A:9998:6669"},
        {"runs of many sizes",
         FixedLongText(u"DejaVu Sans", {{"Small ", 60}, {"LARGE ", 300}, {"tiny words here", 20}},
                       RECT(0, 0, 2500, 1200), 800),
         "247 2500x1198 Small :283:877/ LARGE :499:1827 tiny :247:548/ words here:247:1383"},
        {"a picture taller than the frame", TextAroundPicture(), "10 1000x2000 ab:10:12 #:10:100 cd:10:11"},
        {"a combined block in a column", ColumnWithBlock(50, RECT(0, 0, 1400, 4000), 800),
         "800 861x4000 和:800:800 #:800:861 年:800:800 {800}"},
        {"a combined block held at the largest size", ColumnWithBlock(200, RECT(0, 0, 12000, 40000), 9999),
         "9998 10755x40000 和:9998:9998 #:9998:10755 年:9998:9998 {9998}"},
        {"a stored letter at 1 pt in a frame of 1100 pt", StoredText(&m_doc, "fixed_long_texts_from_1pt.lbx"),
         "9846 11000x11000 A:9846:6567"},
        {"a block at the largest size before a letter growing from 1 pt",
         FixedLongText(u"Liberation Sans", {{"12", 9999, 1}, {"A", 10}}, large, 20000),
         "9998 22000x11170 #:9998:9865 A:9998:6669 {9998}"},
        {"the same stored", StoredText(&m_doc, "fixed_long_text_holding_a_block.lbx"),
         "9998 22000x11170 #:9998:9865 A:9998:6669 {9998}"},
        {"the block last, whose size ends the steps",
         FixedLongText(u"Liberation Sans", {{"A", 10}, {"12", 9999, 1}}, large, 20000),
         "9998 22000x11170 A:1010:674 #:9998:9865 {9998}"},
        {"blocks three deep between two letters",
         FixedLongText(u"Liberation Sans", {{"x", 10}, {"12", 9999, 3}, {"y", 10}}, large, 20000),
         "4846 22000x21998 x:4846:2423/ #:9998:31109/ y:4846:2423 {9998 9998 {9998 9998 {9998}}}"},
        {"blocks two deep first", FixedLongText(u"Liberation Sans", {{"12", 9999, 2}, {"b", 10}}, large, 20000),
         "9693 22000x21999 #:9998:20487/ b:9693:5391 {9998 9998 {9998}}"},
        {"a block no step holds",
         FixedLongText(u"Liberation Sans", {{"Label ", 100}, {"12", 100, 1}, {" text", 100}}, RECT(0, 0, 3000, 1200),
                       900),
         "541 3000x605 Label :541:1474 #:541:542  :541:150 text:541:872 {541}"},
        {"blocks two deep among runs of many sizes",
         FixedLongText(u"DejaVu Sans", {{"Small ", 60}, {"34", 300, 2}, {"tiny words here", 20}},
                       RECT(0, 0, 2500, 1200), 800),
         "247 2500x1198 Small :283:877/ #:499:1188 tiny :247:548/ words here:247:1383 {499 499 {499}}"},
        {"a plain text whose first run is held at the largest size",
         TextHoldingPlainText(10, 9999, 10, 10, large, 20000), "9998 22000x11170 #:9998:9865 A:9998:6669 {9998}"},
        {"a plain text whose second run is held at the largest size",
         TextHoldingPlainText(100, 10, 9000, 100, large, 20000),
         "9998 22000x11170 #:9998:9827 A:9998:6669 {9918 9998}"},
        {"shrinking beside a block at the smallest size", TextAroundPicture(2000, 10),
         "10 1000x2000 ab:10:12 #:10:100 #:10:36 cd:10:11 {10 10 {10}}"},
        {"larger letters beside a block that reaches the smallest size", TextAroundPicture(6000, 500),
         "10 1000x2000 ab:329:366 #:329:100 #:10:36 cd:10:11 {10 10 {10}}"},
        {"the largest letters beside a block at the smallest size", TextAroundPicture(9000, 10),
         "10 1000x2000 ab:460:512 #:460:100 #:10:36 cd:10:11 {10 10 {10}}"},
        {"too big at any size", FixedLongText(u"Liberation Sans", {{"ABCDEFGHIJKL", 300}}, RECT(0, 0, 12, 12), 300),
         "10 12x143 A:10:7/ B:10:7/ C:10:7/ D:10:7/ E:10:7/ F:10:6/ G:10:8/ H:10:7/ I:10:3/ J:10:5/ K:10:7/ L:10:6/"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.text) << c.name;
        EXPECT_EQ(Fitted(*c.text), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST_F(TextObjFittingTest, ALetterGrowingFromTheSmallestSizeIsLaidOutAtAFewSizes)
{
    // A letter at 1 pt that may grow back to 999 pt in a frame of 1100 pt: its sizes are
    // searched, doubling the steps and halving back, and only the sizes searched are laid out
    // and realised, not each tenth of a point on the way.
    LxFontCache::Clear();
    const uint64_t created = LxFontInstance::CreatedCount();
    auto t = FixedLongText(u"Liberation Sans", {{"A", 10}}, RECT(0, 0, 11000, 11000), 9990);
    EXPECT_EQ(t->fontInfo.size, 9846);
    // 14 doublings and 11 halvings to 9999 steps, the layouts before them (the step to see
    // whether the text can grow, the step back and the first shrink) and the two the steps end with.
    EXPECT_LE(LxWorkProbe::Read("CTextObj.FitLayouts"), 30);
    EXPECT_LE(LxFontInstance::CreatedCount() - created, 30u);
}

TEST_F(TextObjFittingTest, TextsHoldingBlocksAtTheEndsOfTheSizeRangeAreLaidOutAtAFewSizes)
{
    // A block held at the largest size while a letter grows from 1 pt in a frame of 2200 pt, as
    // stored and as typed, and one at the smallest size beside letters shrinking around a
    // picture taller than the frame: their steps are searched as a plain text's are, not taken
    // one at a time (9,000 layouts and font instances, and 370).
    const struct {
        const char* name;
        std::function<std::unique_ptr<CTextObj>()> make;
    } cases[] = {
        {"stored", [this] { return StoredText(&m_doc, "fixed_long_text_holding_a_block.lbx"); }},
        {"typed",
         [] {
             return FixedLongText(u"Liberation Sans", {{"12", 9999, 1}, {"A", 10}}, RECT(0, 0, 22000, 22000), 20000);
         }},
        {"shrinking", [] { return TextAroundPicture(2000, 10); }},
    };
    for (const auto& c : cases) {
        LxFontCache::Clear();
        const uint64_t created = LxFontInstance::CreatedCount();
        const std::unique_ptr<CTextObj> t = c.make();
        ASSERT_TRUE(t) << c.name;
        EXPECT_LE(LxWorkProbe::Read("CTextObj.FitLayouts"), 40) << c.name;
        EXPECT_LE(LxFontInstance::CreatedCount() - created, 60u) << c.name;
    }
}

TEST_F(TextObjFittingTest, ATextFarLargerThanItsFrameShrinksInAFewLayouts)
{
    // Table cells of a few points holding numbers and words at their design sizes: the steps of
    // 90 % down to the first size that fits are searched, not laid out one by one (39, 18 and
    // 32 layouts), and the text still ends at the largest size that fits: the same text starting
    // one size larger comes down to it.
    const QString words = QStringLiteral("Words that fill a frame");
    const struct {
        const char* name;
        QString chars;
        int size;
        RECT frame;
        int most;
    } cases[] = {
        {"a number at 99.9 pt in a cell of 5 x 4 pt", QStringLiteral("1234"), 999, RECT(0, 0, 50, 40), 16},
        {"a digit at 11 pt in a cell of 5 x 4 pt", QStringLiteral("7"), 110, RECT(0, 0, 50, 40), 16},
        {"wrapped words at 40 pt in a cell of 12 x 4 pt", words, 400, RECT(0, 0, 120, 40), 16},
    };
    for (const auto& c : cases) {
        const auto t = FixedLongText(u"Liberation Sans", {{c.chars, c.size}}, c.frame, c.size);
        EXPECT_LE(LxWorkProbe::Read("CTextObj.FitLayouts"), c.most) << c.name;
        const int fitted = t->fontInfo.size;
        ASSERT_LT(fitted, c.size) << c.name;
        const auto larger = FixedLongText(u"Liberation Sans", {{c.chars, fitted + 1}}, c.frame, fitted + 1);
        EXPECT_EQ(larger->fontInfo.size, fitted) << c.name;
    }
}
