/*
 * Lists the offered formats in the order given, so a row number is also the index into the
 * caller's formats.
 */
#include "Camera/PinPropertyDlg.h"

CPinPropertyDlg::CPinPropertyDlg(const QList<Format>& formats, int current, QWidget* parent) : QDialog(parent)
{
    for (const Format& format : formats) {
        QString text = QStringLiteral("%1 x %2").arg(format.width).arg(format.height);
        // With 30000/1001 the row ends in ", 29.97/s"; a rate with a part that is not positive
        // leaves the size alone.
        if (format.rateNumerator > 0 && format.rateDenominator > 0)
            text += QStringLiteral(", %1/s").arg(
                QString::number(double(format.rateNumerator) / format.rateDenominator, 'g', 4));
        m_list.addItem(text);
    }
    if (current >= 0 && current < m_list.count())
        m_list.setCurrentRow(current);
    connect(&m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(&m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(&m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    m_layout.addWidget(&m_list);
    m_layout.addWidget(&m_buttons);
}

int CPinPropertyDlg::GetSelection() const
{
    return m_list.currentRow();
}
