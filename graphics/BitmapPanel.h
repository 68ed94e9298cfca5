// The image defaults panel: the trimming, transparency, effect and monochrome values that
// the image settings offer, kept in the profile section "Objects\Bitmap". Image objects take
// nothing from it themselves: their panel is the base one.
#pragma once

#include "layout/LxPanel.h"
#include "resources/CnCommandIds.h"

class CBitmapPanel : public CLxPanel {
    DECLARE_SERIAL(CBitmapPanel)
public:
    CBitmapPanel();

    // Writes and reads the panel's own values only, not the base panel's.
    void Serialize(CArchive& ar) override;
    void LoadProfile() override;
    void SaveProfile() override;

    static const QString& Section();

    int32_t m_nClipingFlag = 0;
    int32_t m_nClipingShape = 0;
    COLORREF m_clrTransparent = 0xFFFFFF;
    int32_t m_nEffect = CnCmd::EffectNone;
    int32_t m_nBrightness = 50;
    int32_t m_nContrast = 50;
    int32_t m_nPhotoIndex = 4;
    int32_t m_nMonoExchangeMethod = 3;
    int32_t m_nMonoDitherMethod = 1;
    int32_t m_nMonoNichi = 128;
    int32_t m_nMonoGamma = 100;
    int32_t m_nMonokyoucyou = 0;
    int32_t m_nMonoRatioRed = 30;
    int32_t m_nMonoRatioGreen = 59;
    int32_t m_nMonoRatioBlue = 11;
};
