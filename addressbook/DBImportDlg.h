// The last question before a CSV or contact-file import: a two-column grid of the address
// book's text fields and, beside each, the source field that fills it, chosen from a list.
// It proposes a mapping (a CSV file's column of the same name; for a contact file the
// fields that suit the book being filled) and on OK leaves it in the document's import
// field map, which the import follows.
//
// The grid is a table widget in the place of the template's placeholder: grid row 0 is its
// header, column 0 cannot be edited and column 1 is edited by a list of the choices.
#pragma once

#include "platform/framework/DialogHelp.h"

#include <QChar>
#include <QString>
#include <QStringList>

class CDBDocEx;
class QTableWidget;

class CDBImportDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CDBImportDlg)
public:
    static constexpr UINT IDD = 17124;
    enum Mode { CsvFile = 0, Outlook = 1 };

    CDBImportDlg(QWidget* parent, int mode);
    ~CDBImportDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_nBookCmd = 0;  // 40403-40407: the book being filled (Outlook mode)
    int m_nMode;
    QChar m_chDelimiter = QLatin1Char(',');  // CSV mode
    QString m_strPath;                       // CSV mode
    QString m_strChoices;                    // "(None)|..." as the list offers them
    CDBDocEx* m_pDoc = nullptr;              // not owned

    // The grid as the user sees it: rows with the header row, and the cells.
    int GetMapRows() const;
    QString GetMapText(int row, int col) const;
    // Column 1 of a row takes one of the choices, as if picked from its list; false for
    // any other cell or text.
    bool ChooseMapText(int row, const QString& choice);
    // The grid's cell can be edited by the user.
    bool IsMapCellEditable(int row, int col) const;
    QTableWidget* GetMapGrid() const { return m_wndMap; }

    // OK is enabled when a row from 1 on has a source other than "(None)".
    void UpdateOkButton();

private:
    void FillOutlook(const QStringList& names, QStringList& sources);
    void FillCsv(const QStringList& names, QStringList& sources, bool& opened);

    QTableWidget* m_wndMap = nullptr;
};
