// The second question of the CSV import: which character separates the fields and whether
// the first line holds the field names, with a preview of the file's first 21 records split
// as the import will split them. The file stays open while the dialog is shown; every change
// of the delimiter or of the header choice reads the preview again from its start.
//
// The preview grid is a table widget in the place of the template's placeholder; row 0 is
// fixed (shown as the header) when the first line holds the names.
#pragma once

#include "platform/framework/DialogHelp.h"

#include <QChar>
#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

class QComboBox;
class QTableWidget;

class CDBDelimiterReplaceDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CDBDelimiterReplaceDlg)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT IDD = 17106;
    static constexpr int kPreviewRecords = 21;

    explicit CDBDelimiterReplaceDlg(QWidget* parent = nullptr);
    ~CDBDelimiterReplaceDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Reads up to `count` records from the start of the file, split at the delimiter as the
    // contact import splits them. False when the file cannot be read.
    static bool ReadRecords(QFile& file, QChar delimiter, int count, std::vector<QStringList>& records);

    // Results, and m_strPath and m_bFirstLineNames set by the caller.
    QChar m_chDelimiter = QLatin1Char(',');
    int m_bFirstLineNames = TRUE;
    QString m_strResultPath;
    QString m_strPath;
    QString m_strResultTitle;

    // The preview as the grid shows it: rows (fixed row included) and cells.
    int GetPreviewRows() const { return int(m_preview.size()); }
    int GetPreviewFixedRows() const { return m_fixedRows; }
    int GetPreviewCols() const { return m_previewCols; }
    QString GetPreviewText(int row, int col) const;
    QComboBox* GetDelimiterBox() const { return m_wndDelimiter; }

    void OnDelimiterSelChange();
    // The combo box's text was typed.
    void OnDelimiterEditChange();
    void OnFirstLineNames();
    void RefreshPreview(QChar delimiter);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // The character of the list's selected position.
    QChar SelectedDelimiter() const;
    void EnableOk(bool enable);
    void ShowPreview();

    QFile m_file;
    QComboBox* m_wndDelimiter = nullptr;
    QTableWidget* m_wndPreview = nullptr;
    QString m_strFileTitle;
    int m_bCustomDelimiter = FALSE;
    int m_bTyped = FALSE;
    std::vector<QStringList> m_preview;
    int m_fixedRows = 0;
    int m_previewCols = 1;
};
