/*
 * Implements a two-way transfer in which one sequence of calls serves both directions, chosen by
 * m_bSaveAndValidate. Each exchange function has PrepareCtrl look the control up by id, which also
 * remembers it, and leaves the value alone when the control is missing or of a type it cannot
 * handle. The remembered control is shared state: Fail focuses it and a range check takes its name
 * from it, so a check belongs directly after its own exchange. Failure travels as an exception,
 * which skips the remaining exchanges.
 */
#include "platform/framework/DataExchange.h"

#include "platform/LxControlId.h"
#include "platform/LxMessageBox.h"
#include "resources/LxResourceAbi.h"
#include "platform/framework/IconButton.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>

#include <charconv>
#include <limits>

CDataExchange::CDataExchange(QWidget* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{
}

QWidget* CDataExchange::PrepareCtrl(int id)
{
    QWidget* control = LxControlId::Find(m_pDlgWnd, id);
    if (control)
        m_lastControl = control;
    return control;
}

void CDataExchange::Fail()
{
    if (m_lastControl) {
        m_lastControl->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(m_lastControl))
            edit->selectAll();
        else if (auto* text = qobject_cast<QPlainTextEdit*>(m_lastControl))
            text->selectAll();
    }
    // Members saved by earlier calls keep their new values; nothing is rolled back.
    throw Failure();
}

namespace {

// Returns false, leaving `out` as it was, for a control type not listed here.
bool ReadText(QWidget* control, QString& out)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        out = edit->text();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(control))
        out = text->toPlainText();
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        out = combo->currentText();
    else if (auto* label = qobject_cast<QLabel*>(control))
        out = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        out = button->text();
    else
        return false;
    return true;
}

// A combo box without an edit matches no branch, so its selection stays; DDX_CBString is the
// function that selects by text.
void WriteText(QWidget* control, const QString& value)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(value);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(control))
        text->setPlainText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable())
        combo->setEditText(value);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(value);
}

// A decimal number with optional blanks around it and an optional sign, in 32 bits.
template <typename T>
bool ParseNumber(const QString& text, T& out)
{
    const QByteArray digits = text.trimmed().toLatin1();
    const char* first = digits.constData();
    const char* last = first + digits.size();
    // from_chars takes a leading minus for signed types but never a plus, so a plus is stepped
    // over here.
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return false;
    T value{};
    const auto [end, error] = std::from_chars(first, last, value);
    // Overflow and trailing characters both fail and leave `out` alone. For an int, "2147483647"
    // is read, "2147483648" is out of range and "12a" stops before the end; for a UINT, "-1" fails
    // at once.
    if (error != std::errc() || end != last)
        return false;
    out = value;
    return true;
}

// Shared by the int and UINT forms of DDX_Text, so the member's type sets the accepted range. Text
// that does not parse leaves the member unchanged and fails without a message.
template <typename T>
void TextNumber(CDataExchange* pDX, int id, T& value)
{
    QWidget* control = pDX->PrepareCtrl(id);
    if (!control)
        return;
    if (!pDX->m_bSaveAndValidate) {
        WriteText(control, QString::number(value));
        return;
    }
    QString text;
    if (!ReadText(control, text))
        return;
    if (!ParseNumber(text, value))
        pDX->Fail();
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int id, QString& value)
{
    QWidget* control = pDX->PrepareCtrl(id);
    if (!control)
        return;
    if (pDX->m_bSaveAndValidate)
        ReadText(control, value);
    else
        WriteText(control, value);
}

void DDX_Text(CDataExchange* pDX, int id, int& value) { TextNumber(pDX, id, value); }

void DDX_Text(CDataExchange* pDX, int id, UINT& value) { TextNumber(pDX, id, value); }

