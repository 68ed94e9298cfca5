/*
 * Checks the in-memory behaviour of the CLxObj base class: style exchange with panels, cloning,
 * queries, linked and merged text, naming, and basic drawing. Small subclasses at the top override
 * one virtual method each to make an effect visible or to change one answer the base relies on.
 * The panel returned by GetPanel is shared by objects of a class, so a test that changes it
 * affects objects made afterwards. Expected names come from the resource library, which
 * HiddenString can mask for a single ID.
 */
#include "ObjectTestSupport.h"

#include "common/TestStrings.h"
#include "layout/LxPanel.h"
#include "platform/LxDC.h"

#include <QImage>

namespace {

// Hides one string of the resource library while it lives.
class HiddenString : public LxResourceSource {
public:
    // Installs itself and keeps the source that was active before. The destructor puts that one
    // back, so nested instances have to end in reverse order of creation, as block scope ensures.
    explicit HiddenString(UINT id) : m_id(id), m_previous(LxResources::SetSource(this)) {}
    ~HiddenString() override { LxResources::SetSource(m_previous); }
    // Reports failure for the hidden ID and forwards other IDs to the previous source, so the
    // remaining names still load.
    bool String(UINT id, QString* out) const override { return id != m_id && m_previous->String(id, out); }

private:
    UINT m_id;
    const LxResourceSource* m_previous;
};

// A class that lacks some attribute groups, to see the fixed defaults of those groups.
class PenOnlyObj : public CLxObj {
public:
    // Removes every group except pen and colours from the mask asked for; the base then treats
    // brush, drawing mode and arrows as groups this class does not have.
    UINT GetCapabilities(UINT mask) const override { return mask & (LxAttr::Pen | LxAttr::Colors); }
};

// Keeps the text that reaches SetText. The base hands back an empty string from GetText, so
// without this copy a test could not see what UpdateLinked or ApplyMergeRecord passed on.
class TextHolder : public CLxObj {
public:
    void SetText(const QString& text, int flag) override
    {
        m_text = text;
        // Still calls the base, which marks the text as set through m_bTextSet.
        CLxObj::SetText(text, flag);
    }
    QString m_text;
};

// Claims image content and leaves other queries to the base. That one answer decides whether the
// base ImportData accepts a call.
class ImageKindObj : public CLxObj {
public:
    int Query(int code, intptr_t param, void* out) override
    {
        return code == LxQuery::ContentKind ? LxContentKind::Image : CLxObj::Query(code, param, out);
    }
};

}  // namespace

// A panel class of its own, and an object class that takes its defaults from it.
class OwnPanel : public CLxPanel {
    DECLARE_SERIAL(OwnPanel)
public:
    // A pen unlike the base panel's, so a test can tell which of the two panels was used.
    OwnPanel() { m_pen = LOGPEN{PS_DASHDOTDOT, {33, 33}, 0x0000FF}; }
    // Empty, so the pen set in the constructor is not replaced through this call.
    void LoadProfile() override {}
};
IMPLEMENT_SERIAL(OwnPanel, CLxPanel, 1)

