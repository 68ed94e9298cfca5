/*
 * Checks how a CTextObj takes in, stores and returns text: line break and tab handling, font
 * choice by script, appending, return address fields, repeated replacement and large deletions.
 * The tests build objects through the fixture's Make, change public fields directly, then compare
 * the stored text, the runs and the layout. Text has to go in before a lock or placeholder flag is
 * set, because a locked object ignores SetText. Bidi support and the profile are process-wide
 * state, so small scope objects set them up for the tests that need them.
 */
#include "text/TextObj.h"

#include "common/QStringPrinter.h"
#include "common/SettingsSandbox.h"
#include "text/TextTestSupport.h"

#include "layout/LxDoc.h"
#include "layout/ObjectTestSupport.h"
#include "platform/LxWorkProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

namespace {

class TextContentTest : public ObjectTest {
protected:
    // The three fonts have different face names, so a test can tell from a run's face name which
    // of them was picked. With an empty string SetText is not called at all, and the object stays
    // as constructed apart from the fields set here.
    std::unique_ptr<CTextObj> Make(const QString& s = QString())
    {
        auto t = std::make_unique<CTextObj>(RECT(0, 0, 4000, 1000));
        t->fontInfo = TestFont(u"Liberation Sans");
        t->multiByteFont = TestFont(u"IPAGothic");
        t->multiByteFont.logFont.lfCharSet = SHIFTJIS_CHARSET;
        t->complexFont = TestFont(u"DejaVu Sans");
        t->complexFont.logFont.lfCharSet = ARABIC_CHARSET;
        t->layoutPending = 0;
        if (!s.isEmpty())
            t->SetText(s, 0);
        return t;
    }
    static QString Text(const CTextObj& t)
    {
        QString out;
        t.GetText(out);
        return out;
    }
};

// A switch of the process, put back when the scope ends.
struct BidiScope {
    // The initialiser runs before the constructor body, so this holds the earlier setting and not
    // the one being switched to.
    bool saved = CLxDoc::HasBidiSupport();
    explicit BidiScope(bool on) { CLxDoc::SetBidiSupport(on); }
    ~BidiScope() { CLxDoc::SetBidiSupport(saved); }
};

// The application's registry profile in a private folder, where the user information lives.
struct ReturnAddressProfile {
    // As a member it is built before the constructor body runs, so the sandbox is in place by the
    // time the registry key is set. It is destroyed after the test's last use of the profile.
    SettingsSandbox sandbox;
    ReturnAddressProfile() { LxProfile::Instance().SetRegistryKey(QStringLiteral("Cardeno")); }
    // Being static, it needs no instance to compile, but call it only while a ReturnAddressProfile
    // is alive, or the write lands outside the sandbox.
    static void Store(const QString& text)
    {
        LxProfile::Instance().WriteProfileString(QStringLiteral("Settings\\ReturnAddress"), QStringLiteral("TextData"),
                                                 text);
    }
};

}  // namespace

