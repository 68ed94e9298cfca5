/*
 * Holds what a printer description says about its driver and corrects device modes by it. The
 * constructor reads everything once, and the other methods only read what it stored, where a limit
 * of 0 means none was given. A default device mode is built from the initial media and then
 * merged, so it obeys the same rules as one handed in. Merging settles the resolution first,
 * because length conversions need it, then the paper and the length, and writes the private block
 * last from the settled public fields. Public sizes are in 0.1 mm, the block's in dots.
 */
#include "printer/LxLabelDriver.h"

#include "printer/LxPrinterDescription.h"

#include "platform/LxMath.h"

#include <algorithm>

namespace {

const QString kDriver = QStringLiteral("Driver");
const QString kDriverModel = QStringLiteral("Model");
const QString kMedia = QStringLiteral("Media");

// What a driver without its own maximum allows for the print length, in dots.
constexpr DWORD kDriverMaxPrintLength = 779528;
constexpr size_t kMaxForms = 20;

// An inch is 254 tenths of a millimetre: at 300 dpi a width of 620 becomes 732 dots, and 732 dots
// become 620 again. A resolution of 0 gives 0 instead of a division by it.
LONG ToDots(LONG tenths, LONG dpi) { return dpi > 0 ? MulDiv(dpi, tenths, 254) : 0; }
LONG ToTenths(LONG dots, LONG dpi) { return dpi > 0 ? MulDiv(dots, 254, dpi) : 0; }

}  // namespace

LxLabelDriver::LxLabelDriver(const LxPrinterDescription& d) : m_name(d.DriverName())
{
    m_fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_PRINTQUALITY |
               DM_YRESOLUTION;
    if (d.Number(kDriver, QStringLiteral("Color"), 0, 1).value_or(0) != 0)
        m_fields |= DM_COLOR;
    if (const auto list = d.Sizes(kDriver, QStringLiteral("Resolutions"), 1, 9600))
        m_resolutions.assign(list->begin(), list->end());
    // A missing or malformed entry leaves 0 x 0, and the first listed resolution takes its place.
    // With none listed either it stays 0 x 0, and Merge has no default to fall back on.
    if (const auto text = d.Text(kDriver, QStringLiteral("Resolution")))
        m_defaultResolution = LxPrinterDescription::ParseSize(*text, 1, 9600).value_or(SIZE());
    if (m_defaultResolution.cx == 0 && !m_resolutions.empty())
        m_defaultResolution = m_resolutions.front();
    int64_t ext[2];
    if (d.Numbers(kDriver, QStringLiteral("MinExtent"), 2, 1, 0x7FFF, ext))
        m_minExtent = SIZE(LONG(ext[0]), LONG(ext[1]));
    if (d.Numbers(kDriver, QStringLiteral("MaxExtent"), 2, 1, 0x7FFF, ext))
        m_maxExtent = SIZE(LONG(ext[0]), LONG(ext[1]));
    m_landscapeAngle = WORD(d.Number(kDriver, QStringLiteral("LandscapeAngle"), 1, 359).value_or(0));
    m_copies = DWORD(d.Number(kDriver, QStringLiteral("Copies"), 1, 0x7FFF).value_or(0));
    // Without a model both flag words stay 0, so the driver has no private block and Merge clears
    // the one it is given.
    if (d.HasModel()) {
        m_infoFlags = DWORD(d.Number(kDriverModel, QStringLiteral("InfoFlags"), 0, 0xFFFFFFFF).value_or(0));
        m_extFlags = DWORD(d.Number(kDriverModel, QStringLiteral("ExtFlags"), 0, 0xFFFFFFFF).value_or(0));
        m_hasFeeds = d.Text(kDriverModel, QStringLiteral("Feeds")).has_value();
    }

    for (const QString& s : d.TapeSections()) {
        const auto g = d.Tape(s);
        if (!g)
            continue;
        Paper p;
        p.id = g->id;
        p.paperId = WORD(d.Number(s, QStringLiteral("PaperId"), 1, 0xFFFF).value_or(g->id));
        p.labelsAcross = BYTE(d.Number(s, QStringLiteral("LabelsAcross"), 1, 255).value_or(1));
        p.flags = DWORD(d.Number(s, QStringLiteral("Flags"), 0, 0xFFFFFFFF).value_or(0));
        p.width = g->width;
        p.length = g->length;
        m_papers.push_back(p);
    }

    for (const QString& s : d.FormSections()) {
        // The limit counts forms kept, so sections skipped below for want of an id or a paper do
        // not use it up.
        if (m_forms.size() >= kMaxForms)
            break;
        const auto id = d.Number(s, QStringLiteral("Id"), 1, 0xFFFF);
        const auto paper = d.Number(s, QStringLiteral("PaperId"), 1, 0xFFFF);
        if (!id || !paper)
            continue;
        _FORM f;
        f.id = WORD(*id);
        StringToFixed(f.name, d.Text(s, QStringLiteral("Name")).value_or(QString()));
        StringToFixed(f.name2, d.Text(s, QStringLiteral("Name2")).value_or(QString()));
        f.mediaId = WORD(*paper);
        f.labelsAcross = WORD(d.Number(s, QStringLiteral("LabelsAcross"), 0, 255).value_or(0));
        f.length = WORD(d.Number(s, QStringLiteral("Length"), 0, 0x7FFF).value_or(0));
        f.width = WORD(d.Number(s, QStringLiteral("Width"), 0, 0x7FFF).value_or(0));
        m_forms.push_back(f);
    }

    m_mediaId = WORD(d.Number(kMedia, QStringLiteral("Id"), 1, 0xFFFF).value_or(0));
    const QString orientation = d.Text(kMedia, QStringLiteral("Orientation")).value_or(QString());
    m_orientation = orientation.compare(QStringLiteral("portrait"), Qt::CaseInsensitive) == 0 ? DMORIENT_PORTRAIT
                                                                                             : DMORIENT_LANDSCAPE;
    m_mediaWidth = LONG(d.Number(kMedia, QStringLiteral("Width"), 1, 0x7FFF).value_or(0));
    m_mediaLength = LONG(d.Number(kMedia, QStringLiteral("Length"), 1, 0x7FFF).value_or(0));
}

