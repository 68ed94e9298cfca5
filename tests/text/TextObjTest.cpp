/*
 * Checks CTextObj from its smallest parts up to whole editing sessions: the five mode fields
 * behind a text mode, construction, cloning and style copying, then typing, deleting, itemising
 * into runs, visual line order and numbering areas. The editing tests type through TypeText, which
 * inserts at the caret, then place caret, selStart and selEnd by hand and compare text, runs and
 * lineRuns. Runs hold the characters in reading order, while lineRuns points at the same runs in
 * the order they stand on the line, and ExpectInvariants checks that these views agree. Tests that
 * write profile settings create a SettingsSandbox first, and the one about panel options also
 * empties the shared panel list, so that a new panel meets the new value.
 */
#include "text/TextObj.h"

#include "common/QStringPrinter.h"
#include "common/SettingsSandbox.h"
#include "text/TextTestSupport.h"

#include "layout/LxObjCodes.h"
#include "layout/LxPanelList.h"
#include "platform/LxProfile.h"
#include "text/TextPanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// All five are int and the tables fill them by position, so a changed order here would compile and
// silently alter the meaning of each row.
struct ModeFields {
    int control, shrink, autoLF, aspectNormal, clipFrame;
};

// Writes the fields directly and not through SetTextMode, so a test can start from combinations
// that no mode produces.
void SetFields(CTextObj& t, const ModeFields& f)
{
    t.control = f.control;
    t.shrink = f.shrink;
    t.autoLF = f.autoLF;
    t.aspectNormal = f.aspectNormal;
    t.clipFrame = f.clipFrame;
}

// Values are listed in the declaration order of ModeFields, which the positional initialisation
// relies on.
ModeFields FieldsOf(const CTextObj& t)
{
    return {t.control, t.shrink, t.autoLF, t.aspectNormal, t.clipFrame};
}

// Used inside EXPECT_TRUE, so a failure shows no field values; the callers in the table loop
// stream the mode number to tell the row.
bool operator==(const ModeFields& a, const ModeFields& b)
{
    return a.control == b.control && a.shrink == b.shrink && a.autoLF == b.autoLF && a.aspectNormal == b.aspectNormal &&
           a.clipFrame == b.clipFrame;
}

}  // namespace

// Compares GetTextMode with a second, independent statement of the rule over 6 x 16 = 96
// combinations, so a changed precedence among the flags shows up at once.
TEST(CTextObj, GetTextModeOverEveryControlAndFlagCombination)
{
    CTextObj t;
    // The branches below name four control constants, so at least two of the six values match none
    // of them and must give mode 0 whatever the flags are.
    for (int control = 0; control <= 5; ++control) {
        for (int flags = 0; flags < 16; ++flags) {
            // One bit for each flag: flags 5 is binary 0101 and gives shrink 1, autoLF 0, aspect
            // 1, clip 0.
            const int shrink = flags & 1, autoLF = (flags >> 1) & 1, aspect = (flags >> 2) & 1, clip = (flags >> 3) & 1;
            SetFields(t, {control, shrink, autoLF, aspect, clip});
            int expected = 0;
            // In a fixed frame autoLF decides first, then clip, then aspect. With autoLF clear and
            // both clip and aspect set the mode is 1, not 2; with autoLF set, clip and aspect no
            // longer count and shrink alone picks 6 or 3.
            if (control == CTextObj::FIXEDFRAME)
                expected = autoLF ? (shrink ? 6 : 3) : clip ? 1 : aspect ? 2 : 4;
            else if (control == CTextObj::LONGTEXT)
                expected = 3;
            else if (control == CTextObj::AUTOLEN)
                expected = 5;
            else if (control == CTextObj::LONGTEXTFIXED)
                expected = 7;
            EXPECT_EQ(t.GetTextMode(), expected) << control << " " << flags;
        }
    }
}

