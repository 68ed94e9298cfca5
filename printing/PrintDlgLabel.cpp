/*
 * Lets the user choose output quality, cutting, copies, numbering and record range for a label
 * print, and turns the choices into the option word and the job. Opening sets the members from the
 * job and the page counts, hides the groups that do not apply and enables the rest. Ticks in the
 * option list drive the cut picture and the special tape rule at once, while the other fields move
 * through DoDataExchange, which also refuses a print with too many pages. On OK the exchange runs
 * first, then StoreResults fills the job and settles the option word, which the base class passes
 * to the printer. Combo items and list rows carry their meaning as item data, so filling and
 * reading them must use the same tables.
 */
#include "printing/PrintDlgLabel.h"

#include "layout/LayoutPage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/UserProfile.h"
#include "platform/LxControlId.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResources.h"
#include "platform/framework/DialogHelpers.h"
#include "printer/LXPrinter.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

IMPLEMENT_DYNCREATE(CPrintDlgLabel, CPrintDlg)

BEGIN_MESSAGE_MAP(CPrintDlgLabel, CPrintDlg)
    ON_CONTROL(BN_CLICKED, 12051, OnRangeChoice)
    ON_CONTROL(BN_CLICKED, 12052, OnRangeChoice)
    ON_CONTROL(BN_CLICKED, 12053, OnRangeChoice)
    ON_CONTROL(BN_CLICKED, 12054, OnRangeChoice)
    ON_CONTROL(BN_CLICKED, 12036, OnNumbering)
END_MESSAGE_MAP()

namespace {

constexpr int kOutput = 12025, kOptions = 12018, kPicture = 12080;
constexpr int kCopiesGroup = 12030, kCopies = 12031, kCopiesSpin = 12032;
constexpr int kNumberingGroup = 12035, kNumberingBox = 12036, kNumberingCount = 12037, kNumberingSpin = 12038;
constexpr int kRestart = 12039, kReset = 12040;
constexpr int kCuttingGroup = 12045, kFirstPage = 12046, kLastPage = 12047;
constexpr int kRangeGroup = 12050, kAllRecords = 12051, kMarked = 12053, kRangeFrom = 12055, kRangeTo = 12056;
constexpr int kRangeEdits[] = {12055, 12056, 12057, 12058, 12067, 12068, 12069};
constexpr UINT kStrip = 12081, kMirroredStrip = 12082;
constexpr UINT kStandard = 12134, kHighResolutionWJ = 12133, kHighResolution = 12148, kHighSpeed = 5441;
constexpr UINT kTooManyPages = 12156;
constexpr DWORD kModelHighSpeed = 0x20000;
// kCutOptions joins the bits 1, 2, 0x200, 0x400 and 0x4000000, which a special tape overrides;
// kPictureMask is the same set plus the special tape bit.
constexpr DWORD kMirror = 4, kLabelSpecialTape = 0x80000, kCutOptions = 0x4000603, kPictureMask = 0x4080603;
constexpr DWORD kCutLimitedSheet = 0x20;
constexpr int kDefaultLimit = 5000;
constexpr int kRangeCount = 3;  // choice "Contact Range"

// Two output choices tied to one printer option: picking the first sets the flag and picking the
// second clears it. A second of 0 means that there is no alternative to offer.
struct OutputRow {
    DWORD flag;
    UINT first, second;
};
// Order matters, as ShowPrinter offers the first row whose flag the printer supports.
constexpr OutputRow kOutputRows[] = {{8, 12126, 12127}, {0x40, 12130, 12127}, {0x100, 12128, 0}, {0x80, 12131, 12132}};

// One tickable row of the option list; rows appear in table order.
struct OptionRow {
    DWORD flag;
    UINT text;
};
// The flagless last row is output directly to the driver.
constexpr OptionRow kOptionRows[] = {{1, 12140},       {2, 12142},     {0x200, 12143},   {0x4000000, 12146},
                                     {0x400, 12144},   {0x80000, 12149}, {4, 12141},    {0x10000, 12147},
                                     {0, 12145}};
// Each list item carries its option bit, and a second mark that tells the direct output row apart,
// whose bit is 0.
constexpr int kFlagRole = Qt::UserRole, kDirectRole = Qt::UserRole + 1;

// Which cell of the cut strip shows a combination of cut options; the pictures are ours.
struct CutPicture {
    // Compared for equality after masking, not as a set of bits; DWORD(-1) ends a table.
    DWORD options;
    // The cell's index in a strip of cells 100 pixels wide; 0 means no picture.
    int picture;
};
// Tape printers: cuts between labels, half cuts, chain printing and a cut at the end.
constexpr CutPicture kTapePictures[] = {
    {0, 1},         {1, 3},         {2, 2},         {3, 3},         {0x200, 4},    {0x201, 5},
    {0x400, 6},     {0x401, 7},     {0x601, 8},     {0x4000000, 9}, {0x4000001, 10}, {0x4000201, 11},
    {0x80000, 1},   {DWORD(-1), 0}};
// Tape printers whose sheet cannot half cut.
constexpr CutPicture kPlainTapePictures[] = {
    {0, 1}, {1, 3}, {2, 2}, {3, 3}, {0x400, 6}, {0x401, 7}, {0x4000000, 9}, {0x4000001, 10}, {0x80000, 1}, {DWORD(-1), 0}};
// Label printers: a cut after each label, or only at the end.
constexpr CutPicture kLabelPictures[] = {
    {0, 1}, {1, 12}, {0x4000000, 13}, {0x4000001, 14}, {0x80000, 1}, {DWORD(-1), 0}};

void EnableItem(QWidget* dialog, int id, bool enable)
{
    if (QWidget* w = LxControlId::Find(dialog, id))
        w->setEnabled(enable);
}

// The group box and its controls (up to the next group box or push button).
void EnableGroup(QWidget* dialog, int groupId, bool enable)
{
    // The group box itself is switched along with its controls. If the group is not found, nothing
    // changes.
    QWidget* group = LxControlId::Find(dialog, groupId);
    bool inGroup = false;
    for (QObject* child : dialog->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || !w->property("lxControlStyle").isValid())
            continue;
        if (w == group)
            inGroup = true;
        else if (inGroup && (qobject_cast<QGroupBox*>(w) || qobject_cast<QPushButton*>(w)))
            break;
        if (inGroup)
            w->setEnabled(enable);
    }
}

}  // namespace

