/*
 * Builds a printer's state from its description and keeps paper, margins and lengths consistent
 * with each other. Open fills the names, the tape and feed tables and the device mode, and
 * SyncFromDevMode derives the media setting from them. A change goes through SetMediaSetting,
 * which filters the request, writes it into the device mode, derives the setting again and hands
 * back what is now in force. Descriptions and the device mode count in tenths of a millimetre
 * while the tables and the media setting count in dots, so a new resolution means rescaling or
 * rereading. Look-ups by id find nothing until the Loaded state is set.
 */
#include "printing/model/LXPrinter.h"

#include "printing/model/LxPrinterDescription.h"
#include "printing/model/PrinterEnum.h"

#include "platform/LxMath.h"

#include <limits>

namespace {

const QString kModel = QStringLiteral("Model");
const QString kMedia = QStringLiteral("Media");

// Raises each side of `margins` to at least the same side of `floor`.
void RaiseTo(RECT& margins, const RECT& floor)
{
    margins.left = std::max(margins.left, floor.left);
    margins.top = std::max(margins.top, floor.top);
    margins.right = std::max(margins.right, floor.right);
    margins.bottom = std::max(margins.bottom, floor.bottom);
}

// Tape sizes are stored in 16 bits, where a larger dot count would wrap round in the cast.
bool FitsWord(LONG v) { return v >= 0 && v <= 0xFFFF; }

}  // namespace

CLXPrinter::CLXPrinter() { m_mediaSetting.Clear(); }

CLXPrinter::~CLXPrinter()
{
    if (m_dwTablesState & LxTablesState::Loaded)
        Close();
}

BOOL CLXPrinter::Open(const QString& displayName, DWORD modelHint)
{
    if (displayName.isEmpty() && modelHint == 0)
        return FALSE;
    // Opened is cleared first and set again in the last step, so a failure anywhere in between
    // leaves it clear.
    m_dwTablesState &= ~LxTablesState::Opened;

    QString name = displayName;
    // A model code can replace the given name. When the search finds nothing, the given name is
    // still tried.
    if (modelHint != 0) {
        QString found;
        if (FindPrinterByModelCode(modelHint, found, displayName.isEmpty() ? nullptr : &displayName))
            name = found;
    }
    const auto description = LxPrinterDescription::Find(name);
    if (!description)
        return FALSE;
    // The previous printer is closed once the new description has been found, so an unknown name
    // does not cost the tables already loaded.
    if (IsOpened() || (m_dwTablesState & LxTablesState::Loaded))
        Close();

    m_strDisplayName = description->PrinterName();
    m_strQueueName = m_strDisplayName;
    m_strDriverName = description->DriverName();
    m_strPortName = description->PortName();
    m_strServerName.clear();
    m_byDriverKind = 0;
    m_dwDriverValue = 0;
    m_devMode = LxDevMode();
    m_resolution = SIZE();
    m_dwState |= 1;
    // The resolution was zeroed just above and the dot conversions that follow depend on it, so
    // the capabilities have to be read before the tables.
    if (!ReadCapabilities(*description))
        return FALSE;

    m_mediaSetting.margins.SetRectEmpty();
    m_printOriginOffset = POINT();
    m_printableOffset = POINT();
    m_dwSupportedOptions = m_dwChosenOptions = m_dwDevModeOptions = 0;
    m_dwPrintLength = 0;
    m_dwInfoFlags = m_dwExtFlags = 0;
    m_wIndex276 = 0;
    m_wDefaultMediaKind = 0;
    m_modelInfo = _MODEL_INFO();
    m_feeds.clear();
    m_strInfoLibrary = description->Path();

    ReadInitialMedia(*description);
    if (description->HasModel()) {
        // FindTapeEntry returns null until Loaded is set, so the check of the starting paper below
        // relies on this bit.
        if (LoadDriverInfo(*description))
            m_dwTablesState |= LxTablesState::Loaded;
        // SetMediaSetting masks each request with the capabilities. Without these additions a
        // change of length mode or colours would be dropped without an error.
        if (m_modelInfo.modelFlags & LxModel::LengthMode)
            m_modelInfo.capabilities |= LxMediaChange::LengthMode;
        if (m_modelInfo.modelFlags & LxModel::DriverColors)
            m_modelInfo.capabilities |= LxMediaChange::Colors;
    } else {
        InitGenericModel(*description);
    }

    m_modelInfo.resolution = m_resolution;
    // The cap keeps the limit inside a WORD and, through SetCopies, inside the signed 16 bits of
    // dmCopies.
    m_modelInfo.copiesLimit = WORD(std::min<DWORD>(m_dwCopiesLimit, 32000));
    if (m_dwCopiesLimit > 1 && (m_dwSupportedFields & DM_COPIES))
        m_modelInfo.modelFlags |= LxModel::Copies;
    if (m_wLandscapeAngle != 0)
        m_modelInfo.capabilities |= LxMediaChange::Orientation;

    // A printer without a single usable paper has nothing to print on.
    if (m_modelInfo.tapes.empty()) {
        Close();
        return FALSE;
    }
    // A driver starts on a paper it has.
    if (!FindTapeEntry(m_devMode.dmPaperSize))
        m_devMode.dmPaperSize = FirstVisibleTape().id;

    // Runs after the tables are filled, because limits missing from the capabilities are taken
    // from the tapes.
    ComputeExtents();
    m_mediaSetting.printOrigin = RECT(m_printOriginOffset.x, m_printOriginOffset.y, m_printOriginOffset.x,
                                      m_printOriginOffset.y);
    SyncFromDevMode();
    // The synchronisation raises margins from the empty rectangle set above. Left and right are
    // then put exactly on the printable area, while top and bottom keep their raised values.
    m_mediaSetting.margins.left = m_mediaSetting.printableArea.left;
    m_mediaSetting.margins.right = m_mediaSetting.printableArea.right;
    m_dwMediaFromForm = 0;
    m_dwTablesState |= LxTablesState::Opened;
    return TRUE;
}

