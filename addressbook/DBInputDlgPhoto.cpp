// The contact form's photo: the commands that take a photo from a file or a camera, adjust
// its enhancement and delete it, the painting of the photo frame and the mouse over it.
#include "addressbook/CameraDialog.h"
#include "addressbook/ContactPhoto.h"
#include "addressbook/DBDocEx.h"
#include "addressbook/DBInputDlg.h"
#include "addressbook/PhotoDialog.h"
#include "Camera/CapDS.h"
#include "database/DBCtl.h"
#include "graphics/BitmapObj.h"
#include "graphics/ImageFileHelpers.h"
#include "graphics/ImageFileLoader.h"
#include "graphics/PreparedImage.h"
#include "layout/UserProfile.h"
#include "platform/LxMenuTemplate.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResources.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/LxCommandRegistry.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QFileInfo>
#include <QMenu>

#include <memory>

namespace {

constexpr UINT IDS_NO_CAMERA = 21100;
constexpr UINT kPhotoMenu = 223;
// These are the values ImpImgFromCamera is set to here; the code that reads it treats anything
// other than 1 as the file choice.
constexpr int kFromFile = 0, kFromCamera = 1;

RECT PictureRect() { return RECT(0, 0, CDBInputDlg::kPhotoSide, CDBInputDlg::kPhotoSide); }

}  // namespace

// bytes is emptied first and filled only on success, so a false result always leaves it empty. A
// stored photo of zero length counts as no photo.
bool CDBInputDlg::ReadPhoto(QByteArray& bytes, int& imageKind)
{
    bytes.clear();
    imageKind = 0;
    CDBDocEx* doc = GetDocument();
    if (!doc || !doc->GetCtl())
        return false;
    std::vector<uint8_t> raw;
    if (!doc->LoadPhoto(raw, imageKind) || raw.empty())
        return false;
    // The bytes are copied because raw is gone when the function returns.
    bytes = QByteArray(reinterpret_cast<const char*>(raw.data()), qsizetype(raw.size()));
    return true;
}

// Empty bytes are passed on as a null pointer with length 0, which is how OnDeletePhoto removes a
// photo. The toolbar and frame are refreshed only after the save succeeded.
bool CDBInputDlg::StorePhoto(const QByteArray& bytes, int imageKind)
{
    CDBDocEx* doc = GetDocument();
    if (!doc || !doc->GetCtl())
        return false;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (!doc->SavePhoto(bytes.isEmpty() ? nullptr : data, int(bytes.size()), imageKind))
        return false;
    UpdateNavigation();
    if (QWidget* frame = GetDlgItem(kPhotoFrame))
        frame->update();
    return true;
}

void CDBInputDlg::OnImage()
{
    if (GetUserProfile().ImpImgFromCamera == kFromCamera)
        OnImageFromCamera();
    else
        OnImageFromFile();
}

void CDBInputDlg::OnImageFromFile()
{
    // Typed text goes into the row before the photo does, and it is saved even if the file choice
    // is then cancelled.
    SaveContact();
    QString path;
    if (!ChooseImageFile(path, true))
        return;
    CImageFileLoader loader(path, true);
    // The photo is the loaded block at its own length: neither the file's size on disk nor a
    // header's claim decides how many bytes are stored.
    const QByteArray data = loader.Load(true);
    if (data.isEmpty()) {
        // A picture over the size limit is a good file that this program cannot hold.
        if (loader.TooLarge())
            LxMessageBox::ShowId(CnStr::NotEnoughMemory, MB_OK | MB_ICONEXCLAMATION, this);
        else
            LxMessageBox::ShowFormat(CnStr::UnreadablePicture, {QFileInfo(path).fileName()}, MB_OK, this);
        return;
    }
    StorePhoto(ContactPhoto::FitForStoring(data), 0);
    // Reached only after a picture was loaded, so a cancelled choice or an unreadable file keeps
    // the source remembered before.
    GetUserProfile().ImpImgFromCamera = kFromFile;
}