CPrintDlgLabel::CPrintDlgLabel(QWidget* parent) : CPrintDlg(kTemplate, parent) {}

// A missing model or a limit of 0 falls back to 5000, so the result is not 0.
int CPrintDlgLabel::CopiesLimit() const
{
    const _MODEL_INFO* model = m_pPrinter ? m_pPrinter->GetModelInfo() : nullptr;
    return model && model->copiesLimit ? int(model->copiesLimit) : kDefaultLimit;
}

QListWidget* CPrintDlgLabel::Options() const { return qobject_cast<QListWidget*>(GetDlgItem(kOptions)); }

BOOL CPrintDlgLabel::OnInitDialog()
{
    // Both strips must be loaded before the base class initialises, because that calls
    // ShowPrinter, which draws the cut picture.
    m_strip = LxResources::LoadBitmap(kStrip);
    m_mirroredStrip = LxResources::LoadBitmap(kMirroredStrip);
    CPrintDlg::OnInitDialog();
    if (!m_pDoc || !m_pInfo)
        return TRUE;
    // Negative record numbers in the job become 0 before the conversion to unsigned, which would
    // otherwise make them huge.
    m_rangeFrom = UINT(std::max(m_job.firstRecord, 0));
    m_rangeTo = UINT(std::max(m_job.recordCount, 0));
    m_recordStep = m_job.recordStep;
    m_rangeChoice = m_job.rangeChoice;
    // The segment range is counted from 1 for the user and starts out covering the whole current
    // page.
    m_firstPage = 1;
    m_lastPage = m_stats.segments;
    m_copies = m_job.Copies();
    m_numbering = m_stats.numbering > 0;
    m_resetNumbering = GetUserProfile().PrintSettings & 1;
    m_restartNumbering = m_job.restartNumbering;

    const _MODEL_INFO* model = m_pPrinter ? m_pPrinter->GetModelInfo() : nullptr;
    // The model's own figure is used here rather than CopiesLimit, so a model that states no limit
    // hides the copies group instead of offering 5000.
    const int maxCopies = model ? int(model->copiesLimit) : 0;
    if (maxCopies <= 1)
        HideGroup(kCopiesGroup);
    // The group stays if the current page has numbering, or if another page has it and more than
    // one sheet matches this printer and format. In the second case UpdateEnabling shows it
    // disabled.
    if (m_stats.maxNumbering == 0 || (m_stats.matchingSheets <= 1 && m_stats.numbering == 0))
        HideGroup(kNumberingGroup);
    const WORD media = m_pSheet->media;
    if (m_stats.segments == 1 || ((media == 0 || media == 4) && model && model->FamilyChar() == '8'))
        HideGroup(kCuttingGroup);
    // The same reasoning as for numbering, applied to merge fields.
    if (!(m_stats.maxMerged > 0 && (m_stats.matchingSheets > 1 || m_stats.merged > 0)))
        HideGroup(kRangeGroup);
    // The controls must hold their values before UpdateEnabling, which reads the checked radio
    // button.
    UpdateData(FALSE);
    UpdateEnabling();
    return TRUE;
}

