/*
 * Lets the user choose the layout style folder, the camera and two printing and label options.
 * SetUp supplies the profile and the document and has to come before the dialog runs; either may
 * be null. OnInitDialog loads the folder and the camera list, the exchange moves values between
 * members and controls, and ApplyOptions stores folder, direct printing and camera from the
 * members.
 */
#include "app/CnOptionDlg.h"

#include "Camera/CapDS.h"
#include "layout/DataFolders.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/UserProfile.h"
#include "platform/FolderDialog.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>
#include <memory>

IMPLEMENT_DYNAMIC(CCnOptionDlg, CDialog)

namespace {

const QString kCameraSection = QStringLiteral("Layout Settings");
const QString kCameraEntry = QStringLiteral("ImpImgCameraNumber");
constexpr UINT kFolderTitleString = 1420;
// The camera library's limit on the names it hands out.
constexpr int kMaxCameras = 127;

}  // namespace

BEGIN_MESSAGE_MAP(CCnOptionDlg, CDialog)
    ON_COMMAND(CCnOptionDlg::kModify, OnModifyFolder)
    ON_CONTROL(CBN_SELCHANGE, CCnOptionDlg::kCamera, OnSelChangeCamera)
END_MESSAGE_MAP()

CCnOptionDlg::CCnOptionDlg(QWidget* parent) : CDialog(IDD, parent) {}

void CCnOptionDlg::SetUp(CUserProfile* profile, CLxDoc* doc)
{
    // Both pointers are only borrowed and must stay valid while the dialog uses them.
    m_pProfile = profile;
    m_pDoc = doc;
}

void CCnOptionDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // Looked up during the exchange, so FillCameraList can use the combo box only after the base
    // OnInitDialog has run.
    m_cboCamera = qobject_cast<QComboBox*>(GetDlgItem(kCamera));
    DDX_Text(pDX, kFolder, m_strTemplateFolder);
    // Bound straight to the profile's field, so an exchange that reads the controls changes the
    // profile without ApplyOptions.
    if (m_pProfile)
        DDX_Check(pDX, kKeepLabelType, m_pProfile->KeepLblTypeOnChgLay);
    DDX_Check(pDX, kDirectPrint, m_bDirectPrint);
}

BOOL CCnOptionDlg::OnInitDialog()
{
    // The folder goes into the edit with the first exchange.
    m_strTemplateFolder = GetDataFolder(LxDataKind::LayoutStyle);
    CDialog::OnInitDialog();
    FillCameraList();
    return TRUE;
}

void CCnOptionDlg::FillCameraList()
{
    m_nCamera = LxProfile::Instance().GetProfileInt(kCameraSection, kCameraEntry, 0);
    QStringList names;
    int count = 0;
    int current = m_nCamera;
    if (std::unique_ptr<CCapDS> capture = CCapDS::Create()) {
        capture->SetCamera(m_nCamera);
        const int listed = capture->GetCameraList(names, kMaxCameras, current);
        // Takes the smaller of the reported count and the names received, so names.at stays in
        // range: 3 reported with 2 names gives 2.
        count = std::min<int>(listed, int(names.size()));
    }
    if (!m_cboCamera)
        return;
    // Clearing and filling the box change its current index. Unblocked, those signals could run
    // OnSelChangeCamera and overwrite m_nCamera.
    const QSignalBlocker quiet(m_cboCamera);
    m_cboCamera->clear();
    if (count > 0) {
        m_nCamera = current;
        // A name the library could not read stays an empty entry, so that entries keep the
        // library's indexes.
        for (int i = 0; i < count; ++i)
            m_cboCamera->addItem(names.at(i));
    } else {
        // With no camera the single entry stands at index 0, and that is also the number
        // ApplyOptions would write.
        m_nCamera = 0;
        m_cboCamera->addItem(LxResourceStrings::LoadString(CnStr::None));
    }
    // A stored index past the list selects nothing, and stays what OK writes.
    m_cboCamera->setCurrentIndex(m_nCamera >= 0 && m_nCamera < m_cboCamera->count() ? m_nCamera : -1);
}

void CCnOptionDlg::OnSelChangeCamera()
{
    if (m_cboCamera)
        m_nCamera = m_cboCamera->currentIndex();
}

void CCnOptionDlg::OnModifyFolder()
{
    // Reads all the controls first. Otherwise the UpdateData(FALSE) below would put old member
    // values over what the user has typed or ticked since.
    UpdateData(TRUE);
    CFolderDialog browser(this);
    browser.path = m_strTemplateFolder.isEmpty() ? GetDataFolder(LxDataKind::LayoutStyle) : m_strTemplateFolder;
    const QString format = LxResourceStrings::LoadString(kFolderTitleString);
    // The placeholder is replaced as plain text, so the caption is never read as a format.
    if (!format.isEmpty())
        browser.title = QString(format).replace(QStringLiteral("%s"), GetLayoutStyleCaption());
    if (browser.DoModal() != IDOK || browser.path.isEmpty())
        return;
    m_strTemplateFolder = browser.path;
    UpdateData(FALSE);
}

void CCnOptionDlg::ApplyOptions()
{
    // Without a document the folder is saved with a null printer.
    const CLayoutSheet* sheet = m_pDoc ? m_pDoc->GetCurrentSheet() : nullptr;
    SaveLayoutStyleFolder(sheet ? sheet->printer : nullptr, m_strTemplateFolder);

    CLayoutSheet::Settings& settings = CLayoutSheet::GetSettings();
    // Must come before the new value is stored, or the two would always be equal. Comparing both
    // with 0 makes any two nonzero values count as the same.
    if ((m_bDirectPrint != 0) != (settings.directPrint != 0))
        settings.directPrintChosen = TRUE;
    settings.directPrint = m_bDirectPrint;

    LxProfile::Instance().WriteProfileInt(kCameraSection, kCameraEntry, m_nCamera);
}