// Empties the tables and blanks the device mode. The names and the media setting stay as they are
// until the next Open overwrites them.
void CLXPrinter::Close()
{
    m_modelInfo.tapes.clear();
    m_modelInfo.forms.clear();
    m_feeds.clear();
    m_dwTablesState &= ~LxTablesState::Loaded;
    m_resolutions.clear();
    m_devMode = LxDevMode();
    m_dwState &= ~DWORD(1);
}

std::unique_ptr<CLXPrinter> CLXPrinter::Clone() const
{
    auto copy = std::make_unique<CLXPrinter>();
    copy->CopyFrom(*this);
    return copy;
}

// Takes over the other printer's tables and settings, which is what lets a clone be edited apart
// from the listed printer. The driver value, the length adjustment and the special-tape switch are
// not taken from the source but start again at 0, 0 and 1.
CLXPrinter& CLXPrinter::CopyFrom(const CLXPrinter& source)
{
    if (this == &source)
        return *this;
    CPrinter::operator=(source);
    m_dwDriverValue = 0;
    m_dwTablesState = source.m_dwTablesState;
    m_strInfoLibrary = source.m_strInfoLibrary;
    m_mediaSetting = source.m_mediaSetting;
    m_dwSupportedOptions = source.m_dwSupportedOptions;
    m_dwChosenOptions = source.m_dwChosenOptions;
    m_dwDevModeOptions = source.m_dwDevModeOptions;
    m_dwPrintLength = source.m_dwPrintLength;
    m_dwInfoFlags = source.m_dwInfoFlags;
    m_dwExtFlags = source.m_dwExtFlags;
    m_feeds = source.m_feeds;
    m_printOriginOffset = source.m_printOriginOffset;
    m_printableOffset = source.m_printableOffset;
    m_wIndex276 = source.m_wIndex276;
    m_wDefaultMediaKind = source.m_wDefaultMediaKind;
    m_dwMediaFromForm = source.m_dwMediaFromForm;
    m_dwLastPageLength = source.m_dwLastPageLength;
    m_dwContextReset = source.m_dwContextReset;
    m_modelInfo = source.m_modelInfo;
    m_dwReserved[0] = source.m_dwReserved[0];
    m_dwReserved[1] = source.m_dwReserved[1];
    m_dwLengthAdjust = 0;
    m_dwAutoSpecialTape = 1;
    return *this;
}

QString CLXPrinter::GetPrinterName() const
{
    return IsOpened() ? m_strDisplayName.left(259) : QString();
}

// ---- Tables ----------------------------------------------------------------------------

BOOL CLXPrinter::LoadDriverInfo(const LxPrinterDescription& d)
{
    // The result is TRUE however little the description holds, because a number that cannot be
    // read falls back to its default. Open catches a description without usable tapes afterwards.
    m_dwInfoFlags = 0;
    m_dwExtFlags = 0;
    m_modelInfo.capabilities = 0;
    ReadTables(d);
    m_modelInfo.modelFlags = DWORD(d.Number(kModel, QStringLiteral("Flags"), 0, 0xFFFFFFFF).value_or(0));
    m_dwSupportedOptions = DWORD(d.Number(kModel, QStringLiteral("SupportedOptions"), 0, 0xFFFFFFFF).value_or(0));
    if (m_dwSupportedFields & DM_COLOR)
        m_dwSupportedOptions |= 0x8;
    m_modelInfo.inkCount = DWORD(d.Number(kModel, QStringLiteral("InkCount"), 1, 0xFFFFFF).value_or(1));
    ReadOffsets(d);
    m_wIndex276 = 1;
    m_modelInfo.modelCode = d.ModelCode();
    m_modelInfo.defaultMediaKind = WORD(d.Number(kModel, QStringLiteral("DefaultMediaKind"), 0, 0xFFFF).value_or(0));
    m_wDefaultMediaKind = m_modelInfo.defaultMediaKind;
    // Added with |= because ReadTables may already have set LabelsAcross, which a plain assignment
    // would erase.
    m_modelInfo.capabilities |= LxMediaChange::MediaId | LxMediaChange::Width | LxMediaChange::Length |
                                LxMediaChange::Margins;
    return TRUE;
}

// An offset that cannot be read keeps its previous value, which is why Open zeroes both
// beforehand.
void CLXPrinter::ReadOffsets(const LxPrinterDescription& d)
{
    int64_t xy[2];
    if (d.Numbers(kModel, QStringLiteral("PrintOrigin"), 2, 0, 0x7FFF, xy))
        m_printOriginOffset = POINT(TenthMmToDotsX(int(xy[0])), TenthMmToDotsY(int(xy[1])));
    if (d.Numbers(kModel, QStringLiteral("PrintableOffset"), 2, 0, 0x7FFF, xy))
        m_printableOffset = POINT(TenthMmToDotsX(int(xy[0])), TenthMmToDotsY(int(xy[1])));
}