namespace {

class OwnPanelObj : public CLxObj {
public:
    OwnPanelObj() = default;
    explicit OwnPanelObj(const RECT& rect) : CLxObj(rect) {}
    // Virtual, which matters for timing: while the CLxObj constructor runs, the call resolves to
    // the base version, and this one takes effect from Init on.
    CLxPanel* GetPanel() const override { return CLxPanelList::Instance().Singleton<OwnPanel>(); }
};

using CLxObjBase = ObjectTest;

TEST_F(CLxObjBase, ConstructionTakesTheBasePanelAndInitTheClassPanel)
{
    // The constructor of the base cannot reach the override of GetPanel, so the object starts with
    // the base panel's pen. Init runs on the complete object and picks up the pen of OwnPanel. A
    // class with its own panel therefore needs Init to get its own defaults.
    OwnPanelObj obj(RECT(0, 0, 10, 10));
    EXPECT_EQ(obj.m_pen, (LOGPEN{PS_INSIDEFRAME, {5, 5}, 0}));
    obj.Init(RECT(0, 0, 20, 20));
    EXPECT_EQ(obj.m_pen, (LOGPEN{PS_DASHDOTDOT, {33, 33}, 0x0000FF}));
    EXPECT_EQ(obj.m_rect, RECT(0, 0, 20, 20));
}

TEST_F(CLxObjBase, NewObjectTakesFieldDefaultsAndBasePanelStyle)
{
    CLxObj obj(RECT(10, 20, 30, 40));
    EXPECT_EQ(obj.m_rect, RECT(10, 20, 30, 40));
    EXPECT_EQ(obj.m_nLock, LxLock::Created);
    EXPECT_EQ(obj.m_byAnchor, LxAnchor::TopLeft);
    EXPECT_EQ(obj.m_pen, (LOGPEN{PS_INSIDEFRAME, {5, 5}, 0}));
    EXPECT_EQ(obj.m_brush, (LOGBRUSH{BS_NULL, 0, 0}));
    EXPECT_EQ(obj.m_clrBack, 0xFFFFFFu);
    EXPECT_EQ(obj.m_nRop2, R2_COPYPEN);
    EXPECT_EQ(obj.m_byArrowBegin, 0);
    EXPECT_EQ(obj.m_byArrowEnd, 0);
    EXPECT_EQ(obj.m_nFillKind, LxFill::None);

    // The base panel, once changed, gives new objects its style.
    CLxPanel* panel = obj.GetPanel();
    // This is the shared panel itself and not a copy, so the change reaches the object made next.
    panel->m_pen = LOGPEN{PS_DOT, {9, 9}, 0x0000FF};
    panel->m_brush = LOGBRUSH{BS_PATTERN, 0x00FF00, 3};
    panel->m_nRop2 = R2_NOTCOPYPEN;
    CLxObj second;
    EXPECT_EQ(second.m_pen, panel->m_pen);
    EXPECT_EQ(second.m_brush, panel->m_brush);
    // The fill kind is not a panel value; it follows from the brush style, here BS_PATTERN.
    EXPECT_EQ(second.m_nFillKind, LxFill::Pattern);
    EXPECT_EQ(second.m_nRop2, R2_NOTCOPYPEN);
    EXPECT_EQ(second.GetPanel(), panel);
}

TEST_F(CLxObjBase, InitResetsFieldsAndReappliesThePanel)
{
    CLxObj obj;
    // Reused objects must not carry over old state: name and ID are cleared and the pen comes from
    // the panel again.
    obj.m_strName = QStringLiteral("old");
    obj.m_nID = 3;
    obj.m_pen.lopnStyle = PS_DASH;
    EXPECT_EQ(obj.Init(RECT(1, 2, 3, 4)), 1);
    EXPECT_EQ(obj.m_rect, RECT(1, 2, 3, 4));
    EXPECT_TRUE(obj.m_strName.isEmpty());
    EXPECT_EQ(obj.m_nID, 0);
    EXPECT_EQ(obj.m_pen.lopnStyle, UINT(PS_INSIDEFRAME));
}

TEST_F(CLxObjBase, LoadStyleFromPanelMasks)
{
    CLxPanel panel;
    panel.m_pen = LOGPEN{PS_DASH, {20, 20}, 0x123456};
    panel.m_brush = LOGBRUSH{BS_DIBPATTERN, 0x654321, 7};
    panel.m_clrBack = 0x0000AA;
    panel.m_nRop2 = R2_NOTCOPYPEN;
    panel.m_byArrowBegin = 2;
    panel.m_byArrowEnd = 3;

    CLxObj obj;
    // Keeps the values from before the call that is expected to change nothing.
    const CLxObj before = [&] { CLxObj c; c.CopyFrom(obj); return c; }();
    // Rotation alone names no panel group: nothing happens.
    EXPECT_EQ(obj.LoadStyleFromPanel(LxAttr::Rotation, 0, &panel), 0);
    EXPECT_EQ(obj.m_pen, before.m_pen);

    CLxObj all, explicitMask, high;
    EXPECT_EQ(all.LoadStyleFromPanel(0xFFFFFFFFu, 0, &panel), 1);
    // 0x5B names the panel's groups one by one. All bits set, or the top bit alone, must have the
    // same effect as this mask.
    EXPECT_EQ(explicitMask.LoadStyleFromPanel(0x5B, 0, &panel), 1);
    EXPECT_EQ(high.LoadStyleFromPanel(0x80000000u, 0, &panel), 1);
    for (const CLxObj* o : {&all, &explicitMask, &high}) {
        EXPECT_EQ(o->m_pen, panel.m_pen);
        EXPECT_EQ(o->m_brush, panel.m_brush);
        EXPECT_EQ(o->m_nFillKind, LxFill::PicturePattern);
        EXPECT_EQ(o->m_clrBack, panel.m_clrBack);
        EXPECT_EQ(o->m_nRop2, R2_NOTCOPYPEN);
        EXPECT_EQ(o->m_byArrowBegin, 2);
        EXPECT_EQ(o->m_byArrowEnd, 3);
    }

    // Groups a class lacks get the fixed defaults.
    PenOnlyObj pen;
    // Brush, drawing mode and arrow start with values unlike the defaults, so a group that was
    // merely skipped would be noticed.
    pen.m_brush = LOGBRUSH{BS_PATTERN, 0x777777, 9};
    pen.m_nRop2 = R2_NOTCOPYPEN;
    pen.m_byArrowEnd = 5;
    pen.LoadStyleFromPanel(0xFFFFFFFFu, 0, &panel);
    EXPECT_EQ(pen.m_pen, panel.m_pen);
    EXPECT_EQ(pen.m_brush.lbStyle, UINT(BS_NULL));
    EXPECT_EQ(pen.m_brush.lbHatch, 0u);
    // The brush is taken apart: style and hatch belong to a group this class lacks and are reset,
    // while the colour belongs to the colours group and comes from the panel.
    EXPECT_EQ(pen.m_brush.lbColor, panel.m_brush.lbColor);  // colours are a group it has
    EXPECT_EQ(pen.m_nFillKind, LxFill::None);
    EXPECT_EQ(pen.m_nRop2, R2_COPYPEN);
    EXPECT_EQ(pen.m_byArrowEnd, 0);
}

TEST_F(CLxObjBase, StoreStyleToPanelHonoursBothMasksAndTheColourSelector)
{
    CLxObj obj;
    obj.m_pen = LOGPEN{PS_DOT, {8, 8}, 0x000011};
    obj.m_brush = LOGBRUSH{BS_PATTERN, 0x000022, 4};
    obj.m_clrBack = 0x000033;
    obj.m_nRop2 = R2_NOTCOPYPEN;

    // The selector picks which colour is stored: 0 takes all three, 1 the brush, 2 the pen and 3
    // the background. The values 0, 0 and 0xFFFFFF are the untouched defaults of a new panel.
    struct Case {
        int selector;
        COLORREF pen, brush, back;
    } cases[] = {
        {0, 0x11, 0x22, 0x33},
        {1, 0, 0x22, 0xFFFFFF},
        {2, 0x11, 0, 0xFFFFFF},
        {3, 0, 0, 0x33},
    };
    for (const Case& c : cases) {
        // A new panel for each case, otherwise colours stored by the previous one would hide what
        // this selector leaves out.
        CLxPanel panel;
        EXPECT_EQ(obj.StoreStyleToPanel(LxAttr::Colors, c.selector, &panel), 1);
        EXPECT_EQ(panel.m_pen.lopnColor, c.pen) << c.selector;
        EXPECT_EQ(panel.m_brush.lbColor, c.brush) << c.selector;
        EXPECT_EQ(panel.m_clrBack, c.back) << c.selector;
        EXPECT_EQ(panel.m_pen.lopnStyle, UINT(PS_INSIDEFRAME)) << "only the colours group was asked";
    }

    CLxPanel panel;
    // The object does not store rotation in a panel, so the call returns 0, as loading does.
    EXPECT_EQ(obj.StoreStyleToPanel(LxAttr::Rotation, 0, &panel), 0);
    EXPECT_EQ(obj.StoreStyleToPanel(0xFFFFFFFFu, 0, &panel), 1);
    EXPECT_EQ(panel.m_pen, obj.m_pen);
    EXPECT_EQ(panel.m_brush, obj.m_brush);
    EXPECT_EQ(panel.m_nRop2, R2_NOTCOPYPEN);
}

TEST_F(CLxObjBase, CopyStyleTakesTheMaskAsGiven)
{
    CLxObj source;
    source.m_pen = LOGPEN{PS_DASH, {3, 4}, 0x0000FF};
    source.m_brush = LOGBRUSH{BS_SOLID, 0x00FF00, 1};
    source.m_nFillKind = 2;  // copied with the brush, not recomputed
    source.m_nRop2 = R2_NOTCOPYPEN;

    CLxObj none;
    // Unlike LoadStyleFromPanel, the top bit alone does not mean everything here. No group is
    // named, so nothing is copied, yet the result is still 1.
    EXPECT_EQ(none.CopyStyle(&source, 0x80000000u), 1);
    EXPECT_EQ(none.m_pen.lopnStyle, UINT(PS_INSIDEFRAME));

    CLxObj all;
    EXPECT_EQ(all.CopyStyle(&source, 0xFFFFFFFFu), 1);
    EXPECT_EQ(all.m_pen, source.m_pen);
    EXPECT_EQ(all.m_brush, source.m_brush);
    EXPECT_EQ(all.m_nFillKind, 2);
    EXPECT_EQ(all.m_nRop2, R2_NOTCOPYPEN);
}

TEST_F(CLxObjBase, CloneCopiesEveryBaseField)
{
    CLxObj obj;
    FillBaseFields(obj, m_link.GetMergeField(1));
    obj.m_pDocument = &m_doc;
    CLxObj parent;
    obj.m_pParent = &parent;
    // The values from here on go beyond what FillBaseFields sets: mark, arrow, merged value and
    // text flag must survive cloning too.
    obj.m_byMark = 1;
    obj.m_byArrowBegin = 4;
    obj.m_varMerge = QStringLiteral("merged");
    obj.m_bTextSet = 1;
    LxObjPtr copy = obj.Clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetRuntimeClass(), RUNTIME_CLASS(CLxObj));
    ExpectSameBase(obj, *copy);
}