void CPrintDlgLabel::UpdateEnabling()
{
    if (!m_pDoc)
        return;
    bool rangeOn = false;
    if (m_stats.maxMerged > 0) {
        rangeOn = m_stats.merged > 0;
        EnableGroup(this, kRangeGroup, rangeOn);
        int choice = m_rangeChoice;
        // After a click the button is ahead of m_rangeChoice, which changes only on data exchange,
        // so a checked button overrides the member.
        for (int i = 0; i < 4; ++i)
            if (auto* radio = qobject_cast<QAbstractButton*>(GetDlgItem(kAllRecords + i)); radio && radio->isChecked())
                choice = i;
        // EnableGroup has just switched the whole group, so the finer rules for the edits and the
        // marked records have to come after it.
        for (int id : kRangeEdits)
            EnableItem(this, id, rangeOn && choice == kRangeCount);
        EnableItem(this, kMarked, rangeOn && m_job.markedCount != 0);
    }
    // A group hidden at opening must not be enabled again, hence the test for visibility.
    if (m_stats.segments > 1 && GetDlgItem(kCuttingGroup) && GetDlgItem(kCuttingGroup)->isVisibleTo(this))
        EnableGroup(this, kCuttingGroup, true);
    if (m_stats.maxNumbering > 0) {
        const bool numberingOn = m_stats.numbering > 0;
        EnableGroup(this, kNumberingGroup, numberingOn);
        if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(kNumberingBox)))
            box->setChecked(m_numbering);
        // The controls after the check box follow it.
        bool afterBox = false;
        for (QObject* child : children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || !w->property("lxControlStyle").isValid())
                continue;
            if (w == GetDlgItem(kNumberingBox)) {
                afterBox = true;
                continue;
            }
            if (afterBox && (qobject_cast<QGroupBox*>(w) || qobject_cast<QPushButton*>(w)))
                break;
            if (afterBox)
                w->setEnabled(numberingOn && m_numbering);
        }
        const _MODEL_INFO* model = m_pPrinter ? m_pPrinter->GetModelInfo() : nullptr;
        // Set after the loop, which enabled this box with the others: restarting needs numbering,
        // merge fields on the current page and a model that allows more than one copy.
        EnableItem(this, kRestart, numberingOn && m_numbering && rangeOn && model && model->copiesLimit > 1);
    }
}

void CPrintDlgLabel::OnRangeChoice() { UpdateEnabling(); }

void CPrintDlgLabel::OnNumbering()
{
    // The member is updated first, because UpdateEnabling writes it back into the box and would
    // otherwise undo the click.
    if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(kNumberingBox)))
        m_numbering = box->isChecked();
    UpdateEnabling();
}

