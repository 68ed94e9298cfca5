/*
 * Creates a dialog's child widgets from a template. The constructor settles the font and derives
 * from it the base units, with which ToPixels converts template rectangles. Build then walks the
 * controls in order: CreateControl picks a widget by kind, PlaceControl sizes it, and the number,
 * style and state are applied. Spin boxes, radio groups and label mnemonics depend on neighbouring
 * controls, so the template's order matters as much as its contents.
 */
#include "platform/framework/LxDialogBuilder.h"

#include "platform/LxControlId.h"
#include "platform/LxMath.h"
#include "platform/LxResources.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTreeWidget>

using Control = LxDialogTemplate::Control;
namespace Style = LxControlStyle;

namespace {

// Controls a label's mnemonic can hand the focus to.
bool TakesFocus(LxControlKind kind)
{
    // Kinds not listed count as taking the focus, custom controls among them, so a new kind that
    // is only for display has to be added here.
    switch (kind) {
    case LxControlKind::Static:
    case LxControlKind::GroupBox:
    case LxControlKind::Picture:
    case LxControlKind::OwnerDrawStatic:
    case LxControlKind::EtchedLine:
    case LxControlKind::ProgressBar:
        return false;
    default:
        return true;
    }
}

bool HasMnemonic(const QString& text)
{
    // A doubled ampersand stands for a literal one and is stepped over as a pair: "A && B" has no
    // mnemonic, "&Name" has one. An ampersand at the very end marks nothing, and the loop's bound
    // keeps text[i + 1] inside the string.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return true;
        ++i;
    }
    return false;
}

