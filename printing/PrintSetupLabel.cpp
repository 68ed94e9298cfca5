/*
 * Edits the label's tape, theme or form, length and automatic length on the sheet. InitFromSheet
 * fills the lists and UpdateControls selects in them and shows the sheet's values. User actions
 * end in ApplyAttribute, mostly by way of ApplyMedia or CommitLength, and when it returns false
 * UpdateControls puts the sheet's values back on screen. While m_bUpdating is set, text changes do
 * not start the length timer. Edits, spins and timers with other ids go to the base class.
 */
#include "printing/PrintSetupLabel.h"

#include "layout/BkgrTheme.h"
#include "layout/LayoutSheet.h"
#include "platform/LxBkgrThemeLibrary.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/DialogHelpers.h"
#include "printing/LxMediaCheck.h"
#include "printing/PrintSetupTemplates.h"
#include "printer/LXPrinter.h"
#include "printer/MediaMonitor.h"
#include "resources/CnStringIds.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

IMPLEMENT_DYNCREATE(CPrintSetupLabel, CPrintSetupSheet)

namespace {

constexpr int kAutoLength = 3112, kFormat = 3113, kLength = 3114, kLengthSpin = 3115, kTape = 3116,
              kCheckMedia = 3118;
constexpr UINT kMessageNoMedia = 12158;
// Themes with this flag belong to one media: another media drops them.
constexpr int kThemeOfOneMedia = 0x1000;

// A fallback of -1 leaves nothing selected. The tape list uses it so that an unlisted tape is not
// shown as a different one, while the format list falls back to its first row.
void SelectByData(QComboBox* combo, DWORD data, int fallback)
{
    if (!combo)
        return;
    const int index = combo->findData(QVariant::fromValue(uint(data)));
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(index >= 0 ? index : fallback);
}

}  // namespace

CPrintSetupLabel::CPrintSetupLabel(CLayoutSheet* sheet, CLxDoc* doc)
    : CPrintSetupSheet(LxPrintSetupTemplates::Label, sheet, doc)
{
}

CMediaMonitor& CPrintSetupLabel::Monitor() const
{
    return m_pMonitor ? *m_pMonitor : CMediaMonitor::Instance();
}

// Decides what the format combo means. For media 0 and 4 its entries are themes and the tape is
// chosen separately; for other media they are forms, each of which carries its tape.
bool CPrintSetupLabel::TapesAndThemes() const
{
    const CLayoutSheet* sheet = GetEditedSheet();
    return sheet && (sheet->media == 0 || sheet->media == 4);
}

BOOL CPrintSetupLabel::OnInitDialog()
{
    CPrintSetupSheet::OnInitDialog();
    if (auto* box = Button(kAutoLength))
        connect(box, &QAbstractButton::clicked, this,
                [this, box] { ApplyAttribute(LxSheetAttr::AutoLength, IsChecked(box) ? 1 : 0); });
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kFormat)))
        connect(combo, &QComboBox::activated, this, [this](int index) { OnFormatChosen(index); });
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kTape))) {
        connect(combo, &QComboBox::activated, this, [this](int index) { OnTapeChosen(index); });
        combo->view()->installEventFilter(this);
    }
    if (auto* button = Button(kCheckMedia))
        connect(button, &QAbstractButton::clicked, this, [this] { OnCheckMedia(); });
    if (QLineEdit* edit = Edit(kLength)) {
        if (QSpinBox* spin = Spin(kLengthSpin)) {
            // The edit shows the length with its unit, not the spin's raw position.
            disconnect(spin, nullptr, edit, nullptr);
            disconnect(edit, nullptr, spin, nullptr);
        }
        // A typed length applies once the typing pauses.
        connect(edit, &QLineEdit::textChanged, this, [this] {
            // Setting a running timer again restarts its wait, so each keystroke postpones the
            // commit by another kLengthDelay.
            if (!m_bUpdating)
                SetTimer(m_nTimer, kLengthDelay);
        });
        connect(edit, &QLineEdit::editingFinished, this, [this] { OnEditDone(kLength); });
    }
    return TRUE;
}

bool CPrintSetupLabel::eventFilter(QObject* watched, QEvent* event)
{
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kTape));
    // The view gets a Show event whenever the list drops down, and only then can it scroll to the
    // chosen tape. The event is not consumed; it goes on to the base class.
    if (combo && watched == combo->view() && event->type() == QEvent::Show) {
        const QModelIndex chosen = combo->model()->index(combo->currentIndex(), 0);
        if (chosen.isValid())
            combo->view()->scrollTo(chosen, QAbstractItemView::PositionAtBottom);
    }
    return CPrintSetupSheet::eventFilter(watched, event);
}