void CPrintDlgLabel::ShowPrinter(CLayoutSheet* sheet)
{
    CPrintDlg::ShowPrinter(sheet);
    // Without a printer or sheet the base class has updated the labels and the remaining controls
    // stay as they are.
    if (!m_pPrinter || !sheet)
        return;
    CLXPrinter& printer = *m_pPrinter;
    const _MODEL_INFO* model = printer.GetModelInfo();
    const DWORD modelFlags = model ? model->modelFlags : 0;

    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kOutput))) {
        combo->clear();
        // Passing no document yields the printer's own word, without a document type or special
        // tape worked out from the page.
        const DWORD chosen = GetDocumentPrintOptions(&printer, nullptr);
        int colourItem = 0;
        const OutputRow* row = nullptr;
        for (const OutputRow& r : kOutputRows) {
            if (printer.m_dwSupportedOptions & r.flag) {
                row = &r;
                break;
            }
        }
        if (row) {
            combo->addItem(LxResources::LoadString(row->first), uint(row->first));
            if (row->second)
                combo->addItem(LxResources::LoadString(row->second), uint(row->second));
            // The first item is selected if it is the sole one or its flag is set, otherwise the
            // second.
            colourItem = (!row->second || (chosen & row->flag)) ? 0 : 1;
        } else {
            combo->addItem(LxResources::LoadString(kStandard), uint(kStandard));
        }
        const std::vector<SIZE>& resolutions = printer.m_resolutions;
        int highSpeedItem = -1, highItem = -1;
        if (resolutions.size() > 1) {
            // A high speed model with only two resolutions has nothing beyond high speed and
            // standard, so it gets no high resolution item.
            if (!((modelFlags & kModelHighSpeed) && resolutions.size() <= 2)) {
                const char modelChar = model ? model->ModelChar() : 0;
                const bool wj = (sheet->media == 0 || sheet->media == 4) && modelChar >= 'J' && modelChar <= 'b' &&
                                !sheet->IsMedia04Model0or4() && !sheet->IsMedia04Model5() && !sheet->IsMedia04Model8();
                const UINT text = wj ? kHighResolutionWJ : kHighResolution;
                // Both wordings carry the same data value, so GetOptionFlags needs to test just
                // one.
                combo->addItem(LxResources::LoadString(text), uint(kHighResolutionWJ));
                highItem = combo->count() - 1;
            }
            if (modelFlags & kModelHighSpeed) {
                // Inserting at the top moves the items below by one, so both remembered positions
                // are raised: with items 0 to 2, a colour item at 1 and a high resolution item at
                // 2 become 2 and 3.
                combo->insertItem(0, LxResources::LoadString(kHighSpeed), uint(kHighSpeed));
                highSpeedItem = 0;
                ++colourItem;
                if (highItem >= 0)
                    ++highItem;
            }
        }
        // A resolution that has its own item takes precedence over the colour choice: the first
        // resolution selects high speed, the last selects high resolution.
        int selection = colourItem;
        if (highSpeedItem >= 0 && printer.m_resolution == resolutions.front())
            selection = highSpeedItem;
        else if (highItem >= 0 && printer.m_resolution == resolutions.back())
            selection = highItem;
        combo->setCurrentIndex(std::clamp(selection, 0, combo->count() - 1));
        combo->setEnabled(combo->count() > 1);
        SetComboDroppedWidth(combo);
    }

    if (QListWidget* list = Options()) {
        // Rebuilding the list must not set off OnOptionChanged while it is half filled.
        const QSignalBlocker quiet(list);
        list->clear();
        DWORD shown = printer.m_dwSupportedOptions;
        // Where "Cut at end" is offered it stands in for chain printing, so the two opposites are
        // not listed together.
        if (shown & 0x4000000)
            shown &= ~DWORD(0x400);
        // On such a sheet a printer without option 0x200 loses the cut rows and the special tape
        // row, while one that has it loses just 0x200 and 0x400: 0x4000203 leaves 0x4000003, but
        // 0x4000003 leaves nothing.
        if (sheet->tapeFlags & kCutLimitedSheet) {
            if (!(shown & 0x200))
                shown &= ~DWORD(1 | 2 | 0x200 | 0x400 | 0x80000 | 0x4000000);
            shown &= ~DWORD(0x200 | 0x400);
        }
        for (const OptionRow& row : kOptionRows) {
            bool ticked = false;
            if (row.flag == 0) {
                // A negative value means the job offers no choice of direct output, so the row is
                // left out.
                if (m_job.directOutput < 0)
                    continue;
                ticked = m_job.directOutput != 0;
            } else if (!(shown & row.flag)) {
                continue;
            } else {
                ticked = (m_dwOptions & row.flag) != 0;
            }
            auto* item = new QListWidgetItem(LxResources::LoadString(row.text), list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
            item->setData(kFlagRole, uint(row.flag));
            item->setData(kDirectRole, row.flag == 0);
        }
        // ShowPrinter runs again after Properties, and without this disconnect each run would add
        // another call of the handler.
        disconnect(list, &QListWidget::itemChanged, this, nullptr);
        connect(list, &QListWidget::itemChanged, this, [this] { OnOptionChanged(); });
    }
    // Both calls read the ticks, so they must follow the filling of the list.
    ShowCutPicture();
    SpecialTapeRule();

    const int limit = std::max(1, CopiesLimit());
    for (int id : {kCopiesSpin, kNumberingSpin})
        if (auto* spin = qobject_cast<QSpinBox*>(GetDlgItem(id))) {
            // Setting the range can adjust the value, and that must not be reported as a change by
            // the user.
            const QSignalBlocker quiet(spin);
            spin->setRange(1, limit);
            spin->setDisplayIntegerBase(10);
        }
}