Qt::Alignment TextAlignment(const Control& c)
{
    // Centre is tested first, so it wins when both bits are set.
    if (c.style & Style::Centre)
        return Qt::AlignHCenter;
    if (c.style & Style::Right)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

QWidget* CreateLabel(const Control& c, QWidget* host)
{
    auto* label = new QLabel(c.text, host);
    label->setAlignment(TextAlignment(c) | Qt::AlignTop);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (c.style & Style::Border)
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
    return label;
}

QWidget* CreatePicture(const Control& c, QWidget* host)
{
    auto* label = new QLabel(host);
    // The number is tried as a bitmap first and then as an icon. If neither loads, the label stays
    // empty but still takes its place, number and geometry.
    QImage image = LxResources::LoadBitmap(c.imageId);
    if (image.isNull())
        image = LxResources::LoadIconImage(c.imageId, 32);
    if (!image.isNull())
        label->setPixmap(QPixmap::fromImage(image));
    return label;
}

QWidget* CreateEdit(const Control& c, QWidget* host)
{
    if (c.style & Style::MultiLine) {
        auto* edit = new QPlainTextEdit(host);
        edit->setReadOnly(c.style & Style::ReadOnly);
        // Tab moves on to the next control instead of entering a tab character.
        edit->setTabChangesFocus(true);
        if (!(c.style & Style::VScroll))
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return edit;
    }
    auto* edit = new QLineEdit(c.text, host);
    edit->setReadOnly(c.style & Style::ReadOnly);
    if (c.style & Style::Password)
        edit->setEchoMode(QLineEdit::Password);
    // The pattern takes digits only, with no sign, and also the empty text, so the field can be
    // cleared.
    if (c.style & Style::Number)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setAlignment(TextAlignment(c) | Qt::AlignVCenter);
    if (!(c.style & Style::Border))
        edit->setFrame(false);
    return edit;
}

QWidget* CreateCombo(const Control& c, QWidget* host)
{
    auto* combo = new QComboBox(host);
    // A drop-down list picks only; a drop-down also takes typed text.
    combo->setEditable(!(c.style & Style::DropDownList) && (c.style & Style::DropDown));
    // Text typed into an editable combo is not added to its list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

QWidget* CreateList(const Control& c, QWidget* host)
{
    auto* list = new QListWidget(host);
    list->setSortingEnabled(c.style & Style::Sorted);
    if (!(c.style & Style::Border))
        list->setFrameShape(QFrame::NoFrame);
    return list;
}

// One widget class serves both kinds: a list view shows the column header and no expanders, a tree
// the reverse.
QWidget* CreateTree(const Control& c, QWidget* host, bool listView)
{
    auto* tree = new QTreeWidget(host);
    tree->setRootIsDecorated(!listView);
    tree->setHeaderHidden(!listView);
    if (!(c.style & Style::Border))
        tree->setFrameShape(QFrame::NoFrame);
    return tree;
}

// An up-down control steps the number in the edit before it, as its arrows are all it shows
// of itself.
void BindSpin(QSpinBox* spin, QLineEdit* buddy)
{
    // Stepping from 7 to 8 writes "8" into the edit. Its textChanged then sets the spin box to 8
    // again, which changes nothing, so the exchange ends there.
    QObject::connect(spin, &QSpinBox::valueChanged, buddy, [buddy](int value) {
        if (buddy->text().toInt() != value)
            buddy->setText(QString::number(value));
    });
    QObject::connect(buddy, &QLineEdit::textChanged, spin, [spin](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        // Empty or non-numeric text leaves the spin box at its last value.
        if (ok) {
            // Without the blocker a clamped value would come back and overwrite what is being
            // typed: "150" sets a spin box with range 0 to 100 to 100, and its valueChanged would
            // turn the edit's text into "100".
            const QSignalBlocker quiet(spin);
            spin->setValue(value);
        }
    });
}

QWidget* CreateButton(const Control& c, QWidget* host)
{
    auto* button = new QPushButton(c.text, host);
    button->setAutoDefault(true);
    button->setDefault(c.kind == LxControlKind::DefPushButton);
    return button;
}

}  // namespace

// Only a reference to the template is kept, and Build reads it later, so the template must outlive
// the builder.
LxDialogBuilder::LxDialogBuilder(const LxDialogTemplate& dialogTemplate)
    : m_template(dialogTemplate), m_font(QApplication::font())
{
    if (!m_template.fontName.isEmpty())
        m_font.setFamily(m_template.fontName);
    if (m_template.fontSize > 0)
        m_font.setPointSize(m_template.fontSize);
    const QFontMetrics metrics(m_font);
    // The 52 letters' width is halved with rounding to give the mean: 350 pixels give 350 / 26 =
    // 13, then (13 + 1) / 2 = 7. The lower bound of 1 keeps a degenerate font from reducing all
    // sizes to zero.
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_base = {std::max(1, (letters / 26 + 1) / 2), std::max(1, metrics.height())};
}

QRect LxDialogBuilder::ToPixels(const LxRect& du) const
{
    // The edges are converted, not the width and height, so two controls that share an edge in
    // dialog units also share it in pixels. With a base width of 6, left 10 and right 60 become 15
    // and 90, a width of 75.
    const int left = MulDiv(du.left, m_base.cx, 4);
    const int top = MulDiv(du.top, m_base.cy, 8);
    const int right = MulDiv(du.right, m_base.cx, 4);
    const int bottom = MulDiv(du.bottom, m_base.cy, 8);
    // A rectangle whose edges are reversed gets size 0 instead of a negative one.
    return QRect(QPoint(left, top), QSize(std::max(0, right - left), std::max(0, bottom - top)));
}

void LxDialogBuilder::Build(QWidget* host) const
{
    // The font has to be set before any control is made: the children inherit it, and PlaceControl
    // asks a combo for its size hint, which depends on it.
    host->setFont(m_font);
    const QRect frame = ToPixels(m_template.rect);
    // Only the size is taken from the template's rectangle; the host's position is left alone.
    host->resize(frame.size());

    // These three carry state from one control to the next: the open radio group, the label still
    // waiting for its control, and the widget just before.
    QButtonGroup* radios = nullptr;
    QLabel* pendingBuddy = nullptr;
    QWidget* previous = nullptr;
    for (const Control& c : m_template.controls) {
        QWidget* w = CreateControl(c, host);
        auto* spin = qobject_cast<QSpinBox*>(w);
        auto* edit = qobject_cast<QLineEdit*>(previous);
        // A spin box is bound only when the control directly before it is a single-line edit; a
        // multi-line edit fails the cast.
        if (spin && edit)
            BindSpin(spin, edit);
        previous = w;
        LxControlId::Set(w, int(c.id));
        // Controls that later take a template control's place read its style from here.
        w->setProperty("lxControlStyle", uint(c.style));
        w->setObjectName(QString::number(c.id));
        w->setGeometry(PlaceControl(c, w));
        if (c.style & Style::Disabled)
            w->setEnabled(false);
        // Only the Tab part of the policy is removed, so a control that takes the focus by a click
        // still does.
        if (!(c.style & Style::TabStop) && (w->focusPolicy() & Qt::TabFocus))
            w->setFocusPolicy(Qt::FocusPolicy(w->focusPolicy() & ~Qt::TabFocus));
        w->setVisible(!(c.style & Style::Hidden));

        // The old group is closed before the radio test, so a radio button that itself has the
        // Group bit opens a new one. With the bit on A and C, the radios A, B, C, D form the
        // groups A, B and C, D.
        if (c.style & Style::Group)
            radios = nullptr;
        if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            if (!radios) {
                radios = new QButtonGroup(host);
                radios->setExclusive(true);
            }
            // Radio buttons with the same parent are exclusive among themselves by default, and
            // here all share the host; the button group alone is to decide.
            radio->setAutoExclusive(false);
            radios->addButton(radio);
        }

        // Controls that take no focus are passed over while a label waits. If a second label with
        // a mnemonic comes first, it replaces the waiting one, which then gets no buddy.
        if (pendingBuddy && TakesFocus(c.kind)) {
            pendingBuddy->setBuddy(w);
            pendingBuddy = nullptr;
        }
        if (c.kind == LxControlKind::Static && HasMnemonic(c.text))
            pendingBuddy = static_cast<QLabel*>(w);
    }
}

