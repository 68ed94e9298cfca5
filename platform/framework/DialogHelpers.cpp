/*
 * Helpers that dialogs apply to their widgets: pairing control ids with help ids, marking a dialog
 * for context help, naming a help file, and adjusting combo boxes and the OK button. The
 * context-help mark is a dynamic property shared by AddContextHelpStyle and HasContextHelpStyle,
 * and BuildHelpIdTable consults it to decide whether missing help ids are derived.
 */
#include "platform/framework/DialogHelpers.h"

#include "platform/LxControlId.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/Dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QStyle>
#include <QVariant>

namespace {
constexpr const char* kContextHelp = "contextHelp";
constexpr const char* kHelpId = "helpId";
}

void BuildHelpIdTable(const QWidget* dialog, std::vector<DWORD>& table)
{
    // The result is a flat list of id and help-id pairs closed by a pair of zeros, which is
    // present even for a null dialog.
    table.clear();
    table.reserve(20);
    if (!dialog) {
        table.insert(table.end(), {0, 0});
        return;
    }
    const auto* owner = dynamic_cast<const CDialog*>(dialog);
    const DWORD dialogHelpId = owner ? owner->m_nIDHelp : 0;
    const bool contextHelp = HasContextHelpStyle(dialog);
    for (const QObject* child : dialog->children()) {
        const auto* control = qobject_cast<const QWidget*>(child);
        if (!control || control->isWindow())
            continue;
        const int id = LxControlId::Get(control);
        if (id == LxControlId::None || id == 0 || id == IDOK || id == IDCANCEL)
            continue;
        DWORD helpId = control->property(kHelpId).toUInt();
        // A control's own helpId property wins. Otherwise, without the context-help style, the id
        // is derived with the dialog's number in the upper half: dialog 100 (0x64) and control
        // 1000 (0x3E8) give 0x806403E8.
        if (!helpId && !contextHelp)
            helpId = ((dialogHelpId + 0x8000u) << 16) + DWORD(id);
        if (!helpId)
            continue;
        table.push_back(DWORD(id));
        table.push_back(helpId);
    }
    table.insert(table.end(), {0, 0});
    table.shrink_to_fit();
}

bool HasContextHelpStyle(const QWidget* dialog)
{
    return dialog && (dialog->property(kContextHelp).toBool()
                      || (dialog->isWindow() && dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint)));
}

void AddContextHelpStyle(QWidget* dialog)
{
    if (!dialog)
        return;
    // The property also marks a dialog embedded in another widget, which gets no title bar button.
    dialog->setProperty(kContextHelp, true);
    if (dialog->isWindow() && !dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint)) {
        // Changing the flags hides a shown window; show it again as it was.
        const bool visible = dialog->isVisible();
        dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, true);
        if (visible)
            dialog->show();
    }
}

QString GetPrefixedHelpPath(const QString& helpFilePath)
{
    if (helpFilePath.isEmpty())
        return {};
    // Without a slash lastIndexOf gives -1, so the letter goes to the front: "app.hlp" becomes
    // "Qapp.hlp", and "help/app.hlp" becomes "help/Qapp.hlp".
    const qsizetype slash = helpFilePath.lastIndexOf(u'/');
    QString path = helpFilePath;
    path.insert(slash + 1, u'Q');
    return path;
}

void FillComboFromString(QComboBox* combo, UINT stringId)
{
    QString text;
    if (!combo || !LxResourceStrings::LoadString(stringId, text))
        return;
    // Clearing waits until the string has loaded, so a missing string leaves the old entries in
    // place.
    combo->clear();
    const QStringList parts = LxResourceStrings::SplitList(text, u'|');
    for (qsizetype i = 0; i < parts.size(); ++i)
        combo->addItem(parts[i], QVariant(int(i)));
}

void SetComboDroppedWidth(QComboBox* combo)
{
    if (!combo)
        return;
    const QFontMetrics metrics(QApplication::font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
    const int scrollBar = combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo);
    combo->view()->setMinimumWidth(widest + scrollBar + 10);
}

void EnableOkButton(QWidget* dialog, BOOL enable)
{
    QWidget* ok = LxControlId::Find(dialog, IDOK);
    if (!ok)
        return;
    // Focus is moved while the button is still enabled, so that Cancel is preferred over whatever
    // comes next in the tab order.
    if (!enable && ok->window()->focusWidget() == ok) {
        QWidget* next = LxControlId::Find(dialog, IDCANCEL);
        if (!next || !next->isEnabled()) {
            next = ok->nextInFocusChain();
            // The focus chain is circular, so coming back to `ok` means no other widget qualifies,
            // and no focus is set. isVisibleTo also works before the dialog is shown.
            while (next != ok && !(next->isEnabled() && next->isVisibleTo(dialog) && (next->focusPolicy() & Qt::TabFocus)))
                next = next->nextInFocusChain();
        }
        if (next != ok)
            next->setFocus(Qt::TabFocusReason);
    }
    ok->setEnabled(enable);
}
