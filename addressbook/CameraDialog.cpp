/*
 * Runs a camera preview from a single-shot timer and hands a square of the last frame to the
 * caller's picture. The first tick opens the camera, and ShowFrame then restarts the timer after
 * each grab. Each frame goes from m_pFrame through CropFrame into m_preview, which the event
 * filter paints. Taking the photo crops m_pFrame again by the same rule, so picture and preview
 * show the same square.
 */
#include "addressbook/CameraDialog.h"

#include "graphics/BitmapObj.h"
#include "platform/LxProfile.h"

#include <QEvent>
#include <QPainter>

IMPLEMENT_DYNAMIC(CCameraDialog, CDialog)

namespace {

const QString kCameraSection = QStringLiteral("Layout Settings");
const QString kCameraNumber = QStringLiteral("ImpImgCameraNumber");

}  // namespace

void CCameraDialog::PlacePictureControl(CDialog* dialog, int control)
{
    QWidget* picture = dialog->GetDlgItem(control);
    QWidget* ok = dialog->GetDlgItem(IDOK);
    if (!picture || !ok)
        return;
    // Centred across the dialog and in the space above OK: with a width of 400 and OK at y 300,
    // the square lies at (80, 30).
    picture->setGeometry((dialog->width() - CCameraDialog::kSide) / 2, (ok->y() - CCameraDialog::kSide) / 2,
                         CCameraDialog::kSide, CCameraDialog::kSide);
}

CCameraDialog::CCameraDialog(QWidget* parent) : CDialog(IDD, parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnFrameTimer(); });
}

CCameraDialog::~CCameraDialog()
{
    // The capture goes before the frame it fills; plain member destruction would free the frame
    // first.
    m_timer.stop();
    if (m_pCapture)
        m_pCapture->CleanUp();
    m_pCapture.reset();
    m_pFrame.reset();
}

BOOL CCameraDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    PlacePictureControl(this, kPreview);
    if (QWidget* preview = GetDlgItem(kPreview))
        preview->installEventFilter(this);
    m_timer.start(0);
    return TRUE;
}

int CCameraDialog::FrameInterval() const
{
    const int interval = m_pCapture ? m_pCapture->GetFrameInterval() : 0;
    return interval > 0 ? interval : kDefaultInterval;
}

void CCameraDialog::OnFrameTimer()
{
    // A failed start leaves the single-shot timer stopped, so it is not tried again.
    if (!m_pCapture && !StartCapture())
        return;
    ShowFrame();
}

BOOL CCameraDialog::StartCapture()
{
    const int camera = LxProfile::Instance().GetProfileInt(kCameraSection, kCameraNumber, 0);
    if (!m_hwndPreview)
        m_hwndPreview = GetDlgItem(kPreview);
    std::unique_ptr<CCapDS> capture = CCapDS::Create();
    if (!capture)
        return FALSE;
    capture->SetCamera(camera);
    // The capture stays local until it runs, so a non-null m_pCapture means a started camera,
    // which ShowFrame relies on.
    if (!capture->Initialize(m_hwndPreview) || !capture->Start()) {
        capture->CleanUp();
        return FALSE;
    }
    m_pCapture = std::move(capture);
    return TRUE;
}

void CCameraDialog::ShowFrame()
{
    // A frame that does not come in time leaves the last one shown.
    const int interval = FrameInterval();
    // The first sample creates the bitmap that m_pFrame owns and later ones refill it; while none
    // has come, creation is tried again at each tick.
    if (m_pFrame)
        m_pCapture->GetSample(*m_pFrame, interval);
    else
        m_pFrame.reset(m_pCapture->GetSample(interval));
    if (m_pFrame && m_hwndPreview) {
        m_preview = CropFrame(m_pFrame->GetBitmap());
        m_hwndPreview->update();
    }
    // Restarted only after the grab, so slow grabs cannot overlap.
    m_timer.start(interval);
}

QImage CCameraDialog::CropFrame(const QImage& frame)
{
    if (frame.isNull())
        return QImage();
    QImage square(kSide, kSide, QImage::Format_RGB32);
    square.fill(Qt::white);
    // A 320 x 240 frame fills the square; one of 160 x 120 gives 120 x 120 pixels at the top left,
    // the rest staying white.
    const QRect part = QRect(kCropLeft, 0, kSide, kSide).intersected(frame.rect());
    if (!part.isEmpty()) {
        QPainter painter(&square);
        painter.drawImage(QPoint(0, 0), frame, part);
    }
    return square;
}

void CCameraDialog::OnOK()
{
    OnTakePhoto();
}

void CCameraDialog::OnTakePhoto()
{
    m_timer.stop();
    const QImage square = m_pFrame ? CropFrame(m_pFrame->GetBitmap()) : QImage();
    if (!square.isNull() && m_pPicture) {
        const RECT rect = m_pPicture->m_rect;
        m_pPicture->SetFromBitmapHandle(square, POINT(rect.left, rect.top), POINT(rect.right, rect.bottom));
    }
    EndDialog(IDOK);
}

bool CCameraDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched == GetDlgItem(kPreview)) {
        QPainter painter(static_cast<QWidget*>(watched));
        if (!m_preview.isNull())
            painter.drawImage(QPoint(0, 0), m_preview);
        // Stops the control's own painting from covering the frame.
        return true;
    }
    return CDialog::eventFilter(watched, event);
}
