// The progress of a print job: the document, printer and port lines, the records, numbering
// and copies lines and the progress bar (0 to 100). Its Cancel sets the process-wide abort
// flag that the abort procedure reads.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

#include <map>

namespace LxPrintingItem {
constexpr int Title = 201, Printer = 202, Port = 203;
constexpr int Numbering = 12851, Copies = 12852, Records = 12853, Progress = 12854;
}  // namespace LxPrintingItem

class CLxPrintingDialog {
public:
    // Clears the abort flag.
    CLxPrintingDialog();
    ~CLxPrintingDialog();
    CLxPrintingDialog(const CLxPrintingDialog&) = delete;
    CLxPrintingDialog& operator=(const CLxPrintingDialog&) = delete;

    void SetItemText(int item, const QString& text) { m_texts[item] = text; }
    QString GetItemText(int item) const;
    void SetProgress(int position) { m_position = position; }
    int GetProgress() const { return m_position; }
    // The Cancel button.
    void OnCancel();

    // The dialog of the job under way, null outside a job.
    static CLxPrintingDialog* Current();
    static void SetCurrent(CLxPrintingDialog* dialog);
    static bool UserAbort();
    static void SetUserAbort(bool abort);

private:
    std::map<int, QString> m_texts;
    int m_position = 0;
};