void CPrintSetupLabel::InitFromSheet()
{
    CPrintSetupSheet::InitFromSheet();
    CLayoutSheet* sheet = GetEditedSheet();
    if (!sheet)
        return;
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kFormat))) {
        const QSignalBlocker quiet(combo);
        // The item data is a theme id in this branch and a form id in the other. OnFormatChosen
        // reads it by the same test, so the list must be refilled when the sheet changes between
        // the two kinds.
        if (TapesAndThemes()) {
            CBkgrTheme themes;
            themes.SelectThemeSet(sheet);
            themes.FillComboBox(combo, sheet->backgroundTheme);
        } else {
            combo->clear();
            combo->addItem(LxResourceStrings::LoadString(CnStr::NormalFormat), 0u);
            for (const MediaEntry& e : FormEntries())
                combo->addItem(e.text, uint(e.id));
        }
        SetComboDroppedWidth(combo);
    }
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kTape))) {
        const QSignalBlocker quiet(combo);
        combo->clear();
        for (const MediaEntry& e : TapeEntries(combo->layoutDirection() == Qt::RightToLeft))
            combo->addItem(e.text, uint(e.id));
    }
    // The printer is tested first, so a sheet without one disables the button and is not
    // dereferenced.
    if (QWidget* button = GetDlgItem(kCheckMedia))
        button->setEnabled(sheet->printer && Monitor().Attach(sheet->printer, sheet->printer->m_byDriverKind == 0));
}

void CPrintSetupLabel::UpdateSpinRanges()
{
    CPrintSetupSheet::UpdateSpinRanges();
    const CLayoutSheet* sheet = GetEditedSheet();
    if (!sheet)
        return;
    RECT limits;
    // The rectangle's top and bottom serve as the lower and upper limits of the length.
    sheet->GetPrinterSizeLimits(limits);
    SetSpinQuietly(Spin(kLengthSpin), limits.top, limits.bottom, sheet->height);
}

void CPrintSetupLabel::UpdateControls()
{
    const CLayoutSheet* sheet = GetEditedSheet();
    if (!sheet)
        return;
    // Raised before the base class writes to its controls and lowered only at the end. The return
    // above comes earlier, so the flag cannot stay set on that path.
    m_bUpdating = true;
    CPrintSetupSheet::UpdateControls();
    auto* format = qobject_cast<QComboBox*>(GetDlgItem(kFormat));
    DWORD tape = sheet->format;
    if (TapesAndThemes()) {
        SelectByData(format, DWORD(sheet->backgroundTheme), 0);
    } else {
        // Here sheet->format is a form id, while the tape list is keyed by media id: a form 300
        // with mediaId 259 selects entry 259 there. An id that matches no form is looked up
        // unchanged.
        SelectByData(format, sheet->format, 0);
        // A form stands for its tape.
        if (const _MODEL_INFO* model = sheet->GetModelInfo())
            for (const _FORM& f : model->forms)
                if (f.id == sheet->format) {
                    tape = f.mediaId;
                    break;
                }
    }
    SelectByData(qobject_cast<QComboBox*>(GetDlgItem(kTape)), tape, -1);

    // Die-cut labels have a fixed length, so any of these flags locks all three length controls.
    const bool lengthFree = (sheet->tapeFlags & LxTape::DieCutKinds) == 0;
    for (int id : {kAutoLength, kLength, kLengthSpin})
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(lengthFree);
    SetChecked(GetDlgItem(kAutoLength), sheet->autoLength != 0);
    // CommitLength compares the edit against these same two texts to tell a typed length from a
    // shown one, so both places must format alike.
    SetTextQuietly(Edit(kLength),
                   sheet->autoLength ? LxResourceStrings::LoadString(CnStr::Auto) : m_unit.Format(sheet->height));
    SetSpinQuietly(Spin(kLengthSpin), sheet->height);
    m_bUpdating = false;
}

void CPrintSetupLabel::OnFormatChosen(int index)
{
    CLayoutSheet* sheet = GetEditedSheet();
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kFormat));
    if (!sheet || !combo || index < 0)
        return;
    const int id = combo->itemData(index).toInt();
    if (!TapesAndThemes()) {
        ApplyMedia(DWORD(id));
        return;
    }
    if (id == 0) {
        // Dropping the theme touches neither size nor margins, so no attribute is applied.
        sheet->backgroundTheme = 0;
        UpdateControls();
        return;
    }
    CLayoutSheet::SizeRecord record;
    // Without an inside rectangle the sheet is still unchanged here, and the refresh selects its
    // former theme again.
    if (!BkgrTheme_GetInsideRect(id, &record.rect)) {
        UpdateControls();
        return;
    }
    // The low four bits are the orientation mode: 0x2001 gives mode 1, matchFormat on and
    // autoLength off. Bit 0x1000, read here as autoLength, is also the one ApplyMedia tests as
    // kThemeOfOneMedia.
    const int flags = BkgrTheme_GetThemeFlag(id);
    record.orientationMode = flags & 0xF;
    record.autoLength = (flags & 0x1000) != 0;
    record.matchFormat = (flags & 0x2000) != 0;
    sheet->ResetMargins(TRUE);
    sheet->backgroundTheme = id;
    // The record is passed as an address inside this stack frame, so it is valid only until this
    // function returns.
    if (!ApplyAttribute(LxSheetAttr::SizeRecord, intptr_t(&record)))
        UpdateControls();
}

