/*
 * Shows and changes a sheet's orientation and margins, reading what it displays back from the
 * sheet. Activating the page takes the unit, then sets the spin ranges, then shows the values; the
 * order matters because text is formatted in that unit and a spin clamps to its range. Orientation
 * and the stamp page's media go through ApplyAttribute, while the margin spins and edits call
 * SetMargin directly; either way a change ends in UpdateControls. The quiet setters keep those
 * refreshes from coming back as user input.
 */
#include "printing/PrintSetupSheet.h"

#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/ProcessValues.h"
#include "platform/LxControlId.h"
#include "platform/framework/IconButton.h"
#include "printing/PrintSetupTemplates.h"
#include "printer/ModelInfo.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

IMPLEMENT_DYNAMIC(CPrintSetupSheet, CPropertyPageHelp)

namespace {

constexpr int kFirstEdit = 3130, kFirstSpin = 3134;
constexpr int kLandscape = 3122, kPortrait = 3123;
constexpr UINT kOrientationBitmap = 534;
constexpr int kOrientationImages = 14;

// The unit the pages measure in: the program's, with "follow the locale" resolved.
int PageUnit()
{
    // The result is 0 or 1 whatever the flag holds: any value other than 0 and 2 counts as 1, the
    // unit that selects inch names in the media lists.
    const int unit = GetMeasureUnitFlag();
    if (unit != 2)
        return unit ? 1 : 0;
    return CMeasureUnit::GetUserLocaleInfo(CMeasureUnit::LOCALE_IMEASURE, QStringLiteral("0")) == QLatin1String("1") ? 1 : 0;
}

}  // namespace

CPrintSetupSheet::CPrintSetupSheet(UINT nIDTemplate, CLayoutSheet* sheet, CLxDoc* doc)
    : CPropertyPageHelp(nIDTemplate), m_pSheet(sheet), m_pDoc(doc), m_spinPositions(4, 0)
{
}

CPrintSetupSheet::~CPrintSetupSheet()
{
    // An edit that loses the focus while the controls go would still report to the page.
    for (QObject* child : children())
        child->disconnect(this);
}

BOOL CPrintSetupSheet::LoadTemplate(LxDialogTemplate& dialogTemplate)
{
    // The built-in tables answer first. Load returns FALSE for an id it doesn't know, and only
    // then is the base class asked.
    return LxPrintSetupTemplates::Load(GetTemplateId(), dialogTemplate) || CPropertyPageHelp::LoadTemplate(dialogTemplate);
}

// Looked up on each call instead of being kept, so a page opened on a document follows its current
// sheet. Callers have to allow for null.
CLayoutSheet* CPrintSetupSheet::GetEditedSheet() const
{
    if (m_pSheet)
        return m_pSheet;
    return m_pDoc ? m_pDoc->GetCurrentSheet() : nullptr;
}

QSpinBox* CPrintSetupSheet::Spin(int id) const { return qobject_cast<QSpinBox*>(GetDlgItem(id)); }
QLineEdit* CPrintSetupSheet::Edit(int id) const { return qobject_cast<QLineEdit*>(GetDlgItem(id)); }
QAbstractButton* CPrintSetupSheet::Button(int id) const { return qobject_cast<QAbstractButton*>(GetDlgItem(id)); }

void CPrintSetupSheet::SetSpinQuietly(QSpinBox* spin, int low, int high, int value)
{
    if (!spin)
        return;
    const QSignalBlocker quiet(spin);
    // The limits may come in either order. The range goes first because setValue clamps to it: 500
    // with limits 300 and 0 becomes 300, and 300 is the position noted below.
    spin->setRange(std::min(low, high), std::max(low, high));
    spin->setValue(value);
    // Where the next step starts from.
    spin->setProperty("lxLastPosition", spin->value());
}

// Keeps the range the spin has, so a value outside it is clamped. When the limits change too, they
// must be set first.
void CPrintSetupSheet::SetSpinQuietly(QSpinBox* spin, int value)
{
    if (spin)
        SetSpinQuietly(spin, spin->minimum(), spin->maximum(), value);
}

void CPrintSetupSheet::SetTextQuietly(QLineEdit* edit, const QString& text)
{
    // Equal text is left alone because setText would move the cursor and drop the selection and
    // the undo history.
    if (!edit || edit->text() == text)
        return;
    const QSignalBlocker quiet(edit);
    edit->setText(text);
}

bool CPrintSetupSheet::IsChecked(QWidget* button)
{
    if (auto* icon = dynamic_cast<CIconButton*>(button))
        return icon->GetCheck() != 0;
    auto* b = qobject_cast<QAbstractButton*>(button);
    return b && b->isChecked();
}

