/*
 * Loads, saves and archives the panel's default values, mostly through one table that ties a
 * profile key to a member and its default. Three values are handled by hand ahead of the table;
 * the rest are walked in table order by LoadProfile, SaveProfile and Serialize alike. Profile
 * values are found by key within one section, whereas archived values are found by position alone.
 */
#include "graphics/BitmapPanel.h"

#include "platform/Archive.h"
#include "platform/LxProfile.h"
#include "resources/CnCommandIds.h"

IMPLEMENT_SERIAL(CBitmapPanel, CLxPanel, 1)

namespace {

// The pointer to member lets one loop reach the field of whichever panel it runs on. Serialize
// ignores key and def and depends on the row order.
struct Entry {
    const char16_t* key;
    int32_t CBitmapPanel::*field;
    int32_t def;
};

// Every value but the transparent colour, in profile order after it.
constexpr Entry kEntries[] = {
    {u"Effect", &CBitmapPanel::m_nEffect, CnCmd::EffectNone},
    {u"Brightness", &CBitmapPanel::m_nBrightness, 50},
    {u"Contrast", &CBitmapPanel::m_nContrast, 50},
    {u"PhotoIndex", &CBitmapPanel::m_nPhotoIndex, 4},
    {u"MonoExchangeMethod", &CBitmapPanel::m_nMonoExchangeMethod, 3},
    {u"MonoDitherMethod", &CBitmapPanel::m_nMonoDitherMethod, 1},
    {u"MonoNichi", &CBitmapPanel::m_nMonoNichi, 128},
    {u"MonoGamma", &CBitmapPanel::m_nMonoGamma, 100},
    {u"Monokyoucyou", &CBitmapPanel::m_nMonokyoucyou, 0},
    {u"MonoRatioRed", &CBitmapPanel::m_nMonoRatioRed, 30},
    {u"MonoRatioGreen", &CBitmapPanel::m_nMonoRatioGreen, 59},
    {u"MonoRatioBlue", &CBitmapPanel::m_nMonoRatioBlue, 11},
};

}  // namespace

CBitmapPanel::CBitmapPanel() = default;

const QString& CBitmapPanel::Section()
{
    static const QString section = ProfileSection() + QStringLiteral("\\Bitmap");
    return section;
}

void CBitmapPanel::LoadProfile()
{
    CLxPanel::LoadProfile();
    const LxProfile& profile = LxProfile::Instance();
    m_nClipingFlag = profile.GetProfileInt(Section(), QStringLiteral("ClipingFlag"), 0);
    m_nClipingShape = profile.GetProfileInt(Section(), QStringLiteral("ClipingShape"), 0);
    m_clrTransparent = COLORREF(profile.GetProfileInt(Section(), QStringLiteral("TransparentColor"), 0xFFFFFF));
    for (const Entry& e : kEntries)
        this->*e.field = profile.GetProfileInt(Section(), QString::fromUtf16(e.key), e.def);
}

void CBitmapPanel::SaveProfile()
{
    LxProfile& profile = LxProfile::Instance();
    profile.WriteProfileInt(Section(), QStringLiteral("ClipingFlag"), m_nClipingFlag);
    profile.WriteProfileInt(Section(), QStringLiteral("ClipingShape"), m_nClipingShape);
    profile.WriteProfileInt(Section(), QStringLiteral("TransparentColor"), int(m_clrTransparent));
    for (const Entry& e : kEntries)
        profile.WriteProfileInt(Section(), QString::fromUtf16(e.key), this->*e.field);
}

// The record is two WORDs, a DWORD, then one WORD per table row, with no keys or count. Adding,
// removing or moving a row shifts the values behind it in existing archives.
void CBitmapPanel::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << WORD(m_nClipingFlag) << WORD(m_nClipingShape) << DWORD(m_clrTransparent);
        // Narrowing to 16 bits means that only values from 0 to 65535 come back unchanged.
        for (const Entry& e : kEntries)
            ar << WORD(this->*e.field);
        return;
    }
    // The temporaries have the archived widths, so the stream advances by 2 or 4 bytes whatever
    // the member's size.
    WORD flag = 0, shape = 0;
    DWORD colour = 0;
    ar >> flag >> shape >> colour;
    m_nClipingFlag = flag;
    m_nClipingShape = shape;
    m_clrTransparent = colour;
    for (const Entry& e : kEntries) {
        WORD v = 0;
        ar >> v;
        this->*e.field = v;
    }
}