QRect LxDialogBuilder::PlaceControl(const Control& c, const QWidget* w) const
{
    // For a combo with a 100 pixel template height and a 22 pixel size hint the result is 22
    // pixels. The smaller value is taken, so a template height below the hint is kept, and a combo
    // with neither drop-down bit keeps its full height.
    QRect rect = ToPixels(c.rect);
    // A drop-down combo's template height is that of its open list; closed it is one line.
    if (c.kind == LxControlKind::ComboBox && (c.style & (Style::DropDown | Style::DropDownList)))
        rect.setHeight(std::min(rect.height(), w->sizeHint().height()));
    return rect;
}

QWidget* LxDialogBuilder::CreateControl(const Control& c, QWidget* host) const
{
    switch (c.kind) {
    case LxControlKind::Static:
        return CreateLabel(c, host);
    case LxControlKind::GroupBox:
        return new QGroupBox(c.text, host);
    case LxControlKind::PushButton:
    case LxControlKind::DefPushButton:
        return CreateButton(c, host);
    case LxControlKind::CheckBox:
        return new QCheckBox(c.text, host);
    case LxControlKind::RadioButton:
        return new QRadioButton(c.text, host);
    case LxControlKind::Edit:
        return CreateEdit(c, host);
    case LxControlKind::ComboBox:
        return CreateCombo(c, host);
    case LxControlKind::ListBox:
        return CreateList(c, host);
    case LxControlKind::TreeView:
        return CreateTree(c, host, false);
    case LxControlKind::ListView:
        return CreateTree(c, host, true);
    case LxControlKind::ProgressBar:
        return new QProgressBar(host);
    case LxControlKind::Spin: {
        auto* spin = new QSpinBox(host);
        // This is the starting range, and numbers typed into a bound edit are clamped to it.
        spin->setRange(0, 100);
        return spin;
    }
    case LxControlKind::Picture:
        return CreatePicture(c, host);
    case LxControlKind::EtchedLine: {
        auto* line = new QFrame(host);
        line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        return line;
    }
    // These kinds leave the switch and get a bare widget, so Build can number and place them like
    // the others.
    case LxControlKind::OwnerDrawStatic:
    case LxControlKind::Custom:
        break;
    }
    // Drawn by the dialog itself or replaced by the dialog's own control class.
    auto* plain = new QWidget(host);
    // The class name travels as a property, so that code holding only the widget can still read
    // it.
    if (!c.className.isEmpty())
        plain->setProperty("className", c.className);
    return plain;
}
