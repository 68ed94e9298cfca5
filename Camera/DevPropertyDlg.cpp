#include "Camera/DevPropertyDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

CDevPropertyDlg::CDevPropertyDlg(const QString& caption, const QList<Property>& properties, QWidget* parent)
    : QDialog(parent), m_table(new QTableWidget(int(properties.size()), 2, this))
{
    setWindowTitle(caption);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < properties.size(); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem(properties.at(row).first));
        m_table->setItem(row, 1, new QTableWidgetItem(properties.at(row).second));
    }
    m_table->resizeColumnToContents(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    resize(480, 320);
}