// Rebuilds the tapes, the feeds and the smallest margins, both when a printer is opened and after
// a change of resolution. It clears the old entries first, so pointers obtained earlier from
// FindTapeEntry are no longer valid afterwards.
BOOL CLXPrinter::ReadTables(const LxPrinterDescription& d)
{
    m_modelInfo.tapes.clear();
    m_modelInfo.capabilities &= ~WORD(LxMediaChange::LabelsAcross);
    for (const QString& s : d.TapeSections()) {
        const auto id = d.Number(s, QStringLiteral("Id"), 1, 0xFFFF);
        const auto width01 = d.Number(s, QStringLiteral("Width"), 1, 0x7FFF);
        const auto length01 = d.Number(s, QStringLiteral("Length"), 1, 0x7FFF);
        if (!id || !width01 || !length01)
            continue;
        int64_t m[4] = {0, 0, 0, 0};
        // Absent margins count as zero, but margins that are present and unreadable disqualify the
        // tape.
        if (d.Text(s, QStringLiteral("Margins")) && !d.Numbers(s, QStringLiteral("Margins"), 4, 0, 0x7FFF, m))
            continue;
        // The order is left, top, right, bottom, and opposite sides together must leave something
        // to print on. A width of 240 with 120 on the left and 120 on the right is refused.
        if (m[0] + m[2] >= *width01 || m[1] + m[3] >= *length01)
            continue;

        _TAPELIST t;
        t.id = WORD(*id);
        t.width01mm = WORD(*width01);
        t.length01mm = WORD(*length01);
        const LONG width = TenthMmToDotsX(int(*width01));
        const LONG length = TenthMmToDotsY(int(*length01));
        const LONG left = TenthMmToDotsX(int(m[0]));
        const LONG top = TenthMmToDotsY(int(m[1]));
        const LONG printableWidth = width - left - TenthMmToDotsX(int(m[2]));
        const LONG printableLength = length - top - TenthMmToDotsY(int(m[3]));
        // Checked again in dots, since a strip that is positive in tenths of a millimetre can
        // shrink to no dots at a coarse resolution.
        if (!FitsWord(width) || !FitsWord(length) || printableWidth <= 0 || printableLength <= 0)
            continue;
        t.width = WORD(width);
        t.length = WORD(length);
        t.leftOffset = WORD(left);
        t.topOffset = WORD(top);
        t.printableWidth = WORD(printableWidth);
        t.printableLength = WORD(printableLength);
        t.flags = DWORD(d.Number(s, QStringLiteral("Flags"), 0, 0xFFFFFFFF).value_or(0));
        // A tape without a paper id of its own refers to itself, and FindTapeOrFirst then returns
        // it unchanged.
        t.paperId = WORD(d.Number(s, QStringLiteral("PaperId"), 1, 0xFFFF).value_or(*id));
        t.labelsAcross = BYTE(d.Number(s, QStringLiteral("LabelsAcross"), 1, 255).value_or(1));
        t.driverPaper = t.id;
        const QString metric = d.Text(s, QStringLiteral("Name")).value_or(QString());
        t.SetMetricName(metric);
        t.SetInchName(d.Text(s, QStringLiteral("InchName")).value_or(metric));
        int64_t r[4];
        if (d.Numbers(s, QStringLiteral("LabelRect"), 4, 0, 0x7FFF, r))
            t.extras = RECT(TenthMmToDotsX(int(r[0])), TenthMmToDotsY(int(r[1])), TenthMmToDotsX(int(r[2])),
                            TenthMmToDotsY(int(r[3])));
        if (t.labelsAcross >= 2)
            m_modelInfo.capabilities |= LxMediaChange::LabelsAcross;
        m_modelInfo.tapes.push_back(t);
    }

    // Feeds: "code:margin" pairs, the margin in 0.1 mm along the feed.
    m_feeds.clear();
    if (const auto text = d.Text(kModel, QStringLiteral("Feeds"))) {
        for (const QString& item : text->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const qsizetype colon = item.indexOf(QLatin1Char(':'));
            const auto code = LxPrinterDescription::ParseNumber(QStringView(item).left(colon), 1, 255);
            const auto margin = LxPrinterDescription::ParseNumber(QStringView(item).mid(colon + 1), 0, 0x7FFF);
            // An unreadable margin becomes -1 and is dropped by the same test that refuses values
            // beyond the signed 16 bits of the feed's margin.
            const LONG dots = margin ? TenthMmToDotsY(int(*margin)) : -1;
            if (colon < 0 || !code || dots < 0 || dots > std::numeric_limits<int16_t>::max())
                continue;
            _FEED f;
            f.code = BYTE(*code);
            f.margin = int16_t(dots);
            // The order in the text matters: SyncFromDevMode picks between the first two feeds by
            // position, and the final one becomes lastFeed.
            m_feeds.push_back(f);
        }
    }

    // The smallest margins over all tapes.
    RECT mm(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    // The search starts from 0xFFFF, the largest value a tape offset can hold, so the first tape
    // replaces it. Without tapes that start value would remain, hence the reset to empty below.
    for (const _TAPELIST& t : m_modelInfo.tapes) {
        mm.left = std::min<LONG>(mm.left, t.leftOffset);
        mm.top = std::min<LONG>(mm.top, t.topOffset);
        mm.bottom = std::min<LONG>(mm.bottom, t.BottomMargin());
    }
    if (m_modelInfo.tapes.empty())
        mm.SetRectEmpty();
    // The right side is not searched for but mirrors the left one.
    mm.right = mm.left;
    if (!m_feeds.empty()) {
        m_modelInfo.lastFeed = m_feeds.back();
        // A first feed with a smaller margin than the tapes lowers both top and bottom: a top of
        // 30 with a feed margin of 12 gives 12 for both. A top of zero is left alone.
        if (mm.top != 0 && m_feeds.front().margin < mm.top)
            mm.top = mm.bottom = m_feeds.front().margin;
    } else {
        m_modelInfo.lastFeed = _FEED();
    }
    m_modelInfo.minMargins = mm;
    return TRUE;
}

void CLXPrinter::InitGenericModel(const LxPrinterDescription& d)
{
    m_modelInfo.modelFlags = 0x51;
    // Width and Length are absent, so SetMediaSetting ignores a requested size for such a printer.
    // The assignment has to come before ReadTables, which may add LabelsAcross to it.
    m_modelInfo.capabilities = LxMediaChange::MediaId | LxMediaChange::Margins;
    m_modelInfo.inkCount = (m_dwSupportedFields & DM_COLOR) ? 0xFFFFFF : 2;
    if (m_dwSupportedFields & DM_COLOR)
        m_dwSupportedOptions |= 0x8;
    ReadTables(d);
    // Loaded depends on at least one tape having passed the checks. With none, Open finds the
    // table empty and gives up.
    if (!m_modelInfo.tapes.empty())
        m_dwTablesState |= LxTablesState::Loaded;
    m_modelInfo.defaultMediaKind = 2;
    m_wDefaultMediaKind = 2;
    m_wIndex276 = 1;
    m_printOriginOffset = POINT();
    m_printableOffset = POINT();
}

void CLXPrinter::ComputeExtents()
{
    // The extents are in tenths of a millimetre, 254 to the inch, and the fraction is cut off:
    // 1000 at 300 dpi is 1181.1 and becomes 1181.
    const auto conv = [](LONG extent, LONG dpi) { return LONG(double(extent) / 254.0 * double(dpi)); };
    LONG minX = conv(m_minExtent.cx, m_resolution.cx);
    LONG minY = conv(m_minExtent.cy, m_resolution.cy);
    LONG maxX = conv(m_maxExtent.cx, m_resolution.cx);
    LONG maxY = conv(m_maxExtent.cy, m_resolution.cy);
    // With all four limits known, the minimum width gets one dot more, as the cut-off fraction can
    // leave it just under the true value. The minimum length is held at 4 dots or more, the same
    // strip that Validate keeps free between the margins.
    if (minX > 0 && minY > 0 && maxX > 0 && maxY > 0) {
        minX += 1;
        minY = std::max<LONG>(minY, 4);
    } else {
        LONG tMaxX = 0, tMaxY = 0, tMinX = std::numeric_limits<LONG>::max(), tMinY = tMinX;
        for (const _TAPELIST& t : m_modelInfo.tapes) {
            tMaxX = std::max<LONG>(tMaxX, t.width);
            tMaxY = std::max<LONG>(tMaxY, t.length);
            tMinX = std::min<LONG>(tMinX, t.width);
            tMinY = std::min<LONG>(tMinY, t.length);
        }
        // A minimum borrowed from the tapes may not exceed this cap of 1150 mm.
        const LONG cap = TenthMmToDotsY(11500);
        if (m_modelInfo.tapes.empty())
            tMinX = tMinY = 0;
        // Missing limits are filled one by one, so a limit that the capabilities do give stays
        // even when its neighbours are zero.
        if (maxX <= 0) maxX = tMaxX;
        if (maxY <= 0) maxY = tMaxY;
        if (minX <= 0) minX = std::min(tMinX, cap);
        if (minY <= 0) minY = std::min(tMinY, cap);
    }
    // The rectangle serves as two ranges: left to right holds the smallest and largest width, top
    // to bottom the smallest and largest length. Validate clamps a requested length to the second.
    m_modelInfo.extents = RECT(minX, minY, maxX, maxY);
}

void CLXPrinter::ReadInitialMedia(const LxPrinterDescription& d)
{
    LxDevMode& dm = m_devMode;
    dm.dmFields |= DM_ORIENTATION | DM_PAPERSIZE;
    const QString orientation = d.Text(kMedia, QStringLiteral("Orientation")).value_or(QString());
    // Anything but "portrait", in upper or lower case, means landscape, including a missing entry.
    dm.dmOrientation = orientation.compare(QStringLiteral("portrait"), Qt::CaseInsensitive) == 0 ? DMORIENT_PORTRAIT
                                                                                                 : DMORIENT_LANDSCAPE;
    // A missing id becomes 0, which ReadTables does not accept for a tape, so Open then moves to
    // the first selectable one.
    dm.dmPaperSize = WORD(d.Number(kMedia, QStringLiteral("Id"), 1, 0xFFFF).value_or(0));
    // The field bit records that a width was really given. Without it SyncFromDevMode uses the
    // tape's own width, and the length below works the same way.
    if (const auto w = d.Number(kMedia, QStringLiteral("Width"), 1, 0x7FFF)) {
        dm.dmPaperWidth = int16_t(*w);
        dm.dmFields |= DM_PAPERWIDTH;
    }
    if (const auto l = d.Number(kMedia, QStringLiteral("Length"), 1, 0x7FFF)) {
        dm.dmPaperLength = int16_t(*l);
        dm.dmFields |= DM_PAPERLENGTH;
    }
}

// ---- Media setting ---------------------------------------------------------------------

BOOL CLXPrinter::SyncFromDevMode()
{
    // Rederives the media setting from the device mode, and writes paper and size back where the
    // device mode had to be completed. The margins are deliberately not cleared: they are just
    // raised to what the tape needs, so wider ones survive a change of paper. An unknown paper
    // gives FALSE, but the setting is still filled, from a blank tape.
    _MEDIA_SETTING& cur = m_mediaSetting;
    LxDevMode& dm = m_devMode;
    const DWORD modelFlags = m_modelInfo.modelFlags;
    cur.reserved = 0;
    cur.minimumLength = 0;
    cur.width = cur.length = 0;
    cur.paperColor = cur.inkColor = 0;
    cur.orientation = (dm.dmFields & DM_ORIENTATION) ? WORD(dm.dmOrientation) : WORD(DMORIENT_LANDSCAPE);

    const _TAPELIST* tape = nullptr;
    if (dm.dmFields & DM_PAPERSIZE) {
        WORD id = dm.dmPaperSize;
        tape = FindTapeEntry(id);
        if (tape && (tape->flags & LxTape::NotSelectable)) {
            // The driver never keeps a paper that cannot be chosen.
            for (const _TAPELIST& t : m_modelInfo.tapes) {
                // If no tape in the table can be chosen, the loop ends without a replacement and
                // the original paper stays.
                if (!(t.flags & LxTape::NotSelectable)) {
                    tape = &t;
                    id = t.id;
                    dm.dmPaperSize = id;
                    // The size fields described the rejected paper. Clearing them lets the
                    // substitute's own size apply below.
                    dm.dmFields = (dm.dmFields | DM_PAPERSIZE) & ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
                    break;
                }
            }
        }
        cur.mediaId = id;
        cur.tapeFlags = tape ? tape->flags : 0;
    }
    // A copy that is blank when no tape was found, so the margin code below needs no null checks.
    const _TAPELIST t = tape ? *tape : _TAPELIST();

    if (tape) {
        cur.width = t.width;
        cur.length = t.length;
    }
    // A size marked in the device mode wins over the tape's. Otherwise the tape's size is written
    // back without setting the field bit, so the next paper again brings its own.
    if (dm.dmFields & DM_PAPERWIDTH)
        cur.width = DWORD(std::max<LONG>(TenthMmToDotsX(dm.dmPaperWidth), 0));
    else if (tape)
        dm.dmPaperWidth = int16_t(t.width01mm);
    if (dm.dmFields & DM_PAPERLENGTH)
        cur.length = DWORD(std::max<LONG>(TenthMmToDotsY(dm.dmPaperLength), 0));
    else if (tape)
        dm.dmPaperLength = int16_t(t.length01mm);

    cur.lengthMode = (modelFlags & LxModel::LengthMode) ? (dm.privateOptions & 0x100000) : 0;

    // The margins the tape (or, for continuous tape, the feed) leaves.
    if (t.flags & LxTape::FixedLength) {
        // Right and bottom start as mirrors of left and top. With a left offset of 10 and a right
        // margin of 6, an exact-margin model uses 6 on the right and other models use 10.
        RECT a(t.leftOffset, t.topOffset, t.leftOffset, t.topOffset);
        if (modelFlags & LxModel::ExactMargins) {
            a.right = t.RightMargin();
            a.bottom = t.BottomMargin();
        } else {
            a.right = std::max(a.right, t.RightMargin());
            a.bottom = std::max(a.bottom, t.BottomMargin());
        }
        cur.tapeArea = a;
        RaiseTo(cur.margins, a);
    } else {
        LONG top = t.topOffset;
        LONG bottom = t.BottomMargin();
        if (!m_feeds.empty()) {
            // Tapes with flag 0x20 use the second feed if there is one. With a single feed both
            // kinds share it, and with none the tape's own offsets stand.
            const _FEED& f = ((t.flags & 0x20) && m_feeds.size() >= 2) ? m_feeds[1] : m_feeds[0];
            top = bottom = f.margin;
        }
        cur.tapeArea = RECT(t.leftOffset, top, t.RightMargin(), bottom);
    }
    if (!(t.flags & LxTape::NoPrintOrigin)) {
        cur.printOrigin = RECT(m_printOriginOffset.x, m_printOriginOffset.y, m_printOriginOffset.x,
                               m_printOriginOffset.y);
        cur.printableArea = cur.tapeArea;
        cur.printableArea.InflateRect(-m_printableOffset.x, -m_printableOffset.y, -m_printableOffset.x,
                                      -m_printableOffset.y);
    } else {
        cur.printOrigin.SetRectEmpty();
        cur.printableArea = cur.tapeArea;
    }
    cur.labelsAcross = t.labelsAcross ? t.labelsAcross : 1;
    if (cur.labelsAcross >= 2) {
        // Several labels side by side also respect the side margins of the tape that paperId
        // refers to, which need not be the current one.
        const _TAPELIST f = FindTapeOrFirst(cur.mediaId);
        cur.printableArea.left = std::max<LONG>(cur.printableArea.left, f.leftOffset);
        cur.printableArea.right = std::max<LONG>(cur.printableArea.right, f.RightMargin());
    }
    // Has to follow the offset and the labels-across step, as both can change the printable area
    // that the margins must cover.
    RaiseTo(cur.margins, cur.printableArea);

    // Lengths along the feed convert with the vertical resolution.
    if (t.flags & 0x20)
        cur.minimumLength = DWORD(std::max<LONG>(TenthMmToDotsY(m_minExtent.cy), 0));
    else if (t.flags & LxTape::DieCutKinds)
        cur.minimumLength = cur.length;
    else
        cur.minimumLength = DWORD(std::max<LONG>(TenthMmToDotsY(m_minExtent.cy), 0));

    if (modelFlags & LxModel::DriverColors) {
        cur.paperColor = dm.paperColor;
        cur.inkColor = dm.inkColor;
    }
    return tape != nullptr;
}

// More than a read: on a fixed-length tape it also sets the stored margins back to the tape's, so
// wider ones chosen before are lost. FALSE for an unknown paper, although the caller's structure
// has then been filled with the stored setting.
BOOL CLXPrinter::GetMediaSetting(_MEDIA_SETTING* setting)
{
    if (!setting)
        return FALSE;
    *setting = m_mediaSetting;
    const _TAPELIST* t = FindTapeEntry(m_mediaSetting.mediaId);
    if (!t)
        return FALSE;
    const DWORD modelFlags = m_modelInfo.modelFlags;
    if (t->flags & LxTape::FixedLength) {
        RECT m(t->leftOffset, t->topOffset, t->leftOffset, t->topOffset);
        if (modelFlags & LxModel::ExactMargins) {
            m.right = t->RightMargin();
            m.bottom = t->BottomMargin();
        } else {
            m.right = std::max(m.right, t->RightMargin());
            m.bottom = std::max(m.bottom, t->BottomMargin());
        }
        m_mediaSetting.margins = m;
        setting->margins = setting->tapeArea = setting->printableArea = m;
    }
    // These models report the tape's margins for continuous tape too, with right and bottom no
    // smaller than left and top. This changes just the caller's copy and replaces the exact values
    // filled in above.
    if (!(modelFlags & LxModel::AutoLength) && m_modelInfo.defaultMediaKind != 2) {
        const RECT m(t->leftOffset, t->topOffset, std::max<LONG>(t->leftOffset, t->RightMargin()),
                     std::max<LONG>(t->topOffset, t->BottomMargin()));
        setting->margins = setting->tapeArea = setting->printableArea = m;
    }
    setting->tapeFlags = t->flags;
    return TRUE;
}

// Corrects what it can in place and refuses the rest: lengths and margins are adjusted, while an
// unknown paper, an unknown form or an orientation other than 1 or 2 gives false.
bool CLXPrinter::Validate(DWORD mask, _MEDIA_SETTING& s) const
{
    const _MODEL_INFO& m = m_modelInfo;
    if (mask & LxMediaChange::Length) {
        const LONG requested = std::max<LONG>(LONG(s.length), 0);
        const LONG low = std::max<LONG>(m.extents.top, 0);
        // Never below `low`, because std::clamp has no defined result when its bounds are
        // reversed.
        const LONG high = std::max<LONG>(m.extents.bottom, low);
        s.length = DWORD(std::clamp(requested, low, high));
    }
    if ((mask & LxMediaChange::MediaId) && !FindTapeEntry(s.mediaId))
        return false;
    if (mask & LxMediaChange::Form) {
        // In a form request mediaId carries the form's id, not a tape's.
        const auto it = std::find_if(m.forms.begin(), m.forms.end(), [&](const _FORM& f) { return f.id == s.mediaId; });
        if (it == m.forms.end())
            return false;
    }
    if ((mask & LxMediaChange::Orientation) && s.orientation != 1 && s.orientation != 2)
        return false;
    // Keep at least 4 dots to print on.
    if ((mask & LxMediaChange::Margins) && !(mask & LxMediaChange::Length)) {
        // No new length is requested, so the margins give way to the current one. Top and bottom
        // of 60 on a length of 100 are 24 over, and each loses 12, which leaves 48 + 48 and 4 dots
        // to print on.
        const int64_t over = int64_t(s.margins.top) + s.margins.bottom + 4 - int64_t(m_mediaSetting.length);
        if (over > 0) {
            s.margins.top -= LONG(over / 2);
            s.margins.bottom -= LONG(over / 2);
        }
    } else if (mask & LxMediaChange::Length) {
        // When a length is requested the margins win and the length grows instead: top and bottom
        // of 60 turn a requested 100 into 124. Margins that are not part of the request are taken
        // from the current setting.
        const RECT& mg = (mask & LxMediaChange::Margins) ? s.margins : m_mediaSetting.margins;
        const int64_t least = int64_t(mg.top) + mg.bottom + 4;
        if (least > int64_t(s.length))
            s.length = DWORD(std::min<int64_t>(least, 0x7FFFFFFF));
    }
    return true;
}

// `setting` goes both ways: whatever the result, a non-null one comes back holding the setting in
// force, including any corrections. Changes the model has no capability for are removed from the
// mask and do not count as a failure.
BOOL CLXPrinter::SetMediaSetting(DWORD mask, _MEDIA_SETTING* setting)
{
    if (!setting)
        return FALSE;
    if (!GetModelInfo()) {
        *setting = m_mediaSetting;
        return FALSE;
    }
    mask &= m_modelInfo.capabilities;
    if (m_modelInfo.modelFlags & LxModel::AutoLength) {
        if (!Validate(mask, *setting)) {
            *setting = m_mediaSetting;
            return FALSE;
        }
    } else if (mask & LxMediaChange::MediaId) {
        if (!FindTapeEntry(setting->mediaId)) {
            *setting = m_mediaSetting;
            return FALSE;
        }
        // Without AutoLength a new paper comes with its own size, so a size sent along with it is
        // dropped. A size sent without a paper still passes.
        mask &= ~(LxMediaChange::Width | LxMediaChange::Length);
    }
    // Choosing a paper or a size ends the hold that an earlier form has on the reported media id.
    if (mask & (LxMediaChange::MediaId | LxMediaChange::Width | LxMediaChange::Length))
        m_dwMediaFromForm = 0;

    LxDevMode& dm = m_devMode;
    if (mask & LxMediaChange::Orientation) {
        dm.dmOrientation = int16_t(setting->orientation);
        dm.dmFields |= DM_ORIENTATION;
    }
    if (mask & LxMediaChange::Margins)
        m_mediaSetting.margins = setting->margins;
    if (mask & LxMediaChange::Form) {
        const auto it = std::find_if(m_modelInfo.forms.begin(), m_modelInfo.forms.end(),
                                     [&](const _FORM& f) { return f.id == setting->mediaId; });
        if (it == m_modelInfo.forms.end()) {
            *setting = m_mediaSetting;
            return FALSE;
        }
        dm.dmPaperSize = it->mediaId;
        dm.dmFields |= DM_PAPERSIZE;
    }
    // A new paper brings its own size unless a size is given with it.
    if (mask & LxMediaChange::MediaId) {
        dm.dmPaperSize = setting->mediaId;
        // Clearing the size bits makes the synchronisation use the tape's size. The width and
        // length steps set them again, so they have to come after this one.
        dm.dmFields = (dm.dmFields | DM_PAPERSIZE) & ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
    }
    if (mask & LxMediaChange::Width) {
        // The device mode stores the size in signed 16 bits, and the lower bound keeps a tiny
        // width from becoming zero.
        dm.dmPaperWidth = int16_t(std::clamp<LONG>(DotsToTenthMmX(LONG(setting->width)), 1, 0x7FFF));
        dm.dmFields |= DM_PAPERWIDTH;
    }
    if (mask & LxMediaChange::Length) {
        dm.dmPaperLength = int16_t(std::clamp<LONG>(DotsToTenthMmY(LONG(setting->length)), 1, 0x7FFF));
        dm.dmFields |= DM_PAPERLENGTH;
    }
    if ((mask & LxMediaChange::LengthMode) && (m_modelInfo.modelFlags & LxModel::LengthMode))
        dm.privateOptions = (dm.privateOptions & ~DWORD(0x100000)) | (setting->lengthMode & 0x100000);
    if ((mask & LxMediaChange::Colors) && (m_modelInfo.modelFlags & LxModel::DriverColors)) {
        dm.paperColor = setting->paperColor;
        dm.inkColor = setting->inkColor;
    }

    const BOOL result = SyncFromDevMode();
    if (mask & LxMediaChange::Form)
        m_dwMediaFromForm = 1;
    // The synchronisation has just put the paper's id into mediaId. While a form is in force the
    // caller's id replaces it, so a later change of margins alone must still bring the form's id
    // in `setting`.
    if (m_dwMediaFromForm)
        m_mediaSetting.mediaId = setting->mediaId;
    *setting = m_mediaSetting;
    return result;
}

// ---- Look-ups ---------------------------------------------------------------------------

const _TAPELIST* CLXPrinter::FindTapeEntry(WORD mediaId) const
{
    // Null as long as Loaded is not set, even if the table already has entries. The pointer refers
    // into the tape table and is valid until that is cleared or rebuilt.
    if (!(m_dwTablesState & LxTablesState::Loaded))
        return nullptr;
    for (const _TAPELIST& t : m_modelInfo.tapes) {
        if (t.id == mediaId)
            return &t;
    }
    return nullptr;
}

_TAPELIST CLXPrinter::FindTape(WORD mediaId) const
{
    const _TAPELIST* t = FindTapeEntry(mediaId);
    return t ? *t : _TAPELIST();
}

// Follows paperId a single step: tape 5 with paperId 3 gives tape 3, or tape 5 itself if 3 is not
// in the table. An unknown id gives the first tape, and an empty table a blank one.
_TAPELIST CLXPrinter::FindTapeOrFirst(WORD mediaId) const
{
    if (const _TAPELIST* t = FindTapeEntry(mediaId)) {
        if (t->paperId != 0 && t->paperId != t->id) {
            if (const _TAPELIST* p = FindTapeEntry(t->paperId))
                return *p;
        }
        return *t;
    }
    return m_modelInfo.tapes.empty() ? _TAPELIST() : m_modelInfo.tapes.front();
}

// With nothing selectable the result is a blank entry, not the first tape.
_TAPELIST CLXPrinter::FirstVisibleTape() const
{
    for (const _TAPELIST& t : m_modelInfo.tapes) {
        if (!(t.flags & LxTape::NotSelectable))
            return t;
    }
    return _TAPELIST();
}

// Returns the tape with the smallest distance in dots. On a tie the earlier tape stays, as the
// comparison is strict. labelsAcross 0 accepts any number, and `out` may be null when just the
// answer matters.
BOOL CLXPrinter::FindClosestTape(LONG width, LONG length, DWORD mode, _TAPELIST* out, int labelsAcross,
                                 DWORD excludedFlags) const
{
    const _TAPELIST* best = nullptr;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (const _TAPELIST& t : m_modelInfo.tapes) {
        if ((labelsAcross != 0 && t.labelsAcross != labelsAcross) || (t.flags & LxTape::NotSelectable) ||
            (t.flags & excludedFlags))
            continue;
        // 64 bits keep the squares below from overflowing.
        const int64_t dw = int64_t(t.width) - width;
        const int64_t dl = int64_t(t.length) - length;
        int64_t distance;
        // Without bit 4 the length counts for die-cut tapes alone. Asked for 300 by 500, a
        // continuous tape 290 wide scores 100 and a die-cut one of 300 by 520 scores 400, so the
        // continuous tape wins.
        if (mode & 4)
            distance = dw * dw + dl * dl;
        else if (length != 0)
            distance = (t.flags & LxTape::DieCutKinds) ? dw * dw + dl * dl : dw * dw;
        else
            distance = dw < 0 ? -dw : dw;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &t;
        }
    }
    if (!best)
        return FALSE;
    if (out)
        *out = *best;
    return TRUE;
}

