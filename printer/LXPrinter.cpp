/*
 * Turns a queue's description into the model tables, device mode and media setting that label
 * printing works from, and carries changes between them. Open finds the queue, takes the driver's
 * default device mode, loads tapes, feeds and flags, then derives the extents and the first media
 * setting. A later media change edits a copy of the device mode, hands it to WriteDevMode, and
 * lets SyncFromDevMode work the media setting out again. Tapes and settings are in dots, while the
 * description and the device mode's paper sizes are in 0.1 mm, so a new resolution means reading
 * the tables again. Look-ups through FindTapeEntry answer only while the Loaded bit is set.
 */
#include "printer/LXPrinter.h"

#include "printer/LxCupsDestinations.h"
#include "printer/LxDriverPropertiesDialog.h"
#include "printer/LxLabelDriver.h"
#include "printer/LxPrintTarget.h"
#include "printer/LxPrinterDescription.h"
#include "printer/PrinterEnum.h"

#include "platform/LxMath.h"
#include "platform/LxMessageBox.h"
#include "resources/CnStringIds.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {

const QString kPrinterModel = QStringLiteral("Model");

// Print-length bounds of a model with a print length, dots.
constexpr DWORD kMinPrintLength = 11811;
constexpr DWORD kPrinterMaxPrintLength = 779528;
// Option bits that travel one to one through the private option word.
constexpr DWORD kWordOptions[] = {0x1, 0x2, 0x4, 0x40, 0x80, 0x100, 0x200, 0x400, 0x80000};
// Tested in this order, and the first type found set wins, so at most one survives a read or a
// write.
constexpr DWORD kStampTypes[] = {0x1000, 0x2000, 0x4000, 0x8000};

// Raises each side of `margins` to at least the same side of `floor`.
void RaiseTo(RECT& margins, const RECT& floor)
{
    margins.left = std::max(margins.left, floor.left);
    margins.top = std::max(margins.top, floor.top);
    margins.right = std::max(margins.right, floor.right);
    margins.bottom = std::max(margins.bottom, floor.bottom);
}

// Guards the casts to WORD in the tape entries: 65535 passes, while 65536 would wrap to 0.
bool FitsWord(LONG v) { return v >= 0 && v <= 0xFFFF; }

// Keeps a dot count positive when it is narrowed to the signed LONG: 0x80000000 becomes 0x7FFFFFFF
// and not a negative number.
LONG DotsArg(DWORD dots) { return LONG(std::min<DWORD>(dots, 0x7FFFFFFF)); }

// A device-mode paper size in 0.1 mm; a conversion that overflowed (-1) is as long as it goes.
int16_t PaperTenths(LONG tenths) { return int16_t(tenths < 0 ? 0x7FFF : std::clamp<LONG>(tenths, 1, 0x7FFF)); }

// The model flags the information flags F and the extended flags G stand for.
DWORD ModelFlagsFrom(DWORD f, DWORD g, DWORD copiesLimit)
{
    // Without 0x10000000 in f the base is 0x55, or 0 when f has 8. With it the base is built from
    // single bits and their order counts: 8 assigns 0x51 over what 1 gave, and 2 and 0x20 then
    // only add.
    DWORD m = 0x55;
    if (f & 0x10000000) {
        m = 0;
        if (f & 1) m = 0x55;
        if (f & 8) m = 0x51;
        if (f & 2) m |= 0x10;
        if (f & 0x20) m |= 0x40;
    } else if (f & 8) {
        m = 0;
    }
    // A limit of one copy takes out 0x10 and 0x40 whatever set them: f = 0x10000008 gives 0x51
    // above and 0x01 after this step.
    if (copiesLimit == 1)
        m &= ~DWORD(0x50);
    if (f & 0x20000000) m = (m | 0x200) & ~DWORD(0x100);
    if (f & 0x40000000) m |= 0x400;
    if (f & 0x80000000) m |= 0x1800;
    // These bits of f count only beside 0x10000000; without it their model flags stay clear.
    if (f & 0x10000000) {
        if (f & 0x2000) m |= 0x4000;
        if (f & 0x200000) m |= 0x8000;
        if (f & 0x10000) m |= 0x10000;
        if (f & 0x4) m |= 0x20000;
    }
    if (f & 0x2000000) m |= 0x2000000;
    static const DWORD kExt[][2] = {{0x1, 0x100000},  {0x2, 0x200000},   {0x4, 0x4000000},
                                    {0x8, 0x8000000}, {0x10, 0x10000000}, {0x20, 0x20000000}};
    for (const auto& e : kExt) {
        if (g & e[0])
            m |= e[1];
    }
    return m;
}

DWORD SupportedOptionsFrom(DWORD f, DWORD g, bool color)
{
    // The result is the mask that SetOptions and the two device-mode methods test, so an option
    // missing here is not offered. The stamp bits 0xF000 are not set here; ReadOptionsFromDevMode
    // adds them once a private block carries one.
    DWORD o = 0;
    if (f & 0x10) o |= 0x1;
    if (f & 0x8000000) o |= 0x2;
    if (f & 0x40) o |= 0x4;
    if (color) o |= 0x8;
    if (f & 0x1000000) o |= 0x40;
    if (f & 0x400) o |= 0x80;
    if (f & 0x800) o |= 0x100;
    if (f & 0x8000) o |= 0x200;
    if ((f & 0x10000000) && (f & 0x1000)) o |= 0x400;
    // Offers 0x400 together with 0x4000000, because SetOptions stores the second as the absence of
    // the first.
    if (f & 0x4000000) o |= 0x4000400;
    if (f & 0x80) o |= 0x10000;
    if ((f & 0x10000000) && (f & 0x200)) o |= 0x80000;
    // Either source offers option 0x10000, but this bit of g also decides where its value lives:
    // in the block's option word with it, in the quality byte without it.
    if (g & 0x40) o |= 0x10000;
    return o;
}

// The port the dialogs show, where the printer's jobs go: where its queue prints as the
// scheduler tells (its device, else its URI on the scheduler, else its name), else its IPP
// printer, else "FILE:" for a printer that prints to PDF files, as a printer on the file port
// always has. The description's own port may name another way to the printer.
QString PortShown(const LxPrinterDescription& d)
{
    if (!d.Queue().isEmpty())
        return d.PortName();
    return d.PrintsToFile() ? QStringLiteral("FILE:") : d.Uri();
}

// A colour-table file named by a description: a plain file name beside it.
QString ColorTablePath(const QString& descriptionPath)
{
    const LxPrinterDescription d(descriptionPath);
    const QString name = d.Text(kPrinterModel, QStringLiteral("ColorTable")).value_or(QString());
    // Refusing separators and the dot names keeps the file in the description's own directory. An
    // empty result makes ActiveColorTable use the built-in table.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == u".." ||
        name == u".")
        return QString();
    return QFileInfo(descriptionPath).dir().filePath(name);
}

}  // namespace

CLXPrinter::CLXPrinter() { m_mediaSetting.Clear(); }

CLXPrinter::~CLXPrinter()
{
    if (m_dwTablesState & LxTablesState::Loaded)
        Close();
}

BOOL CLXPrinter::Open(const QString& displayName, DWORD modelHint)
{
    // A name or a model code alone is enough to open a printer.
    if (displayName.isEmpty() && modelHint == 0)
        return FALSE;
    // Cleared first and set again only at the very end, so after a failed Open the Opened bit is
    // off even if another printer was open before.
    m_dwTablesState &= ~LxTablesState::Opened;

    QString name = displayName;
    bool special = false;
    QString found;
    // The queue found for a model code replaces the given name, and bit 0x10000 of the code asks
    // for special tape. With no code, or no printer found for it, the suffix of the name decides.
    if (modelHint != 0 && FindPrinterByModelCode(modelHint, found, displayName.isEmpty() ? nullptr : &displayName)) {
        name = found;
        special = (modelHint & 0x10000) != 0;
    } else {
        special = HasSpecialTapeSuffix(name);
    }
    // The suffix belongs to the display name; the queue is looked up without it.
    const QString queue = RemoveSpecialTapeSuffix(name);
    const auto description = LxCupsDestinations::PrinterDescription(queue);
    if (!description)
        return FALSE;
    // The former printer is closed only now that the new one has a description, so a name that
    // leads nowhere leaves the old tables and device mode in place.
    if (IsOpened() || (m_dwTablesState & LxTablesState::Loaded))
        Close();

    m_strQueueName = description->PrinterName();
    m_strDisplayName = HasSpecialTapeSuffix(name) ? AddSpecialTapeSuffix(m_strQueueName) : m_strQueueName;
    m_strDriverName = description->DriverName();
    m_strPortName = PortShown(*description);
    m_strServerName.clear();
    m_byDriverKind = 0;
    m_dwDriverValue = 0;
    m_driver = std::make_shared<const LxLabelDriver>(*description);
    // Starting from the driver's defaults means that nothing chosen for a former printer carries
    // over.
    m_devMode = m_driver->DefaultDevMode();
    m_dwState |= 1;
    if (!ReadCapabilities())
        return FALSE;

    // Special-tape mode lives in the driver's private block.
    m_strInfoLibrary = description->HasModel() ? description->Path() : QString();
    // The driver is asked to change the mode only when its default differs from what is wanted.
    // Capabilities are then read a second time, because the first reading was made in the other
    // mode, and the request bit is dropped so that later writes do not repeat it.
    if (!m_strInfoLibrary.isEmpty() && m_driver->SupportsSpecialTape() && m_devMode.block.valid) {
        const WORD wanted = special ? 4 : 0;
        if (m_devMode.block.specialTape != wanted) {
            LxDevMode dm = m_devMode;
            dm.block.specialTape = wanted;
            dm.block.requestFlags |= LxRequest::SpecialTape;
            if (wanted == 4)
                AppendSpecialTapeSuffix(m_strDisplayName);
            WriteDevMode(dm);
            ReadCapabilities();
            m_devMode.block.requestFlags &= ~LxRequest::SpecialTape;
        }
    }

    // What came from a former printer's tables is reset before loading, because LoadDriverInfo
    // returns early for a description without a model and InitGenericModel fills only part of
    // these fields.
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

    // A description with a model gives the full tables; otherwise a generic model is set up from
    // the same description. The Loaded bit is set here, not in LoadDriverInfo, and the paper check
    // further down needs it, since FindTapeEntry returns null without it.
    if (LoadDriverInfo()) {
        m_dwTablesState |= LxTablesState::Loaded;
        if (m_resolution.cx == 0)
            ChooseResolutionFromTapes();
        FinishTables();
    } else {
        InitGenericModel(*description);
    }
    // Comes after both branches because each of them assigns the capabilities and model flags
    // afresh, which would wipe out the bits added here.
    ApplyCapabilitiesToModel();

    // A printer without a single usable paper has nothing to print on.
    if (m_modelInfo.tapes.empty()) {
        Close();
        return FALSE;
    }
    // A driver starts on a paper the tables have.
    if (!FindTapeEntry(m_devMode.dmPaperSize) && FindForm(m_devMode.dmPaperSize).id == 0) {
        // Neither a tape nor a form has the driver's default paper, so the first selectable tape
        // takes its place. Forms are asked too, because the paper size field can hold a form's id.
        LxDevMode dm = m_devMode;
        dm.dmPaperSize = FirstVisibleTape().id;
        dm.block.requestFlags = 0;
        WriteDevMode(dm);
    }
    ReadInitialSetting();
    m_dwTablesState |= LxTablesState::Opened;
    return TRUE;
}

