#include "text/LxString.h"

#include "common/QStringPrinter.h"

#include "layout/LxObj.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records its own deletion, so a test can tell that the run let go of it.
class DeletionProbe : public CLxObj {
public:
    explicit DeletionProbe(bool* deleted) : CLxObj(RECT(0, 0, 400, 300)), m_deleted(deleted) {}
    ~DeletionProbe() override { *m_deleted = true; }
    // A clone reports to a flag of its own.
    LxObjPtr Clone() override { return MakeLxObj<DeletionProbe>(&cloneDeleted); }

    static inline bool cloneDeleted = false;

private:
    bool* m_deleted;
};

CLxString RunOf(const QString& chars)
{
    CLxString run;
    run.SetString(chars);
    return run;
}

}  // namespace

TEST(CLxString, ConstructionDefaults)
{
    const CLxString run;
    EXPECT_EQ(run.itemIndex, -1);
    EXPECT_EQ(run.textAlign, 24);
    EXPECT_EQ(run.backColor, 0xFFFFFFu);
    EXPECT_EQ(run.reservedArray, (QVarLengthArray<UINT, 1>{0}));
    EXPECT_EQ(run.GetEmbeddedObject(), nullptr);

    CLxString source = RunOf(QStringLiteral("ab"));
    source.angle = 900;
    source.charSpace = 20;
    source.width = 777;
    source.glyphs = {1, 2};
    const CLxString copy(source);
    EXPECT_EQ(copy.GetString(), QStringLiteral("ab"));
    EXPECT_EQ(copy.angle, 900);
    EXPECT_EQ(copy.charSpace, 20);
    EXPECT_EQ(copy.width, 0) << "the copy constructor takes no shaping data";
    EXPECT_TRUE(copy.glyphs.empty());
}

