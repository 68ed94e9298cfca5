// The camera's property page: what the capture framework knows about the device (the
// properties its provider reports), read-only, captioned with the device's name.
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QList>
#include <QPair>
#include <QString>
#include <QTableWidget>
#include <QVBoxLayout>

class CDevPropertyDlg : public QDialog {
public:
    using Property = QPair<QString, QString>;
    CDevPropertyDlg(const QString& caption, const QList<Property>& properties, QWidget* parent = nullptr);

    const QTableWidget* GetTable() const { return &m_table; }

private:
    QVBoxLayout m_layout{this};
    QTableWidget m_table{this};
    QDialogButtonBox m_buttons{QDialogButtonBox::Close, this};
};