TEST_F(TextContentTest, SetTextKeepsOneCrAndGetTextWritesCrLf)
{
    // A CR and LF next to each other count as one break in either order, while a lone CR or LF is
    // a break by itself. "A\r\nB" comes in as 4 characters, is stored as 3 and reads back as 4, so
    // the length must follow the stored form.
    const struct {
        QString in, stored, out;
    } rows[] = {
        {QStringLiteral("A\r\nB"), QStringLiteral("A\rB"), QStringLiteral("A\r\nB")},
        {QStringLiteral("A\n\rB"), QStringLiteral("A\rB"), QStringLiteral("A\r\nB")},
        {QStringLiteral("A\nB\rC"), QStringLiteral("A\rB\rC"), QStringLiteral("A\r\nB\r\nC")},
        {QStringLiteral("A\r"), QStringLiteral("A\r"), QStringLiteral("A\r\n")},
        {QStringLiteral("a\tb"), QStringLiteral("a b"), QStringLiteral("a b")},
    };
    for (const auto& row : rows) {
        auto t = Make(row.in);
        EXPECT_EQ(t->text, row.stored) << row.in.toStdString();
        EXPECT_EQ(Text(*t), row.out) << row.in.toStdString();
        EXPECT_EQ(t->length, row.stored.size());
    }
    // Setting again replaces the whole text; a locked object keeps its own.
    auto t = Make(QStringLiteral("old"));
    t->SetText(QStringLiteral("new"), 0);
    EXPECT_EQ(t->text, QStringLiteral("new"));
    // The lock is set only now because the replacement above had to succeed first.
    t->m_nLock = LxLock::User;
    t->SetText(QStringLiteral("other"), 0);
    EXPECT_EQ(t->text, QStringLiteral("new"));
    // A placeholder block reads as empty although its runs hold characters.
    auto block = Make(QStringLiteral("Click"));
    // Set after the text, so that runs exist and the empty result can only come from the flag.
    // GetFlatText also reports the case through its FALSE return.
    block->nullBlock = 1;
    EXPECT_EQ(Text(*block), QString());
    QString flat;
    EXPECT_FALSE(block->GetFlatText(flat));
    EXPECT_EQ(flat, QString());
}