void DDX_Check(CDataExchange* pDX, int id, int& value)
{
    QWidget* control = pDX->PrepareCtrl(id);
    // An icon button in the check box's place keeps the state itself.
    if (auto* icon = dynamic_cast<CIconButton*>(control)) {
        if (pDX->m_bSaveAndValidate)
            value = icon->GetCheck();
        else
            icon->SetCheck(value);
        return;
    }
    // A missing control ends here as well, since both casts pass null through.
    auto* box = qobject_cast<QCheckBox*>(control);
    if (!box)
        return;
    if (pDX->m_bSaveAndValidate) {
        value = int(box->checkState() == Qt::Checked ? 1 : box->checkState() == Qt::PartiallyChecked ? 2 : 0);
        return;
    }
    if (value == 2)
        box->setTristate(true);
    box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

namespace {

bool IsRadio(const QWidget* w)
{
    if (auto* icon = dynamic_cast<const CIconButton*>(w))
        return icon->OnGetDlgCode() & DLGC_RADIOBUTTON;
    return qobject_cast<const QRadioButton*>(w) != nullptr;
}

bool StartsGroup(const QWidget* w)
{
    if (auto* icon = dynamic_cast<const CIconButton*>(w))
        return icon->GetStyle() & WS_GROUP;
    return w->property("lxControlStyle").toUInt() & LxControlStyle::Group;
}

// The radio buttons of the group that starts at `first`, in dialog order: icon buttons that
// took radio buttons' places belong to no Qt button group.
QList<QWidget*> RadioGroupFrom(QWidget* first)
{
    // `first` is taken without a test; after it the walk ends at the next group start or at the
    // first widget that is not a radio button. With the children icon, radio, label, radio and the
    // icon as `first`, the group is the first two. `first` must have a parent, which DDX_Radio
    // checks beforehand.
    QList<QWidget*> group;
    bool started = false;
    // The order of children() changes when a sibling is raised or lowered, and the indices follow
    // it.
    for (QObject* o : first->parentWidget()->children()) {
        if (!o->isWidgetType())
            continue;
        auto* w = static_cast<QWidget*>(o);
        if (w == first)
            started = true;
        else if (started && (StartsGroup(w) || !IsRadio(w)))
            break;
        if (started)
            group << w;
    }
    return group;
}

// The static cast holds because RadioGroupFrom adds only icon buttons and QRadioButtons after
// `first`, which is itself an icon button when DDX_Radio calls it.
bool IsChecked(const QWidget* w)
{
    if (auto* icon = dynamic_cast<const CIconButton*>(w))
        return icon->GetCheck() == 1;
    return static_cast<const QAbstractButton*>(w)->isChecked();
}

}  // namespace

void DDX_Radio(CDataExchange* pDX, int id, int& value)
{
    QWidget* control = pDX->PrepareCtrl(id);
    // An icon button in first place selects the walk over siblings; otherwise the Qt button group
    // decides the members and their order.
    if (dynamic_cast<CIconButton*>(control) && control->parentWidget()) {
        const QList<QWidget*> group = RadioGroupFrom(control);
        if (pDX->m_bSaveAndValidate) {
            value = -1;
            for (qsizetype i = 0; i < group.size(); ++i)
                if (IsChecked(group[i])) {
                    value = int(i);
                    break;
                }
            return;
        }
        for (qsizetype i = 0; i < group.size(); ++i) {
            if (auto* icon = dynamic_cast<CIconButton*>(group[i]))
                icon->SetCheck(i == value ? 1 : 0);
            else if (auto* radio = static_cast<QAbstractButton*>(group[i]); radio->isChecked() != (i == value)) {
                // Plain radio buttons beside icon buttons are unchecked as the icon buttons do.
                QButtonGroup* owner = radio->group();
                // Qt refuses to uncheck the checked button of an exclusive or auto-exclusive set,
                // so both settings are lifted for this one change and then restored.
                const bool exclusive = owner && owner->exclusive();
                const bool autoExclusive = radio->autoExclusive();
                if (exclusive)
                    owner->setExclusive(false);
                radio->setAutoExclusive(false);
                radio->setChecked(i == value);
                radio->setAutoExclusive(autoExclusive);
                if (exclusive)
                    owner->setExclusive(true);
            }
        }
        return;
    }
    auto* first = qobject_cast<QAbstractButton*>(control);
    if (!first)
        return;
    // Without a button group the button stands alone, so saving gives 0 or -1.
    const QList<QAbstractButton*> group = first->group() ? first->group()->buttons() : QList<QAbstractButton*>{first};
    if (pDX->m_bSaveAndValidate) {
        value = -1;
        for (qsizetype i = 0; i < group.size(); ++i)
            if (group[i]->isChecked()) {
                value = int(i);
                break;
            }
        return;
    }
    // An exclusive group cannot be emptied by unchecking its button.
    QButtonGroup* owner = first->group();
    const bool exclusive = owner && owner->exclusive();
    if (exclusive)
        owner->setExclusive(false);
    // In a button group of three, a value of 1 gives off, on, off; -1 or an index past the end
    // turns them all off.
    for (qsizetype i = 0; i < group.size(); ++i)
        group[i]->setChecked(i == value);
    if (exclusive)
        owner->setExclusive(true);
}

void DDX_LBIndex(CDataExchange* pDX, int id, int& value)
{
    auto* list = qobject_cast<QListWidget*>(pDX->PrepareCtrl(id));
    if (!list)
        return;
    if (pDX->m_bSaveAndValidate) {
        // A list's current row can be unselected, so the answer comes from the selection. If
        // several rows are selected, only the first item returned counts.
        const QList<QListWidgetItem*> selected = list->selectedItems();
        value = selected.isEmpty() ? -1 : list->row(selected.first());
        return;
    }
    if (value >= 0 && value < list->count()) {
        list->setCurrentRow(value);
    } else {
        list->clearSelection();
        list->setCurrentRow(-1);
    }
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& value)
{
    auto* combo = qobject_cast<QComboBox*>(pDX->PrepareCtrl(id));
    if (!combo)
        return;
    if (pDX->m_bSaveAndValidate)
        value = combo->currentIndex();
    else
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

void DDX_CBString(CDataExchange* pDX, int id, QString& value)
{
    auto* combo = qobject_cast<QComboBox*>(pDX->PrepareCtrl(id));
    if (!combo)
        return;
    if (pDX->m_bSaveAndValidate) {
        value = combo->currentText();
        return;
    }
    if (combo->isEditable()) {
        combo->setEditText(value);
        return;
    }
    // The first match in list order wins: "re" picks "Red" if it stands ahead of "Reset". An empty
    // value is a prefix of any entry and so picks entry 0.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).startsWith(value, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            return;
        }
}

namespace {

// What the user calls a control: the text of the label that hands it the focus, without its
// mnemonic and colon.
QString ControlName(QWidget* control)
{
    if (!control || !control->parentWidget())
        return QString();
    for (QLabel* label : control->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->buddy() != control)
            continue;
        QString text = label->text();
        // A single ampersand marks the mnemonic and goes; a doubled one stands for one. "&Width:"
        // ends as "Width"; in "R&&D" the pattern already drops the second ampersand, giving "R&D".
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        text.replace(QStringLiteral("&&"), QStringLiteral("&"));
        text = text.trimmed();
        if (text.endsWith(u':'))
            text.chop(1);
        return text;
    }
    return QString();
}

template <typename T>
void CheckRange(CDataExchange* pDX, T value, T minVal, T maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    const QString name = ControlName(pDX->LastControl());
    const QString range = QStringLiteral("Enter a whole number from %1 to %2.").arg(minVal).arg(maxVal);
    // The message has to come before Fail, which throws. The two-argument arg fills both places in
    // one pass, so a percent sequence in the label is not substituted.
    LxMessageBox::Show(name.isEmpty() ? range : QStringLiteral("%1: %2").arg(name, range), MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

}  // namespace

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) { CheckRange(pDX, value, minVal, maxVal); }

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) { CheckRange(pDX, value, minVal, maxVal); }
