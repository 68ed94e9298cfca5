/*
 * Checks where a panel gets its pen, brush, background colour, drawing mode and arrow ends, and
 * how it gives them back. Singleton makes a panel on the first request, fills it from the profile
 * or from a panel already in the list, and then keeps returning that same pointer;
 * SaveAndDeleteAll writes the values out and empties the list. The list, the profile and the
 * adjust-draw value are shared by the whole process, so a profile entry has to be written before
 * the Singleton call that should see it. Panels on the stack cover CopyFrom and the binary record.
 */
#include "ObjectTestSupport.h"

#include "layout/GeometryHelpers.h"
#include "layout/LxPanel.h"
#include "platform/LxProfileUtil.h"

#include <climits>

// A panel class that keeps only colours, as the text and fonts panels do.
class ColourPanel : public CLxPanel {
    DECLARE_SERIAL(ColourPanel)
public:
    // Cuts the caller's mask down to the colour bits, which keeps pen widths and styles out of a
    // copy between this class and a full panel.
    UINT GetSupportedMask(UINT mask) const override { return mask & LxAttr::Colors; }
};
IMPLEMENT_SERIAL(ColourPanel, CLxPanel, 1)

// A panel class with every base group, as the frame or bitmap panels have.
class FullPanel : public CLxPanel {
    DECLARE_SERIAL(FullPanel)
};
IMPLEMENT_SERIAL(FullPanel, CLxPanel, 1)