void CLXPrinter::ApplyCapabilitiesToModel()
{
    m_modelInfo.resolution = m_resolution;
    // Capped at 32000 so that the limit fits the WORD here and also the signed 16-bit dmCopies
    // that SetCopies fills.
    m_modelInfo.copiesLimit = WORD(std::min<DWORD>(m_dwCopiesLimit, 32000));
    if (m_dwCopiesLimit > 1 && (m_dwSupportedFields & DM_COPIES))
        m_modelInfo.modelFlags |= LxModel::Copies;
    // With an angle of 0 nothing is added here, and SetMediaSetting drops orientation from its
    // mask when the bit is missing.
    if (m_wLandscapeAngle != 0)
        m_modelInfo.capabilities |= LxMediaChange::Orientation;
}

void CLXPrinter::ReadInitialSetting()
{
    // The extents come first because SyncFromDevMode uses the shortest length, kept in
    // extents.top, both directly and as the fallback of DriverMinimumLength.
    ComputeExtents();
    m_mediaSetting.printOrigin = RECT(m_printOriginOffset.x, m_printOriginOffset.y, m_printOriginOffset.x,
                                      m_printOriginOffset.y);
    SyncFromDevMode();
    // SyncFromDevMode only raises the side margins, so they are assigned outright here, which
    // drops wider values left from before.
    m_mediaSetting.margins.left = m_mediaSetting.printableArea.left;
    m_mediaSetting.margins.right = m_mediaSetting.printableArea.right;
    // The media id now comes from the device mode and no longer from a form chosen through
    // SetMediaSetting.
    m_dwMediaFromForm = 0;
}

// Drops the tables and the device mode but keeps the names and the media setting. The Loaded bit
// goes down together with the tapes, so FindTapeEntry answers null from here on.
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

// The base class copies its own part, then the fields of this class follow one by one, so a new
// field has to be added here or Clone loses it.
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
    // A copy reads its colour tables again on first use; the source's own table is not its.
    m_inkColors.clear();
    m_paperColors.clear();
    m_colorTable.Clear();
    // The pointer may still name this object's own table, cleared just above, or the built-in one
    // chosen for the former model. Null makes ActiveColorTable choose afresh from the new
    // m_strInfoLibrary.
    m_pActiveColorTable = nullptr;
    m_dwLengthAdjust = 0;
    m_dwAutoSpecialTape = 1;
    return *this;
}

QString CLXPrinter::GetPrinterName() const
{
    // A closed printer has no name to report, although Close leaves m_strDisplayName as it was.
    // The result is cut to 259 characters.
    return IsOpened() ? m_strDisplayName.left(259) : QString();
}

// ---- Tables ----------------------------------------------------------------------------

