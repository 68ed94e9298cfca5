#include "text/TextObj.h"

#include "common/QStringPrinter.h"
#include "common/SettingsSandbox.h"

#include "layout/LxPanelList.h"
#include "platform/LxProfile.h"
#include "text/TextPanel.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ModeFields {
    int control, shrink, autoLF, aspectNormal, clipFrame;
};

void SetFields(CTextObj& t, const ModeFields& f)
{
    t.control = f.control;
    t.shrink = f.shrink;
    t.autoLF = f.autoLF;
    t.aspectNormal = f.aspectNormal;
    t.clipFrame = f.clipFrame;
}

ModeFields FieldsOf(const CTextObj& t)
{
    return {t.control, t.shrink, t.autoLF, t.aspectNormal, t.clipFrame};
}

bool operator==(const ModeFields& a, const ModeFields& b)
{
    return a.control == b.control && a.shrink == b.shrink && a.autoLF == b.autoLF && a.aspectNormal == b.aspectNormal &&
           a.clipFrame == b.clipFrame;
}

}  // namespace

TEST(CTextObj, GetTextModeOverEveryControlAndFlagCombination)
{
    CTextObj t;
    for (int control = 0; control <= 5; ++control) {
        for (int flags = 0; flags < 16; ++flags) {
            const int shrink = flags & 1, autoLF = (flags >> 1) & 1, aspect = (flags >> 2) & 1, clip = (flags >> 3) & 1;
            SetFields(t, {control, shrink, autoLF, aspect, clip});
            int expected = 0;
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
    for (const auto& row : rows) {
        CTextObj t;
        SetFields(t, {C::FIXEDFRAME, 1, 1, 1, 0});
        t.SetTextMode(row.mode);
        EXPECT_TRUE(FieldsOf(t) == row.after) << row.mode;
        EXPECT_EQ(t.GetTextMode(), row.readBack) << row.mode;
    }
    // Out of range keeps aspectNormal as it is, clear or set.
    CTextObj t;
    SetFields(t, {C::FIXEDFRAME, 1, 1, 0, 1});
    t.SetTextMode(42);
    EXPECT_TRUE(FieldsOf(t) == (ModeFields{C::FREE, 0, 0, 0, 0}));
    // Mode 3 with clipFrame set: a fixed frame that breaks lines, still mode 3.
    SetFields(t, {C::FREE, 1, 0, 0, 1});
    t.SetTextMode(3);
    EXPECT_TRUE(FieldsOf(t) == (ModeFields{C::FIXEDFRAME, 0, 1, 1, 1}));
    EXPECT_EQ(t.GetTextMode(), 3);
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
    EXPECT_EQ(t.layoutPending, 1);
    EXPECT_EQ(t.textRect, RECT(100, 200, 1100, 700));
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
    CLxPanelList::Instance().DeleteAll();
    LxProfile::Instance().WriteProfileInt(QStringLiteral("Objects\\Text\\DefOption3"), QStringLiteral("Font Aspect"), 0);
    CTextObj t;
    EXPECT_EQ(t.aspectNormal, 0);
    CLxPanelList::Instance().DeleteAll();
}

TEST(CTextObj, CloneOwnsCopiesOfRunsAndEmbeddedObjects)
{
    auto source = std::make_unique<CTextObj>(RECT(0, 0, 1000, 500));
    auto* plainRun = new CLxString(source->fontInfo);
    plainRun->SetString(QStringLiteral("ab"));
    auto* objectRun = new CLxString(source->fontInfo);
    objectRun->SetString(QString(QChar(CLxString::kObjectChar)));
    auto* nested = new CTextObj(RECT(0, 0, 100, 100));
    nested->combinedChars = 1;
    nested->m_pParent = source.get();
    objectRun->SetEmbeddedObject(nested);
    source->runs = {plainRun, objectRun};
    source->text = QStringLiteral("ab") + QChar(CLxString::kObjectChar);
    source->length = 3;
    source->numAreas = {{0, 2}};

    std::unique_ptr<CLxObj> clone(source->Clone());
    auto* copy = dynamic_cast<CTextObj*>(clone.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->runs.size(), 2u);
    EXPECT_NE(copy->runs[0], plainRun);
    EXPECT_EQ(copy->runs[0]->GetString(), QStringLiteral("ab"));
    CLxObj* copiedObject = copy->runs[1]->GetEmbeddedObject();
    ASSERT_NE(copiedObject, nullptr);
    EXPECT_NE(copiedObject, nested);
    EXPECT_EQ(copiedObject->m_pParent, copy);
    EXPECT_EQ(copy->text, source->text);
    EXPECT_EQ(copy->length, 3);
    EXPECT_EQ(copy->numAreas.size(), 1u);
    EXPECT_EQ(copy->lineRuns, copy->runs);
    EXPECT_EQ(copy->layoutPending, 0);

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
    CFontObj other(RECT(0, 0, 10, 10));
    other.fontInfo.SetSize(333);
    t.CopyStyle(&other, 0xFFFFFFFFu);
    EXPECT_EQ(t.control, CTextObj::FIXEDFRAME);
    EXPECT_EQ(t.charSpace, 20);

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
