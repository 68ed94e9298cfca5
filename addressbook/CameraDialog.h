// The Take Photo dialog: a live preview of the chosen camera and the "&Photo" button, which
// puts the 240 x 240 pixel square at (40, 0) of the current frame into the caller's picture.
// Frames are pulled by a timer at the camera's frame rate, each grab waiting a bounded time.
#pragma once

#include "Camera/CapDS.h"
#include "platform/framework/Dialog.h"

#include <QImage>
#include <QTimer>

#include <memory>

class CBitmapObj;

class CCameraDialog : public CDialog {
    DECLARE_DYNAMIC(CCameraDialog)
public:
    static constexpr UINT IDD = 482;
    static constexpr int kPreview = 1007;
    static constexpr int kSide = 240;
    static constexpr int kCropLeft = 40;
    // Used when the camera does not tell its frame rate.
    static constexpr int kDefaultInterval = 33;

    explicit CCameraDialog(QWidget* parent = nullptr);
    // Stops the camera.
    ~CCameraDialog() override;

    BOOL OnInitDialog() override;
    // "&Photo": the square of the current frame goes to the picture; the dialog ends with OK,
    // also when no frame came (the picture then stays empty).
    void OnOK() override;
    void OnTakePhoto();

    // Opens the camera of the profile's "ImpImgCameraNumber"; false when it cannot be opened
    // or started (no frame is ever shown then).
    BOOL StartCapture();
    // Grabs the next frame into the frame bitmap, shows its square and asks for the next.
    void ShowFrame();
    // The 240 x 240 square at (40, 0) of the frame, clipped to it; white where the frame is
    // smaller. Null for a null frame.
    static QImage CropFrame(const QImage& frame);
    // What the preview shows now.
    const QImage& GetPreview() const { return m_preview; }

    QWidget* m_hwndPreview = nullptr;
    std::unique_ptr<CCapDS> m_pCapture;
    std::unique_ptr<EBitmap2> m_pFrame;
    CBitmapObj* m_pPicture = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnFrameTimer();
    int FrameInterval() const;

    QTimer m_timer;
    QImage m_preview;
};
