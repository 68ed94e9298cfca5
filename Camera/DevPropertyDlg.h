// The camera's property page: what the capture framework knows about the device (its class
// and the properties its provider reports), read-only, captioned with the device's name.
#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QTableWidget;

class CDevPropertyDlg : public QDialog {
public:
    using Property = QPair<QString, QString>;
    CDevPropertyDlg(const QString& caption, const QList<Property>& properties, QWidget* parent = nullptr);

    QTableWidget* GetTable() const { return m_table; }

private:
    QTableWidget* m_table;
};