void CDBInputDlg::OnImageFromCamera()
{
    SaveContact();
    {
        // This object only answers whether a camera exists. The inner block ends its life before
        // the camera dialog is created.
        std::unique_ptr<CCapDS> capture = CCapDS::Create();
        QStringList names;
        int current = 0;
        if (!capture || capture->GetCameraList(names, 1, current) <= 0) {
            LxMessageBox::ShowId(IDS_NO_CAMERA, MB_OK, this);
            return;
        }
    }
    // Both dialogs below work on this one picture through a pointer. It is declared before them so
    // that it outlives them.
    CBitmapObj picture(PictureRect());
    // The camera stays open until the photo has been checked.
    CCameraDialog take(this);
    take.m_pPicture = &picture;
    if (take.DoModal() != IDOK)
        return;
    int32_t enhanced = 0;
    CPhotoDialog check(this);
    check.m_pPicture = &picture;
    check.m_pEnhanced = &enhanced;
    // Cancelling the check stores nothing and leaves the remembered source as it was.
    if (check.DoModal() != IDOK)
        return;
    if (picture.GetDataSize() > 0 && picture.GetImageKind() == CBitmapObj::KindBitmap) {
        const int level = picture.m_nPhotoIndex;
        // The level counts only when the check dialog set the enhanced flag and the level lies
        // within 0 to kMaxLevel; otherwise the photo is stored with kind 0.
        const bool effect = enhanced && level >= 0 && level <= ContactPhoto::kMaxLevel;
        StorePhoto(ContactPhoto::FitForStoring(picture.m_imageData), effect ? ContactPhoto::EnhancedKind(level) : 0);
    }
    GetUserProfile().ImpImgFromCamera = kFromCamera;
}

// Changes only the kind stored beside the photo. The photo's own bytes are written back as they
// were read, so repeated adjusting does not wear the picture down.
void CDBInputDlg::OnAdjustPhoto()
{
    SaveContact();
    QByteArray photo;
    int kind = 0;
    if (!ReadPhoto(photo, kind) || !ContactPhoto::IsAdjustable(photo))
        return;
    const QImage bitmap = CPreparedImage::FromDib(photo);
    if (bitmap.isNull())
        return;
    CBitmapObj picture(PictureRect());
    if (!picture.SetFromBitmapHandle(bitmap, POINT(0, 0), POINT(kPhotoSide, kPhotoSide)))
        return;
    // A stored level outside the presets is not offered as the current choice.
    if (const int level = ContactPhoto::EnhanceLevel(kind); level >= 0) {
        picture.m_nEffect = CnCmd::EffectPhoto;
        picture.m_nBrightness = 50;
        picture.m_nContrast = 50;
        picture.m_nPhotoIndex = level;
    }
    // The effect works on the picture object; just the level it leaves in m_nPhotoIndex is used
    // afterwards, not its pixels.
    if (!picture.ApplyEffect(CnCmd::EffectPhoto))
        return;
    const int level = picture.m_nPhotoIndex;
    if (level < 0 || level > ContactPhoto::kMaxLevel)
        return;
    // An unchanged level is not written, which spares a save and a refresh of the form.
    if (ContactPhoto::EnhancedKind(level) != kind)
        StorePhoto(photo, ContactPhoto::EnhancedKind(level));
}

// The photo is read first so that a contact without one is not written to.
void CDBInputDlg::OnDeletePhoto()
{
    SaveContact();
    QByteArray photo;
    int kind = 0;
    if (ReadPhoto(photo, kind))
        StorePhoto(QByteArray(), 0);
}

BOOL CDBInputDlg::IsAdjustablePhoto()
{
    QByteArray photo;
    int kind = 0;
    return ReadPhoto(photo, kind) && ContactPhoto::IsAdjustable(photo);
}

void CDBInputDlg::OnUpdateImageFromFile(CCmdUI* pCmdUI)
{
    // The test is the same as in OnImage, so the marked menu item is the source the photo button
    // will use.
    pCmdUI->SetRadio(GetUserProfile().ImpImgFromCamera != kFromCamera);
}

void CDBInputDlg::OnUpdateImageFromCamera(CCmdUI* pCmdUI)
{
    pCmdUI->SetRadio(GetUserProfile().ImpImgFromCamera == kFromCamera);
}

