// The Check Photo dialog: shows the photo just taken and lets the user choose its photo
// enhancement before it is stored. The picture and the enhanced flag are the caller's.
#pragma once

#include "platform/framework/Dialog.h"

#include <QImage>

#include <cstdint>

class CBitmapObj;

class CPhotoDialog : public CDialog {
    DECLARE_DYNAMIC(CPhotoDialog)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT IDD = 483;
    static constexpr int kPhoto = 1008;
    static constexpr int kAdjust = 3848;

    explicit CPhotoDialog(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    // Runs the picture's photo enhancement choice; confirmed, it sets the enhanced flag.
    void OnAdjust();
    // The photo control as painted: the enhanced copy over the whole control with the flag
    // set, else the picture drawn at its own rectangle.
    QImage RenderPhoto(QSize size) const;

    CBitmapObj* m_pPicture = nullptr;
    int32_t* m_pEnhanced = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