TEST_F(CLxObjBase, QueryBaseAnswers)
{
    // A rect without width counts as empty even though it has a height. An empty object is not
    // worth saving, unless it has a merge field, as the second half shows.
    CLxObj obj(RECT(0, 0, 0, 50));
    EXPECT_EQ(obj.QueryInt(LxQuery::Usable), 1);
    EXPECT_EQ(obj.QueryInt(LxQuery::Supported), 1);
    EXPECT_EQ(obj.QueryInt(LxQuery::IsEmpty), 1);
    EXPECT_EQ(obj.QueryInt(LxQuery::SavablePackage), 0);
    EXPECT_EQ(obj.QueryInt(LxQuery::SavableOldArchive), 0);
    EXPECT_EQ(obj.QueryInt(LxQuery::HasMergeField), 0);
    obj.m_pMergeField = m_link.GetMergeField(0);
    EXPECT_EQ(obj.QueryInt(LxQuery::HasMergeField), 1);
    EXPECT_EQ(obj.QueryInt(LxQuery::SavablePackage), 1);
    EXPECT_EQ(obj.QueryInt(LxQuery::SavableOldArchive), 1);

    // An unnormalised rect is not empty.
    CLxObj mirrored(RECT(100, 100, 0, 0));
    EXPECT_EQ(mirrored.QueryInt(LxQuery::IsEmpty), 0);
    EXPECT_EQ(mirrored.QueryInt(LxQuery::SavablePackage), 1);
    RECT shown;
    // The result is 0, but the rect is still filled in, and with the corners in their stored
    // order.
    EXPECT_EQ(mirrored.QueryDisplayRect(shown), 0);
    EXPECT_EQ(shown, RECT(100, 100, 0, 0));

    CLxObj linked;
    linked.m_nLinkStatus = LxLink::Parent;
    linked.m_nLinkID = 12;
    // The answer is the link status itself, 2 for Parent. An ID of 0 asks about any link; a
    // different ID such as 13 gives 0.
    EXPECT_EQ(linked.QueryLinkStatus(12), 2);
    EXPECT_EQ(linked.QueryLinkStatus(0), 2);
    EXPECT_EQ(linked.QueryLinkStatus(13), 0);
    EXPECT_EQ(linked.QueryContentKind(), 0);
    // An unknown query code is answered with 0.
    EXPECT_EQ(linked.QueryInt(999), 0);
}