void CDBInputDlg::OnUpdateAdjustPhoto(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsAdjustablePhoto());
}

void CDBInputDlg::OnUpdateDeletePhoto(CCmdUI* pCmdUI)
{
    QByteArray photo;
    int kind = 0;
    pCmdUI->Enable(ReadPhoto(photo, kind));
}

// ---- The photo frame

QImage CDBInputDlg::GetPhotoFrameImage()
{
    // Without the frame control there is no size to paint at, so the result is a null image.
    // Without an open document the frame is still drawn, as for a contact with no photo.
    QWidget* frame = GetDlgItem(kPhotoFrame);
    if (!frame)
        return QImage();
    const QSize size = frame->size();
    CDBDocEx* doc = GetDocument();
    if (!doc || !doc->GetCtl())
        return ContactPhoto::RenderFrame(QByteArray(), 0, size);
    // Photos may have changed under the kept frames: a requery (book switch, import, restore)
    // or a stored photo.
    if (doc->GetPhotoGeneration() != m_nPhotoGeneration) {
        m_photoCache.Clear();
        m_nPhotoGeneration = doc->GetPhotoGeneration();
    }
    std::vector<uint8_t> raw;
    int kind = 0;
    // A failed load may leave partial bytes behind; clearing them makes the frame paint as empty.
    if (!doc->LoadPhoto(raw, kind))
        raw.clear();
    LxVariant bookmark;
    CContactPhotoCache::Key key;
    key.book = doc->GetTable();
    // A row without a usable bookmark gets number 0; the hash of the photo bytes still tells
    // different pictures apart.
    key.index = doc->GetCtl()->GetBookmark(bookmark, FALSE) ? bookmark.ToInt64().value_or(0) : 0;
    key.hash = CContactPhotoCache::HashBytes(raw.data(), raw.size());
    // With no photo the kind is forced to 0, so a leftover kind cannot split the empty frame into
    // several cache entries.
    key.imageKind = raw.empty() ? 0 : kind;
    key.width = size.width();
    key.height = size.height();
    QImage painted = m_photoCache.Find(key);
    // A null image means the cache has no frame for this key; it is then painted once and kept.
    if (painted.isNull()) {
        const QByteArray photo(reinterpret_cast<const char*>(raw.data()), qsizetype(raw.size()));
        painted = ContactPhoto::RenderFrame(photo, key.imageKind, size);
        m_photoCache.Insert(key, painted);
    }
    return painted;
}

// No photo acts like the photo button, and an adjustable photo opens the adjustment. A photo that
// cannot be adjusted ignores the double click.
void CDBInputDlg::OnLButtonDblClk()
{
    QByteArray photo;
    int kind = 0;
    if (!ReadPhoto(photo, kind))
        OnImage();
    else if (ContactPhoto::IsAdjustable(photo))
        OnAdjustPhoto();
}

// The menu belongs to parent, but a caller may delete it sooner, as OnRButtonDown does. The result
// is null when the menu resource or its first pop-up cannot be had.
QMenu* CDBInputDlg::CreatePhotoMenu(QWidget* parent)
{
    LxMenuTemplate resource;
    if (!LxResources::LoadMenu(kPhotoMenu, resource) || !resource.Popup(0))
        return nullptr;
    auto* menu = new QMenu(parent);
    for (const LxMenuTemplate::Item& item : resource.Popup(0)->items) {
        if (item.IsSeparator() || item.id == 0)
            menu->addSeparator();
        else
            menu->addAction(LxCommandRegistry::MenuCommand(menu, item.id, item.text, this));
    }
    // This must follow the loop, because the update handlers set marks and enabled states on items
    // that already exist.
    UpdatePopupMenuUI(this, menu, TRUE);
    return menu;
}

void CDBInputDlg::OnRButtonDown(const QPoint& globalPos)
{
    activateWindow();
    raise();
    std::unique_ptr<QMenu> menu(CreatePhotoMenu(this));
    // exec returns once the menu has closed, so the menu can be deleted right after it.
    if (menu)
        menu->exec(globalPos);
}