TEST(CLxString, RemoveCharsClampsIndexAndCount)
{
    struct Case {
        int index, n;
        const char16_t* left;
        std::vector<WORD> clusters;
    } cases[] = {
        {-3, 2, u"cde", {0, 1, 2}},
        {1, 2, u"ade", {0, 1, 2}},
        {3, -1, u"abc", {0, 1, 2}},
        {2, 99, u"ab", {0, 1}},
        {5, 1, u"abcde", {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        CLxString run = RunOf(QStringLiteral("abcde"));
        run.clusters = {0, 1, 2, 3, 4};
        run.glyphs = {10, 11, 12, 13, 14};
        run.advances = {1, 2, 3, 4, 5};
        run.RemoveChars(c.index, c.n);
        EXPECT_EQ(run.GetString(), QString::fromUtf16(c.left)) << c.index << "," << c.n;
        EXPECT_EQ(run.clusters, c.clusters) << c.index << "," << c.n;
        EXPECT_EQ(run.glyphs.size(), size_t(run.GetSize()));
    }

    // Cluster values are lowered, but never below the character before the removal.
    CLxString clustered = RunOf(QStringLiteral("abcde"));
    clustered.clusters = {0, 1, 1, 1, 2};
    clustered.RemoveChars(2, 2);
    EXPECT_EQ(clustered.clusters, (std::vector<WORD>{0, 1, 1}));
}

TEST(CLxString, InsertCharsLeavesUnshapedPlaceholders)
{
    CLxString run = RunOf(QStringLiteral("ad"));
    run.glyphs = {5, 6};
    run.advances = {100, 100};
    run.glyphOffsets = {GOFFSET(), GOFFSET()};
    run.glyphMetrics = {GLYPHMETRICS(), GLYPHMETRICS()};
    const WCHAR bc[] = {u'b', u'c'};
    run.InsertChars(1, bc, 2);
    EXPECT_EQ(run.GetString(), QStringLiteral("abcd"));
    EXPECT_EQ(run.glyphs, (std::vector<WORD>{5, 0xFFFF, 0xFFFF, 6}));
    EXPECT_EQ(run.advances, (std::vector<int>{100, 0, 0, 100}));
    EXPECT_EQ(run.glyphMetrics[1].gmBlackBoxX, UINT(-1));
    EXPECT_THROW(run.InsertChars(9, bc, 1), CInvalidArgException);
    EXPECT_THROW(run.GetAt(4), CInvalidArgException);
}

TEST(CLxString, AnyRemovalDeletesTheEmbeddedObjectAndAssignClonesIt)
{
    bool deleted = false;
    CLxString run = RunOf(QString(QChar(CLxString::kObjectChar)));
    run.SetEmbeddedObject(new DeletionProbe(&deleted));

    bool copyDeleted = false;
    {
        CLxString copy;
        copy.SetEmbeddedObject(new DeletionProbe(&copyDeleted));
        copy.Assign(run);
        EXPECT_TRUE(copyDeleted) << "the previous object is replaced";
        ASSERT_NE(copy.GetEmbeddedObject(), nullptr);
        EXPECT_NE(copy.GetEmbeddedObject(), run.GetEmbeddedObject());
    }
    run.RemoveChars(0, 0);
    EXPECT_FALSE(deleted) << "removing nothing keeps the object";
    run.RemoveChars(0, 1);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(run.GetEmbeddedObject(), nullptr);
    QString text;
    run.GetText(text);
    EXPECT_TRUE(text.isEmpty());
}

TEST(CLxString, ThaiInputSequenceCheck)
{
    struct Case {
        const char16_t* before;
        char16_t typed;
        bool accepted;
    } cases[] = {
        {u"", 0x0E48, true},                // nothing before: everything goes
        {u" ", 0x0E48, false},              // tone mark after a space
        {u" ", 0x0E34, false},              // vowel after a space
        {u"\u0E01", 0x0E48, true},          // tone mark after a consonant
        {u"\u0E01\u0E34", 0x0E48, true},    // tone mark after an above vowel
        {u"\u0E01\u0E48", 0x0E48, false},   // tone mark after a tone mark
        {u"a", 0x0E49, false},              // tone mark after a Latin letter
        {u"\u0E01", 0x0E34, true},          // vowel after a consonant
        {u"\u0E01\u0E31", 0x0E34, false},   // vowel after a vowel
        {u"\u0E01", 0x0E33, true},          // SARA AM after a consonant
        {u"\u0E01\u0E48", 0x0E33, true},    // ... or a consonant and a tone mark
        {u"\u0E40", 0x0E33, false},         // ... not after a leading vowel
        {u"\u0E48", 0x0E33, false},         // a tone mark alone is not enough
        {u"\u0E40", 0x0E01, true},          // other characters go
    };
    for (const Case& c : cases) {
        const CLxString run = RunOf(QString::fromUtf16(c.before));
        EXPECT_EQ(bool(run.IsValidThaiInput(run.GetSize(), c.typed)), c.accepted)
            << QString::fromUtf16(c.before).toStdString() << " + U+" << std::hex << int(c.typed);
    }
}

TEST(CLxString, HasCJKCharsRanges)
{
    struct Case {
        char16_t ch;
        bool cjk;
    } cases[] = {
        {0x2E7F, false}, {0x2E80, true}, {0xA71F, true}, {0xA720, false}, {0xA83F, false}, {0xA840, true},
        {0xD7FF, true},  {0xD800, false}, {0xF8FF, false}, {0xF900, true}, {0xFAFF, true}, {0xFB00, false},
        {0xFE2F, false}, {0xFE30, true}, {0xFE4F, true},  {0xFE50, false}, {0xFEFF, false}, {0xFF00, true},
        {0xFFEF, true},  {0xFFF0, false}, {u'A', false},
    };
    for (const Case& c : cases) {
        const CLxString run = RunOf(QStringLiteral("x") + QChar(c.ch));
        EXPECT_EQ(bool(run.HasCJKChars()), c.cjk) << std::hex << int(c.ch);
    }

    // An embedded object other than text and date answers for itself: yes.
    bool deleted = false;
    CLxString objectRun = RunOf(QString(QChar(CLxString::kObjectChar)));
    objectRun.SetEmbeddedObject(new DeletionProbe(&deleted));
    EXPECT_TRUE(objectRun.HasCJKChars());
}

TEST(CLxString, BreakUnitsAndNoBreakPairs)
{
    // One cluster per character, so only the script rules decide.
    const auto run = [](const QString& chars, bool rtl) {
        CLxString r = RunOf(chars);
        r.analysis.fRTL = rtl;
        for (int i = 0; i < chars.size(); ++i)
            r.clusters.push_back(WORD(i));
        return r;
    };
    const QString thai = QString::fromUtf16(u"\u0E01\u0E32\u0E23 \u0E1A");  // 3 Thai, space, Thai
    const CLxString t = run(thai, false);
    EXPECT_EQ(t.CountBreakUnits(), 3);  // the Thai word, the space, the last word
    EXPECT_TRUE(t.IsNoBreakPair(1, TRUE));
    EXPECT_TRUE(t.IsNoBreakPair(2, TRUE));
    EXPECT_FALSE(t.IsNoBreakPair(3, TRUE));
    EXPECT_FALSE(t.IsNoBreakPair(0, TRUE));
    EXPECT_FALSE(t.IsNoBreakPair(5, TRUE));

    const QString hebrew = QString::fromUtf16(u"\u05D0\u05D1 \u05D2\u05D3\u05D4");  // 2 letters, space, 3 letters
    const CLxString h = run(hebrew, true);
    EXPECT_EQ(h.CountBreakUnits(), 3);  // start, the space, the word after it
    struct Pair {
        int pos;
        BOOL logical;
        bool noBreak;
    } pairs[] = {{1, TRUE, true}, {2, TRUE, false}, {3, TRUE, false}, {4, TRUE, true}, {1, FALSE, true}, {2, FALSE, true}, {3, FALSE, false}, {4, FALSE, false}};
    for (const Pair& p : pairs)
        EXPECT_EQ(bool(h.IsNoBreakPair(p.pos, p.logical)), p.noBreak) << p.pos << " logical " << p.logical;

    // Clusters count once whatever the script.
    CLxString latin = run(QStringLiteral("abc"), false);
    latin.clusters = {0, 0, 1};
    EXPECT_EQ(latin.CountBreakUnits(), 2);
    EXPECT_TRUE(latin.IsInsideCluster(1, TRUE));
    EXPECT_FALSE(latin.IsInsideCluster(2, TRUE));
    EXPECT_FALSE(latin.IsInsideCluster(3, TRUE));
}

TEST(CLxString, LineEndKindAndVisibleChars)
{
    CLxString run = RunOf(QStringLiteral("a\r"));
    EXPECT_EQ(run.GetLineEndKind(), 1);
    run.SetString(QStringLiteral("a"));
    EXPECT_EQ(run.GetLineEndKind(), 0);
    run.lineEnd = 1;
    EXPECT_EQ(run.GetLineEndKind(), 2);

    EXPECT_FALSE(RunOf(QStringLiteral("  \r")).HasVisibleChars());
    EXPECT_TRUE(RunOf(QStringLiteral(" .\r")).HasVisibleChars());
}
