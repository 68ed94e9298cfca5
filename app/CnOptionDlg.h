// The Options dialog: the layout-style folder of the current printer model, the camera for
// contact photos, whether the label type stays when another layout style is chosen, and
// direct output to the printer driver. It edits a working copy of the settings record; the
// owner copies that back, and calls ApplyOptions, only after OK.
#pragma once

#include "platform/framework/Dialog.h"

#include <QString>

class CLxDoc;
class CUserProfile;
class QComboBox;

class CCnOptionDlg : public CDialog {
    DECLARE_DYNAMIC(CCnOptionDlg)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT IDD = 1000;
    static constexpr int kFolder = 1001, kModify = 1002, kCamera = 1003, kKeepLabelType = 1004, kDirectPrint = 1005;

    explicit CCnOptionDlg(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;

    // The working copy of the settings record and the document whose current sheet names the
    // printer model (may be null); neither is owned.
    virtual void SetUp(CUserProfile* profile, CLxDoc* doc);
    // Stores what OK accepted: the folder (an empty one keeps the stored folder), the
    // direct-print setting (marked as the user's choice when it changed) and the camera.
    virtual void ApplyOptions();

    void OnModifyFolder();
    void OnSelChangeCamera();

    QComboBox* m_cboCamera = nullptr;
    QString m_strTemplateFolder;
    BOOL m_bDirectPrint = FALSE;
    int m_nCamera = 0;
    CUserProfile* m_pProfile = nullptr;
    CLxDoc* m_pDoc = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void FillCameraList();
};
