/*
 * Keeps the default settings of text objects and moves them between the panel's members and the
 * profile sections under Objects\Text. The two sets of characters prohibited at line ends are not
 * panel members but one process-wide state, shared by all panels and reached through static
 * methods. LoadProfile fills these sets and their lookup tables, so it has to run before the line
 * breaker's questions can give a useful answer. SaveProfile writes the shared sets back along with
 * the panel's own values.
 */
#include "text/TextPanel.h"

#include "platform/Archive.h"
#include "platform/LxProfile.h"
#include "platform/LxProfileUtil.h"
#include "platform/LxResourceStrings.h"

#include <bitset>

IMPLEMENT_SERIAL(CTextPanel, CFontPanel, 1)

namespace {

const QString kText = QStringLiteral("Objects\\Text");

// The breaker asks for every character it may break after: the sets are also held as tables
// of UTF-16 units, made again whenever a set is.
struct Prohibitions {
    // The strings are what the profile stores, and the tables answer the lookups. Whoever changes
    // a string must call IndexSet for its table, or the two disagree.
    QString top;
    QString end;
    std::bitset<0x10000> topTable, endTable;
};

void IndexSet(const QString& set, std::bitset<0x10000>& table)
{
    // Old entries are cleared first, so a character dropped from the set is no longer prohibited.
    // An empty set leaves an empty table.
    table.reset();
    for (const QChar c : set)
        table.set(c.unicode());
}

Prohibitions& Sets()
{
    // The sets are created on the first call, so they do not depend on the order in which static
    // objects are initialised.
    static Prohibitions sets;
    return sets;
}

QString ModeSection(int mode)
{
    // Mode 1, for example, gives the section Objects\Text\DefOption1.
    return kText + QStringLiteral("\\DefOption") + QString::number(mode);
}

}  // namespace

CTextPanel::CTextPanel()
{
    // Fixed values of the modes whose options the profile does not hold.
    modeOptions[0] = {1, 0, 1, 0, 0};
    modeOptions[1] = {0, 1, 1, 1, 0};
    modeOptions[2] = {1, 0, 1, 0, 0};
    modeOptions[3] = {0, 0, 0, 0, 0};
    modeOptions[4] = {1, 1, 1, 0, 0};
}

CTextPanel::~CTextPanel() = default;

UINT CTextPanel::GetSupportedMask(UINT mask) const
{
    // Only bit 8 is supported: a mask of 0xF comes back as 8, and a mask of 7 as 0.
    return mask & 8;
}

void CTextPanel::CopyFrom(const CLxPanel* source)
{
    CLxPanel::CopyFrom(source);
}

const QString& CTextPanel::TopProhibition()
{
    return Sets().top;
}

const QString& CTextPanel::EndProhibition()
{
    return Sets().end;
}

void CTextPanel::ResetProhibitions()
{
    // This clears the tables too, so no character is prohibited until LoadProfile runs again. The
    // empty strings are what makes it read the profile.
    Sets() = Prohibitions();
}

BOOL CTextPanel::IsTopProhibited(WCHAR ch)
{
    return Sets().topTable.test(ch);
}

BOOL CTextPanel::IsEndProhibited(WCHAR ch)
{
    return Sets().endTable.test(ch);
}