void CPrintDlgLabel::OnOptionChanged()
{
    SpecialTapeRule();
    ShowCutPicture();
}

// Ticks on disabled rows are counted too; the direct output row adds nothing, as its bit is 0.
DWORD CPrintDlgLabel::TickedOptions() const
{
    DWORD ticked = 0;
    if (QListWidget* list = Options())
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                ticked |= list->item(i)->data(kFlagRole).toUInt();
    return ticked;
}

void CPrintDlgLabel::SpecialTapeRule()
{
    QListWidget* list = Options();
    if (!list)
        return;
    QListWidgetItem* special = nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(kFlagRole).toUInt() == kLabelSpecialTape)
            special = list->item(i);
    // Without a special tape row, or with its box half ticked, the cut rows keep their state.
    if (!special || special->checkState() == Qt::PartiallyChecked)
        return;
    const bool enable = special->checkState() != Qt::Checked;
    // Changing an item's flags also emits itemChanged, which would lead straight back here.
    const QSignalBlocker quiet(list);
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        // Rows are only disabled and keep their ticks, so unticking the special tape brings back
        // the earlier cut choice. The special tape row is not among these bits and stays usable.
        if (item->data(kFlagRole).toUInt() & kCutOptions)
            item->setFlags(enable ? (item->flags() | Qt::ItemIsEnabled) : (item->flags() & ~Qt::ItemIsEnabled));
    }
}

int CPrintDlgLabel::CutPictureNumber(DWORD ticked, DWORD modelCode, WORD media, DWORD sheetFlags)
{
    // A special tape overrides ticks left on disabled cut rows: 0x80001 becomes 0x80000 and gives
    // picture 1.
    if (ticked & kLabelSpecialTape)
        ticked &= ~kCutOptions;
    // Options that do not affect cutting, such as mirror printing, are removed, or no row would
    // match: 0x5 becomes 0x1, which is picture 3 on a tape printer.
    ticked &= kPictureMask;
    // The low byte of the model code holds a character; '4' selects the label table whatever the
    // sheet's flags say.
    const bool labelPrinter = char(modelCode & 0xFF) == '4';
    const CutPicture* table = labelPrinter                       ? kLabelPictures
                              : (sheetFlags & kCutLimitedSheet) ? kPlainTapePictures
                                                                : kTapePictures;
    (void)media;
    // A combination that is not listed, such as 0x202, gives 0, and the caller then hides the
    // picture.
    for (; table->options != DWORD(-1); ++table)
        if (table->options == ticked)
            return table->picture;
    return 0;
}

void CPrintDlgLabel::ShowCutPicture()
{
    auto* picture = qobject_cast<QLabel*>(GetDlgItem(kPicture));
    if (!picture || !m_pSheet)
        return;
    // Cleared first, so that m_cell stays empty when no picture is shown.
    m_cell = QImage();
    const WORD media = m_pSheet->media;
    const _MODEL_INFO* model = m_pPrinter ? m_pPrinter->GetModelInfo() : nullptr;
    const DWORD ticked = TickedOptions();
    const int n = (media == 0 || media == 4)
                      ? CutPictureNumber(ticked, model ? model->modelCode : 0, media, m_pSheet->tapeFlags)
                      : 0;
    const QImage& strip = ((ticked & kMirror) && !m_mirroredStrip.isNull()) ? m_mirroredStrip : m_strip;
    // Cell n needs a strip at least 100 * (n + 1) pixels wide, so picture 3 needs 400. A strip
    // that failed to load has width 0 and ends here too.
    if (n <= 0 || strip.width() < 100 * (n + 1)) {
        picture->hide();
        return;
    }
    const QImage cell = strip.copy(100 * n, 0, 100, strip.height());
    // Rounded up to an even width, so the 100 pixel cell sits exactly in the middle: 151 becomes
    // 152, with 26 pixels on either side.
    const int width = (picture->width() + 1) & ~1;
    QImage shown(width, std::max(strip.height(), 1), QImage::Format_RGB32);
    // The margins take the colour of the strip's top left pixel, so the cell blends into them.
    shown.fill(strip.pixel(0, 0));
    {
        // The inner block ends the painter before the image is copied and turned into a pixmap.
        QPainter p(&shown);
        p.drawImage((width - cell.width()) / 2, (shown.height() - cell.height()) / 2, cell);
    }
    m_cell = shown;
    picture->setPixmap(QPixmap::fromImage(shown));
    picture->show();
}