TEST_F(TextContentTest, TypedTextSwitchesFontsByScript)
{
    auto t = Make();
    // Mixes a tab with all three break spellings: CR LF, LF CR and a lone LF. The 12 typed
    // characters become 10, as each pair shrinks to one CR and the tab turns into a space.
    t->InsertTypedText(QStringLiteral("ab\tc\r\nd\n\re\nf"));
    EXPECT_EQ(t->text, QStringLiteral("ab c\rd\re\rf"));
    EXPECT_EQ(t->fontInfo.FaceName(), QStringLiteral("Liberation Sans"));

    auto jp = Make();
    // A Latin letter followed by a Hiragana one: the change of script starts a second run, which
    // takes multiByteFont.
    jp->InsertTypedText(QStringLiteral("a\u3042"));
    ASSERT_EQ(jp->runs.size(), 2u);
    EXPECT_EQ(jp->runs[0]->fontInfo.FaceName(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(jp->runs[1]->fontInfo.FaceName(), QStringLiteral("IPAGothic"));
    // The remembered font is current again afterwards.
    EXPECT_EQ(jp->fontInfo.FaceName(), QStringLiteral("Liberation Sans"));

    for (bool on : {false, true}) {
        // Declared inside the loop, so the earlier setting is back before the next pass and after
        // the last one.
        BidiScope bidi(on);
        // Liberation Sans holds Hebrew, so it counts as a complex-script font already.
        auto ar = Make();
        ar->fontInfo = TestFont(u"Nimbus Sans");
        // An Arabic letter. With bidi support on it moves to complexFont; with it off it stays in
        // the current font.
        ar->InsertTypedText(QStringLiteral("\u0628"));
        ASSERT_EQ(ar->runs.size(), 1u);
        EXPECT_EQ(ar->runs[0]->fontInfo.FaceName(), on ? QStringLiteral("DejaVu Sans") : QStringLiteral("Nimbus Sans"));
    }

    auto locked = Make(QStringLiteral("x"));
    locked->m_nLock = LxLock::User;
    locked->InsertTypedText(QStringLiteral("yz"));
    EXPECT_EQ(locked->text, QStringLiteral("x"));
}

TEST_F(TextContentTest, AppendTextOfSeparators)
{
    // One source object serves all the rows, so the loop sets its combinedChars afresh each time.
    // Its own font shows later whether the appended run kept its formatting.
    auto other = Make(QStringLiteral("Bc"));
    other->runs[0]->fontInfo = TestFont(u"DejaVu Serif");
    // A space joins the two texts by default, a line feed if joinWithLineFeed is set, and nothing
    // if the source has combinedChars. A placeholder's own "A" is dropped, leaving just "Bc".
    const struct {
        int joinWithLineFeed, nullBlock, otherCombined, locked;
        QString expected;
    } rows[] = {
        {0, 0, 0, 0, QStringLiteral("A Bc")},
        {1, 0, 0, 0, QStringLiteral("A\nBc")},
        {0, 1, 0, 0, QStringLiteral("Bc")},
        {0, 0, 1, 0, QStringLiteral("ABc")},
        {0, 0, 0, 1, QStringLiteral("A")},
    };
    for (const auto& row : rows) {
        auto t = Make(QStringLiteral("A"));
        t->joinWithLineFeed = row.joinWithLineFeed;
        t->nullBlock = row.nullBlock;
        other->combinedChars = row.otherCombined;
        t->m_nLock = row.locked ? LxLock::User : 0;
        // The caret is put at the front so that the text can only land at the end if AppendTextOf
        // goes there itself.
        t->caret = t->selStart = t->selEnd = 0;
        // The result is 2 for the locked row too, so a caller can't learn from it whether text was
        // added.
        EXPECT_EQ(t->AppendTextOf(other.get()), 2);
        EXPECT_EQ(t->text, row.expected) << row.expected.toStdString();
        EXPECT_EQ(t->nullBlock, 0);
        // The caret is where it was.
        EXPECT_EQ(t->caret, 0);
        if (!row.locked) {
            EXPECT_EQ(t->runs.back()->fontInfo.FaceName(), QStringLiteral("DejaVu Serif"));
        }
    }
}

TEST_F(TextContentTest, UserInformationFieldTakesTheReturnAddress)
{
    using LxTemplateMerge::Database, LxTemplateMerge::Field, LxTemplateMerge::UserDef, LxTemplateMerge::UserInfo;
    const auto merge = LxTemplateMerge::Make;
    ReturnAddressProfile profile;
    profile.Store(QStringLiteral("Quenral Ltd\r\n1 High St"));
    // Either the name, in any case, or the template pair UserInfo and Field is enough to make the
    // field take the address. One half of the pair is not, and either kind of lock overrides a
    // matching name.
    const struct {
        const char* what;
        QString name;
        int templateMerge, lock;
        bool taken;
    } rows[] = {
        {"named", QStringLiteral("[@INS_1]"), 0, 0, true},
        {"named in another case", QStringLiteral("[@ins_1]"), 0, 0, true},
        {"template target 3, type 3", QStringLiteral("Text3"), merge(UserInfo, Field, 7), 0, true},
        {"template target 3, another type", QString(), merge(UserInfo, UserDef, 0), 0, false},
        {"template type 3, another target", QString(), merge(Database, Field, 0), 0, false},
        {"another name", QStringLiteral("[@INS_2]"), 0, 0, false},
        {"locked by the user", QStringLiteral("[@INS_1]"), 0, LxLock::User, false},
        {"locked as created", QStringLiteral("[@INS_1]"), merge(UserInfo, Field, 0), LxLock::Created, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto t = Make(QStringLiteral("Old"));
        t->m_strName = row.name;
        t->m_nTemplateMerge = row.templateMerge;
        t->m_nLock = row.lock;
        // The result is 0 whether the field was filled or left alone, so the text and m_byMark
        // have to show which happened.
        EXPECT_EQ(t->InsertUserInfo(), 0);
        EXPECT_EQ(Text(*t), row.taken ? QStringLiteral("Quenral Ltd\r\n1 High St") : QStringLiteral("Old"));
        EXPECT_EQ(t->m_byMark, row.taken ? 1 : 0);
        if (row.taken) {
            ASSERT_FALSE(t->runs.empty());
            // The address comes in with the object's own font.
            EXPECT_EQ(t->runs[0]->fontInfo.FaceName(), QStringLiteral("Liberation Sans"));
        }
    }

    // An empty stored text, or none at all: the field empties and stays automatic.
    for (const bool stored : {true, false}) {
        profile.Store(stored ? QStringLiteral("") : QString());
        auto t = Make(QStringLiteral("Old"));
        t->m_strName = QStringLiteral("[@INS_1]");
        EXPECT_EQ(t->InsertUserInfo(), 0);
        EXPECT_EQ(Text(*t), QString());
        EXPECT_EQ(t->m_byMark, 1);
    }
}

// After the user information changed, the page's automatic fields show the new address;
// a field the user has since typed into (no mark) keeps the user's text.
TEST_F(TextContentTest, ReinsertUserInfoRefillsMarkedFields)
{
    ReturnAddressProfile profile;
    profile.Store(QStringLiteral("Old Address"));
    auto add = [this](const QString& name) {
        // The raw pointer goes to the document and stays usable here for the later checks; the
        // test does not delete it.
        CTextObj* t = Make().release();
        m_doc.AddObject(t, FALSE);
        // Cleared after AddObject and before any fill, since a locked field would refuse the
        // address.
        t->m_nLock = 0;
        t->m_strName = name;
        return t;
    };
    CTextObj* automatic = add(QStringLiteral("[@INS_1]"));
    automatic->InsertUserInfo();
    CTextObj* typedOver = add(QStringLiteral("[@INS_1]"));
    typedOver->InsertUserInfo();
    // Both fields have the same name and were filled the same way. This plain SetText clears the
    // mark, which is all that tells the refill to pass this one by.
    typedOver->SetText(QStringLiteral("Mine"), 0);
    EXPECT_EQ(typedOver->m_byMark, 0);

    profile.Store(QStringLiteral("Quenral Ltd\r\nOslo"));
    m_doc.ReinsertUserInfo();
    EXPECT_EQ(Text(*automatic), QStringLiteral("Quenral Ltd\r\nOslo"));
    EXPECT_EQ(automatic->m_byMark, 1);
    EXPECT_EQ(Text(*typedOver), QStringLiteral("Mine"));
}

// Merge values set in turn on one object (the whole text replaced each time) lay out exactly as
// the same value typed character by character into a new object with that frame, itemised, given
// the current font and laid out: in a fixed frame, shrunk to fit, with automatic length and as long
// text, and with an empty value between others.
TEST_F(TextContentTest, MergeValuesLayOutAsTheSameTextTypedIntoANewObject)
{
    // "Kim" comes once after a longer value and once after the empty one, so anything left over
    // from the previous value would show as a difference.
    const QString values[] = {QStringLiteral("22 High Street 5"), QStringLiteral("Kim"), QStringLiteral("Bartholomew 12"),
                              QString(), QStringLiteral("Kim"), QStringLiteral("Smythe-Jones, Oslo 1234")};
    for (const int mode : {1, 2, 5, 3}) {
        // This object lives through all the values of a mode, while its counterpart is built anew
        // for each value.
        auto merged = Make();
        merged->SetRect(RECT(100, 100, 1600, 500));
        merged->orgPoint = merged->fontInfo.size;
        merged->SetTextMode(mode);
        for (const QString& value : values) {
            // Copied before SetText, which may resize the frame. The new object must start from
            // the frame this one had beforehand, or the two layouts would begin from different
            // sizes.
            const RECT frame = merged->m_rect;
            merged->SetText(value, 0);

            auto typed = Make();
            typed->m_rect = frame;
            typed->orgPoint = merged->orgPoint;
            typed->SetTextMode(mode);
            TypeText(*typed, value);
            typed->Itemize();
            typed->ApplyStyleToRange(kFontStyleGroup, 0, nullptr);
            // Switched on just for this layout pass, so that the frame may follow the text length
            // as it does in SetText, and off again straight after.
            typed->autoLenActive = 1;
            typed->RecalcLayout(TRUE, TRUE, 0);
            typed->autoLenActive = 0;

            const std::string where = "mode " + std::to_string(mode) + ", \"" + value.toStdString() + "\"";
            EXPECT_EQ(merged->text, typed->text) << where;
            EXPECT_EQ(RunTexts(*merged), RunTexts(*typed)) << where;
            EXPECT_EQ(merged->m_rect, typed->m_rect) << where;
            EXPECT_EQ(merged->textRect, typed->textRect) << where;
            EXPECT_EQ(merged->fitScale, typed->fitScale) << where;
            // Stops the test on a mismatch, because the loop below indexes both lists with one
            // counter.
            ASSERT_EQ(merged->lineRuns.size(), typed->lineRuns.size()) << where;
            for (size_t r = 0; r < merged->lineRuns.size(); ++r) {
                const CLxString& a = *merged->lineRuns[r];
                const CLxString& b = *typed->lineRuns[r];
                EXPECT_TRUE(a.fontInfo == b.fontInfo) << where;
                EXPECT_EQ(a.glyphs, b.glyphs) << where;
                EXPECT_EQ(a.advances, b.advances) << where;
                EXPECT_EQ(a.clusters, b.clusters) << where;
                EXPECT_EQ(a.charExtra, b.charExtra) << where;
                EXPECT_EQ(std::tie(a.width, a.height, a.ascent, a.leftOverhang, a.rightOverhang, a.penX, a.penY),
                          std::tie(b.width, b.height, b.ascent, b.leftOverhang, b.rightOverhang, b.penX, b.penY))
                    << where;
            }
        }
    }
}

// A value that a layout cut into thousands of runs is replaced, or cut into, by one walk over
// its runs: the steps stay within the runs however many go.
TEST_F(TextContentTest, DeletingAcrossThousandsOfRunsStepsOverEachRunOnce)
{
    QString value;
    for (int i = 0; i < 2000; ++i)
        value += QStringLiteral("line %1\r").arg(i, 4, 10, QLatin1Char('0'));
    const qsizetype line = 10;  // "line 0000" and its CR
    const struct {
        const char* name;
        qsizetype from, to;  // the selection; to -1: the whole text replaced by SetText
    } rows[] = {
        {"the whole value replaced", 0, -1},
        {"runs cut at both ends", 500 * line + 3, 1500 * line + 5},
        {"whole runs from the start", 0, 1200 * line},
        {"within one run", 1999 * line + 1, 1999 * line + 4},
    };
    const auto laidOut = Make(value);
    const int64_t runs = int64_t(laidOut->runs.size());
    // One run per line. The step limit below means something only if the layout really did split
    // the value this far.
    ASSERT_EQ(runs, 2000);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row works on its own clone, so the costly layout is done once and no row sees
        // another's deletion. The smart pointer owns the clone; t only borrows it.
        const LxObjPtr copy = laidOut->Clone();
        auto* t = static_cast<CTextObj*>(copy.get());
        // Reset after cloning and just before the deletion, so the count covers this row alone.
        LxWorkProbe::Find("CTextObj.DeleteSteps").Reset();
        QString expected = value;
        if (row.to < 0) {
            t->SetText(QStringLiteral("new"), 0);
            expected = QStringLiteral("new");
        } else {
            t->selStart = int(row.from);
            t->selEnd = int(row.to);
            EXPECT_EQ(t->DeleteSelection(), 1);
            expected.remove(row.from, row.to - row.from);
        }
        // In the second row, a walk that started over from the first run for each of the roughly
        // 1000 removed ones would pass the 500 kept runs every time, about 500000 steps against a
        // limit of 2000.
        EXPECT_LE(LxWorkProbe::Read("CTextObj.DeleteSteps"), runs);
        EXPECT_EQ(t->text, expected);
        // The runs must spell out the same text as the flat string, which would fail if a cut
        // trimmed one and not the other.
        EXPECT_EQ(RunTexts(*t).join(QString()), expected);
        // A run whose characters are all deleted has to go too, not stay behind empty.
        for (const CLxString* run : t->RunPointers())
            EXPECT_GT(run->GetSize(), 0);
        EXPECT_EQ(t->lineRuns.size(), t->runs.size());
    }
}