TEST(CTextObj, SetTextModeWritesTheTableAndReadsBack)
{
    using C = CTextObj;
    // mode, fields afterwards (from a start of FIXEDFRAME with every flag clear but aspect).
    const struct {
        int mode;
        ModeFields after;
        int readBack;
    } rows[] = {
        {1, {C::FIXEDFRAME, 0, 0, 1, 1}, 1},    {2, {C::FIXEDFRAME, 1, 0, 1, 0}, 2},
        {3, {C::LONGTEXT, 0, 1, 1, 0}, 3},      {4, {C::FIXEDFRAME, 1, 0, 0, 0}, 4},
        {5, {C::AUTOLEN, 1, 0, 1, 0}, 5},       {6, {C::FIXEDFRAME, 1, 1, 1, 0}, 6},
        {7, {C::LONGTEXTFIXED, 1, 1, 1, 0}, 7}, {0, {C::FREE, 0, 0, 1, 0}, 0},
        {8, {C::FREE, 0, 0, 1, 0}, 0},          {-1, {C::FREE, 0, 0, 1, 0}, 0},
    };
    // Each row gets its own object, so what one mode leaves behind cannot help the next row pass.
    for (const auto& row : rows) {
        CTextObj t;
        // Shrink and autoLF start set, so the rows that expect 0 for them prove that SetTextMode
        // clears them and does not merely leave them alone.
        SetFields(t, {C::FIXEDFRAME, 1, 1, 1, 0});
        t.SetTextMode(row.mode);
        EXPECT_TRUE(FieldsOf(t) == row.after) << row.mode;
        // Modes 8 and -1 end as FREE and read back as 0, so the number put in is not always the
        // number read.
        EXPECT_EQ(t.GetTextMode(), row.readBack) << row.mode;
    }
    // Out of range keeps aspectNormal as it is, clear or set.
    CTextObj t;
    // The table rows for modes 0, 8 and -1 start with aspectNormal 1; this start has it at 0 and
    // clipFrame at 1, which shows that the first is left alone while the second is cleared.
    SetFields(t, {C::FIXEDFRAME, 1, 1, 0, 1});
    t.SetTextMode(42);
    EXPECT_TRUE(FieldsOf(t) == (ModeFields{C::FREE, 0, 0, 0, 0}));
    // Mode 3 with clipFrame set: a fixed frame that breaks lines, still mode 3.
    SetFields(t, {C::FREE, 1, 0, 0, 1});
    // Mode 3 has two encodings: LONGTEXT when clipFrame is clear, as in the table, and FIXEDFRAME
    // with autoLF when it is set. GetTextMode gives 3 for the second one because autoLF is looked
    // at before clipFrame.
    t.SetTextMode(3);
    EXPECT_TRUE(FieldsOf(t) == (ModeFields{C::FIXEDFRAME, 0, 1, 1, 1}));
    EXPECT_EQ(t.GetTextMode(), 3);
    // All three hold at once here, so code that asks IsLongText must not conclude that control is
    // LONGTEXT.
    EXPECT_TRUE(t.IsLongText());
    EXPECT_TRUE(t.IsFixedLongText());
    EXPECT_TRUE(t.IsFixedNoShrink());
}

TEST(CTextObj, RectangleConstructorStartsFreeWithShrinkAndNoOutline)
{
    CTextObj t(RECT(100, 200, 1100, 700));
    EXPECT_EQ(t.GetTextMode(), 0);
    EXPECT_EQ(t.control, CTextObj::FREE);
    EXPECT_EQ(t.shrink, 1);
    EXPECT_EQ(t.autoLF, 0);
    EXPECT_EQ(t.clipFrame, 0);
    EXPECT_EQ(t.m_pen.lopnStyle, UINT(PS_NULL));
    EXPECT_EQ(t.m_brush.lbStyle, UINT(BS_NULL));
    EXPECT_EQ(t.m_nFillKind, 0);
    EXPECT_EQ(t.m_nLock, 0);
    // A new object still waits for its layout; the clone and the style copy further down are
    // expected to end with this flag at 0.
    EXPECT_EQ(t.layoutPending, 1);
    EXPECT_EQ(t.textRect, RECT(100, 200, 1100, 700));
    // The origin point starts out equal to the font size, so a different default size moves both.
    EXPECT_EQ(t.orgPoint, t.fontInfo.size);
    EXPECT_EQ(t.GetCapabilities(0xFFFFFFFFu), 0x333Fu);
    EXPECT_EQ(CTextObj::s_fullDigitZero, 0xFF10);
    EXPECT_EQ(CTextObj::s_ideographicSpace, 0x3000);

    CTextObj plain;
    EXPECT_EQ(plain.textRect, RECT(0, 0, 0, 0));
    EXPECT_EQ(plain.verticalAlignment, 1);
    EXPECT_EQ(plain.reservedA, -1);
    EXPECT_EQ(plain.fitScale, 10000);
}