void CPrintDlgLabel::DoDataExchange(CDataExchange* pDX)
{
    CPrintDlg::DoDataExchange(pDX);
    const bool saving = pDX->m_bSaveAndValidate;
    DDX_Radio(pDX, kAllRecords, m_rangeChoice);
    DDX_Check(pDX, kReset, m_resetNumbering);
    DDX_Check(pDX, kRestart, m_restartNumbering);
    DDX_Check(pDX, kNumberingBox, m_numbering);
    // Only the bits that have a row in the list are changed; other bits of the word survive, and
    // the direct output row's 0 changes nothing.
    if (saving) {
        const DWORD ticked = TickedOptions();
        if (QListWidget* list = Options())
            for (int i = 0; i < list->count(); ++i) {
                const DWORD flag = list->item(i)->data(kFlagRole).toUInt();
                m_dwOptions = (ticked & flag) ? (m_dwOptions | flag) : (m_dwOptions & ~flag);
            }
    }
    const int limit = CopiesLimit();
    DDX_Text(pDX, kFirstPage, m_firstPage);
    // The limits are checked only when there are several segments, as the fields belong to a group
    // that is hidden otherwise.
    if (m_stats.segments > 1)
        DDV_MinMaxInt(pDX, m_firstPage, 1, m_stats.segments);
    DDX_Text(pDX, kLastPage, m_lastPage);
    if (m_stats.segments > 1)
        DDV_MinMaxInt(pDX, m_lastPage, 1, m_stats.segments);
    DDX_Text(pDX, kRangeFrom, m_rangeFrom);
    const bool range = m_rangeChoice == kRangeCount;
    const UINT firstRecord = UINT(std::max(m_job.firstRecord, 0)), lastRecord = UINT(std::max(m_job.recordCount, 0));
    // Record numbers are checked just for the "Contact Range" choice, so leftover values in
    // disabled fields cannot block OK.
    if (range)
        DDV_MinMaxUInt(pDX, m_rangeFrom, firstRecord, lastRecord);
    DDX_Text(pDX, kRangeTo, m_rangeTo);
    if (range) {
        DDV_MinMaxUInt(pDX, m_rangeTo, firstRecord, lastRecord);
        // The step may not exceed the number of records: with records 1 to 20 the largest step is
        // 20.
        DDV_MinMaxInt(pDX, m_recordStep, 1, m_job.recordCount - m_job.firstRecord + 1);
    }
    DDX_Text(pDX, kNumberingCount, m_numberingCount);
    if (m_numbering)
        DDV_MinMaxInt(pDX, m_numberingCount, 1, limit);
    DDX_Text(pDX, kCopies, m_copies);
    DDV_MinMaxInt(pDX, m_copies, 1, limit);
    if (!saving || !m_pDoc)
        return;
    // The pages the choices would print, counted as the print loop counts them.
    _PRINT_JOB probe;
    // A separate job is filled, so a refused choice leaves m_job untouched.
    probe.InitFromDocument(m_pDoc);
    probe.rangeChoice = probe.recordSource ? m_rangeChoice : probe.rangeChoice;
    probe.rangeFrom = int32_t(std::min(m_rangeFrom, m_rangeTo));
    probe.rangeTo = int32_t(std::max(m_rangeFrom, m_rangeTo));
    // The user counts segments from 1 and the job from 0, and the two ends may be entered in
    // either order: 5 and 2 become 1 to 4.
    probe.firstPage = std::min(m_firstPage, m_lastPage) - 1;
    probe.lastPage = std::max(m_firstPage, m_lastPage) - 1;
    probe.numberingSteps = m_numbering ? m_numberingCount : 0;
    int records = 1, numbering = 1, pages = 1;
    probe.GetCounts(m_pDoc->GetCurrentPage(), records, numbering, pages);
    // The limit applies to the product as well as to each number: 50 copies of 20 records with 3
    // numbering steps and 2 segments are 6000 pages, over a limit of 5000. The 64-bit type keeps
    // large factors from overflowing.
    const int64_t total = int64_t(m_copies) * records * numbering * pages;
    if (total > limit) {
        LxMessageBox::Show(LxResources::LoadString(kTooManyPages).replace(QStringLiteral("%d"), QString::number(limit)),
                           MB_OK | MB_ICONEXCLAMATION, kTooManyPages);
        // Failing the exchange is what makes OnOK and OnProperties stop before they touch the
        // printer.
        pDX->Fail();
    }
}