SIZE LxLabelDriver::PageSize(const LxDevMode& dm) const
{
    const Paper* paper = FindPaper(dm.dmPaperSize);
    SIZE size(dm.dmPaperWidth, dm.dmPaperLength);
    if (paper) {
        size.cx = paper->width;
        // The device mode's length counts only when its field bit is set, the value is positive
        // and the paper lacks 0x10, the bit for a fixed length. With an unknown paper both sides
        // are the device mode's own, raised to at least 1.
        if ((paper->flags & 0x10) || !(dm.dmFields & DM_PAPERLENGTH) || dm.dmPaperLength <= 0)
            size.cy = paper->length;
    }
    return SIZE(std::max<LONG>(size.cx, 1), std::max<LONG>(size.cy, 1));
}

const LxLabelDriver::Paper* LxLabelDriver::FindPaper(WORD id) const
{
    const auto it = std::find_if(m_papers.begin(), m_papers.end(), [id](const Paper& p) { return p.id == id; });
    return it == m_papers.end() ? nullptr : &*it;
}

const LxLabelDriver::Paper* LxLabelDriver::FindPaperById(WORD paperId, WORD labelsAcross) const
{
    // 0 across, as a form without the entry has, is looked up as 1, the value a paper gets by
    // default.
    const WORD across = labelsAcross ? labelsAcross : 1;
    const auto it = std::find_if(m_papers.begin(), m_papers.end(),
                                 [&](const Paper& p) { return p.paperId == paperId && p.labelsAcross == across; });
    return it == m_papers.end() ? nullptr : &*it;
}

// Papers with 0x100 are passed over, but if all have it the first still serves; null comes only
// from an empty list.
const LxLabelDriver::Paper* LxLabelDriver::FirstSelectable() const
{
    for (const Paper& p : m_papers) {
        if (!(p.flags & 0x100))
            return &p;
    }
    return m_papers.empty() ? nullptr : &m_papers.front();
}