void CTextPanel::LoadProfile()
{
    CLxPanel::LoadProfile();
    const LxProfile& profile = LxProfile::Instance();
    auto read = [&](const QString& section, const char* key, int def) {
        return profile.GetProfileInt(section, QString::fromLatin1(key), def);
    };

    // The values stand in the order shrink, autoLF, fontAspect, avoidImage, clipFrame. A constant
    // in place of a read is fixed for that mode, whatever the profile holds.
    modeOptions[0] = {read(ModeSection(0), "Text Shrink", 1), read(ModeSection(0), "AutoLF", 0),
                      read(ModeSection(0), "Font Aspect", 1), 0, read(ModeSection(0), "Clip Frame", 0)};
    modeOptions[1] = {0, 1, 1, read(ModeSection(1), "Avoid Image", 1), 0};
    modeOptions[2] = {1, 0, 1, 0, 0};
    modeOptions[3] = {0, 0, read(ModeSection(3), "Font Aspect", 0), 0, 0};
    modeOptions[4] = {1, 1, 1, 0, 0};

    horizontalAlignment = read(kText, "Horizontal Alignment", 0);
    verticalAlignment = read(kText, "Vertical Alignment", 1);
    inLineAlignment = read(kText, "InLine Alignment", 0);
    orientation = 0;  // stored, but text always starts horizontal
    avoidImages = read(kText, "Avoid Images", 0);
    aspectNormal = read(kText, "Aspect Normal", 0);
    adjustFrame = read(kText, "Adjust Frame", 0);
    linePitch = read(kText, "Line Pitch", 0);
    charPitch = read(kText, "Char Pitch", 0);

    Prohibitions& sets = Sets();
    // Only an empty set is read, so a further panel that loads its profile leaves the shared sets
    // as they are. The resource string serves as the default when the profile has no entry.
    if (sets.top.isEmpty())
        sets.top =
            profile.GetProfileString(kText, QStringLiteral("Top Prohibition"), LxResourceStrings::LoadString(14030));
    if (sets.end.isEmpty())
        sets.end =
            profile.GetProfileString(kText, QStringLiteral("End Prohibition"), LxResourceStrings::LoadString(14031));
    // The tables are rebuilt on every load, even when the strings were kept, so they match the
    // strings afterwards.
    IndexSet(sets.top, sets.topTable);
    IndexSet(sets.end, sets.endTable);

    m_pen.lopnStyle = UINT(read(kText, "PenStyle", PS_NULL));
    // One number is stored for the pen width and used for both coordinates; SaveProfile writes x
    // alone. A missing entry keeps the width the panel already has.
    const LONG penWidth = read(kText, "PenWidth", m_pen.lopnWidth.x);
    m_pen.lopnWidth = POINT(penWidth, penWidth);
    m_pen.lopnColor = ReadProfileColor(kText, QStringLiteral("PenColor"), m_pen.lopnColor);
    m_brush.lbStyle = UINT(read(kText, "BrushStyle", BS_NULL));
    m_brush.lbColor = ReadProfileColor(kText, QStringLiteral("BrushColor"), m_brush.lbColor);
    m_brush.lbHatch = uint32_t(read(kText, "BrushHatch", 0));
    m_clrBack = ReadProfileColor(kText, QStringLiteral("BkColor"), 0xFFFFFF);
    m_nRop2 = read(kText, "ROPMode", R2_COPYPEN);
}

void CTextPanel::SaveProfile()
{
    LxProfile& profile = LxProfile::Instance();
    auto write = [&](const QString& section, const char* key, int value) {
        profile.WriteProfileInt(section, QString::fromLatin1(key), value);
    };
    write(kText, "Horizontal Alignment", horizontalAlignment);
    write(kText, "Vertical Alignment", verticalAlignment);
    write(kText, "InLine Alignment", inLineAlignment);
    write(kText, "Orientation", orientation);
    write(kText, "Avoid Images", avoidImages);
    write(kText, "Aspect Normal", aspectNormal);
    write(kText, "Adjust Frame", adjustFrame);
    write(kText, "Line Pitch", linePitch);
    write(kText, "Char Pitch", charPitch);
    // All five options of each mode are written, including those that LoadProfile replaces with
    // fixed values.
    for (int mode = 0; mode < kModeCount; ++mode) {
        const QString section = ModeSection(mode);
        const TextModeOption& o = modeOptions[mode];
        write(section, "Text Shrink", o.shrink);
        write(section, "AutoLF", o.autoLF);
        write(section, "Font Aspect", o.fontAspect);
        write(section, "Avoid Image", o.avoidImage);
        write(section, "Clip Frame", o.clipFrame);
    }
    // The shared sets are written as they stand, so LoadProfile must have filled them before;
    // otherwise empty strings go into the profile.
    profile.WriteProfileString(kText, QStringLiteral("Top Prohibition"), Sets().top);
    profile.WriteProfileString(kText, QStringLiteral("End Prohibition"), Sets().end);
    write(kText, "PenStyle", int(m_pen.lopnStyle));
    write(kText, "PenWidth", m_pen.lopnWidth.x);
    WriteProfileColor(kText, QStringLiteral("PenColor"), m_pen.lopnColor);
    write(kText, "BrushStyle", int(m_brush.lbStyle));
    WriteProfileColor(kText, QStringLiteral("BrushColor"), m_brush.lbColor);
    write(kText, "BrushHatch", int(m_brush.lbHatch));
    WriteProfileColor(kText, QStringLiteral("BkColor"), m_clrBack);
    write(kText, "ROPMode", m_nRop2);
}