// Sizes must match to the dot, so they have to be converted at the current resolution. Without a
// match the first tape's id is returned, and a non-zero result therefore does not prove that the
// size exists.
WORD CLXPrinter::FindTapeIdBySize(LONG width, LONG length) const
{
    for (const _TAPELIST& t : m_modelInfo.tapes) {
        if (t.width == width && t.length == length)
            return t.id;
    }
    return m_modelInfo.tapes.empty() ? 0 : m_modelInfo.tapes.front().id;
}

BOOL CLXPrinter::GetTapeName(QString& name, BOOL inch, LONG width, LONG length, int labelsAcross, WORD mediaId) const
{
    if (!GetModelInfo())
        return FALSE;
    if (const _TAPELIST* t = FindTapeEntry(mediaId)) {
        name = inch ? t->InchName() : t->MetricName();
        return TRUE;
    }
    // The two capability bits double as the distance mode for the search. A model that can change
    // neither width nor length gets no name by size.
    const DWORD mode = m_modelInfo.capabilities & (LxMediaChange::Width | LxMediaChange::Length);
    _TAPELIST t;
    if (mode == 0 || !FindClosestTape(width, length, mode, &t, labelsAcross, 0))
        return FALSE;
    name = inch ? t.InchName() : t.MetricName();
    return TRUE;
}

