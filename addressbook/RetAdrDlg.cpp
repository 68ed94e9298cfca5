/*
 * Edits the user's return address, a text and an image path, with a preview of the image.
 * OnInitDialog loads both strings from the profile, DoDataExchange moves them between members and
 * controls, and OnOK alone writes them back, so leaving the dialog otherwise stores nothing. The
 * image buttons change the path member first and then refresh the controls from the members.
 */
#include "addressbook/RetAdrDlg.h"

#include "addressbook/ImageData.h"
#include "platform/LxProfile.h"

#include <QEvent>
#include <QPlainTextEdit>

IMPLEMENT_DYNAMIC(CRetAdrDlg, CDialogHelp)

namespace {
const QString kRetAdrSection = QStringLiteral("Settings\\ReturnAddress");
const QString kTextData = QStringLiteral("TextData");
const QString kImgPath = QStringLiteral("ImgPath");
}  // namespace

BEGIN_MESSAGE_MAP(CRetAdrDlg, CDialogHelp)
    ON_COMMAND(CRetAdrDlg::kModify, OnModifyImage)
    ON_COMMAND(CRetAdrDlg::kDelete, OnDeleteImage)
END_MESSAGE_MAP()

CRetAdrDlg::CRetAdrDlg(QWidget* parent) : CDialogHelp(IDD, parent) {}

void CRetAdrDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    // The text keeps the line ends the profile has always held.
    if (m_editText) {
        // The edit control separates lines with LF alone and the member with CR LF, so each
        // direction converts.
        if (pDX->m_bSaveAndValidate)
            m_strText = m_editText->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        else
            m_editText->setPlainText(QString(m_strText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    DDX_Text(pDX, kPath, m_strImagePath);
}

BOOL CRetAdrDlg::OnInitDialog()
{
    m_editText = qobject_cast<QPlainTextEdit*>(GetDlgItem(kText));
    if (m_editText)
        m_editText->installEventFilter(this);
    m_wndPicture.SubclassDlgItem(kPicture, this);
    const LxProfile& profile = LxProfile::Instance();
    m_strText = profile.GetProfileString(kRetAdrSection, kTextData, QString());
    m_strImagePath = profile.GetProfileString(kRetAdrSection, kImgPath, QString());
    // A path whose file is gone is told once here; it stays stored until changed.
    if (!m_strImagePath.isEmpty())
        m_wndPicture.LoadImage(&m_strImagePath);
    // The base call comes after the members are filled and m_editText is found, as nothing below
    // passes the loaded values to the controls.
    CDialogHelp::OnInitDialog();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    return TRUE;
}

bool CRetAdrDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == m_editText)
        OnKillFocusText();
    return CDialogHelp::eventFilter(watched, event);
}

void CRetAdrDlg::OnKillFocusText()
{
    // Typed text reaches m_strText when the field loses focus. The image buttons call
    // UpdateData(FALSE), which rewrites the text field too, and would otherwise bring back older
    // text.
    UpdateData(TRUE);
}

void CRetAdrDlg::OnModifyImage()
{
    if (m_wndPicture.LoadImage(nullptr)) {
        // The path is taken only after a successful load; a failed one keeps the old path and
        // picture.
        m_strImagePath = m_wndPicture.m_pImage->m_strOriginalName;
        UpdateData(FALSE);
    }
    update();
    m_wndPicture.update();
}

void CRetAdrDlg::OnDeleteImage()
{
    m_strImagePath.clear();
    m_wndPicture.DeleteImage();
    UpdateData(FALSE);
    update();
}

void CRetAdrDlg::OnOK()
{
    // A failed exchange leaves the dialog open and the profile unchanged.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
    LxProfile& profile = LxProfile::Instance();
    profile.WriteProfileString(kRetAdrSection, kTextData, m_strText);
    profile.WriteProfileString(kRetAdrSection, kImgPath, m_strImagePath);
}