void CPrintSetupLabel::OnTapeChosen(int index)
{
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kTape));
    if (combo && index >= 0)
        ApplyMedia(combo->itemData(index).toUInt());
}

void CPrintSetupLabel::ApplyMedia(DWORD id)
{
    CLayoutSheet* sheet = GetEditedSheet();
    if (!sheet)
        return;
    // Must run before the media is applied, while sheet->format still holds the old id. Choosing
    // the same media again keeps the theme.
    if (id != sheet->format && sheet->backgroundTheme != 0
        && (BkgrTheme_GetThemeFlag(sheet->backgroundTheme) & kThemeOfOneMedia))
        sheet->backgroundTheme = 0;
    if (!ApplyAttribute(LxSheetAttr::Media, intptr_t(id)))
        UpdateControls();
}

void CPrintSetupLabel::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != m_nTimer) {
        CPrintSetupSheet::OnTimer(nIDEvent);
        return;
    }
    QLineEdit* edit = Edit(kLength);
    // An edit that has lost the focus was already committed through editingFinished and
    // OnEditDone. The timer is killed on its first tick, so it acts once for each pause.
    if (edit && edit->hasFocus())
        CommitLength();
    KillTimer(m_nTimer);
}

void CPrintSetupLabel::OnEditDone(int editId)
{
    if (editId != kLength) {
        CPrintSetupSheet::OnEditDone(editId);
        return;
    }
    // Enter or leaving the field commits at once; a timer still waiting would only repeat the
    // commit, so it is stopped.
    CommitLength();
    KillTimer(m_nTimer);
}

void CPrintSetupLabel::CommitLength()
{
    CLayoutSheet* sheet = GetEditedSheet();
    QLineEdit* edit = Edit(kLength);
    if (!sheet || !edit)
        return;
    const QString text = edit->text();
    // "Auto" as it was shown is no length the user typed.
    if (text == m_unit.Format(sheet->height) ||
        (sheet->autoLength && text == LxResourceStrings::LoadString(CnStr::Auto)))
        return;
    // Only a nonzero length ends automatic length. A parsed 0 leaves autoLength alone but still
    // goes to ApplyAttribute, whose refusal brings the shown text back.
    const int length = m_unit.Parse(text, sheet->height);
    if (length != 0)
        sheet->autoLength = 0;
    if (!ApplyAttribute(LxSheetAttr::Length, length))
        UpdateControls();
}

void CPrintSetupLabel::OnSpinStep(int spinId, int previous, int delta)
{
    if (spinId != kLengthSpin) {
        CPrintSetupSheet::OnSpinStep(spinId, previous, delta);
        return;
    }
    CLayoutSheet* sheet = GetEditedSheet();
    QSpinBox* spin = Spin(kLengthSpin);
    if (!sheet || !spin)
        return;
    // With automatic length a step only ends it; the length stays.
    if (sheet->autoLength) {
        if (!ApplyAttribute(LxSheetAttr::AutoLength, 0))
            UpdateControls();
        return;
    }
    CMeasureUnit::SpinNotify notify;
    // The unit works out the new length itself from the position before the step and the step's
    // size, bounded by the spin's range, so the spin's own value is not read.
    notify.iPos = previous;
    notify.iDelta = delta;
    const int length = m_unit.SnapSpinDelta(notify, spin->minimum(), spin->maximum());
    if (!ApplyAttribute(LxSheetAttr::Length, length))
        UpdateControls();
}

void CPrintSetupLabel::OnCheckMedia()
{
    CLayoutSheet* sheet = GetEditedSheet();
    CLXPrinter* printer = sheet ? sheet->printer : nullptr;
    WORD id = 0;
    DWORD code = 0;
    if (printer) {
        CMediaMonitor& monitor = Monitor();
        // A code of 0 means no media was read. Otherwise its two halves are looked up separately:
        // 0x00180032 is passed to FindTapeId as 24 and 50.
        code = monitor.QueryMedia(printer, printer->m_byDriverKind == 0);
        if (code)
            id = printer->FindTapeId(int(code >> 16), int(code & 0xFFFF), monitor.GetMediaKind());
    }
    // A listed media is applied just like a choice from the tape list, theme rule included. A
    // sheet without a printer leaves both id and code at 0 and so ends at the last message.
    if (id) {
        ApplyMedia(id);
        return;
    }
    if (code) {
        // Found, but none of the model's media: the sheet stays, and the user learns what is loaded.
        LxMessageBox::ShowFormat(CnStr::MediaNotListed, {LxMediaCheck::Describe(LxMediaCheck::OfCode(code))},
                                 MB_OK | MB_ICONINFORMATION, this);
        return;
    }
    // The resource library has no text for this message: the wording is ours.
    LxMessageBox::Show(QStringLiteral("The loaded media could not be detected.\nCheck that the printer is on and "
                                      "connected and that media is loaded."),
                       MB_OK | MB_ICONINFORMATION, kMessageNoMedia, this);
}