TEST(CTextObj, PanelModeOptionsComeFromTheProfile)
{
    SettingsSandbox sandbox;
    // With the list emptied, the next CTextObj brings a new text panel into being, and that one
    // takes up the value written below. A panel left over from an earlier test could still hold
    // the old option.
    CLxPanelList::Instance().DeleteAll();
    LxProfile::Instance().WriteProfileInt(QStringLiteral("Objects\\Text\\DefOption3"), QStringLiteral("Font Aspect"), 1);
    {
        CTextObj t;
        EXPECT_EQ(t.aspectNormal, 1);
        EXPECT_EQ(t.shrink, 0);
        EXPECT_EQ(t.autoLF, 0);
        EXPECT_EQ(t.clipFrame, 0);
        ASSERT_NE(CTextObj::TextPanel(), nullptr);
        EXPECT_EQ(t.GetPanel(), CTextObj::TextPanel());
        EXPECT_EQ(CLxPanelList::Instance().FindPanel(RUNTIME_CLASS(CTextPanel)), CTextObj::TextPanel());
    }
    // The panel now in the list was made while the setting was 1, so it has to go before the value
    // 0 can show in a new object.
    CLxPanelList::Instance().DeleteAll();
    LxProfile::Instance().WriteProfileInt(QStringLiteral("Objects\\Text\\DefOption3"), QStringLiteral("Font Aspect"), 0);
    CTextObj t;
    EXPECT_EQ(t.aspectNormal, 0);
    CLxPanelList::Instance().DeleteAll();
}

TEST(CTextObj, CloneOwnsCopiesOfRunsAndEmbeddedObjects)
{
    auto source = std::make_unique<CTextObj>(RECT(0, 0, 1000, 500));
    auto plainRun = std::make_unique<CLxString>(source->fontInfo);
    plainRun->SetString(QStringLiteral("ab"));
    auto objectRun = std::make_unique<CLxString>(source->fontInfo);
    objectRun->SetString(QString(QChar(CLxString::kObjectChar)));
    auto* nested = new CTextObj(RECT(0, 0, 100, 100));
    nested->combinedChars = 1;
    // The runs are put together by hand here, so the parent has to be set by hand too; InsertChar
    // does this itself for an object it is given.
    nested->m_pParent = source.get();
    objectRun->SetEmbeddedObject(nested);
    // Kept as a bare address because the run itself moves into source; it is only compared, to
    // prove that the clone made a run of its own.
    const CLxString* const plainRunAt = plainRun.get();
    source->runs.push_back(std::move(plainRun));
    source->runs.push_back(std::move(objectRun));
    // Text and length are kept in step with the runs by hand: two letters and one object character
    // make 3.
    source->text = QStringLiteral("ab") + QChar(CLxString::kObjectChar);
    source->length = 3;
    // The end is exclusive, so {0, 2} covers just "ab".
    source->numAreas = {{0, 2}};

    LxObjPtr clone = source->Clone();
    auto* copy = dynamic_cast<CTextObj*>(clone.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->runs.size(), 2u);
    EXPECT_NE(copy->runs[0].get(), plainRunAt);
    EXPECT_EQ(copy->runs[0]->GetString(), QStringLiteral("ab"));
    CLxObj* copiedObject = copy->runs[1]->GetEmbeddedObject();
    ASSERT_NE(copiedObject, nullptr);
    EXPECT_NE(copiedObject, nested);
    // The copied object must name the copy as its parent; a pointer taken over from the source
    // would dangle once the source is gone.
    EXPECT_EQ(copiedObject->m_pParent, copy);
    EXPECT_EQ(copy->text, source->text);
    EXPECT_EQ(copy->length, 3);
    EXPECT_EQ(copy->numAreas.size(), 1u);
    // The line order has to point into the copy's own runs, since pointers to the source's runs
    // would outlive their owner.
    EXPECT_EQ(copy->lineRuns, copy->RunPointers());
    EXPECT_EQ(copy->layoutPending, 0);

    // Destroying the copy first brings out any ownership shared with the source: the checks below
    // then read runs that must still exist.
    clone.reset();
    // The source still owns intact runs (ASan reports any use of freed memory here).
    EXPECT_EQ(source->runs[0]->GetString(), QStringLiteral("ab"));
    EXPECT_EQ(source->runs[1]->GetEmbeddedObject(), nested);
    EXPECT_EQ(nested->m_pParent, source.get());
}

TEST(CTextObj, CopyStyleFromAnotherClassCopiesOnlyTheFontPart)
{
    CTextObj t(RECT(0, 0, 100, 100));
    t.control = CTextObj::FIXEDFRAME;
    t.charSpace = 20;
    // A CFontObj has no text mode or character spacing to give, so control and charSpace must come
    // through the full mask unchanged.
    CFontObj other(RECT(0, 0, 10, 10));
    other.fontInfo.SetSize(333);
    t.CopyStyle(&other, 0xFFFFFFFFu);
    EXPECT_EQ(t.control, CTextObj::FIXEDFRAME);
    EXPECT_EQ(t.charSpace, 20);

    // Between two text objects the paragraph fields travel as well: alignment, line spacing and
    // the fields behind mode 6.
    CTextObj source;
    source.horizontalAlignment = CTextObj::RIGHT;
    source.lineSpace = 50;
    source.SetTextMode(6);
    EXPECT_EQ(t.CopyStyle(&source, 0xFFFFFFFFu), 1);
    EXPECT_EQ(t.horizontalAlignment, CTextObj::RIGHT);
    EXPECT_EQ(t.lineSpace, 50);
    EXPECT_EQ(t.GetTextMode(), 6);
    EXPECT_EQ(t.layoutPending, 0);
}

