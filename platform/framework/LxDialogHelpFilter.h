// The help side of a dialog or property page, watching the window's events: control
// tooltips and status texts from the string table by control id, F1 and the caption's help
// button (consumed; Shift+F1 in a dialog on a bar asks the main window for context help),
// and no context menu of the dialog's own.
#pragma once

#include "platform/LxTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

// What a tooltip shows: the control it belongs to and the text, at most 79 characters.
struct LxToolTipText {
    static constexpr int BufferSize = 80; // characters, with room for the end mark

    QWidget* control = nullptr;
    int controlId = 0;
    QString text;
};

class LxDialogHelpFilter : public QObject {
public:
    using ShownHook = std::function<void(int controlId, LxToolTipText& notify)>;

    // Watches `dialog`; `shown` runs after each tip is filled.
    explicit LxDialogHelpFilter(QWidget* dialog, ShownHook shown = {});

    // The common opening of dialogs and pages: the context-help style, tooltips on or off,
    // and the help-id table built unless disabled or built before.
    void InitDialog(BOOL toolTips, BOOL noHelpTable, std::vector<DWORD>& helpIds);

    void EnableToolTips(bool enable) { m_toolTips = enable; }
    bool ToolTipsEnabled() const { return m_toolTips; }

    // Fills the tip of the control with this id from its string and puts the first part in
    // the main window's status bar; false when the string is absent (no tip).
    bool GetToolTipText(QWidget* control, LxToolTipText& notify) const;
    // The tip went away: the status bar shows the idle text again.
    static void OnToolTipPop();
    // Help was asked for in the dialog.
    void OnHelp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ShowToolTip(QEvent* event);

    QWidget* m_dialog;
    ShownHook m_shown;
    bool m_toolTips = false;
    QPointer<QWidget> m_tipLabel; // the tooltip window we watch for hiding
};