bool LxLabelDriver::IsListed(SIZE r) const
{
    return std::find(m_resolutions.begin(), m_resolutions.end(), r) != m_resolutions.end();
}

LxDevMode LxLabelDriver::DefaultDevMode() const
{
    LxDevMode dm;
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    dm.dmOrientation = m_orientation;
    dm.dmPaperSize = m_mediaId;
    if (m_defaultResolution.cx > 0) {
        dm.dmPrintQuality = int16_t(m_defaultResolution.cx);
        dm.dmYResolution = int16_t(m_defaultResolution.cy);
        dm.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    }
    if (m_fields & DM_COLOR)
        dm.dmFields |= DM_COLOR;
    if (m_mediaWidth > 0) {
        dm.dmPaperWidth = int16_t(m_mediaWidth);
        dm.dmFields |= DM_PAPERWIDTH;
    }
    if (m_mediaLength > 0) {
        dm.dmPaperLength = int16_t(m_mediaLength);
        dm.dmFields |= DM_PAPERLENGTH;
    }
    dm.block.valid = HasPrivateBlock();
    // The initial media may name an unknown paper or have sides outside the extents; this step
    // corrects both.
    Merge(dm);
    return dm;
}

void LxLabelDriver::Merge(LxDevMode& dm) const
{
    // Only listed resolutions; anything else falls back to the default.
    if ((dm.dmFields & DM_YRESOLUTION) && !IsListed(SIZE(dm.dmPrintQuality, dm.dmYResolution)) &&
        m_defaultResolution.cx > 0) {
        dm.dmPrintQuality = int16_t(m_defaultResolution.cx);
        dm.dmYResolution = int16_t(m_defaultResolution.cy);
    }
    const LONG xdpi = (dm.dmFields & DM_YRESOLUTION) && dm.dmPrintQuality > 0 ? dm.dmPrintQuality
                                                                              : m_defaultResolution.cx;
    const LONG ydpi = (dm.dmFields & DM_YRESOLUTION) && dm.dmYResolution > 0 ? dm.dmYResolution
                                                                             : m_defaultResolution.cy;
    if (dm.dmOrientation != DMORIENT_PORTRAIT && dm.dmOrientation != DMORIENT_LANDSCAPE)
        dm.dmOrientation = m_orientation;
    // A driver that reports no copies has `m_copies` 0 and is held to 1; with 99, a request for 0
    // becomes 1 and one for 150 becomes 99.
    dm.dmCopies = int16_t(std::clamp<int>(dm.dmCopies, 1, std::max<int>(1, int(m_copies))));
    if (dm.dmColor != DMCOLOR_MONOCHROME && dm.dmColor != DMCOLOR_COLOR)
        dm.dmColor = DMCOLOR_MONOCHROME;

    LxDevModeBlock& b = dm.block;
    b.valid = HasPrivateBlock();
    // The paper: the block's when the program set it, else the public one; a paper the
    // driver does not know becomes its initial one.
    const auto form = std::find_if(m_forms.begin(), m_forms.end(),
                                   [&](const _FORM& f) { return f.id == dm.dmPaperSize; });
    const Paper* formPaper = form != m_forms.end() ? FindPaperById(form->mediaId, form->labelsAcross) : nullptr;
    const Paper* paper = nullptr;
    if (b.valid && (b.requestFlags & LxRequest::Paper)) {
        paper = FindPaperById(b.paper, (b.requestFlags & LxRequest::LabelsAcross) ? b.labelsAcross : 1);
        // A form stays chosen while the paper is its own.
        if (paper && paper != formPaper)
            dm.dmPaperSize = paper->id;
    }
    // Reached when the block asks for no paper or for one not listed. A form's paper goes before a
    // paper with the same public id.
    if (!paper)
        paper = formPaper ? formPaper : FindPaper(dm.dmPaperSize);
    if (!paper) {
        paper = FindPaper(m_mediaId);
        if (!paper)
            paper = FirstSelectable();
        dm.dmPaperSize = paper ? paper->id : 0;
    }
    dm.dmFields |= DM_PAPERSIZE;

    // The block's length overrides the public one: 1200 dots at 300 dpi become 1016. Capping the
    // unsigned value first keeps it from turning negative in the cast.
    if (b.valid && (b.requestFlags & LxRequest::Length)) {
        // A length past what the conversion holds (-1) is the longest.
        const LONG tenths = ToTenths(LONG(std::min<DWORD>(b.mediaLength, 0x7FFFFFFF)), ydpi);
        dm.dmPaperLength = int16_t(tenths < 0 ? 0x7FFF : std::clamp<LONG>(tenths, 1, 0x7FFF));
        dm.dmFields |= DM_PAPERLENGTH;
    }
    // Lengths stay within the extents.
    const auto withinExtents = [](int16_t value, LONG least, LONG most) {
        // An extent of 0 sets no limit, and the maximum is applied last, so it wins should the two
        // conflict.
        LONG v = std::max<LONG>(value, 1);
        if (least > 0)
            v = std::max(v, least);
        if (most > 0)
            v = std::min(v, most);
        return int16_t(v);
    };
    if (dm.dmFields & DM_PAPERWIDTH)
        dm.dmPaperWidth = withinExtents(dm.dmPaperWidth, m_minExtent.cx, m_maxExtent.cx);
    if (dm.dmFields & DM_PAPERLENGTH)
        dm.dmPaperLength = withinExtents(dm.dmPaperLength, m_minExtent.cy, m_maxExtent.cy);

    if (!b.valid) {
        b = LxDevModeBlock();
        return;
    }
    const bool fixed = paper && (paper->flags & 0x10);
    b.paper = paper ? paper->paperId : 0;
    b.labelsAcross = paper ? paper->labelsAcross : 1;
    // Assigned, not added to, so that flags from an earlier call do not outlive a change of paper.
    b.stateFlags = LxDriverState::Paper | LxDriverState::LabelsAcross;
    if (paper && !fixed) {
        // Converted back from the length now within the extents: a request for 1200 dots at 300
        // dpi under a maximum of 1000 is reported as 1181. A paper of fixed length gets its own
        // length below, without the Length flag.
        b.mediaLength = DWORD(ToDots((dm.dmFields & DM_PAPERLENGTH) ? dm.dmPaperLength : paper->length, ydpi));
        b.stateFlags |= LxDriverState::Length;
    } else {
        b.mediaLength = paper ? DWORD(ToDots(paper->length, ydpi)) : 0;
    }
    if (m_hasFeeds)
        b.stateFlags |= LxDriverState::Feed;
    if (!SupportsSpecialTape() || b.specialTape != 4)
        b.specialTape = 0;
    b.forms.clear();
    // Each form is copied, since `m_forms` must stay in 0.1 mm for the next call. The clamp
    // matters at high resolutions: 32767 at 600 dpi would be 77402 dots, more than a WORD holds,
    // and becomes 65535.
    for (_FORM f : m_forms) {
        f.length = WORD(std::clamp<LONG>(ToDots(f.length, ydpi), 0, 0xFFFF));
        f.width = WORD(std::clamp<LONG>(ToDots(f.width, xdpi), 0, 0xFFFF));
        b.forms.push_back(f);
    }
    b.extensionValid = (m_extFlags & 0x30) != 0;
    if (b.extensionValid) {
        b.stateFlags |= LxDriverState::Extension;
        // The maximum is settled before the print length is cut to it; left at 0, it would cut
        // that length to 0.
        if (b.maxPrintLength == 0 || b.maxPrintLength > kDriverMaxPrintLength)
            b.maxPrintLength = kDriverMaxPrintLength;
        b.printLength = std::min(b.printLength, b.maxPrintLength);
    } else {
        b.paperColorIndex = b.inkColorIndex = 0;
        b.printLength = b.maxPrintLength = 0;
    }
}