// Tries the size first, then the first tape of a fitting type, then the first tape of all, so 0
// means that there is no model information or no tape. A length of 0 asks for continuous tape.
WORD CLXPrinter::FindTapeId(int widthMm, int lengthMm, int mediaType) const
{
    const auto& tapes = m_modelInfo.tapes;
    if (!GetModelInfo() || tapes.empty())
        return 0;
    mediaType &= 0xFF;
    // Rounds to whole millimetres, so 284 tenths compare as 28 and 289 as 29.
    const auto mm = [](WORD tenths) { return (int(tenths) + 5) / 10; };
    const auto typeOk = [mediaType](const _TAPELIST& t) {
        if (mediaType == 16)
            return (t.flags & 0x20) != 0;
        if (mediaType == 138 || mediaType == 139)
            return (t.flags & 0x40) != 0;
        // Tapes with either of these flags are left to the types tested above and do not match the
        // remaining ones.
        if (t.flags & 0x60)
            return false;
        return mediaType != 17 || (t.flags & 0x10000) != 0;
    };
    const char family = m_modelInfo.FamilyChar();
    for (const _TAPELIST& t : tapes) {
        if (lengthMm != 0) {
            // For these families the size alone decides; type, fixed length and labels across are
            // not looked at.
            if (family == '1' || family == '2' || family == '6' || family == 'A') {
                if (mm(t.width01mm) == widthMm && mm(t.length01mm) == lengthMm)
                    return t.id;
            } else if ((t.flags & LxTape::FixedLength) && typeOk(t) && t.labelsAcross < 2 &&
                       mm(t.width01mm) == widthMm && mm(t.length01mm) == lengthMm) {
                return t.id;
            }
        } else if (!(t.flags & LxTape::FixedLength) && typeOk(t) && t.labelsAcross <= 1 &&
                   mm(t.width01mm) == widthMm) {
            return t.id;
        }
    }
    for (const _TAPELIST& t : tapes) {
        if (typeOk(t))
            return t.id;
    }
    return tapes.front().id;
}