TEST_F(CLxObjBase, UpdateLinkedReachesOnlyExactChildrenOfTheLink)
{
    struct Case {
        int status, id;
        bool takes;
    } cases[] = {
        {LxLink::Child, 4, true},
        {LxLink::Child, 5, false},
        {LxLink::ParentChild, 4, false},
        {LxLink::Parent, 4, false},
    };
    for (const Case& c : cases) {
        TextHolder obj;
        obj.m_nLinkStatus = c.status;
        obj.m_nLinkID = c.id;
        // The text arrives when the ID matches and the status is exactly Child. ParentChild does
        // not count, although such an object is a child as well.
        obj.UpdateLinked(QStringLiteral("linked text"), 4);
        EXPECT_EQ(obj.m_text == QStringLiteral("linked text"), c.takes) << c.status << "/" << c.id;
    }
}

TEST_F(CLxObjBase, ApplyMergeRecordShowsNamesOrValues)
{
    TextHolder obj;
    obj.ApplyMergeRecord(&m_link, FALSE);
    EXPECT_TRUE(obj.m_text.isEmpty()) << "no field, no text";
    obj.m_pMergeField = m_link.GetMergeField(2);
    obj.m_nRecordOffset = 3;
    // FALSE shows the value of the record, and the object's own offset 3 selects which one. TRUE
    // shows the field name in brackets instead.
    obj.ApplyMergeRecord(&m_link, FALSE);
    EXPECT_EQ(obj.m_text, QStringLiteral("Phone@3"));
    obj.ApplyMergeRecord(&m_link, TRUE);
    EXPECT_EQ(obj.m_text, QStringLiteral("[Phone]"));
}

