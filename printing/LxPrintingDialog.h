// The progress window of a print job (template 12850, modeless): the document, printer and
// port lines, the records, numbering and copies lines and the progress bar (0 to 100). Its
// Cancel sets the process-wide abort flag that the abort procedure reads.
#pragma once

#include "platform/framework/Dialog.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QString>

namespace LxPrintingItem {
constexpr int Title = 201, Printer = 202, Port = 203;
constexpr int Numbering = 12851, Copies = 12852, Records = 12853, Progress = 12854;
}  // namespace LxPrintingItem

class CLxPrintingDialog : public CDialog {
    DECLARE_DYNAMIC(CLxPrintingDialog)
public:
    static constexpr UINT kTemplate = 12850;

    // Clears the abort flag and creates the window.
    explicit CLxPrintingDialog(QWidget* parent = nullptr);
    ~CLxPrintingDialog() override;

    // The caption is the application's name; the window is centred on its parent.
    BOOL OnInitDialog() override;
    void SetItemText(int item, const QString& text);
    QString GetItemText(int item) const;
    void SetProgress(int position);
    int GetProgress() const;
    // The Cancel button: sets the abort flag, then ends the dialog.
    void OnCancel() override;

    // The dialog of the job under way, null outside a job.
    static CLxPrintingDialog* Current();
    static void SetCurrent(CLxPrintingDialog* dialog);
    static bool UserAbort();
    static void SetUserAbort(bool abort);

private:
    // The line or bar of the id; found once, since every page of a job sets them.
    QWidget* Item(int item) const;

    int m_position = 0;
    // When the bar last showed a new position.
    QElapsedTimer m_barShown;
    mutable QHash<int, QPointer<QWidget>> m_items;
};