// ---- Other operations ------------------------------------------------------------------

BOOL CLXPrinter::SetResolution(SIZE resolution)
{
    if (resolution == m_resolution)
        return TRUE;
    // Just the listed resolutions are accepted, and a refusal comes before anything has been
    // changed.
    if (std::find(m_resolutions.begin(), m_resolutions.end(), resolution) == m_resolutions.end())
        return FALSE;
    const SIZE old = m_resolution;
    _MEDIA_SETTING& cur = m_mediaSetting;
    // ReadTables does not recompute the extents, so the length limits are scaled here: from 300 to
    // 600 dpi a minimum of 118 becomes 236. The test for a positive old value avoids a division by
    // zero.
    if (resolution.cy != old.cy && old.cy > 0) {
        const auto sy = [&](LONG v) { return MulDiv(v, resolution.cy, old.cy); };
        m_modelInfo.extents.top = sy(m_modelInfo.extents.top);
        m_modelInfo.extents.bottom = sy(m_modelInfo.extents.bottom);
        m_modelInfo.lastFeed.margin = int16_t(std::clamp<LONG>(sy(m_modelInfo.lastFeed.margin), -32768, 32767));
        cur.printableArea.top = sy(cur.printableArea.top);
        cur.printableArea.bottom = sy(cur.printableArea.bottom);
        cur.tapeArea.top = sy(cur.tapeArea.top);
        cur.tapeArea.bottom = sy(cur.tapeArea.bottom);
    }
    if (resolution.cx != old.cx && old.cx > 0) {
        const auto sx = [&](LONG v) { return MulDiv(v, resolution.cx, old.cx); };
        cur.printableArea.left = sx(cur.printableArea.left);
        cur.printableArea.right = sx(cur.printableArea.right);
        cur.tapeArea.left = sx(cur.tapeArea.left);
        cur.tapeArea.right = sx(cur.tapeArea.right);
    }
    m_devMode.dmPrintQuality = int16_t(resolution.cx);
    m_devMode.dmYResolution = int16_t(resolution.cy);
    m_devMode.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    // The tables are read again at the new resolution.
    m_resolution = resolution;
    m_modelInfo.resolution = resolution;
    const LxPrinterDescription d(m_strInfoLibrary);
    if (d.IsValid()) {
        // Offsets and tables convert with m_resolution, which is why it is replaced before they
        // are read.
        ReadOffsets(d);
        ReadTables(d);
    }
    // The device mode holds its sizes in tenths of a millimetre, which do not depend on the
    // resolution, so width, length and areas can be derived afresh from it.
    SyncFromDevMode();
    return TRUE;
}

void CLXPrinter::UpdatePortName()
{
    if (m_strInfoLibrary.isEmpty())
        return;
    // Reads the description again, so a changed port is picked up without reopening the printer.
    const LxPrinterDescription d(m_strInfoLibrary);
    if (d.IsValid())
        m_strPortName = d.PortName();
}

BOOL CLXPrinter::SetCopies(int n)
{
    const _MODEL_INFO* m = GetModelInfo();
    if (!m || n < 1 || n > int(m->copiesLimit))
        return FALSE;
    // A single copy needs no Copies flag, so the count can be set back to 1 on such a model as
    // long as its limit allows it.
    if (n > 1 && !(m->modelFlags & LxModel::Copies))
        return FALSE;
    m_devMode.dmCopies = int16_t(n);
    m_devMode.dmFields |= DM_COPIES;
    return TRUE;
}