void CPrintSetupSheet::SetChecked(QWidget* button, bool on)
{
    if (auto* icon = dynamic_cast<CIconButton*>(button)) {
        icon->SetCheck(on ? 1 : 0);
        return;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(button)) {
        const QSignalBlocker quiet(b);
        b->setChecked(on);
    }
}

BOOL CPrintSetupSheet::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    // The orientation radios become picture buttons where the pictures are there.
    const CIconButtonSet::Entry buttons[] = {{kLandscape, 8, 0}, {kPortrait, 9, 0}};
    m_orientationButtons.Create(this, buttons, 2, kOrientationBitmap, kOrientationImages);
    for (int id : {kLandscape, kPortrait}) {
        if (auto* b = Button(id))
            connect(b, &QAbstractButton::clicked, this, [this, id] {
                // The pair is set by hand because ApplyAttribute leaves the controls alone when
                // the sheet reports no change, as it may when the current orientation is clicked
                // again.
                SetChecked(GetDlgItem(kLandscape), id == kLandscape);
                SetChecked(GetDlgItem(kPortrait), id == kPortrait);
                ApplyAttribute(LxSheetAttr::Orientation, id == kPortrait ? 1 : 0);
            });
    }
    ConnectSpins();
    return TRUE;
}

void CPrintSetupSheet::ConnectSpins()
{
    for (int position = 0; position < 4; ++position) {
        QSpinBox* spin = Spin(kFirstSpin + position);
        QLineEdit* edit = Edit(kFirstEdit + position);
        if (!spin || !edit)
            continue;
        // The edit shows the margin with its unit, not the spin's raw position.
        disconnect(spin, nullptr, edit, nullptr);
        disconnect(edit, nullptr, spin, nullptr);
        connect(edit, &QLineEdit::editingFinished, this, [this, position] { OnEditDone(kFirstEdit + position); });
    }
    // Every spin of the page reports its steps, the margin spins and the subclass's alike.
    for (QSpinBox* spin : findChildren<QSpinBox*>()) {
        const int id = LxControlId::Get(spin);
        // The signal carries only the new value, so the step is worked out from the noted
        // position: 100 noted and 101 reported give previous 100 and delta 1. Nothing is noted
        // here; SetSpinQuietly does that, so an OnSpinStep override should finish by setting its
        // spin quietly.
        connect(spin, &QSpinBox::valueChanged, this, [this, spin, id](int value) {
            const int previous = spin->property("lxLastPosition").toInt();
            OnSpinStep(id, previous, value - previous);
        });
    }
}

BOOL CPrintSetupSheet::OnSetActive()
{
    const BOOL active = CPropertyPageHelp::OnSetActive();
    InitFromSheet();
    UpdateSpinRanges();
    UpdateControls();
    return active;
}

void CPrintSetupSheet::InitFromSheet()
{
    m_unit.SetUnit(PageUnit());
}

// Portrait uses the position as the side: 0 left, 1 top, 2 right, 3 bottom. Landscape shifts it by
// one, so position 0 reads the top margin and position 3 the left. SetMargin and GetMarginLimits
// are given the position, not this side.
int CPrintSetupSheet::SideOfPosition(int position) const
{
    static const int kLandscapeSide[4] = {1, 2, 3, 0};
    const CLayoutSheet* sheet = GetEditedSheet();
    return sheet && sheet->orientation ? position : kLandscapeSide[position & 3];
}

int CPrintSetupSheet::MarginOfPosition(int position) const
{
    const CLayoutSheet* sheet = GetEditedSheet();
    if (!sheet)
        return 0;
    const RECT& m = sheet->margins;
    switch (SideOfPosition(position)) {
    case 0: return m.left;
    case 1: return m.top;
    case 2: return m.right;
    default: return m.bottom;
    }
}

void CPrintSetupSheet::UpdateSpinRanges()
{
    const CLayoutSheet* sheet = GetEditedSheet();
    if (!sheet)
        return;
    for (int position = 0; position < 4; ++position) {
        int low = 0, high = 0;
        sheet->GetMarginLimits(position, low, high);
        SetSpinQuietly(Spin(kFirstSpin + position), low, high, MarginOfPosition(position));
    }
}

