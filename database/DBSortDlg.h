// The Sort dialog of the database grid: up to three keys, each a field of the grid's data
// columns (binary fields are not offered) with its direction. OK writes them to the
// document; the grid view then applies them.
#pragma once

#include "platform/framework/DialogHelp.h"

#include <QStringList>

class CDBDoc;
class CVSFlexGrid;
class QComboBox;

class CDBSortDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CDBSortDlg)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT kTemplate = 17101;

    CDBSortDlg(CDBDoc* doc, CVSFlexGrid* grid, QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    // Key k (0 to 2): its radios follow its box; OK needs one key.
    void UpdateControls(int key);

    int m_directions[3] = {0, 0, 0};  // 0 ascending, 1 descending
    QStringList m_names[3];

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnKey1Changed() { UpdateControls(0); }
    void OnKey2Changed() { UpdateControls(1); }
    void OnKey3Changed() { UpdateControls(2); }

private:
    CDBDoc* m_doc;
    CVSFlexGrid* m_grid;
    QComboBox* m_boxes[3] = {nullptr, nullptr, nullptr};
};