BOOL CLXPrinter::LoadDriverInfo()
{
    // Zeroed before the early returns, so a printer without model data has none of these flags and
    // the branches that depend on them stay off.
    m_dwInfoFlags = 0;
    m_dwExtFlags = 0;
    if (m_strInfoLibrary.isEmpty())
        return FALSE;
    const LxPrinterDescription d(m_strInfoLibrary);
    if (!d.IsValid() || !d.HasModel()) {
        LxMessageBox::ShowId(CnStr::DriverDamaged, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_dwInfoFlags = DWORD(d.Number(kPrinterModel, QStringLiteral("InfoFlags"), 0, 0xFFFFFFFF).value_or(0));
    m_dwExtFlags = DWORD(d.Number(kPrinterModel, QStringLiteral("ExtFlags"), 0, 0xFFFFFFFF).value_or(0));
    // Must come before ReadTables, which adds the LabelsAcross bit; clearing afterwards would lose
    // it. FinishTables later adds Form, LengthMode and Colors where they apply.
    m_modelInfo.capabilities = 0;
    ReadTables(d);
    m_modelInfo.capabilities |= LxMediaChange::MediaId | LxMediaChange::Width | LxMediaChange::Length |
                                LxMediaChange::Margins;

    const DWORD f = m_dwInfoFlags;
    m_modelInfo.modelFlags = ModelFlagsFrom(f, m_dwExtFlags, m_dwCopiesLimit);
    m_dwSupportedOptions = SupportedOptionsFrom(f, m_dwExtFlags, (m_dwSupportedFields & DM_COLOR) != 0);
    m_modelInfo.inkCount = 1;
    if (f & 0x1000000)
        m_modelInfo.inkCount = DWORD(d.Number(kPrinterModel, QStringLiteral("InkCount"), 1, 0xFFFF).value_or(1));
    ReadOffsets(d);
    m_wIndex276 = 1;
    m_modelInfo.modelCode = d.ModelCode();
    // The same 0x10000 that Open takes as the wish for special tape, so this code given as a hint
    // asks for the same mode again.
    if ((f & 0x40000) && m_devMode.block.valid && m_devMode.block.specialTape == 4)
        m_modelInfo.modelCode |= 0x10000;
    const char family = m_modelInfo.FamilyChar();
    // With 0x10000000 the family character decides: '1' gives 10, '2', '6' and 'A' give 2, and
    // others give 0. Without it only 0x20000 chooses between 10 and 0.
    if (f & 0x10000000)
        m_modelInfo.defaultMediaKind = family == '1' ? 10 : (family == '2' || family == '6' || family == 'A') ? 2 : 0;
    else
        m_modelInfo.defaultMediaKind = (f & 0x20000) ? 10 : 0;
    m_wDefaultMediaKind = m_modelInfo.defaultMediaKind;
    return TRUE;
}

// Reads the flags and tables again at the current resolution but leaves the model flags, the
// supported options, the forms and the capabilities other than LabelsAcross alone. LoadDriverInfo,
// in contrast, resets the capabilities and needs FinishTables and ApplyCapabilitiesToModel after
// it.
BOOL CLXPrinter::ReloadDriverTables()
{
    if (m_strInfoLibrary.isEmpty())
        return FALSE;
    const LxPrinterDescription d(m_strInfoLibrary);
    if (!d.IsValid() || !d.HasModel()) {
        LxMessageBox::ShowId(CnStr::DriverDamaged, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_dwInfoFlags = DWORD(d.Number(kPrinterModel, QStringLiteral("InfoFlags"), 0, 0xFFFFFFFF).value_or(0));
    m_dwExtFlags = DWORD(d.Number(kPrinterModel, QStringLiteral("ExtFlags"), 0, 0xFFFFFFFF).value_or(0));
    return ReadTables(d);
}

// Both pairs are given in 0.1 mm. Where Numbers fails, the offset keeps the value it had.
void CLXPrinter::ReadOffsets(const LxPrinterDescription& d)
{
    int64_t xy[2];
    if (d.Numbers(kPrinterModel, QStringLiteral("PrintOrigin"), 2, 0, 0x7FFF, xy))
        m_printOriginOffset = POINT(TenthMmToDotsX(int(xy[0])), TenthMmToDotsY(int(xy[1])));
    if (d.Numbers(kPrinterModel, QStringLiteral("PrintableOffset"), 2, 0, 0x7FFF, xy))
        m_printableOffset = POINT(TenthMmToDotsX(int(xy[0])), TenthMmToDotsY(int(xy[1])));
}

// Converts each tape section to dots, then derives the feeds and the smallest margins. Sections
// that cannot be read or do not fit are left out without failing the call, so a caller has to look
// at the tape list itself to learn that nothing usable was found.
BOOL CLXPrinter::ReadTables(const LxPrinterDescription& d)
{
    m_modelInfo.tapes.clear();
    // Cleared so that the bit speaks only for the tapes read now; a single tape with two or more
    // labels across sets it again.
    m_modelInfo.capabilities &= ~WORD(LxMediaChange::LabelsAcross);
    for (const QString& s : d.TapeSections()) {
        const auto g = d.Tape(s);
        if (!g)
            continue;
        _TAPELIST t;
        t.id = g->id;
        t.width01mm = WORD(g->width);
        t.length01mm = WORD(g->length);
        const LONG width = TenthMmToDotsX(g->width);
        const LONG length = TenthMmToDotsY(g->length);
        const LONG left = TenthMmToDotsX(g->margins.left);
        const LONG top = TenthMmToDotsY(g->margins.top);
        // What the margins leave must be positive: a tape 300 dots wide with margins of 150 and
        // 150 has nothing to print on and is skipped below.
        const LONG printableWidth = width - left - TenthMmToDotsX(g->margins.right);
        const LONG printableLength = length - top - TenthMmToDotsY(g->margins.bottom);
        if (!FitsWord(width) || !FitsWord(length) || printableWidth <= 0 || printableLength <= 0)
            continue;
        t.width = WORD(width);
        t.length = WORD(length);
        t.leftOffset = WORD(left);
        t.topOffset = WORD(top);
        t.printableWidth = WORD(printableWidth);
        t.printableLength = WORD(printableLength);
        t.flags = DWORD(d.Number(s, QStringLiteral("Flags"), 0, 0xFFFFFFFF).value_or(0));
        // The paper number for the private block, which can differ from the tape's id. Without an
        // entry it is the id itself, and FindTapeByPaper searches by it.
        t.paperId = WORD(d.Number(s, QStringLiteral("PaperId"), 1, 0xFFFF).value_or(t.id));
        t.labelsAcross = BYTE(d.Number(s, QStringLiteral("LabelsAcross"), 1, 255).value_or(1));
        t.driverPaper = t.id;
        const QString metric = d.Text(s, QStringLiteral("Name")).value_or(QString());
        t.SetMetricName(metric);
        t.SetInchName(d.Text(s, QStringLiteral("InchName")).value_or(metric));
        // The extras: flags added to the tape's and the label rectangle; a record without
        // flags is skipped.
        const DWORD extra = DWORD(d.Number(s, QStringLiteral("ExtraFlags"), 0, 0xFFFFFFFF).value_or(0));
        int64_t r[4];
        if (extra != 0) {
            t.flags |= extra;
            if (d.Numbers(s, QStringLiteral("LabelRect"), 4, 0, 0x7FFF, r))
                t.extras = RECT(TenthMmToDotsX(int(r[0])), TenthMmToDotsY(int(r[1])), TenthMmToDotsX(int(r[2])),
                                TenthMmToDotsY(int(r[3])));
        }
        if (t.labelsAcross >= 2)
            m_modelInfo.capabilities |= LxMediaChange::LabelsAcross;
        m_modelInfo.tapes.push_back(t);
    }

    // Feeds: "code:margin" pairs, the margin in 0.1 mm along the feed.
    m_feeds.clear();
    if (const auto text = d.Text(kPrinterModel, QStringLiteral("Feeds"))) {
        for (const QString& item : text->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const qsizetype colon = item.indexOf(QLatin1Char(':'));
            const auto code = LxPrinterDescription::ParseNumber(QStringView(item).left(colon), 1, 255);
            const auto margin = LxPrinterDescription::ParseNumber(QStringView(item).mid(colon + 1), 0, 0x7FFF);
            // A margin that cannot be read becomes -1, so one test below rejects it along with a
            // missing colon or a bad code. The item "3:30" gives code 3 and the dots for 3.0 mm.
            const LONG dots = margin ? TenthMmToDotsY(int(*margin)) : -1;
            if (colon < 0 || !code || dots < 0 || dots > std::numeric_limits<int16_t>::max())
                continue;
            _FEED f;
            f.code = BYTE(*code);
            f.margin = int16_t(dots);
            m_feeds.push_back(f);
        }
    }

    // The smallest margins over all tapes.
    RECT mm(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    for (const _TAPELIST& t : m_modelInfo.tapes) {
        mm.left = std::min<LONG>(mm.left, t.leftOffset);
        mm.top = std::min<LONG>(mm.top, t.topOffset);
        mm.bottom = std::min<LONG>(mm.bottom, t.BottomMargin());
    }
    if (m_modelInfo.tapes.empty())
        mm.SetRectEmpty();
    // The right side takes the smallest left offset; the tapes' own right margins do not enter.
    mm.right = mm.left;
    if (!m_feeds.empty()) {
        m_modelInfo.lastFeed = m_feeds.back();
        // A first feed smaller than the tapes' top lowers both ends: with a top of 35 dots and a
        // first feed of 24, top and bottom become 24. A top of 0 stays as it is.
        if (mm.top != 0 && m_feeds.front().margin < mm.top)
            mm.top = mm.bottom = m_feeds.front().margin;
    } else {
        m_modelInfo.lastFeed = _FEED();
    }
    m_modelInfo.minMargins = mm;
    return TRUE;
}

// Takes up to 20 forms from the private block and turns their mediaId from a paper number into a
// tape id, so later look-ups can use FindTape. The tapes must be read before, as FindTapeByPaper
// searches them and falls back on the first.
void CLXPrinter::ReadForms()
{
    m_modelInfo.forms.clear();
    if (!HasBlock())
        return;
    for (const _FORM& src : m_devMode.block.forms) {
        if (m_modelInfo.forms.size() >= 20)
            break;
        _FORM f = src;
        if (f.labelsAcross == 0)
            f.labelsAcross = 1;
        const _TAPELIST t = FindTapeByPaper(src.mediaId, f.labelsAcross);
        f.mediaId = t.id;
        // A form without a width of its own is as wide as its tape.
        if (f.width == 0)
            f.width = t.width;
        m_modelInfo.forms.push_back(f);
    }
    if (!m_modelInfo.forms.empty())
        m_modelInfo.capabilities |= LxMediaChange::Form;
}

// Sets up a printer without usable model data: fixed flags, a choice by media id and margins, and
// the tapes the description yields. The callers do not run FinishTables on this path, so neither
// forms nor options are read from the private block.
void CLXPrinter::InitGenericModel(const LxPrinterDescription& d)
{
    m_modelInfo.modelFlags = 0x51;
    m_modelInfo.capabilities = LxMediaChange::MediaId | LxMediaChange::Margins;
    m_modelInfo.inkCount = (m_dwSupportedFields & DM_COLOR) ? 0xFFFFFF : 2;
    if (m_dwSupportedFields & DM_COLOR)
        m_dwSupportedOptions |= 0x8;
    // Follows the assignment of the capabilities because ReadTables may add LabelsAcross to them.
    // The Loaded bit goes up only if tapes were found; Open closes the printer again when there
    // are none.
    if (m_modelInfo.tapes.empty())
        ReadTables(d);
    if (!m_modelInfo.tapes.empty())
        m_dwTablesState |= LxTablesState::Loaded;
    if (m_resolution.cx == 0)
        ChooseResolutionFromTapes();
    m_modelInfo.defaultMediaKind = 2;
    m_wDefaultMediaKind = 2;
    m_wIndex276 = 1;
    m_printOriginOffset = POINT();
    m_printableOffset = POINT();
}

// Works the resolution out backwards from the first tape, whose size is known both in dots and in
// 0.1 mm: 300 dots over 254 tenths make 300 dots per inch. With a list of resolutions the nearest
// one is taken, otherwise the rounded value itself.
void CLXPrinter::ChooseResolutionFromTapes()
{
    if (m_modelInfo.tapes.empty())
        return;
    const _TAPELIST& t = m_modelInfo.tapes.front();
    if (t.width01mm == 0 || t.length01mm == 0)
        return;
    const LONG x = LONG(double(t.width) / (double(t.width01mm) / 254.0));
    const LONG y = LONG(double(t.length) / (double(t.length01mm) / 254.0));
    if (m_resolutions.empty()) {
        // Rounds to the nearest ten: 298 becomes 300 and 294 becomes 290.
        const auto tens = [](LONG v) { return (v + 5) / 10 * 10; };
        m_resolution = SIZE(tens(x), tens(y));
        return;
    }
    int64_t best = std::numeric_limits<int64_t>::max();
    for (const SIZE& r : m_resolutions) {
        const int64_t dx = int64_t(r.cx) - x;
        const int64_t dy = int64_t(r.cy) - y;
        const int64_t d = dx * dx + dy * dy;
        // Less or equal lets the later of two equally near resolutions win.
        if (d <= best) {
            best = d;
            m_resolution = r;
        }
    }
}

// The RECT filled here holds limits, not a rectangle: left and top are the smallest width and
// length, right and bottom the largest. Validate, DriverMinimumLength and SyncFromDevMode read it
// that way.
void CLXPrinter::ComputeExtents()
{
    const auto conv = [](LONG extent, LONG dpi) { return LONG(double(extent) / 254.0 * double(dpi)); };
    // Copied so that the model's correction does not change m_minExtent. The comparison below
    // masks out the special-tape bit, so the model matches in both modes, and it builds the code
    // with the first character in the low byte, 0x3234.
    SIZE minExtent = m_minExtent;
    // The shortest label of model "42" is 12.7 mm.
    if ((m_modelInfo.modelCode & 0xFFFF) == (DWORD('4') | (DWORD('2') << 8)))
        minExtent.cy = std::max<LONG>(minExtent.cy, 127);
    LONG minX = conv(minExtent.cx, m_resolution.cx);
    LONG minY = conv(minExtent.cy, m_resolution.cy);
    LONG maxX = conv(m_maxExtent.cx, m_resolution.cx);
    LONG maxY = conv(m_maxExtent.cy, m_resolution.cy);
    // The driver's limits are taken as they are only when all four convert to more than zero. If
    // one fails, the other branch replaces just the limits not above zero from the tapes and
    // leaves out the two adjustments made here.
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
        // 1150 mm. It bounds the minimums alone, so a list of very long tapes does not push the
        // shortest accepted length beyond it; the maximums are not capped.
        const LONG cap = TenthMmToDotsY(11500);
        if (m_modelInfo.tapes.empty())
            tMinX = tMinY = 0;
        if (maxX <= 0) maxX = tMaxX;
        if (maxY <= 0) maxY = tMaxY;
        if (minX <= 0) minX = std::min(tMinX, cap);
        if (minY <= 0) minY = std::min(tMinY, cap);
    }
    m_modelInfo.extents = RECT(minX, minY, maxX, maxY);
}

// ---- Media setting ---------------------------------------------------------------------

DWORD CLXPrinter::DriverMinimumLength(const _TAPELIST& tape) const
{
    const DWORD fallback = DWORD(std::max<LONG>(m_modelInfo.extents.top, 0));
    if (!m_driver || !IsOpened())
        return fallback;
    // The driver corrects a length of 0.1 mm up to the shortest it takes.
    LxDevMode probe = m_devMode;
    // The probe is a copy, so the current device mode keeps its length. Merge writes the corrected
    // length back into the probe, and the result is read from there.
    probe.block.requestFlags = 0;
    probe.dmPaperSize = WORD(tape.driverPaper);
    probe.dmPaperLength = 1;
    probe.dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH;
    m_driver->Merge(probe);
    return DWORD(std::max<LONG>(TenthMmToDotsY(probe.dmPaperLength), 0));
}

BOOL CLXPrinter::SyncFromDevMode()
{
    _MEDIA_SETTING& cur = m_mediaSetting;
    LxDevMode& dm = m_devMode;
    const DWORD modelFlags = m_modelInfo.modelFlags;
    const DWORD f = m_dwInfoFlags;
    // The margins are not cleared with the rest: they carry the caller's choice, which RaiseTo
    // later lifts to what the tape needs.
    cur.reserved = 0;
    cur.minimumLength = 0;
    cur.width = cur.length = 0;
    cur.paperColor = cur.inkColor = 0;
    // A device mode that names no orientation counts as landscape.
    cur.orientation = (dm.dmFields & DM_ORIENTATION) ? WORD(dm.dmOrientation) : WORD(DMORIENT_LANDSCAPE);

    const _TAPELIST* tape = nullptr;
    if (dm.dmFields & DM_PAPERSIZE) {
        WORD id = dm.dmPaperSize;
        tape = FindTapeEntry(id);
        if (tape && (tape->flags & LxTape::NotSelectable)) {
            // A paper that cannot be chosen gives way to the first one that can.
            for (const _TAPELIST& t : m_modelInfo.tapes) {
                if (!(t.flags & LxTape::NotSelectable)) {
                    // Goes through WriteDevMode so that device mode and media setting name the
                    // same paper. The two size fields are dropped because they described the paper
                    // being given up, and the block asks for just the new paper and its labels
                    // across.
                    LxDevMode changed = dm;
                    changed.dmPaperSize = t.id;
                    changed.dmFields = (changed.dmFields | DM_PAPERSIZE) & ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
                    if (HasBlock()) {
                        changed.block.paper = t.paperId;
                        changed.block.labelsAcross = t.labelsAcross;
                        changed.block.requestFlags = LxRequest::Paper | LxRequest::LabelsAcross;
                    }
                    WriteDevMode(changed);
                    tape = &t;
                    id = t.id;
                    break;
                }
            }
        }
        cur.mediaId = id;
        cur.tapeFlags = tape ? tape->flags : 0;
    }

    // A default entry with id 0 stands in when no tape is found, so the steps below can read t
    // without testing a pointer.
    _TAPELIST t = tape ? *tape : _TAPELIST();
    // For these models the size comes from a form with this id, else from the paper the driver
    // reports in the block, else from the tape with the device mode's own length where it applies.
    if (f & 0x800000) {
        const _FORM form = FindForm(cur.mediaId);
        if (cur.mediaId != 0 && form.id == cur.mediaId) {
            // A form's mediaId is already a tape id, since ReadForms translated it; the block's
            // paper number below still needs FindTapeByPaper.
            t = FindTape(form.mediaId);
            cur.width = form.width;
            cur.length = form.length;
        } else if (HasBlock() && (dm.block.stateFlags & LxDriverState::Paper)) {
            const LxDevModeBlock& b = dm.block;
            t = FindTapeByPaper(b.paper, (b.stateFlags & LxDriverState::LabelsAcross) ? b.labelsAcross : 1);
            cur.mediaId = t.id;
            cur.tapeFlags = t.flags;
            cur.width = t.width;
            cur.length = t.length;
            // Only a tape without a fixed length takes the block's length, and not less than
            // extents.top: with 150 there, a stored 100 becomes 150.
            if (!(t.flags & LxTape::FixedLength)) {
                if (b.stateFlags & LxDriverState::Length)
                    cur.length = std::max<DWORD>(b.mediaLength, DWORD(std::max<LONG>(m_modelInfo.extents.top, 0)));
                LONG margin = 0;
                // With both flags the block's feed is the margin itself, otherwise a code for the
                // feed list. SetMediaSetting, WriteMediaToBlock and GetPrintOffsets follow the
                // same rule, so all of them must change together.
                if ((f & 0x10000000) && (f & 0x100000))
                    margin = int16_t(b.feed);
                else
                    margin = FindFeedByCode(b.feed).margin;
                cur.margins.top = std::max<LONG>(cur.margins.top, margin);
                cur.margins.bottom = std::max<LONG>(cur.margins.bottom, margin);
            } else if (cur.margins.left == 0 && cur.margins.right == 0) {
                cur.margins.top = cur.margins.bottom = 0;
            }
        } else {
            cur.width = t.width;
            cur.length = t.length;
            if ((dm.dmFields & DM_PAPERLENGTH) && (m_byDriverKind == 0 || !(t.flags & LxTape::DieCutKinds)))
                cur.length = DWORD(std::max<LONG>(TenthMmToDotsY(dm.dmPaperLength), 0));
        }
    } else {
        // The tape gives the size; a size of the device mode's own replaces it.
        cur.width = t.width;
        cur.length = t.length;
        // Where the device mode gives no size, the tape's is written into it but the field bit
        // stays clear, so the tape still decides the next time.
        if (dm.dmFields & DM_PAPERWIDTH)
            cur.width = DWORD(std::max<LONG>(TenthMmToDotsX(dm.dmPaperWidth), 0));
        else if (tape)
            dm.dmPaperWidth = int16_t(t.width01mm);
        if (dm.dmFields & DM_PAPERLENGTH)
            cur.length = DWORD(std::max<LONG>(TenthMmToDotsY(dm.dmPaperLength), 0));
        else if (tape)
            dm.dmPaperLength = int16_t(t.length01mm);
    }

    cur.lengthMode = 0;
    // The mode counts only when the extended flag, the model flag, a driver that takes a paper
    // width and the private block come together; otherwise it reads as 0.
    if ((m_dwExtFlags & 1) && (modelFlags & LxModel::LengthMode) && (m_dwSupportedFields & DM_PAPERWIDTH) &&
        HasBlock())
        cur.lengthMode = dm.block.options & 0x100000;

    // The margins the tape (or, for continuous tape, the feed) leaves.
    if (t.flags & LxTape::FixedLength) {
        // The far sides start from the near offsets. Without ExactMargins they can only grow, so a
        // left offset of 12 and a right margin of 8 give 12 on both sides; with it the right side
        // is 8.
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
            // Feeds overrule the tape's own ends. A tape with flag 0x20 uses the second feed when
            // the list has one, other tapes the first.
            const _FEED& fd = ((t.flags & 0x20) && m_feeds.size() >= 2) ? m_feeds[1] : m_feeds[0];
            top = bottom = fd.margin;
        }
        cur.tapeArea = RECT(t.leftOffset, top, t.RightMargin(), bottom);
    }
    if (!(t.flags & LxTape::NoPrintOrigin)) {
        cur.printOrigin = RECT(m_printOriginOffset.x, m_printOriginOffset.y, m_printOriginOffset.x,
                               m_printOriginOffset.y);
        cur.printableArea = cur.tapeArea;
        // Margins: the printable offset adds to each side.
        cur.printableArea.left += m_printableOffset.x;
        cur.printableArea.right += m_printableOffset.x;
        cur.printableArea.top += m_printableOffset.y;
        cur.printableArea.bottom += m_printableOffset.y;
    } else {
        cur.printOrigin.SetRectEmpty();
        cur.printableArea = cur.tapeArea;
    }
    cur.labelsAcross = t.labelsAcross ? t.labelsAcross : 1;
    if (cur.labelsAcross >= 2) {
        // FindTapeOrFirst may lead to another entry through the paper number, and its side margins
        // can be wider; the wider value counts on each side.
        const _TAPELIST first = FindTapeOrFirst(cur.mediaId);
        cur.printableArea.left = std::max<LONG>(cur.printableArea.left, first.leftOffset);
        cur.printableArea.right = std::max<LONG>(cur.printableArea.right, first.RightMargin());
    }
    // Comes last because the printable area is final only after the offset and the labels across
    // have been worked in.
    RaiseTo(cur.margins, cur.printableArea);

    // Lengths along the feed convert with the vertical resolution.
    if (t.flags & 0x20)
        cur.minimumLength = DriverMinimumLength(t);
    else if (t.flags & LxTape::DieCutKinds)
        cur.minimumLength = cur.length;
    else
        cur.minimumLength = DWORD(std::max<LONG>(TenthMmToDotsY(m_minExtent.cy), 0));

    if (HasExtension() && (dm.block.stateFlags & LxDriverState::Extension) && (m_dwExtFlags & 0x10)) {
        // Both start at 0 because GetColorsByIndex writes neither of them when one index is not
        // found.
        COLORREF ink = 0, paper = 0;
        GetColorsByIndex(dm.block.inkColorIndex, dm.block.paperColorIndex, &ink, &paper);
        cur.inkColor = ink;
        cur.paperColor = paper;
    }
    // Also true for a form's id or a paper taken from the block, as t then holds the tape behind
    // it.
    return tape != nullptr || t.id != 0;
}

BOOL CLXPrinter::GetMediaSetting(_MEDIA_SETTING* setting)
{
    if (!setting)
        return FALSE;
    *setting = m_mediaSetting;
    // The setting has been copied by now, so the caller has it even when FALSE says that the media
    // id, a form's for example, has no tape entry.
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
        // Changes the object's own margins as well, so on fixed-length tape this getter replaces
        // margins chosen before.
        m_mediaSetting.margins = m;
        setting->margins = setting->tapeArea = setting->printableArea = m;
    }
    // For these models all three areas in the caller's copy become the tape's margins, the far
    // sides at least as wide as the near ones. This step leaves m_mediaSetting as it is.
    if (!(modelFlags & LxModel::AutoLength) && m_modelInfo.defaultMediaKind != 2) {
        const RECT m(t->leftOffset, t->topOffset, std::max<LONG>(t->leftOffset, t->RightMargin()),
                     std::max<LONG>(t->topOffset, t->BottomMargin()));
        setting->margins = setting->tapeArea = setting->printableArea = m;
    }
    setting->tapeFlags = t->flags;
    return TRUE;
}

// Corrects lengths and margins in s but refuses an unknown media id, form or orientation. As s may
// already be altered when false comes back, SetMediaSetting then overwrites it with the current
// setting.
bool CLXPrinter::Validate(DWORD mask, _MEDIA_SETTING& s) const
{
    const _MODEL_INFO& m = m_modelInfo;
    if (mask & LxMediaChange::Length) {
        // Capped before the cast, so a huge length stays large and does not turn negative.
        const LONG requested = std::max<LONG>(LONG(std::min<DWORD>(s.length, 0x7FFFFFFF)), 0);
        const LONG low = std::max<LONG>(m.extents.top, 0);
        // std::clamp needs its bounds in order, so the upper one is raised to the lower if the
        // extents do not provide that.
        const LONG high = std::max<LONG>(m.extents.bottom, low);
        s.length = DWORD(std::clamp(requested, low, high));
    }
    if ((mask & LxMediaChange::MediaId) && !FindTapeEntry(s.mediaId))
        return false;
    if ((mask & LxMediaChange::Form) && FindForm(s.mediaId).id != s.mediaId)
        return false;
    if ((mask & LxMediaChange::Orientation) && s.orientation != 1 && s.orientation != 2)
        return false;
    // Keep at least 4 dots to print on.
    if ((mask & LxMediaChange::Margins) && !(mask & LxMediaChange::Length)) {
        // No new length is given, so the margins give way to the current one. Margins of 200 and
        // 200 on a length of 300 are 104 dots too many with the 4 to print on; each gives up 52,
        // and 148 + 148 + 4 fits.
        const int64_t over = int64_t(s.margins.top) + s.margins.bottom + 4 - int64_t(m_mediaSetting.length);
        if (over > 0) {
            s.margins.top -= LONG(over / 2);
            s.margins.bottom -= LONG(over / 2);
        }
    } else if (mask & LxMediaChange::Length) {
        const RECT& mg = (mask & LxMediaChange::Margins) ? s.margins : m_mediaSetting.margins;
        const int64_t least = int64_t(mg.top) + mg.bottom + 4;
        // With a new length the margins stand and the length gives way: margins of 35 and 35 need
        // at least 74 dots. As this follows the clamp, the result may exceed extents.bottom.
        if (least > int64_t(s.length))
            s.length = DWORD(std::min<int64_t>(least, 0x7FFFFFFF));
    }
    return true;
}

// Applies the fields named in mask and hands back the setting now in force, also on failure.
// Changes to the device mode are gathered in a copy and written once, then SyncFromDevMode works
// the setting out from the device mode, so the caller may get other values than it asked for.
BOOL CLXPrinter::SetMediaSetting(DWORD mask, _MEDIA_SETTING* setting)
{
    if (!setting)
        return FALSE;
    if (!GetModelInfo()) {
        *setting = m_mediaSetting;
        return FALSE;
    }
    const DWORD f = m_dwInfoFlags;
    const DWORD modelFlags = m_modelInfo.modelFlags;
    // Changes the model does not support are dropped silently, not refused.
    mask &= m_modelInfo.capabilities;
    if (modelFlags & LxModel::AutoLength) {
        if (!Validate(mask, *setting)) {
            *setting = m_mediaSetting;
            return FALSE;
        }
    } else if (mask & LxMediaChange::MediaId) {
        if (!FindTapeEntry(setting->mediaId)) {
            *setting = m_mediaSetting;
            return FALSE;
        }
        // Without AutoLength the chosen tape fixes the size, so a width or length given along with
        // it is ignored.
        mask &= ~(LxMediaChange::Width | LxMediaChange::Length);
    }
    if (mask & (LxMediaChange::MediaId | LxMediaChange::Width | LxMediaChange::Length))
        m_dwMediaFromForm = 0;

    LxDevMode dm = m_devMode;
    if (mask & LxMediaChange::Orientation) {
        dm.dmOrientation = int16_t(setting->orientation);
        dm.dmFields |= DM_ORIENTATION;
    }
    // Margins go straight into the media setting, and the block further down gets only a feed
    // derived from them. SyncFromDevMode starts from the values stored here.
    if (mask & LxMediaChange::Margins)
        m_mediaSetting.margins = setting->margins;

    const _FORM form = FindForm(setting->mediaId);
    if (mask & LxMediaChange::Form) {
        if (form.id != setting->mediaId || form.id == 0) {
            *setting = m_mediaSetting;
            return FALSE;
        }
        dm.dmPaperSize = form.id;
        dm.dmFields |= DM_PAPERSIZE;
    }
    const char family = m_modelInfo.FamilyChar();
    // These families can take a paper and a size in one call. For the others a width comes before
    // a media id, and the id reaches the paper size only when no width is given.
    if ((family == '2' || family == '6') && (f & 0x10000000)) {
        if ((mask & LxMediaChange::MediaId) && !FindTapeEntry(setting->mediaId))
            setting->mediaId = 0;
        if ((mask & LxMediaChange::MediaId) && setting->mediaId != 0) {
            dm.dmPaperSize = setting->mediaId;
            dm.dmFields |= DM_PAPERSIZE;
        } else if ((mask & LxMediaChange::Width) && (mask & LxMediaChange::Length)) {
            dm.dmPaperSize = FindTapeIdBySize(LONG(setting->width), LONG(setting->length));
            dm.dmFields |= DM_PAPERSIZE;
        }
        if (mask & LxMediaChange::Width) {
            // DotsArg and PaperTenths bound the value on both sides of the conversion: nothing
            // negative goes in, and the stored size lies between 1 and 0x7FFF, that is 0.1 mm to
            // 3276.7 mm.
            dm.dmPaperWidth = PaperTenths(DotsToTenthMmX(DotsArg(setting->width)));
            dm.dmFields |= DM_PAPERWIDTH;
        }
        if (mask & LxMediaChange::Length) {
            dm.dmPaperLength = PaperTenths(DotsToTenthMmY(DotsArg(setting->length)));
            dm.dmFields |= DM_PAPERLENGTH;
        }
    } else {
        if (mask & LxMediaChange::Width) {
            dm.dmPaperWidth = PaperTenths(DotsToTenthMmX(DotsArg(setting->width)));
            dm.dmFields |= DM_PAPERWIDTH;
        } else if (mask & LxMediaChange::MediaId) {
            // A new paper brings its own size unless a size is given with it.
            dm.dmPaperSize = setting->mediaId;
            dm.dmFields = (dm.dmFields | DM_PAPERSIZE) & ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
        }
        if (mask & LxMediaChange::Length) {
            dm.dmPaperLength = PaperTenths(DotsToTenthMmY(DotsArg(setting->length)));
            dm.dmFields |= DM_PAPERLENGTH;
        }
    }

    // The private block: what changed, with the request flags that tell the driver so.
    LxDevModeBlock& b = dm.block;
    if ((f & 0x800000) && b.valid) {
        // Cleared so that the driver is told of this change only and not of requests left from
        // earlier ones.
        b.requestFlags = 0;
        if (modelFlags & LxModel::AutoLength) {
            if (mask & LxMediaChange::Form) {
                const _TAPELIST ft = FindTape(form.mediaId);
                b.paper = ft.paperId;
                b.labelsAcross = form.labelsAcross ? form.labelsAcross : 1;
                b.mediaLength = form.length;
                b.requestFlags |= LxRequest::Paper | LxRequest::Length | LxRequest::LabelsAcross;
            }
            if (mask & LxMediaChange::MediaId) {
                const _TAPELIST mt = FindTape(setting->mediaId);
                b.paper = mt.paperId;
                b.labelsAcross = mt.labelsAcross;
                b.requestFlags |= LxRequest::Paper | LxRequest::LabelsAcross;
            }
            if (mask & LxMediaChange::Width) {
                // Tapes for detected type 17 only when the current media is one.
                const _FORM curForm = FindForm(m_mediaSetting.mediaId);
                const _TAPELIST curTape =
                    FindTape(curForm.id != 0 && curForm.id == m_mediaSetting.mediaId ? curForm.mediaId
                                                                                     : m_mediaSetting.mediaId);
                const DWORD excluded = (curTape.flags & 0x10000) ? 0 : 0x10000;
                _TAPELIST nearest;
                // With a length given, mode 2 measures die-cut tapes by both sides and others by
                // width alone. If no tape qualifies, the block keeps the paper set above.
                if (FindClosestTape(LONG(setting->width), LONG(setting->length), 2, &nearest,
                                    int(setting->labelsAcross), excluded)) {
                    const _TAPELIST own = FindTape(setting->mediaId);
                    // A tape chosen by id that is just as wide as the nearest one is preferred, so
                    // a width does not swap it for another tape of the same width.
                    const _TAPELIST& use = (own.id != 0 && own.id != nearest.id && own.width == nearest.width) ? own
                                                                                                              : nearest;
                    b.paper = use.paperId;
                    b.labelsAcross = use.labelsAcross;
                    b.requestFlags |= LxRequest::Paper | LxRequest::LabelsAcross;
                }
            }
            if (mask & LxMediaChange::Length) {
                b.mediaLength = setting->length;
                b.requestFlags |= LxRequest::Length;
                // These are the cut bits ResetPageDC writes; it applies them before calling here,
                // so this test already sees them.
                if (b.options & 0x60000)
                    b.requestFlags |= 0xA;
            }
            if (mask & LxMediaChange::Margins) {
                if ((f & 0x10000000) && (f & 0x100000)) {
                    // The smaller margin serves both ends. The bound of 0x7FFF keeps the value
                    // positive when SyncFromDevMode reads it back as int16_t.
                    b.feed = WORD(std::clamp<LONG>(std::min(setting->margins.top, setting->margins.bottom), 0, 0x7FFF));
                    b.requestFlags |= LxRequest::FeedMargin;
                } else {
                    b.feed = FindFeedByMargin(setting->margins.top, setting->margins.bottom).code;
                    b.requestFlags |= LxRequest::FeedCode;
                }
            }
        } else if (mask & (LxMediaChange::MediaId | LxMediaChange::Width | LxMediaChange::Length)) {
            _TAPELIST t = FindTape(setting->mediaId);
            if (!(mask & LxMediaChange::MediaId)) {
                // A side that was not given comes from the current setting, so a new width alone
                // is still compared as a full size. If no tape qualifies, t stays what FindTape
                // returned.
                const LONG w = LONG((mask & LxMediaChange::Width) ? setting->width : m_mediaSetting.width);
                const LONG l = LONG((mask & LxMediaChange::Length) ? setting->length : m_mediaSetting.length);
                FindClosestTape(w, l, 4, &t, 1, 0);
            }
            b.paper = t.id;
            b.requestFlags |= LxRequest::Paper;
        }
    }
    bool lengthModeChanged = false;
    if ((mask & LxMediaChange::LengthMode) && (m_dwExtFlags & 1) && (modelFlags & LxModel::LengthMode) &&
        HasBlock()) {
        // Kept for comparison, because only a real change of the mode makes the tables be read
        // again below.
        const DWORD before = b.options & 0x100000;
        b.options = (b.options & ~DWORD(0x100000)) | (setting->lengthMode & 0x100000);
        b.requestFlags |= LxRequest::Options;
        lengthModeChanged = before != (b.options & 0x100000);
    }
    if ((mask & LxMediaChange::Colors) && (m_dwExtFlags & 0x10) && HasExtension()) {
        // Seeded with the present indexes, as GetColorIndexes leaves both alone when either colour
        // is not found.
        BYTE inkIndex = b.inkColorIndex, paperIndex = b.paperColorIndex;
        GetColorIndexes(setting->inkColor, setting->paperColor, &inkIndex, &paperIndex);
        b.inkColorIndex = inkIndex;
        b.paperColorIndex = paperIndex;
        b.requestFlags |= LxRequest::Extension;
    }
    bool printLengthWritten = false;
    if ((m_dwExtFlags & 0x20) && (mask & (LxMediaChange::MediaId | LxMediaChange::Width | LxMediaChange::Form |
                                          LxMediaChange::Colors)) &&
        HasExtension()) {
        // ReadPrintLength keeps the maximum at or above the minimum, which std::clamp relies on.
        b.printLength = std::clamp(m_dwPrintLength, m_modelInfo.minPrintLength, m_modelInfo.maxPrintLength);
        b.requestFlags |= LxRequest::Extension;
        printLengthWritten = true;
    }

    BOOL result = FALSE;
    // Tables and print length are refreshed before SyncFromDevMode, which works from the tables.
    // If the write fails, the result stays FALSE and these steps are left out.
    if (WriteDevMode(dm)) {
        if (lengthModeChanged)
            ReloadDriverTables();
        if (printLengthWritten)
            ReadPrintLength();
        result = SyncFromDevMode();
    }
    // SyncFromDevMode may have put a tape's id in place of the form's, so the caller's id is
    // restored. The mark lasts until a media id, width or length is set or ReadInitialSetting
    // runs.
    if (mask & LxMediaChange::Form)
        m_dwMediaFromForm = 1;
    if (m_dwMediaFromForm)
        m_mediaSetting.mediaId = setting->mediaId;
    *setting = m_mediaSetting;
    if (m_dwSupportedOptions & 0x100) {
        // The media decides this option, so it is brought up to date with each change;
        // WriteOptionsToDevMode applies the same rule.
        const bool iron = !(FindTapeOrFirst(m_mediaSetting.mediaId).flags & 0x8);
        m_dwChosenOptions = iron ? (m_dwChosenOptions | 0x100) : (m_dwChosenOptions & ~DWORD(0x100));
    }
    return result;
}

// Brings the private block in line with the current setting without calling WriteDevMode. The
// request flags are assigned, which drops pending ones, so the colours, the options and the print
// length have to follow, as they add their own bits.
void CLXPrinter::WriteMediaToBlock()
{
    const DWORD f = m_dwInfoFlags;
    if (HasBlock()) {
        LxDevModeBlock& b = m_devMode.block;
        const _MEDIA_SETTING& cur = m_mediaSetting;
        if (m_modelInfo.modelFlags & LxModel::AutoLength) {
            b.paper = FindTapeOrFirst(cur.mediaId).paperId;
            b.labelsAcross = FindTape(cur.mediaId).labelsAcross;
            b.mediaLength = cur.length;
            if ((f & 0x10000000) && (f & 0x100000)) {
                b.feed = WORD(std::clamp<LONG>(std::min(cur.margins.top, cur.margins.bottom), 0, 0x7FFF));
                b.requestFlags = 99;
            } else {
                b.feed = FindFeedByMargin(cur.margins.top, cur.margins.bottom).code;
                b.requestFlags = 51;
            }
        } else {
            b.paper = FindTape(cur.mediaId).id;
            b.requestFlags = LxRequest::Paper;
        }
        if (b.extensionValid && (m_dwExtFlags & 0x10)) {
            BYTE inkIndex = b.inkColorIndex, paperIndex = b.paperColorIndex;
            GetColorIndexes(cur.inkColor, cur.paperColor, &inkIndex, &paperIndex);
            b.inkColorIndex = inkIndex;
            b.paperColorIndex = paperIndex;
            b.requestFlags |= LxRequest::Extension;
        }
    }
    WriteOptionsToDevMode();
    WritePrintLength();
}

// Changes length or cut for the page to come. Null means that the target was not reset, either
// because nothing called for it or because the target is missing or refused, and m_dwContextReset
// is set only on success.
LxPrintTarget* CLXPrinter::ResetPageDC(LxPrintTarget* target, DWORD pageLength, int cutCode)
{
    static const DWORD kCutBits[] = {0, 0x20000, 0x60000, 0x40000};
    // An unknown cut code counts as 0, which also keeps the index inside kCutBits.
    if (cutCode < 0 || cutCode > 3)
        cutCode = 0;
    m_dwLastPageLength = m_mediaSetting.length;
    const bool cutting = (FindTapeOrFirst(m_mediaSetting.mediaId).flags & 0x20) && cutCode != 0 && HasBlock();
    const auto applyCut = [&] {
        if (cutting) {
            m_devMode.block.options = (m_devMode.block.options & ~DWORD(0x60000)) | kCutBits[cutCode];
            m_devMode.block.requestFlags |= LxRequest::Options;
        }
    };
    // Applied before SetMediaSetting, which tests the cut bits, and once more afterwards, because
    // the request flags are set anew on the way and the Options request could be lost.
    applyCut();
    if (pageLength != m_mediaSetting.length) {
        _MEDIA_SETTING s = m_mediaSetting;
        s.length = pageLength;
        // The margins go along so that the feed in the block is written together with the new
        // length.
        SetMediaSetting(LxMediaChange::Length | LxMediaChange::Margins, &s);
        if (m_dwInfoFlags & 0x800000)
            WriteMediaToBlock();
        applyCut();
    } else if (cutCode != 2 && cutCode != 3) {
        // Same length and a cut code of 0 or 1: the target goes on as it is.
        return nullptr;
    }
    if (!target || !target->ResetPage(m_devMode, pageLength, cutCode))
        return nullptr;
    m_dwContextReset = 1;
    return target;
}

// Returns the distance across the tape first and the one along the feed second, whatever the
// orientation; CreatePrintDialogDC turns the pair into a point.
std::pair<DWORD, DWORD> CLXPrinter::GetPrintOffsets() const
{
    const _MEDIA_SETTING& cur = m_mediaSetting;
    const bool portrait = m_devMode.dmOrientation == DMORIENT_PORTRAIT;
    const _TAPELIST t = FindTapeOrFirst(cur.mediaId);
    LONG lead = portrait ? cur.tapeArea.left : cur.tapeArea.right;
    LONG feed = 0;
    if (t.flags & LxTape::FixedLength) {
        lead = portrait ? t.leftOffset : t.RightMargin();
        feed = t.topOffset;
    } else if ((m_dwInfoFlags & 0x10000000) && (m_dwInfoFlags & 0x100000) && HasBlock()) {
        feed = int16_t(m_devMode.block.feed);
    } else {
        const _FEED fd = FindFeedByMargin(cur.margins.top, cur.margins.bottom);
        // FindFeedByMargin gives an empty feed when none is small enough, and the tape area's top
        // then stands in. A feed with a code but a margin of 0 is a real one and is kept.
        feed = (fd.code != 0 || fd.margin != 0) ? fd.margin : cur.tapeArea.top;
    }
    // A negative value would turn into a huge DWORD, so both stop at 0.
    return {DWORD(std::max<LONG>(lead, 0)), DWORD(std::max<LONG>(feed, 0))};
}

// ---- Options, print length, colours -----------------------------------------------------

BOOL CLXPrinter::SetOptions(DWORD requested)
{
    const DWORD supported = m_dwSupportedOptions;
    if ((supported & 0x4000000) && m_byDriverKind == 0) {
        // "Cut at end" is chain printing switched off.
        const DWORD chain = (requested & 0x4000000) ? 0 : 0x400;
        // Bit 0x4000000 itself is not kept; it is turned round into 0x400. A request of 0x4000400
        // yields neither bit, while a request of 0 yields 0x400 where that is supported.
        m_dwChosenOptions = supported & ((requested & ~DWORD(0x4000400)) | chain);
    } else {
        m_dwChosenOptions = requested & supported;
    }
    return TRUE;
}

BOOL CLXPrinter::SetPrintLength(DWORD length)
{
    // std::max keeps the bounds in order for std::clamp. On a model without a print length
    // ReadPrintLength has set both to 0, so whatever is asked for becomes 0.
    m_dwPrintLength = std::clamp(length, m_modelInfo.minPrintLength,
                                 std::max(m_modelInfo.minPrintLength, m_modelInfo.maxPrintLength));
    return TRUE;
}

// Starts with the fixed bounds and lets the block's extension, when the driver has filled it,
// replace the maximum and the length. The clamp at the end covers a length that lies outside
// either way.
void CLXPrinter::ReadPrintLength()
{
    _MODEL_INFO& m = m_modelInfo;
    if (!(m_dwExtFlags & 0x20)) {
        m.minPrintLength = m.maxPrintLength = 0;
        m_dwPrintLength = 0;
        return;
    }
    m.minPrintLength = kMinPrintLength;
    m.maxPrintLength = kPrinterMaxPrintLength;
    const LxDevModeBlock& b = m_devMode.block;
    if (HasExtension() && (b.stateFlags & LxDriverState::Extension)) {
        // A driver's maximum below the minimum, such as 0, is raised to 11811, so the range cannot
        // turn over.
        m.maxPrintLength = std::max(b.maxPrintLength, m.minPrintLength);
        m_dwPrintLength = b.printLength;
    }
    m_dwPrintLength = std::clamp(m_dwPrintLength, m.minPrintLength, m.maxPrintLength);
}

BOOL CLXPrinter::WritePrintLength()
{
    // FALSE means that the model has no print length or the block no extension to hold it; nothing
    // is written then.
    if (!(m_dwExtFlags & 0x20) || !HasExtension())
        return FALSE;
    m_devMode.block.printLength = std::clamp(m_dwPrintLength, m_modelInfo.minPrintLength,
                                             std::max(m_modelInfo.minPrintLength, m_modelInfo.maxPrintLength));
    m_devMode.block.requestFlags |= LxRequest::Extension;
    return TRUE;
}

// Starts from the options chosen so far and replaces the supported ones with what the device mode
// holds. The final mask drops the rest, and m_dwDevModeOptions keeps the result as well.
DWORD CLXPrinter::ReadOptionsFromDevMode()
{
    DWORD chosen = m_dwChosenOptions;
    if (m_dwInfoFlags & 0x800000) {
        // Without the block there is nothing to read.
        if (!HasBlock())
            return m_dwChosenOptions;
        const LxDevModeBlock& b = m_devMode.block;
        // A supported bit is taken over in either state, so an option switched off in the driver's
        // dialog goes off here too.
        for (DWORD bit : kWordOptions) {
            if (m_dwSupportedOptions & bit)
                chosen = (chosen & ~bit) | (b.options & bit);
        }
        if (m_dwSupportedOptions & 0x8)
            chosen = m_devMode.dmColor == DMCOLOR_COLOR ? (chosen | 0x8) : (chosen & ~DWORD(0x8));
        if (m_dwSupportedOptions & 0x10000) {
            // Extended flag 0x40 tells where the value lives: in the option word, or in a byte of
            // its own where only 1 counts as on. WriteOptionsToDevMode follows the same split.
            const bool quality = (m_dwExtFlags & 0x40) ? (b.options & 0x10000) != 0 : b.qualityByte == 1;
            chosen = quality ? (chosen | 0x10000) : (chosen & ~DWORD(0x10000));
        }
        // A block that carries a stamp type adds all four to the supported options and sets 0x2000
        // in the model flags. Of several types the first in kStampTypes is kept: 0x6000 gives
        // 0x2000.
        if (b.options & 0xF000) {
            m_dwSupportedOptions |= 0xF000;
            m_modelInfo.modelFlags |= 0x2000;
            chosen &= ~DWORD(0xF000);
            for (DWORD type : kStampTypes) {
                if (b.options & type) {
                    chosen |= type;
                    break;
                }
            }
        }
    }
    chosen &= m_dwSupportedOptions;
    m_dwChosenOptions = chosen;
    m_dwDevModeOptions = chosen;
    return chosen;
}

void CLXPrinter::WriteOptionsToDevMode()
{
    LxDevMode& dm = m_devMode;
    // Taken before option 0x100 is worked out from the media below, so the tests that follow use
    // the options as they stood on entry.
    const DWORD chosen = m_dwChosenOptions;
    const DWORD supported = m_dwSupportedOptions;
    if (supported & 0x8) {
        dm.dmFields |= DM_COLOR;
        dm.dmColor = (chosen & 0x8) ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    }
    // With a single resolution there is nothing to choose, so these fields stay untouched.
    if ((m_dwSupportedFields & DM_YRESOLUTION) && m_resolutions.size() >= 2) {
        dm.dmFields |= DM_YRESOLUTION | DM_PRINTQUALITY;
        dm.dmPrintQuality = int16_t(m_resolution.cx);
        dm.dmYResolution = int16_t(m_resolution.cy);
        m_modelInfo.resolution = m_resolution;
    }
    // Colour and resolution are public fields and are written for other models too; from here on
    // only the private block is filled.
    if (!(m_dwInfoFlags & 0x10800000) || !dm.block.valid)
        return;
    LxDevModeBlock& b = dm.block;
    b.requestFlags |= LxRequest::Options;
    const auto put = [&](DWORD bit, bool on) { b.options = on ? (b.options | bit) : (b.options & ~bit); };
    for (DWORD bit : {0x1u, 0x2u, 0x4u, 0x40u, 0x80u}) {
        if (supported & bit)
            put(bit, (chosen & bit) != 0);
    }
    if (supported & 0x100) {
        // Follows the media: chosen exactly when its tape is not of kind 0x8.
        const bool iron = !(FindTapeOrFirst(m_mediaSetting.mediaId).flags & 0x8);
        m_dwChosenOptions = iron ? (m_dwChosenOptions | 0x100) : (m_dwChosenOptions & ~DWORD(0x100));
        put(0x100, iron);
    }
    for (DWORD bit : {0x200u, 0x400u}) {
        if (supported & bit)
            put(bit, (chosen & bit) != 0);
    }
    if (supported & 0x10000) {
        if (m_dwExtFlags & 0x40)
            put(0x10000, (chosen & 0x10000) != 0);
        else
            b.qualityByte = (chosen & 0x10000) ? 1 : 0;
    }
    if (supported & 0x80000)
        put(0x80000, (chosen & 0x80000) != 0);
    // ReadOptionsFromDevMode adds the four types together, so all four are expected here. The
    // block's bits are cleared first, or a former type would remain beside the new one.
    if ((supported & 0xF000) == 0xF000) {
        b.options &= ~DWORD(0xF000);
        for (DWORD type : kStampTypes) {
            if (chosen & type) {
                b.options |= type;
                break;
            }
        }
    }
}

// Chooses the table on first use and keeps the pointer. Since it may refer to the member
// m_colorTable, it has to be reset whenever that table is cleared or the model changes.
const LxColorTable& CLXPrinter::ActiveColorTable()
{
    if (!m_pActiveColorTable) {
        if (m_colorTable.IsEmpty() && !m_strInfoLibrary.isEmpty()) {
            const QString path = ColorTablePath(m_strInfoLibrary);
            if (!path.isEmpty())
                m_colorTable.Load(path);
        }
        m_pActiveColorTable = m_colorTable.IsEmpty() ? &LxColorTable::BuiltIn() : &m_colorTable;
    }
    return *m_pActiveColorTable;
}

// Mode 0 looks up by index, other modes by colour. TRUE needs both items, yet an item that is
// found is filled in even if the other is not, and a null item counts as found.
BOOL CLXPrinter::LookupMediaColors(_MEDIA_COLOR_ITEM* ink, _MEDIA_COLOR_ITEM* paper, int mode)
{
    const LxColorTable& table = ActiveColorTable();
    const DWORD code = m_modelInfo.modelCode;
    const auto lookup = [&](_MEDIA_COLOR_ITEM* item, bool isInk) {
        if (!item)
            return true;
        _MEDIA_COLOR_ITEM found;
        bool any = false;
        // Exact matches: a later (more particular) section replaces an earlier one.
        for (int level = 0; level < 3; ++level) {
            _MEDIA_COLOR_ITEM e = *item;
            const QString section = LxColorTable::SectionName(isInk, level, code);
            if (mode == 0 ? table.FindByIndex(section, item->index, e) : table.FindByColor(section, e)) {
                found = e;
                any = true;
            }
        }
        // Reached only without an exact match. Here the first level that yields an entry ends the
        // search, whereas in the pass above the last one wins.
        for (int level = 0; !any && level < 3; ++level) {
            _MEDIA_COLOR_ITEM e = *item;
            const QString section = LxColorTable::SectionName(isInk, level, code);
            if (mode == 0 ? table.FindByIndex(section, item->index, e) : table.FindNearest(section, e)) {
                found = e;
                any = true;
            }
        }
        if (any)
            *item = found;
        return any;
    };
    const bool inkFound = lookup(ink, true);
    const bool paperFound = lookup(paper, false);
    return inkFound && paperFound;
}

void CLXPrinter::GetColorsByIndex(BYTE inkIndex, BYTE paperIndex, COLORREF* ink, COLORREF* paper)
{
    _MEDIA_COLOR_ITEM i, p;
    i.index = inkIndex;
    p.index = paperIndex;
    // Nothing is written unless both indexes are found, so callers set their defaults in the two
    // colours beforehand.
    if (!LookupMediaColors(&i, &p, 0))
        return;
    if (ink)
        *ink = i.color;
    if (paper)
        *paper = p.color;
}

void CLXPrinter::GetColorIndexes(COLORREF ink, COLORREF paper, BYTE* inkIndex, BYTE* paperIndex)
{
    _MEDIA_COLOR_ITEM i, p;
    i.color = ink;
    p.color = paper;
    if (!LookupMediaColors(&i, &p, 1))
        return;
    if (inkIndex)
        *inkIndex = i.index;
    if (paperIndex)
        *paperIndex = p.index;
}
// ---- Look-ups ---------------------------------------------------------------------------

const _TAPELIST* CLXPrinter::FindTapeEntry(WORD mediaId) const
{
    // The pointer leads into m_modelInfo.tapes and holds only until the tables are read again or
    // closed. Without the Loaded bit the answer is null even if tapes are listed.
    if (!(m_dwTablesState & LxTablesState::Loaded))
        return nullptr;
    for (const _TAPELIST& t : m_modelInfo.tapes) {
        if (t.id == mediaId)
            return &t;
    }
    return nullptr;
}

// Returns a copy, which outlives a reload of the tables. An unknown id gives a default entry, so
// callers can use the fields without a null test.
_TAPELIST CLXPrinter::FindTape(WORD mediaId) const
{
    const _TAPELIST* t = FindTapeEntry(mediaId);
    return t ? *t : _TAPELIST();
}

_TAPELIST CLXPrinter::FindTapeOrFirst(WORD mediaId) const
{
    if (const _TAPELIST* t = FindTapeEntry(mediaId)) {
        // A tape whose paper number is another tape's id gives way to that tape. Only one such
        // step is followed, and a paper number without an entry leaves the tape itself.
        if (t->paperId != 0 && t->paperId != t->id) {
            if (const _TAPELIST* p = FindTapeEntry(t->paperId))
                return *p;
        }
        return *t;
    }
    return m_modelInfo.tapes.empty() ? _TAPELIST() : m_modelInfo.tapes.front();
}

_TAPELIST CLXPrinter::FirstVisibleTape() const
{
    for (const _TAPELIST& t : m_modelInfo.tapes) {
        if (!(t.flags & LxTape::NotSelectable))
            return t;
    }
    return _TAPELIST();
}

BOOL CLXPrinter::FindClosestTape(LONG width, LONG length, DWORD mode, _TAPELIST* out, int labelsAcross,
                                 DWORD excludedFlags) const
{
    const _TAPELIST* best = nullptr;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (const _TAPELIST& t : m_modelInfo.tapes) {
        // A labelsAcross of 0 accepts any count, and a single bit shared with excludedFlags is
        // enough to leave a tape out.
        if ((labelsAcross != 0 && t.labelsAcross != labelsAcross) || (t.flags & LxTape::NotSelectable) ||
            (t.flags & excludedFlags))
            continue;
        const int64_t dw = int64_t(t.width) - width;
        const int64_t dl = int64_t(t.length) - length;
        int64_t distance;
        // Bit 4 compares both sides of every tape. Otherwise, for 700 by 300, a die-cut tape of
        // 696 by 271 scores 16 + 841 = 857, while a tape of no die-cut kind, also 696 wide, scores
        // 16 and wins because its length does not count.
        if (mode & 4)
            distance = dw * dw + dl * dl;
        else if (length != 0)
            distance = (t.flags & LxTape::DieCutKinds) ? dw * dw + dl * dl : dw * dw;
        else
            distance = dw < 0 ? -dw : dw;
        // Strictly less, so of two equally near tapes the one listed first wins.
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

// The match must be exact in dots. Without one the first tape's id is returned, and 0 when there
// are no tapes, so a nonzero answer does not prove that the size was found.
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
    // A known media id settles the name at once. The size is used only for an id without a tape
    // entry, and only on a model that lets width or length be set.
    if (const _TAPELIST* t = FindTapeEntry(mediaId)) {
        name = inch ? t->InchName() : t->MetricName();
        return TRUE;
    }
    const DWORD mode = m_modelInfo.capabilities & (LxMediaChange::Width | LxMediaChange::Length);
    _TAPELIST t;
    if (mode == 0 || !FindClosestTape(width, length, mode, &t, labelsAcross, 0))
        return FALSE;
    name = inch ? t.InchName() : t.MetricName();
    return TRUE;
}

// Matches media reported in whole millimetres to a listed tape. The result 0 means that no tape of
// that size is listed, or that there are no tables to search.
WORD CLXPrinter::FindTapeId(int widthMm, int lengthMm, int mediaType) const
{
    const auto& tapes = m_modelInfo.tapes;
    if (!GetModelInfo() || tapes.empty())
        return 0;
    mediaType &= 0xFF;
    // Rounds 0.1 mm to whole millimetres, so 294 becomes 29 and 295 becomes 30.
    const auto mm = [](WORD tenths) { return (int(tenths) + 5) / 10; };
    // Type 16 asks for flag 0x20, types 138 and 139 for 0x40. Other types refuse a tape with
    // either flag, and 17 needs 0x10000 as well.
    const auto typeOk = [mediaType](const _TAPELIST& t) {
        if (mediaType == 16)
            return (t.flags & 0x20) != 0;
        if (mediaType == 138 || mediaType == 139)
            return (t.flags & 0x40) != 0;
        if (t.flags & 0x60)
            return false;
        return mediaType != 17 || (t.flags & 0x10000) != 0;
    };
    // Labels of these families match by size alone, whatever their kind.
    const char family = m_modelInfo.FamilyChar();
    const bool bySizeAlone = lengthMm != 0 && (family == '1' || family == '2' || family == '6' || family == 'A');
    // The reported size, whatever the media type.
    const auto sizeOk = [&](const _TAPELIST& t) {
        if (mm(t.width01mm) != widthMm)
            return false;
        // With no length reported, only tapes without a fixed length and with a single label
        // across qualify.
        if (lengthMm == 0)
            return !(t.flags & LxTape::FixedLength) && t.labelsAcross <= 1;
        return mm(t.length01mm) == lengthMm && (bySizeAlone || ((t.flags & LxTape::FixedLength) && t.labelsAcross < 2));
    };
    for (const _TAPELIST& t : tapes) {
        if (sizeOk(t) && (bySizeAlone || typeOk(t)))
            return t.id;
    }
    // Media of a size the model does not list is no tape of it: another tape's id would put
    // the page on the wrong media.
    if (std::none_of(tapes.begin(), tapes.end(), sizeOk))
        return 0;
    // Tapes of the size are listed, but none of the reported type: the first tape of that
    // type whatever its size, else the first tape whatever its size and type. Either may be
    // other media than the printer holds.
    for (const _TAPELIST& t : tapes) {
        if (typeOk(t))
            return t.id;
    }
    return tapes.front().id;
}


// Without a match the first tape is returned, not an empty one, so the result's paper number may
// differ from the one asked for.
_TAPELIST CLXPrinter::FindTapeByPaper(WORD paperId, int labelsAcross) const
{
    WORD id = paperId;
    int across = labelsAcross ? labelsAcross : 1;
    // Rolls of several labels across stand for the media ids after them.
    if ((paperId == 257 || paperId == 258) && across >= 2 && across <= 4) {
        // Paper 257 with 3 labels across becomes 260. The count is set to 1 because the entry
        // searched for now is listed with that count.
        id = WORD(paperId + 2 + (across - 2));
        across = 1;
    }
    for (const _TAPELIST& t : m_modelInfo.tapes) {
        if (t.paperId == id && t.labelsAcross == across)
            return t;
    }
    return m_modelInfo.tapes.empty() ? _TAPELIST() : m_modelInfo.tapes.front();
}

// Gives a default form when none matches, so callers compare the id with the one they asked for.
// An id of 0 could match that default, which is why some of them test for 0 too.
_FORM CLXPrinter::FindForm(WORD formId) const
{
    for (const _FORM& f : m_modelInfo.forms) {
        if (f.id == formId)
            return f;
    }
    return _FORM();
}

_FEED CLXPrinter::FindFeedByMargin(LONG margin1, LONG margin2) const
{
    // The walk starts at the back, so with feeds in ascending order it finds the largest that
    // still fits. Feeds of 24 and 35 dots with margins of 40 and 30 give the one of 24.
    const LONG margin = std::min(margin1, margin2);
    for (auto it = m_feeds.rbegin(); it != m_feeds.rend(); ++it) {
        if (it->margin <= margin)
            return *it;
    }
    return _FEED();
}

// Not an exact match: of codes 2 and 4, a request for 3 gives the entry for 2. A code below all of
// them gives an empty feed.
_FEED CLXPrinter::FindFeedByCode(int code) const
{
    for (auto it = m_feeds.rbegin(); it != m_feeds.rend(); ++it) {
        if (int(it->code) <= code)
            return *it;
    }
    return _FEED();
}

// ---- Other operations ------------------------------------------------------------------

void CLXPrinter::FinishTables()
{
    // Runs after LoadDriverInfo, which supplies the tapes, model flags and supported options these
    // steps start from. The capability bits are added afterwards, so they are not wiped out by its
    // reset.
    ReadForms();
    ReadOptionsFromDevMode();
    ReadPrintLength();
    if (m_modelInfo.modelFlags & LxModel::LengthMode)
        m_modelInfo.capabilities |= LxMediaChange::LengthMode;
    if (m_modelInfo.modelFlags & LxModel::DriverColors)
        m_modelInfo.capabilities |= LxMediaChange::Colors;
}

// Repeats the table part of Open for the printer already open. The media setting is left to the
// caller; EditProperties brings it up to date with ReadInitialSetting.
void CLXPrinter::RebuildTables(bool renameForSpecialTape)
{
    m_resolutions.clear();
    // As in Open, the capabilities are read before the tables, since LoadDriverInfo uses the
    // copies limit and the supported fields.
    ReadCapabilities();
    m_modelInfo.tapes.clear();
    m_modelInfo.forms.clear();
    m_feeds.clear();
    m_dwTablesState &= ~LxTablesState::Loaded;
    if (LoadDriverInfo()) {
        m_dwTablesState |= LxTablesState::Loaded;
        FinishTables();
    } else if (const auto d = LxCupsDestinations::PrinterDescription(m_strQueueName)) {
        InitGenericModel(*d);
    }
    ApplyCapabilitiesToModel();
    ComputeExtents();
    if (renameForSpecialTape) {
        m_strDisplayName = m_devMode.block.specialTape == 4 ? AddSpecialTapeSuffix(m_strDisplayName)
                                                             : RemoveSpecialTapeSuffix(m_strDisplayName);
    }
}

int CLXPrinter::EditProperties(QWidget* parent)
{
    if (!IsOpened() || !m_driver)
        return IDCANCEL;
    // The dialog starts from the device mode, so the options and print length held in this object
    // are written into it first.
    WriteOptionsToDevMode();
    WritePrintLength();
    LxDevModeBlock& b = m_devMode.block;
    if ((m_dwInfoFlags & 0x2000000) && b.valid)
        b.requestFlags |= LxRequest::Dialog;
    // Remembered from before the dialog, to tell afterwards whether the special-tape mode or the
    // length mode has changed and the tables are out of date.
    const WORD special = b.specialTape;
    const DWORD lengthOption = b.options & 0x100000;

    LxDriverPropertiesDialog dialog(*m_driver, m_devMode, m_dwSupportedOptions, parent);
    const int result = dialog.Run();
    if (result != 0 && result != IDCANCEL)
        WriteDevMode(dialog.DevMode());
    if (result != IDOK)
        return result;

    const SIZE chosen(m_devMode.dmPrintQuality, m_devMode.dmYResolution);
    if (m_resolutions.size() >= 2) {
        // While resolution and tape mode are the same, the tape sizes in dots still hold and only
        // options and print length are read again. A change in either needs new tables.
        if (chosen == m_resolution && m_devMode.block.specialTape == special) {
            ReadOptionsFromDevMode();
            ReadPrintLength();
        } else {
            RebuildTables(true);
        }
    } else if ((m_dwInfoFlags & 0x10000000) && (m_dwInfoFlags & 0x4000)) {
        RebuildTables(false);
    } else {
        ReadOptionsFromDevMode();
        ReadPrintLength();
    }
    if ((m_dwExtFlags & 2) && (m_dwExtFlags & 1) && (m_devMode.block.options & 0x100000) != lengthOption)
        ReloadDriverTables();
    // Comes last, when the tables match the device mode from which the media setting is worked
    // out.
    ReadInitialSetting();
    return result;
}

std::unique_ptr<LxPrintTarget> CLXPrinter::CreatePrintDialogDC()
{
    if (m_dwInfoFlags & 0x10800000) {
        WriteOptionsToDevMode();
        WritePrintLength();
    }
    // A new target starts without a page reset; ResetPageDC sets the mark again.
    m_dwContextReset = 0;
    std::unique_ptr<LxPrintTarget> target = CreatePrinterDC();
    if (target) {
        // The driver's contexts start at the printable corner, which the print offsets
        // measure from the page's corner: lead across the tape, feed along it.
        const auto [lead, feed] = GetPrintOffsets();
        const bool portrait = m_devMode.dmOrientation == DMORIENT_PORTRAIT;
        // Lead and feed trade places in landscape: 12 and 35 make the point 12, 35 in portrait and
        // 35, 12 otherwise.
        target->SetPrintableOrigin(portrait ? POINT(LONG(lead), LONG(feed)) : POINT(LONG(feed), LONG(lead)));
    }
    return target;
}

BOOL CLXPrinter::SetResolution(SIZE resolution)
{
    if (resolution == m_resolution)
        return TRUE;
    // Only a listed resolution is accepted, though the current one has passed above even if the
    // list is empty.
    if (std::find(m_resolutions.begin(), m_resolutions.end(), resolution) == m_resolutions.end())
        return FALSE;
    const SIZE old = m_resolution;
    _MEDIA_SETTING& cur = m_mediaSetting;
    if (resolution.cy != old.cy && old.cy > 0) {
        // Going from 300 to 600 turns a top of 35 dots into 70. The extents depend on this,
        // because ComputeExtents does not run again here; the two areas are worked out once more
        // by SyncFromDevMode.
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
    // The block's lengths are dots: the driver works them out again at the new resolution.
    LxDevMode dm = m_devMode;
    dm.dmPrintQuality = int16_t(resolution.cx);
    dm.dmYResolution = int16_t(resolution.cy);
    dm.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    dm.block.requestFlags = 0;
    WriteDevMode(dm);
    // The tables are read again at the new resolution.
    m_resolution = resolution;
    m_modelInfo.resolution = resolution;
    // A generic model has an empty m_strInfoLibrary, so the reload fails and the tapes are read
    // from the queue's description. Otherwise the offsets are read again too, as they are kept in
    // dots.
    if (!ReloadDriverTables()) {
        if (const auto d = LxCupsDestinations::PrinterDescription(m_strQueueName))
            ReadTables(*d);
    } else {
        ReadOffsets(LxPrinterDescription(m_strInfoLibrary));
    }
    SyncFromDevMode();
    return TRUE;
}

void CLXPrinter::UpdatePortName()
{
    // If the queue is no longer found, the last known port stays.
    if (const auto d = LxCupsDestinations::PrinterDescription(m_strQueueName))
        m_strPortName = PortShown(*d);
}

BOOL CLXPrinter::SetCopies(int n)
{
    const _MODEL_INFO* m = GetModelInfo();
    if (!m || n < 1 || n > int(m->copiesLimit))
        return FALSE;
    // One copy is accepted on any model; more need the Copies flag.
    if (n > 1 && !(m->modelFlags & LxModel::Copies))
        return FALSE;
    // The cast holds because ApplyCapabilitiesToModel caps the limit at 32000.
    m_devMode.dmCopies = int16_t(n);
    m_devMode.dmFields |= DM_COPIES;
    return TRUE;
}
