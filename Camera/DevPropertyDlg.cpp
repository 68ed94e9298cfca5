/*
 * Shows a list of name and value pairs in a read-only table of two columns, filled once in the
 * constructor, with a Close button below.
 */
#include "Camera/DevPropertyDlg.h"

#include <QHeaderView>

CDevPropertyDlg::CDevPropertyDlg(const QString& caption, const QList<Property>& properties, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    m_table.setRowCount(int(properties.size()));
    m_table.setColumnCount(2);
    m_table.horizontalHeader()->hide();
    m_table.verticalHeader()->hide();
    m_table.horizontalHeader()->setStretchLastSection(true);
    m_table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < properties.size(); ++row) {
        // The table owns its items.
        m_table.setItem(row, 0, new QTableWidgetItem(properties.at(row).first));
        m_table.setItem(row, 1, new QTableWidgetItem(properties.at(row).second));
    }
    // Measured after the rows are filled, since the width follows the longest name; the second
    // column takes the remaining space.
    m_table.resizeColumnToContents(0);
    // Close has the reject role, so this one signal ends the page.
    connect(&m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_layout.addWidget(&m_table);
    m_layout.addWidget(&m_buttons);
    resize(480, 320);
}