void CPrintSetupSheet::UpdateControls()
{
    const CLayoutSheet* sheet = GetEditedSheet();
    if (!sheet)
        return;
    SetChecked(GetDlgItem(kPortrait), sheet->orientation != 0);
    SetChecked(GetDlgItem(kLandscape), sheet->orientation == 0);
    for (int position = 0; position < 4; ++position) {
        const int margin = MarginOfPosition(position);
        SetSpinQuietly(Spin(kFirstSpin + position), margin);
        // Formatted from the sheet's margin, not from the spin, so the text is right even where
        // the spin had to clamp.
        SetTextQuietly(Edit(kFirstEdit + position), m_unit.Format(margin));
    }
}

void CPrintSetupSheet::OnSpinStep(int spinId, int previous, int delta)
{
    const int position = spinId - kFirstSpin;
    CLayoutSheet* sheet = GetEditedSheet();
    QSpinBox* spin = Spin(spinId);
    // Spins with ids outside 3134 to 3137 are not margins; a derived page handles its own in its
    // override.
    if (!sheet || !spin || position < 0 || position > 3)
        return;
    CMeasureUnit::SpinNotify notify;
    notify.iPos = previous;
    notify.iDelta = delta;
    // The spin has already moved by its raw step. The snapped value is worked out from where it
    // stood before, stored in the sheet, and put back into the spin by UpdateControls.
    const int value = m_unit.SnapSpinDelta(notify, spin->minimum(), spin->maximum());
    sheet->SetMargin(position, value);
    UpdateControls();
}

void CPrintSetupSheet::OnEditDone(int editId)
{
    const int position = editId - kFirstEdit;
    CLayoutSheet* sheet = GetEditedSheet();
    QLineEdit* edit = Edit(editId);
    if (!sheet || !edit || position < 0 || position > 3)
        return;
    const int margin = MarginOfPosition(position);
    // Leaving a field without typing ends here. Otherwise merely tabbing through would parse the
    // displayed text and write it back as a new margin.
    if (edit->text() == m_unit.Format(margin))
        return;
    sheet->SetMargin(position, m_unit.Parse(edit->text(), margin));
    UpdateControls();
}

std::vector<CPrintSetupSheet::MediaEntry> CPrintSetupSheet::TapeEntries(bool rightToLeft) const
{
    std::vector<MediaEntry> entries;
    const CLayoutSheet* sheet = GetEditedSheet();
    const _MODEL_INFO* model = sheet ? sheet->GetModelInfo() : nullptr;
    if (!model)
        return entries;
    for (const _TAPELIST& tape : model->tapes) {
        if (tape.flags & LxTape::NotSelectable)
            continue;
        // A tape without an inch name falls back to its metric one, so the list has no blank row
        // on that account.
        QString name = m_unit.GetUnit() == 1 ? tape.InchName() : tape.MetricName();
        if (name.isEmpty())
            name = tape.MetricName();
        if (rightToLeft)
            name.prepend(QStringLiteral("* "));
        entries.push_back({name, tape.id});
    }
    return entries;
}

std::vector<CPrintSetupSheet::MediaEntry> CPrintSetupSheet::FormEntries() const
{
    std::vector<MediaEntry> entries;
    const CLayoutSheet* sheet = GetEditedSheet();
    const _MODEL_INFO* model = sheet ? sheet->GetModelInfo() : nullptr;
    if (!model)
        return entries;
    for (const _FORM& form : model->forms) {
        // In metric the name starts empty on purpose, so the test below picks the main name for
        // both cases.
        QString name = m_unit.GetUnit() == 1 ? FixedToString(form.name2) : QString();
        if (name.isEmpty())
            name = FixedToString(form.name);
        entries.push_back({name, form.id});
    }
    return entries;
}

DWORD CPrintSetupSheet::ApplyAttribute(int type, intptr_t value, const RECT* rect)
{
    CLayoutSheet* sheet = GetEditedSheet();
    if (!sheet)
        return 0;
    // Declared outside the block because rect may point to it until SetAttribute has run.
    RECT paper;
    if (!rect && type == LxSheetAttr::AutoLength && m_pDoc) {
        m_pDoc->GetSheetRects(&paper, nullptr, TRUE);
        rect = &paper;
    }
    const DWORD mask = sheet->SetAttribute(type, value, TRUE, rect);
    if (mask == 0)
        return 0;
    // A change of margins alone is not passed to the printer. A mask with any other bit set is,
    // even if margins changed along with it.
    if (mask != LxSheetChange::Margins)
        sheet->SyncWithPrinter(mask);
    // Other settings may move the margin limits, so the ranges are renewed before UpdateControls
    // sets values that would be clamped to the old ones.
    if (type != LxSheetAttr::TopBottomMargin)
        UpdateSpinRanges();
    UpdateControls();
    return mask;
}