DWORD CPrintDlgLabel::GetOptionFlags()
{
    DWORD word = m_dwOptions;
    if (!m_pPrinter)
        return word;
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kOutput));
    const UINT data = combo && combo->currentIndex() >= 0 ? combo->currentData().toUInt() : 0;
    // The flag stays set only while the row's first item is chosen; picking the second item, a
    // resolution item or nothing clears it.
    for (const OutputRow& row : kOutputRows)
        if (m_pPrinter->m_dwSupportedOptions & row.flag)
            word = data == row.first ? (word | row.flag) : (word & ~row.flag);
    const std::vector<SIZE>& resolutions = m_pPrinter->m_resolutions;
    if (!resolutions.empty() && m_pSheet) {
        const _MODEL_INFO* model = m_pPrinter->GetModelInfo();
        SIZE wanted = resolutions.front();
        // On high speed models the first resolution is high speed, the last is high resolution and
        // the second is standard, so three entries map to indexes 0, 2 and 1. If there is a single
        // entry, standard uses that one.
        if (model && (model->modelFlags & kModelHighSpeed))
            wanted = data == kHighSpeed          ? resolutions.front()
                     : data == kHighResolutionWJ ? resolutions.back()
                                                 : resolutions[std::min<size_t>(1, resolutions.size() - 1)];
        else if (data == kHighResolutionWJ)
            wanted = resolutions.back();
        // Asking for the flags also changes the sheet's resolution at once, so this method is not
        // a plain getter.
        m_pSheet->ChangePrinterResolution(wanted);
    }
    return word;
}

BOOL CPrintDlgLabel::StoreResults(_PRINT_JOB& job)
{
    // A current page without merge fields prints without records; the range choice is then left
    // alone below and restartNumbering becomes 1.
    if (m_stats.merged == 0)
        job.recordSource = nullptr;
    if (job.recordSource)
        job.rangeChoice = m_rangeChoice;
    job.rangeFrom = int32_t(std::min(m_rangeFrom, m_rangeTo));
    job.rangeTo = int32_t(std::max(m_rangeFrom, m_rangeTo));
    job.firstPage = std::min(m_firstPage, m_lastPage) - 1;
    job.lastPage = std::max(m_firstPage, m_lastPage) - 1;
    job.numberingSteps = m_numbering ? m_numberingCount : 0;
    job.restartNumbering = job.recordSource ? m_restartNumbering : 1;
    job.resetNumbering = m_resetNumbering;
    // If the document takes the number over as a cut count, the job itself must ask for one copy,
    // or the two would multiply.
    job.copies = (m_pDoc && m_pDoc->ApplyCutCount(m_copies)) ? 1 : m_copies;
    CUserProfile& profile = GetUserProfile();
    // Bit 0 alone holds the reset choice; the other print settings in the profile are kept.
    profile.PrintSettings = (profile.PrintSettings & ~1) | (m_resetNumbering ? 1 : 0);
    // The final word is set here because OnOK hands m_dwOptions to the printer right after this
    // method.
    m_dwOptions = GetOptionFlags();
    if (QListWidget* list = Options())
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(kDirectRole).toBool())
                job.directOutput = list->item(i)->checkState() == Qt::Checked ? 1 : 0;
    // From here on the user's tick decides: with the automatic setting off,
    // GetDocumentPrintOptions no longer adds the special tape bit by itself.
    if (m_pPrinter && m_pPrinter->m_dwAutoSpecialTape && m_pSheet && IsSpecialTape(*m_pPrinter, *m_pSheet))
        m_pPrinter->m_dwAutoSpecialTape = 0;
    return TRUE;
}