TEST_F(CLxObjBase, NamesOfPresetIdsAndObjects)
{
    CLxObj obj;
    obj.m_nID = 30;
    obj.m_strName = QStringLiteral("Mine");
    // A preset ID takes precedence over the object's own name; "Mine" is used further down, once
    // the ID is 0.
    EXPECT_EQ(obj.GetObjectName(), QStringLiteral("Title"));
    EXPECT_EQ(obj.GetDisplayName(LxDisplayName::PresetName), QStringLiteral("Title"));
    EXPECT_EQ(obj.GetDisplayName(LxDisplayName::TypeName), QStringLiteral("Object"));
    EXPECT_TRUE(obj.GetDisplayName(1).isEmpty());
    EXPECT_EQ(CLxObj::GetPresetName(32767), QStringLiteral("Others"));
    EXPECT_EQ(CLxObj::GetPresetName(5), QStringLiteral("(None)")) << "no row";
    EXPECT_EQ(CLxObj::GetPresetName(46), QStringLiteral("Banner"));
    {
        // 1032 is the string of preset 46. The inner block ends the masking before the checks that
        // follow.
        HiddenString hidden(1032);
        EXPECT_EQ(CLxObj::GetPresetName(46), QStringLiteral("(None)")) << "row without a loadable string";
    }

    obj.m_nID = 0;
    EXPECT_EQ(obj.GetObjectName(), QStringLiteral("Mine"));
    EXPECT_EQ(obj.GetClickToEnterText(), QStringLiteral("Click and Enter Mine"));
    obj.m_strName.clear();
    EXPECT_TRUE(obj.GetObjectName().isEmpty());
    // Without ID and name the prompt falls back to the type name, although GetObjectName itself
    // stays empty.
    EXPECT_EQ(obj.GetClickToEnterText(), QStringLiteral("Click and Enter Object"));

    CLxObj named;
    named.m_nID = 1;
    EXPECT_TRUE(named.MatchesIdOrName(1, QString()));
    // Preset 1 is called "Name", so the object can be found by that text without having a name of
    // its own.
    EXPECT_TRUE(named.MatchesIdOrName(0, QStringLiteral("Name")));
    EXPECT_FALSE(named.MatchesIdOrName(2, QStringLiteral("Title")));
    named.m_strName = QStringLiteral("Title");
    // The ID does not match, but the object's own name does. It counts here even though the preset
    // hides it in GetObjectName.
    EXPECT_TRUE(named.MatchesIdOrName(2, QStringLiteral("Title")));
    CLxObj anonymous;
    // An ID of 0 and an empty name mean that nothing was asked for, so two blanks must not match
    // each other.
    EXPECT_FALSE(anonymous.MatchesIdOrName(0, QString()));
}

TEST_F(CLxObjBase, UserInformationFields)
{
    CLxObj obj;
    // Either this name or a UserInfo template value makes the field; both ways are tested. The
    // locks Created and User rule it out, while NoPick does not.
    obj.m_strName = QStringLiteral("[@ins_1]");
    EXPECT_FALSE(obj.IsUserInfoField()) << "a new object is locked by bit 2";
    obj.m_nLock = 0;
    EXPECT_TRUE(obj.IsUserInfoField());
    EXPECT_TRUE(obj.InsertUserInfo());
    obj.m_nLock = LxLock::User;
    EXPECT_FALSE(obj.IsUserInfoField());
    obj.m_nLock = LxLock::NoPick;
    obj.m_strName.clear();
    obj.m_nTemplateMerge = LxTemplateMerge::Make(LxTemplateMerge::UserInfo, LxTemplateMerge::Field, 2);
    EXPECT_TRUE(obj.IsUserInfoField());
}

