/*
 * Keeps a set of drawing defaults (pen, brush, background colour, raster operation and arrow ends)
 * and moves them between panels, the profile and an archive. LoadProfile prefers to copy from a
 * panel that already exists and falls back to ReadBaseProfile, whose keys SaveProfile writes back.
 * The pen-edge adjustment is not part of a panel: all panels share one value, which goes to the
 * profile but not into the archive.
 */
#include "layout/LxPanel.h"

#include "layout/GeometryHelpers.h"
#include "layout/LxPanelList.h"
#include "platform/LxProfileUtil.h"
#include "platform/Archive.h"
#include "platform/LxProfile.h"

IMPLEMENT_SERIAL(CLxPanel, CObject, 1)

namespace {

// The NT default of the pen-edge adjustment; the other platform branch is never taken here.
constexpr int kAdjustDrawDefault = 2;
// Reading the base profile or calling SetAdjustDraw replaces this for every panel at once, and any
// panel's SaveProfile stores whatever was set last.
int g_adjustDraw = kAdjustDrawDefault;


}  // namespace

// These values match the fallbacks in ReadBaseProfile, so change both together; a group that
// CopyFrom leaves out keeps them in a new panel.
CLxPanel::CLxPanel()
    : m_pen{PS_INSIDEFRAME, {5, 5}, 0}
    , m_brush{BS_NULL, 0, 0}
    , m_clrBack(0xFFFFFF)
    , m_nRop2(R2_COPYPEN)
    , m_byArrowBegin(0)
    , m_byArrowEnd(0)
{
}

CLxPanel::~CLxPanel() = default;

const QString& CLxPanel::ProfileSection()
{
    static const QString section = QStringLiteral("Objects");
    return section;
}

int CLxPanel::AdjustDraw()
{
    return g_adjustDraw;
}

void CLxPanel::SetAdjustDraw(int value)
{
    g_adjustDraw = value;
}

// Returns those of the asked groups that the panel carries; CopyFrom and LoadProfile both decide
// by this answer.
UINT CLxPanel::GetSupportedMask(UINT mask) const
{
    return mask & LxAttr::PanelBase;
}

void CLxPanel::CopyFrom(const CLxPanel* source)
{
    if (!source || source == this)
        return;
    // A group is copied only when both panels carry it; otherwise the target keeps its own value
    // for that group.
    for (UINT group : kStyleGroupOrder) {
        if (GetSupportedMask(group) && source->GetSupportedMask(group))
            CopyStyleGroup(*this, *source, group);
    }
}

void CLxPanel::LoadProfile()
{
    // A panel created after another takes the base values from it rather than reading the
    // profile again. Only a panel that carries every group this one has will do: one that
    // lacks groups (the fonts panel keeps only colours) would leave the others at their
    // fixed defaults, and saving at exit would then overwrite the stored values.
    const UINT needed = GetSupportedMask(LxAttr::AllPanelGroups);
    for (CLxPanel* other : CLxPanelList::Instance().Panels()) {
        // This panel would pass its own test below, and CopyFrom does nothing for itself, so the
        // profile would go unread.
        if (other == this)
            continue;
        // The other panel may carry more groups but not fewer. If 0111 is needed, 1111 gives 0111
        // and is accepted, while 0011 gives 0011 and is passed over. The first match ends the
        // search.
        if ((other->GetSupportedMask(LxAttr::AllPanelGroups) & needed) == needed) {
            CopyFrom(other);
            return;
        }
    }
    ReadBaseProfile();
}

