/*
 * Shows a captured photo in a dialog and lets the user adjust its enhancement. An event filter on
 * the photo control replaces its painting with the image from RenderPhoto, which reads the
 * caller's picture and enhanced flag anew at each paint. OnAdjust changes that flag and asks for a
 * repaint, so the new choice shows at once. The caller sets both pointers and keeps their objects
 * alive while the dialog is in use.
 */
#include "addressbook/PhotoDialog.h"

#include "addressbook/CameraDialog.h"
#include "graphics/BitmapObj.h"
#include "platform/ColorEffects.h"
#include "platform/LxPackedDib.h"
#include "graphics/PreparedImage.h"
#include "platform/LxDC.h"
#include "resources/CnCommandIds.h"

#include <QEvent>
#include <QPainter>

IMPLEMENT_DYNAMIC(CPhotoDialog, CDialog)

BEGIN_MESSAGE_MAP(CPhotoDialog, CDialog)
    ON_COMMAND(CPhotoDialog::kAdjust, OnAdjust)
END_MESSAGE_MAP()

CPhotoDialog::CPhotoDialog(QWidget* parent) : CDialog(IDD, parent) {}

BOOL CPhotoDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CCameraDialog::PlacePictureControl(this, kPhoto);
    if (QWidget* photo = GetDlgItem(kPhoto))
        photo->installEventFilter(this);
    return TRUE;
}

void CPhotoDialog::OnAdjust()
{
    if (!m_pPicture)
        return;
    const int confirmed = m_pPicture->ApplyEffect(CnCmd::EffectPhoto);
    // The result is stored either way, so a choice that returns zero clears a flag set earlier.
    if (m_pEnhanced)
        *m_pEnhanced = confirmed;
    update();
    if (QWidget* photo = GetDlgItem(kPhoto))
        photo->update();
}

QImage CPhotoDialog::RenderPhoto(QSize size) const
{
    QImage shown(size, QImage::Format_RGB32);
    if (shown.isNull())
        return shown;
    shown.fill(Qt::white);
    if (!m_pPicture)
        return shown;
    if (m_pEnhanced && *m_pEnhanced) {
        const int level = m_pPicture->m_nPhotoIndex;
        // Without data, or with a level outside 0 to 8, the control stays white and no enhancement
        // is tried.
        if (m_pPicture->GetDataSize() <= 0 || level < 0 || level > 8)
            return shown;
        // The picture's own data stays as it is: the enhancement is drawn from a copy.
        _PHOTO_ENHANCE params;
        InitPhotoEnhanceParams(level, params);
        const QImage enhanced =
            CPreparedImage::FromDib(PhotoEnhanceDib(LxPackedDib(m_pPicture->m_imageData), params).Bytes());
        if (!enhanced.isNull()) {
            QPainter painter(&shown);
            // The copy is stretched to the control's size without regard to its aspect ratio.
            painter.drawImage(shown.rect(),
                              enhanced.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        return shown;
    }
    LxDC dc = LxDC::ForImage(shown, 96, 96);
    m_pPicture->DrawImageData(&dc, 0, m_pPicture->m_rect);
    return shown;
}

bool CPhotoDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched == GetDlgItem(kPhoto)) {
        auto* photo = static_cast<QWidget*>(watched);
        QPainter painter(photo);
        painter.drawImage(QPoint(0, 0), RenderPhoto(photo->size()));
        // Returning true stops the event here; otherwise the control's own painting would follow
        // and could cover the photo.
        return true;
    }
    return CDialog::eventFilter(watched, event);
}