TEST_F(CLxObjBase, TemplateMergeNames)
{
    using namespace LxTemplateMerge;
    // The UserDef number is an index from zero into this list: 1 gives "Second", and 2 is past the
    // end and gives an empty name.
    m_doc.m_listUseDefFields = {QStringLiteral("First"), QStringLiteral("Second")};
    struct Case {
        int value;
        const char* name;
    } cases[] = {
        {Make(LabelList, UserDef, 1), "Second"},
        {Make(LabelList, UserDef, 2), ""},
        {Make(AddressBook, Preset, 12810), "Sender"},
        // The two strings joined: the first ends with "County|", the second starts with "Post Code".
        {Make(AddressBook, Field, 2), "First Name Kana"},
        {Make(AddressBook, Field, 15), "Post Code"},
        {Make(AddressBook, Field, 1), "First Name"},
        {Make(Database, Field, 4), "Column4"},
        {Make(UserInfo, Field, 1), "User Image"},
        {Make(UserInfo, Field, 2), ""},
        {Make(LabelList, Field, 1), "Subtitle"},
        {Make(UserInfo, NoType, 1), ""},
        {0x4000000, ""},
    };
    for (const Case& c : cases) {
        CLxObj obj;
        obj.m_pDocument = &m_doc;
        obj.m_nTemplateMerge = c.value;
        EXPECT_EQ(obj.GetTemplateMergeName(), QString::fromLatin1(c.name)) << std::hex << c.value;
    }
}

TEST_F(CLxObjBase, SmallOperations)
{
    CLxObj obj;
    EXPECT_EQ(obj.SetColor(LxColorKind::Brush, 0x010203), 0u);
    EXPECT_EQ(obj.SetColor(LxColorKind::Pen, 0x040506), 0u);
    // SetColor returns the colour it replaces. Kinds other than brush and pen address the
    // background, so setting with 7 and reading with 0 meet in the same field.
    EXPECT_EQ(obj.SetColor(7, 0x070809), 0xFFFFFFu);
    EXPECT_EQ(obj.GetColor(LxColorKind::Brush), 0x010203u);
    EXPECT_EQ(obj.GetColor(LxColorKind::Pen), 0x040506u);
    EXPECT_EQ(obj.GetColor(0), 0x070809u);
    // The result tells whether the rect really changed.
    EXPECT_FALSE(obj.SetRect(obj.m_rect));
    EXPECT_TRUE(obj.SetRect(RECT(1, 1, 2, 2)));
    EXPECT_EQ(obj.GetHandleCount(1), 8);

    obj.SetText(QStringLiteral("x"), 0);
    EXPECT_EQ(obj.m_bTextSet, 1);
    QString text = QStringLiteral("keep?");
    obj.GetText(text);
    // The base has no text to give, but it clears the caller's string so that no old content
    // remains.
    EXPECT_TRUE(text.isEmpty());

    CLxObj plain;
    // The base refuses data unless the object reports image content; then it returns 1 and marks
    // the text as set, even without any data.
    EXPECT_EQ(plain.ImportData(nullptr, 0, 0), 0);
    EXPECT_EQ(plain.m_bTextSet, 0);
    ImageKindObj image;
    EXPECT_EQ(image.ImportData(nullptr, 0, 0), 1);
    EXPECT_EQ(image.m_bTextSet, 1);

    CLxObj a, b, c;
    b.m_pParent = &a;
    c.m_pParent = &b;
    // Follows m_pParent to the top; an object without a parent is its own root.
    EXPECT_EQ(c.GetRootParent(), &a);
    EXPECT_EQ(a.GetRootParent(), &a);
}

TEST_F(CLxObjBase, DrawShapeDrawsARectangleWithTheSelectedPenAndBrush)
{
    QImage image(12, 12, QImage::Format_RGB32);
    image.fill(Qt::red);
    {
        // The inner block ends the DC before the pixels of the image are read.
        LxDC dc = LxDC::ForImage(image, 96, 96);
        CLxObj obj;
        obj.DrawShape(&dc, RECT(2, 2, 10, 10));
    }
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0)) << "default black pen";
    EXPECT_EQ(image.pixel(9, 5), qRgb(0, 0, 0));
    // The object's own brush is BS_NULL, so the white interior shows that DrawShape uses what is
    // selected in the DC and does not select the object's style itself.
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255)) << "default white brush";
    EXPECT_EQ(image.pixel(10, 5), qRgb(255, 0, 0)) << "right edge exclusive";
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 0, 0));
}

}  // namespace