namespace {

using Panels = ObjectTest;

const QString kObjects = QStringLiteral("Objects");

void ExpectFixedDefaults(const CLxPanel& panel)
{
    EXPECT_EQ(panel.m_pen, (LOGPEN{PS_INSIDEFRAME, {5, 5}, 0}));
    EXPECT_EQ(panel.m_brush, (LOGBRUSH{BS_NULL, 0, 0}));
    EXPECT_EQ(panel.m_clrBack, 0xFFFFFFu);
    EXPECT_EQ(panel.m_nRop2, R2_COPYPEN);
    EXPECT_EQ(panel.m_byArrowBegin, 0);
    EXPECT_EQ(panel.m_byArrowEnd, 0);
}

TEST_F(Panels, EmptyProfileGivesFixedDefaults)
{
    // AdjustDraw is static and outlives any panel. Starting from -1 shows that the 2 below is set
    // while the panel is created.
    CLxPanel::SetAdjustDraw(-1);
    CLxPanel* panel = CLxPanelList::Instance().Singleton<CLxPanel>();
    ASSERT_TRUE(panel);
    ExpectFixedDefaults(*panel);
    EXPECT_EQ(CLxPanel::AdjustDraw(), 2);
    EXPECT_EQ(CLxPanelList::Instance().Singleton<CLxPanel>(), panel) << "one panel per class";
    EXPECT_EQ(CLxPanelList::Instance().Panels().size(), 1u);
    // With an all-ones mask the answer is exactly the set of groups the base class supports.
    EXPECT_EQ(panel->GetSupportedMask(0xFFFFFFFFu), 0x305Fu);
}

TEST_F(Panels, ProfileValues)
{
    LxProfile& profile = LxProfile::Instance();
    profile.WriteProfileInt(kObjects, QStringLiteral("PenWidth"), 12);
    profile.WriteProfileInt(kObjects, QStringLiteral("BrushStyle"), BS_PATTERN);
    profile.WriteProfileInt(kObjects, QStringLiteral("BrushHatch"), 6);
    profile.WriteProfileString(kObjects, QStringLiteral("PenColor"), QStringLiteral("255,128"));
    profile.WriteProfileInt(kObjects, QStringLiteral("AdjustDraw"), 0);
    profile.WriteProfileInt(kObjects, QStringLiteral("ArrowEnd"), 3);
    CLxPanel* panel = CLxPanelList::Instance().Singleton<CLxPanel>();
    // The single PenWidth fills both x and y. "255,128" gives red 0xFF in the low byte and green
    // 0x80 above it; the absent blue counts as 0, hence 0x0080FF.
    EXPECT_EQ(panel->m_pen, (LOGPEN{PS_INSIDEFRAME, {12, 12}, 0x0080FF}));
    EXPECT_EQ(panel->m_brush, (LOGBRUSH{BS_PATTERN, 0, 6}));
    EXPECT_EQ(panel->m_byArrowEnd, 3);
    EXPECT_EQ(CLxPanel::AdjustDraw(), 0);

    // New objects start with the profile's style.
    CLxObj obj;
    EXPECT_EQ(obj.m_pen.lopnWidth, POINT(12, 12));
    EXPECT_EQ(obj.m_nFillKind, LxFill::Pattern);
}

TEST_F(Panels, ProfileRoundTrip)
{
    CLxPanel* panel = CLxPanelList::Instance().Singleton<CLxPanel>();
    panel->m_pen = LOGPEN{PS_DASHDOT, {30, 30}, 0x00102030};
    panel->m_brush = LOGBRUSH{BS_DIBPATTERN, 0x00405060, 11};
    panel->m_clrBack = 0x00708090;
    panel->m_nRop2 = R2_NOTCOPYPEN;
    panel->m_byArrowBegin = 2;
    panel->m_byArrowEnd = 5;
    CLxPanel::SetAdjustDraw(1);
    // This deletes the panel too, so the old pointer must not be used after this call.
    CLxPanelList::Instance().SaveAndDeleteAll();
    EXPECT_TRUE(CLxPanelList::Instance().Panels().empty());
    // The text is decimal red, green, blue, while red is the lowest byte of the number: 0x00102030
    // gives 0x30 = 48, 0x20 = 32, 0x10 = 16.
    EXPECT_EQ(LxProfile::Instance().GetProfileString(kObjects, QStringLiteral("PenColor")), QStringLiteral("48,32,16"));

    // Moved away from the saved 1, so that the 1 expected at the end can only come from the
    // profile.
    CLxPanel::SetAdjustDraw(2);
    CLxPanel* loaded = CLxPanelList::Instance().Singleton<CLxPanel>();
    EXPECT_EQ(loaded->m_pen, (LOGPEN{PS_DASHDOT, {30, 30}, 0x00102030}));
    EXPECT_EQ(loaded->m_brush, (LOGBRUSH{BS_DIBPATTERN, 0x00405060, 11}));
    EXPECT_EQ(loaded->m_clrBack, 0x00708090u);
    EXPECT_EQ(loaded->m_nRop2, R2_NOTCOPYPEN);
    EXPECT_EQ(loaded->m_byArrowBegin, 2);
    EXPECT_EQ(loaded->m_byArrowEnd, 5);
    EXPECT_EQ(CLxPanel::AdjustDraw(), 1);
}

TEST_F(Panels, LaterPanelsCopyTheGroupsBothSupport)
{
    // Three widths tell the sources apart: 40 is a fresh read of the profile, 7 a copy of the live
    // panel, 5 the fixed default.
    LxProfile::Instance().WriteProfileInt(kObjects, QStringLiteral("PenWidth"), 40);
    CLxPanel* base = CLxPanelList::Instance().Singleton<CLxPanel>();
    base->m_pen.lopnWidth = POINT(7, 7);  // changed since it was read
    base->m_clrBack = 0x0000FF;

    auto* colours = CLxPanelList::Instance().Singleton<ColourPanel>();
    EXPECT_EQ(colours->m_clrBack, 0x0000FFu);
    EXPECT_EQ(colours->m_pen.lopnWidth, POINT(5, 5)) << "the pen group is not a colours panel's";
    auto* full = CLxPanelList::Instance().Singleton<FullPanel>();
    EXPECT_EQ(full->m_pen.lopnWidth, POINT(7, 7)) << "copied, not read again";
    EXPECT_EQ(full->m_clrBack, 0x0000FFu);

    EXPECT_EQ(CLxPanelList::Instance().FindPanel(RUNTIME_CLASS(CLxPanel)), base);
    EXPECT_EQ(CLxPanelList::Instance().FindPanel(RUNTIME_CLASS(FullPanel)), full);

    CLxPanel target;
    ColourPanel source;
    source.m_pen = LOGPEN{PS_DOT, {9, 9}, 0x111111};
    source.m_clrBack = 0x222222;
    // Only the colours are common to both classes. The pen's colour 0x111111 is taken over, while
    // its style and width stay at the target's defaults instead of becoming PS_DOT and 9.
    target.CopyFrom(&source);
    EXPECT_EQ(target.m_pen, (LOGPEN{PS_INSIDEFRAME, {5, 5}, 0x111111}));
    EXPECT_EQ(target.m_clrBack, 0x222222u);
}

TEST_F(Panels, PanelAfterAColoursOnlyPanelReadsTheProfile)
{
    // The fonts panel may exist before any object: the base panel must still get the stored
    // pen, or saving at exit would overwrite it.
    LxProfile::Instance().WriteProfileInt(kObjects, QStringLiteral("PenWidth"), 40);
    // Leaves a panel without the pen group in the list; copying from it alone would give the base
    // panel the default width 5, not 40.
    CLxPanelList::Instance().Singleton<ColourPanel>();
    CLxPanel* base = CLxPanelList::Instance().Singleton<CLxPanel>();
    EXPECT_EQ(base->m_pen.lopnWidth, POINT(40, 40));
}

TEST_F(Panels, ArchiveRecord)
{
    CLxPanel panel;
    panel.m_pen = LOGPEN{PS_DOT, {3, 4}, 0x00010203};
    panel.m_brush = LOGBRUSH{BS_PATTERN, 0x00040506, 2};
    panel.m_clrBack = 0x00070809;
    panel.m_nRop2 = R2_NOTCOPYPEN;
    panel.m_byArrowBegin = 1;
    panel.m_byArrowEnd = 255;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        CArchive ar(&buffer, CArchive::store);
        panel.Serialize(ar);
        ar.Close();
    }
    // The record has no header: eight little-endian 32-bit values (pen style, width x and y, pen
    // colour, brush style, colour and hatch, background), then the drawing mode and both arrows in
    // 16 bits each, 38 bytes in all. Arrow end 255 becomes FF 00, so it is not sign-extended.
    EXPECT_EQ(buffer.data().toHex(' '),
              QByteArray::fromHex("02000000 03000000 04000000 03020100"
                                  "03000000 06050400 02000000"
                                  "09080700 0400 0100 FF00")
                  .toHex(' '));
    // Writing left the buffer's position at its end, and loading starts from the current position.
    buffer.seek(0);
    CLxPanel read;
    CArchive ar(&buffer, CArchive::load);
    read.Serialize(ar);
    EXPECT_EQ(read.m_pen, panel.m_pen);
    EXPECT_EQ(read.m_brush, panel.m_brush);
    EXPECT_EQ(read.m_clrBack, panel.m_clrBack);
    EXPECT_EQ(read.m_nRop2, panel.m_nRop2);
    EXPECT_EQ(read.m_byArrowBegin, 1);
    EXPECT_EQ(read.m_byArrowEnd, 255);
}

TEST_F(Panels, StoredPenWidthsAreKeptInRange)
{
    // As for objects: widths at the ends of the int range, from a record or the profile.
    CLxPanel wide;
    wide.m_pen = LOGPEN{PS_SOLID, {INT_MAX, INT_MIN}, 0};
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        CArchive ar(&buffer, CArchive::store);
        wide.Serialize(ar);
        ar.Close();
    }
    buffer.seek(0);
    CLxPanel read;
    CArchive ar(&buffer, CArchive::load);
    read.Serialize(ar);
    // Out-of-range widths are clamped, not refused, and keep their sign: INT_MAX ends at the
    // positive limit and INT_MIN at the negative one.
    EXPECT_EQ(read.m_pen.lopnWidth, POINT(kMaxStoredCoordinate, -kMaxStoredCoordinate));

    LxProfile::Instance().WriteProfileInt(kObjects, QStringLiteral("PenWidth"), INT_MAX);
    CLxPanel* base = CLxPanelList::Instance().Singleton<CLxPanel>();
    EXPECT_EQ(base->m_pen.lopnWidth, POINT(kMaxStoredCoordinate, kMaxStoredCoordinate));
}

}  // namespace