namespace {

void Type(CTextObj& t, const QString& chars)
{
    TypeText(t, chars);
}

// States what must hold after any edit: run sizes add up to length, run texts joined give text, a
// CR ends its run, an object character has a run to itself, and the caret and selection lie within
// 0 to length.
void ExpectInvariants(const CTextObj& t)
{
    int sum = 0;
    QString chars;
    for (const CLxString* run : t.RunPointers()) {
        sum += run->GetSize();
        chars += run->GetString();
        // Finds the first CR, so a second one in the same run is caught too: in "a CR b CR" the
        // first is at 1 while the last index is 3.
        const int cr = run->GetString().indexOf(QChar(CLxString::kCR));
        EXPECT_TRUE(cr < 0 || cr == run->GetSize() - 1) << run->GetString().toStdString();
        if (run->GetString().contains(QChar(CLxString::kObjectChar))) {
            EXPECT_EQ(run->GetSize(), 1);
        }
    }
    EXPECT_EQ(t.length, sum);
    EXPECT_EQ(t.text, chars);
    // A position equal to length is valid, as it stands behind the last character.
    for (int v : {t.caret, t.selStart, t.selEnd}) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, t.length);
    }
    // An index of runs.size() would mean that a line still points at a run the object no longer
    // holds.
    for (const CLxString* run : t.lineRuns)
        EXPECT_NE(t.RunIndex(run), t.runs.size());
}

// A size 100 larger is enough to keep a run from joining its neighbours, which share one run only
// while their fonts are equal.
CLxFontInfo OtherFont(const CLxFontInfo& base)
{
    CLxFontInfo f = base;
    f.SetSize(base.size + 100);
    return f;
}

}  // namespace