void CLxPanel::ReadBaseProfile()
{
    const LxProfile& profile = LxProfile::Instance();
    const QString& section = ProfileSection();
    m_pen.lopnStyle = UINT(profile.GetProfileInt(section, QStringLiteral("PenStyle"), PS_INSIDEFRAME));
    // One stored number serves for both parts of the pen width, as SaveProfile writes only x.
    const LONG penWidth = StoredLength(profile.GetProfileInt(section, QStringLiteral("PenWidth"), 5));
    m_pen.lopnWidth = POINT(penWidth, penWidth);
    m_pen.lopnColor = ReadProfileColor(section, QStringLiteral("PenColor"), 0);
    m_brush.lbStyle = UINT(profile.GetProfileInt(section, QStringLiteral("BrushStyle"), BS_NULL));
    m_brush.lbColor = ReadProfileColor(section, QStringLiteral("BrushColor"), 0);
    m_brush.lbHatch = uint32_t(profile.GetProfileInt(section, QStringLiteral("BrushHatch"), 0));
    m_clrBack = ReadProfileColor(section, QStringLiteral("BkColor"), 0xFFFFFF);
    m_nRop2 = profile.GetProfileInt(section, QStringLiteral("ROPMode"), R2_COPYPEN);
    g_adjustDraw = profile.GetProfileInt(section, QStringLiteral("AdjustDraw"), kAdjustDrawDefault);
    m_byArrowBegin = BYTE(profile.GetProfileInt(section, QStringLiteral("ArrowBgn"), 0));
    m_byArrowEnd = BYTE(profile.GetProfileInt(section, QStringLiteral("ArrowEnd"), 0));
}

void CLxPanel::SaveProfile()
{
    LxProfile& profile = LxProfile::Instance();
    const QString& section = ProfileSection();
    profile.WriteProfileInt(section, QStringLiteral("PenStyle"), int(m_pen.lopnStyle));
    profile.WriteProfileInt(section, QStringLiteral("PenWidth"), m_pen.lopnWidth.x);
    WriteProfileColor(section, QStringLiteral("PenColor"), m_pen.lopnColor);
    profile.WriteProfileInt(section, QStringLiteral("BrushStyle"), int(m_brush.lbStyle));
    WriteProfileColor(section, QStringLiteral("BrushColor"), m_brush.lbColor);
    profile.WriteProfileInt(section, QStringLiteral("BrushHatch"), int(m_brush.lbHatch));
    WriteProfileColor(section, QStringLiteral("BkColor"), m_clrBack);
    profile.WriteProfileInt(section, QStringLiteral("ROPMode"), m_nRop2);
    profile.WriteProfileInt(section, QStringLiteral("AdjustDraw"), g_adjustDraw);
    profile.WriteProfileInt(section, QStringLiteral("ArrowBgn"), m_byArrowBegin);
    profile.WriteProfileInt(section, QStringLiteral("ArrowEnd"), m_byArrowEnd);
}

void CLxPanel::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        // The archive holds no field names, so the reading branch must follow this order and these
        // widths exactly. The arrow ends are bytes in memory but 16-bit words here; reading them
        // as bytes would shift everything after them.
        ar << uint32_t(m_pen.lopnStyle) << int32_t(m_pen.lopnWidth.x) << int32_t(m_pen.lopnWidth.y)
           << uint32_t(m_pen.lopnColor);
        ar << uint32_t(m_brush.lbStyle) << uint32_t(m_brush.lbColor) << uint32_t(m_brush.lbHatch);
        ar << uint32_t(m_clrBack);
        ar << WORD(m_nRop2) << WORD(m_byArrowBegin) << WORD(m_byArrowEnd);
    } else {
        // Everything is read into locals of the stored widths before a member is set, so a read
        // that throws partway leaves the panel as it was.
        uint32_t penStyle, penColor, brushStyle, brushColor, brushHatch, background;
        int32_t widthX, widthY;
        WORD rop2, arrowBegin, arrowEnd;
        ar >> penStyle >> widthX >> widthY >> penColor;
        ar >> brushStyle >> brushColor >> brushHatch;
        ar >> background;
        ar >> rop2 >> arrowBegin >> arrowEnd;
        m_pen = LOGPEN{penStyle, POINT(StoredLength(widthX), StoredLength(widthY)), penColor};
        m_brush = LOGBRUSH{brushStyle, brushColor, brushHatch};
        m_clrBack = background;
        m_nRop2 = rop2;
        m_byArrowBegin = BYTE(arrowBegin);
        m_byArrowEnd = BYTE(arrowEnd);
    }
}