// Each row edits a new object, then the common part checks the resulting runs and the invariants.
// Rows with result 0 leave their DeleteSelection to the loop; rows with -1 have either called it
// themselves or do not need it.
TEST(CTextObj, EditingScenarios)
{
    const QString cr{QChar(CLxString::kCR)};
    const struct {
        const char* name;
        std::function<void(CTextObj&)> act;
        QStringList runs;
        int result;  // of the last operation, -1 when not checked
    } rows[] = {
        {"A CR B", [&](CTextObj& t) { Type(t, QStringLiteral("A") + cr + u'B'); }, {QStringLiteral("A") + cr, "B"}, -1},
        {"other font in the middle",
         [](CTextObj& t) {
             Type(t, "abcd");
             // All three positions move together to leave an empty selection at 2, so the new
             // character splits "abcd" and replaces nothing.
             t.caret = t.selStart = t.selEnd = 2;
             t.fontInfo = OtherFont(t.fontInfo);
             t.InsertChar(u'X', nullptr, 0xFFFF);
         },
         {"ab", "X", "cd"}, -1},
        {"delete whole runs",
         [&](CTextObj& t) {
             Type(t, QStringLiteral("ab") + cr + "cd" + cr + "ef");
             // The characters are a0 b1 CR2 c3 d4 CR5 e6 f7, so 3 to 6 takes exactly the run "cd
             // CR" and its neighbours stay whole.
             t.selStart = 3;
             t.selEnd = 6;
             EXPECT_EQ(t.DeleteSelection(), 1);
         },
         {QStringLiteral("ab") + cr, "ef"}, -1},
        {"delete everything",
         [&](CTextObj& t) {
             Type(t, QStringLiteral("ab") + cr + "cd");
             t.SelectAllText();
             EXPECT_EQ(t.DeleteSelection(), 1);
         },
         {}, -1},
        {"empty selection deletes nothing", [](CTextObj& t) { Type(t, "ab"); }, {"ab"}, 0},
        {"locked object deletes nothing",
         [](CTextObj& t) {
             Type(t, "ab");
             t.SelectAllText();
             // The lock goes on after typing and selecting, so the refusal comes from
             // DeleteSelection and not from an edit before it.
             t.m_nLock = 1;
         },
         {"ab"}, 0},
        {"tone mark at paragraph start", [&](CTextObj& t) { Type(t, QStringLiteral("a") + cr + QChar(0x0E48)); },
         {QStringLiteral("a") + cr}, -1},
        {"tone after tone", [](CTextObj& t) { Type(t, QString::fromUtf16(u"\u0E01\u0E48\u0E48")); }, {QString::fromUtf16(u"\u0E01\u0E48")}, -1},
        {"sign after sign", [](CTextObj& t) { Type(t, QString::fromUtf16(u"\u0E01\u0E31\u0E34")); }, {QString::fromUtf16(u"\u0E01\u0E31")}, -1},
        {"null block keeps the first character",
         [](CTextObj& t) {
             Type(t, "placeholder");
             t.nullBlock = 1;
             // The caret stands in the middle of the placeholder, yet all of it must give way to
             // the first typed character, not only the part on one side of the caret.
             t.caret = 5;
             Type(t, "x");
             EXPECT_EQ(t.nullBlock, 0);
         },
         {"x"}, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CTextObj t(RECT(0, 0, 2000, 1000));
        row.act(t);
        if (row.result >= 0) {
            EXPECT_EQ(t.DeleteSelection(), row.result);
        }
        EXPECT_EQ(RunTexts(t), row.runs);
        ExpectInvariants(t);
    }
}

TEST(CTextObj, RefusedThaiCharacterReportsZeroAndEmbeddedObjectsStandAlone)
{
    CTextObj t(RECT(0, 0, 2000, 1000));
    Type(t, "ab");
    EXPECT_EQ(t.InsertChar(0x0E48, nullptr, 0xFFFF), 0);  // tone mark after a Latin letter at index 2
    t.caret = t.selStart = t.selEnd = 0;
    EXPECT_EQ(t.InsertChar(0x0E48, nullptr, 0xFFFF), 0);
    EXPECT_EQ(t.text, QStringLiteral("ab"));

    // Position 1 lies inside the run "ab", so the object character has to cut it into "a" and "b"
    // to get a run of its own.
    t.caret = t.selStart = t.selEnd = 1;
    auto* block = new CTextObj(RECT(0, 0, 100, 100));
    EXPECT_EQ(t.InsertChar(CLxString::kObjectChar, block, 0xFFFF), 2);
    EXPECT_EQ(RunTexts(t), (QStringList{"a", QString(QChar(CLxString::kObjectChar)), "b"}));
    EXPECT_EQ(block->m_pParent, &t);
    ExpectInvariants(t);
    t.SetChar(1, u'z');  // replacing the object's character deletes it (ASan checks the block)
    EXPECT_EQ(t.runs[1]->GetEmbeddedObject(), nullptr);
    EXPECT_EQ(t.text, QStringLiteral("azb"));
}

TEST(CTextObj, ItemisationCutsRunsAndOrdersThemVisually)
{
    SettingsSandbox sandbox;
    CTextObj t(RECT(0, 0, 4000, 1000));
    // One face that holds both Latin and Hebrew letters, so the cut comes from the change of
    // script and direction and not from a missing glyph.
    t.fontInfo.SetFaceName(u"DejaVu Sans");
    const QString hebrew = QString::fromUtf16(u"\u05D0\u05D1\u05D2");
    Type(t, QStringLiteral("abc") + hebrew);
    t.Itemize();
    ASSERT_EQ(RunTexts(t), (QStringList{"abc", hebrew}));
    EXPECT_FALSE(t.runs[0]->IsRightToLeft());
    EXPECT_TRUE(t.runs[1]->IsRightToLeft());
    EXPECT_EQ(t.itemCount, 2);
    EXPECT_EQ(t.lineRuns, t.RunPointers());  // left-to-right base: Latin first, then Hebrew

    // A paragraph's CR run is last of its line, after a right-to-left run.
    const QString cr{QChar(CLxString::kCR)};
    CTextObj p(RECT(0, 0, 4000, 1000));
    p.fontInfo.SetFaceName(u"DejaVu Sans");
    Type(p, hebrew + "x" + cr + "y");
    p.runs[0]->fontInfo = OtherFont(p.fontInfo);  // keeps the Hebrew run apart from "x" CR
    p.Itemize();
    ASSERT_EQ(p.runs.size(), 3u);
    // The list holds the runs of both lines one after the other: the first two entries are the
    // first line, the third is "y" on the second.
    ASSERT_EQ(p.lineRuns.size(), 3u);
    EXPECT_EQ(p.lineRuns[1]->GetString(), QStringLiteral("x") + cr);
    EXPECT_EQ(p.lineRuns[2]->GetString(), QStringLiteral("y"));
}

TEST(CTextObj, RightToLeftDocumentKeepsALatinLineLeftToRight)
{
    SettingsSandbox sandbox;
    // The object has no document, so its base direction comes from this setting, which must be
    // written before Itemize.
    LxProfile::Instance().WriteProfileInt(QStringLiteral("Layout Settings"), QStringLiteral("RTLMode"), 1);
    CTextObj t(RECT(0, 0, 4000, 1000));
    Type(t, "ab");
    t.runs[0]->fontInfo = OtherFont(t.fontInfo);
    t.fontInfo = t.runs[0]->fontInfo;
    // The two sizes differ by 50, which keeps "ab" and "cd" as two runs; a single run would say
    // nothing about their order.
    t.fontInfo.SetSize(t.fontInfo.size + 50);
    Type(t, "cd");
    t.Itemize();
    ASSERT_EQ(RunTexts(t), (QStringList{"ab", "cd"}));
    EXPECT_EQ(t.lineRuns, t.RunPointers());
    EXPECT_FALSE(t.runs[0]->IsRightToLeft());

    // With a right-to-left base, the Latin item read first stands right of the Hebrew one.
    CTextObj mixed(RECT(0, 0, 4000, 1000));
    mixed.fontInfo.SetFaceName(u"DejaVu Sans");
    const QString hebrew = QString::fromUtf16(u"\u05D0\u05D1\u05D2");
    Type(mixed, QStringLiteral("abc") + hebrew);
    mixed.Itemize();
    ASSERT_EQ(RunTexts(mixed), (QStringList{"abc", hebrew}));
    ASSERT_EQ(mixed.lineRuns.size(), 2u);
    // The runs stay in reading order while the line order is reversed: Hebrew stands on the left,
    // Latin on the right.
    EXPECT_EQ(mixed.lineRuns[0], mixed.runs[1].get());
    EXPECT_EQ(mixed.lineRuns[1], mixed.runs[0].get());
}

// The base direction without a document follows the "RTLMode" setting through every way it
// changes while the program runs: the Latin item stands left of the Hebrew one only while the
// setting is off.
TEST(CTextObj, BaseDirectionFollowsTheRightToLeftSetting)
{
    SettingsSandbox sandbox;
    LxProfile& profile = LxProfile::Instance();
    const QString section = QStringLiteral("Layout Settings"), entry = QStringLiteral("RTLMode");
    // Builds and itemises a new object on each call, so the answer reflects the setting of that
    // moment. The size check also keeps the index below from reading an empty list.
    const auto latinFirst = [] {
        CTextObj t(RECT(0, 0, 4000, 1000));
        t.fontInfo.SetFaceName(u"DejaVu Sans");
        Type(t, QStringLiteral("abc") + QString::fromUtf16(u"\u05D0\u05D1\u05D2"));
        t.Itemize();
        return t.lineRuns.size() == 2 && t.lineRuns[0] == t.runs[0].get();
    };
    EXPECT_TRUE(latinFirst());
    ASSERT_TRUE(profile.WriteProfileInt(section, entry, 1));
    EXPECT_FALSE(latinFirst()) << "written to the INI file";
    // The profile now works on the registry, which has no entry yet; the 1 written to the INI file
    // must go on counting.
    profile.SetRegistryKey(QStringLiteral("Lumarix"));
    EXPECT_FALSE(latinFirst()) << "the registry holds no value";
    // Written past the profile, so a value that the profile or the text code had remembered would
    // show here as a wrong answer.
    ASSERT_TRUE(LxRegistry::Instance().WriteDword(HKEY_CURRENT_USER, profile.SectionKeyPath(section), entry, 0));
    EXPECT_TRUE(latinFirst()) << "written to the registry";
    ASSERT_TRUE(profile.WriteProfileInt(section, entry, 1));
    EXPECT_FALSE(latinFirst()) << "written through the profile";
    // The new instance is back on the INI file, which still holds the 1 from the first write. From
    // here on Instance() is asked again, since the reference above belongs to the instance before
    // the reset.
    LxProfile::ResetInstance();
    EXPECT_FALSE(latinFirst()) << "a new profile reads the INI file";
    ASSERT_TRUE(LxProfile::Instance().WriteProfileInt(section, entry, 0));
    EXPECT_TRUE(latinFirst()) << "written to the INI file again";
}

TEST(CTextObj, DigitsTakeNativeFormsAfterTheLocaleChanges)
{
    CTextObj t(RECT(0, 0, 4000, 1000));
    t.fontInfo.SetFaceName(u"DejaVu Sans");
    Type(t, QString::fromUtf16(u"\u0628\u0628 12"));
    // The default locale belongs to the whole process. Only EXPECT checks follow, which do not
    // leave the test, so the line that puts it back is reached even after a failure.
    const QLocale old;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    t.Itemize();
    auto digitZeroOfLast = [&] { return t.runs.back()->analysis.digitZero; };
    EXPECT_EQ(digitZeroOfLast(), 0);
    QLocale::setDefault(QLocale(QStringLiteral("ar_EG")));
    t.Itemize();
    // 0x0660 is the Arabic-Indic digit zero. The same object is itemised twice, so the locale must
    // be looked up again on each pass and not kept from the first.
    EXPECT_EQ(digitZeroOfLast(), 0x0660);
    QLocale::setDefault(old);
}

TEST(CTextObj, ChangeRunSizesByTenThousandthsOfOneIsNoChange)
{
    CTextObj t(RECT(0, 0, 4000, 1000));
    Type(t, "ab");
    const int size = t.runs[0]->fontInfo.size;
    // 10000 stands for a factor of one and reports 0 for no change; 5000 halves the size and
    // reports 1, in the runs and in the object's own font alike.
    EXPECT_EQ(t.ChangeRunSizes(0x100, 0x80, 10000), 0);
    EXPECT_EQ(t.runs[0]->fontInfo.size, size);
    EXPECT_EQ(t.ChangeRunSizes(0x100, 0x80, 5000), 1);
    EXPECT_EQ(t.runs[0]->fontInfo.size, size / 2);
    EXPECT_EQ(t.fontInfo.size, size / 2);
}

TEST(CTextObj, StepNumberingTable)
{
    const QString fz = QString(QChar(0xFF10)), f9 = QString(QChar(0xFF19)), f1 = QString(QChar(0xFF11));
    // The width never changes. A carry passes over a character that does not count ("1-9" to
    // "2-0"), fills a leading space (" 9" to "10"), and is dropped at the front ("999" to "000",
    // "zz" to "aa"); counting down turns a leading zero back into a space if a space stood before
    // it (" 10" to "  9").
    const struct {
        QString before;
        int steps;
        QString after;
    } rows[] = {
        {"0099", 1, "0100"}, {"0100", -1, "0099"}, {" 9", 1, "10"},  {" 10", -1, "  9"}, {"AZ", 1, "BA"},
        {"zz", 1, "aa"},     {"1-9", 1, "2-0"},    {fz + f9, 1, f1 + fz}, {"005", -3, "002"}, {"999", 1, "000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.before.toStdString() + " " + std::to_string(row.steps));
        CTextObj t(RECT(0, 0, 4000, 1000));
        Type(t, QStringLiteral("No.") + row.before);
        // Position 3 is just behind "No.", so the area covers the number alone and the prefix must
        // stay as typed.
        t.selStart = 3;
        t.selEnd = t.length;
        t.AddNumberingArea();
        t.StepNumbering(row.steps);
        EXPECT_EQ(t.text, QStringLiteral("No.") + row.after);
        ExpectInvariants(t);
    }
    CTextObj t(RECT(0, 0, 4000, 1000));
    Type(t, "12");
    t.SelectAllText();
    t.AddNumberingArea();
    t.StepNumbering(0);
    EXPECT_EQ(t.text, QStringLiteral("12"));
    EXPECT_TRUE(t.lineRuns.empty());  // no layout ran
    t.StepNumbering(1);
    EXPECT_EQ(t.text, QStringLiteral("13"));
    EXPECT_FALSE(t.lineRuns.empty());
    // Positions -1 and 5 lie outside the two characters; StepChar answers 0 and leaves the text
    // alone.
    EXPECT_EQ(t.StepChar(-1, 1, 0), 0);
    EXPECT_EQ(t.StepChar(5, 1, 0), 0);
    EXPECT_EQ(t.text, QStringLiteral("13"));
}

TEST(CTextObj, NumberingAreasFollowInsertionAndDeletion)
{
    CTextObj t(RECT(0, 0, 4000, 1000));
    Type(t, "ab12cd");
    t.selStart = 2;
    t.selEnd = 4;
    t.AddNumberingArea();
    // Reads the area anew at each call, since every insertion may have moved it.
    auto area = [&] { return std::make_pair(t.numAreas[0].begin, t.numAreas[0].end); };
    t.caret = t.selStart = t.selEnd = 2;  // just before: moves
    Type(t, "x");
    EXPECT_EQ(area(), std::make_pair(3, 5));
    t.caret = t.selStart = t.selEnd = 5;  // at its end: unchanged
    Type(t, "y");
    EXPECT_EQ(area(), std::make_pair(3, 5));
    // The text is now "abx12ycd" and 4 lies between the 1 and the 2, so the area grows by one to
    // 3..6.
    t.caret = t.selStart = t.selEnd = 4;  // inside: grows
    Type(t, "z");
    EXPECT_EQ(area(), std::make_pair(3, 6));
    t.selStart = 2;
    t.selEnd = 7;  // covers all of its characters: removed
    t.DeleteSelection();
    EXPECT_TRUE(t.numAreas.empty());
    EXPECT_EQ(t.QueryInt(LxQuery::HoldsNumbering), 0);
}

TEST(CTextObj, NumberingQueriesOverSelections)
{
    CTextObj t(RECT(0, 0, 4000, 1000));
    Type(t, "ab12");
    auto* block = new CTextObj(RECT(0, 0, 100, 100));
    // This flag tells a block that can be numbered from the other embedded object, which leaves it
    // clear.
    block->combinedChars = 1;
    Type(*block, "07");
    t.InsertChar(CLxString::kObjectChar, block, 0xFFFF);  // index 4
    auto* other = new CTextObj(RECT(0, 0, 100, 100));
    t.InsertChar(CLxString::kObjectChar, other, 0xFFFF);  // index 5, not a block
    Type(t, "cd");
    t.selStart = 2;
    t.selEnd = 4;
    t.AddNumberingArea();  // over "12"
    EXPECT_EQ(t.QueryInt(LxQuery::HoldsNumbering), 1);

    // The text is a b 1 2 block object c d, at 0 to 7. In can, 2 goes with a selection that takes
    // in the whole area, 1 with one where an area could be made, and 0 with the rest; state is 2
    // only for the block alone.
    const struct {
        int start, end, can, state;
    } rows[] = {
        {1, 1, 0, 0},  // empty
        {2, 4, 2, 1},  // exactly the area
        {3, 6, 0, 0},  // begins inside the area
        {0, 2, 1, 1},  // plain letters
        {0, 5, 2, 0},  // holds the area
        {4, 5, 1, 2},  // the block alone
        {5, 6, 0, 0},  // another embedded object
        {6, 8, 1, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.start) + ".." + std::to_string(row.end));
        t.selStart = row.start;
        t.selEnd = row.end;
        EXPECT_EQ(t.QueryInt(LxQuery::CanMakeNumberArea), row.can);
        EXPECT_EQ(t.QueryInt(LxQuery::TextNumberingState), row.state);
    }

    // An area at the block steps the block's own text.
    t.selStart = 4;
    t.selEnd = 5;
    // With only the block selected the new area goes into the block, as 0..2 over "07", and not
    // into the outer text. A step of 4 then reaches both areas: "12" becomes "16", and "07"
    // carries to "11".
    t.AddNumberingArea();
    ASSERT_EQ(block->numAreas.size(), 1u);
    EXPECT_EQ(block->numAreas[0].end, 2);
    t.StepNumbering(4);
    EXPECT_EQ(block->text, QStringLiteral("11"));
    EXPECT_EQ(t.text.mid(2, 2), QStringLiteral("16"));
}

TEST(CTextObj, RunsFromATextObjectAndNestedObjectsInFitting)
{
    CTextObj outer(RECT(0, 0, 4000, 1000));
    outer.m_nAngle = 450;  // degrees: 4500 modulo 3600
    outer.vertical = 1;
    outer.charSpace = 20;
    const CLxString run(outer);
    EXPECT_EQ(run.angle, 900);
    EXPECT_EQ(run.vertical, 1);
    EXPECT_EQ(run.charSpace, 20);
    EXPECT_EQ(run.fontInfo.size, outer.fontInfo.size);

    CLxString holder(outer.fontInfo);
    holder.SetString(QString(QChar(CLxString::kObjectChar)));
    auto* nested = new CTextObj(RECT(0, 0, 300, 300));
    Type(*nested, "12");
    nested->SetTextMode(6);
    nested->avoidImage = 1;
    holder.SetEmbeddedObject(nested);
    // Set after the object went in, so the equal sizes below can only come from the fitting.
    holder.fontInfo.SetSize(200);
    EXPECT_EQ(holder.ScaleToFit(nullptr, 400, 600, 600), 1);
    EXPECT_EQ(nested->GetTextMode(), 6);  // put back after fitting
    EXPECT_EQ(nested->avoidImage, 1);
    EXPECT_EQ(nested->fontInfo.size, holder.fontInfo.size);  // took the run's font
    EXPECT_FALSE(nested->lineRuns.empty());                   // and was laid out

    // A nested text object follows the run's writing direction; a combined-characters block
    // keeps its own.
    holder.SetVertical(TRUE);
    EXPECT_EQ(nested->vertical, 1);
    // Put back to 0 by hand, so that the second SetVertical would leave a visible trace if it
    // reached the block.
    nested->vertical = 0;
    nested->combinedChars = 1;
    holder.SetVertical(TRUE);
    EXPECT_EQ(nested->vertical, 0);
}
