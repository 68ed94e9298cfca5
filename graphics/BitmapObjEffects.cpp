// The picture commands of the image object: brightness, contrast and the effects with their
// enable rules, each change one undoable step, and the effect processing that drawing uses.
#include "graphics/BitmapObj.h"
#include "resources/CnCommandIds.h"

#include "platform/ColorEffects.h"
#include "platform/DibHelpers.h"
#include "graphics/ImagePhotoDlg.h"
#include "layout/LxDoc.h"
#include "platform/LxSysColor.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/WaitCursor.h"

#include <cstring>

namespace {

constexpr int kStep = 5;

CBitmapObj::PhotoChooser g_photoChooser;

int ChoosePhoto(CBitmapObj* obj)
{
    if (g_photoChooser)
        return g_photoChooser(obj);
    CImagePhotoDlg dialog(nullptr, obj);
    if (dialog.DoModal() != IDOK)
        return CImagePhotoDlg::Cancelled;
    return dialog.GetPreset();
}

bool IsOneBit(const QByteArray& dib)
{
    const auto info = GetDibInfoHeader(LxPackedDib(dib));
    return info && info->biBitCount == 1;
}

}  // namespace

BEGIN_MESSAGE_MAP(CBitmapObj, CImageObj)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::Brighter, CnCmd::LessContrast, OnUpdateBrightnessContrast)
    ON_UPDATE_COMMAND_UI(CnCmd::ImageEffects, OnUpdateEffect)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::EffectNone, CnCmd::EffectPhoto, OnUpdateEffect)
    ON_COMMAND_RANGE(CnCmd::Brighter, CnCmd::LessContrast, OnBrightnessContrast)
    ON_COMMAND_RANGE(CnCmd::EffectNone, CnCmd::EffectPhoto, ApplyEffect)
END_MESSAGE_MAP()

void CBitmapObj::SetPhotoChooser(PhotoChooser chooser) { g_photoChooser = std::move(chooser); }

bool CBitmapObj::CanApplyEffects()
{
    return GetDataSize() > 0 && GetImageKind() == KindBitmap && Query(LxQuery::PlaceholderState, 0, nullptr) == 0;
}

BOOL CBitmapObj::IsTrimmingDisabled()
{
    return CanApplyEffects() ? FALSE : TRUE;
}

void CBitmapObj::OnUpdateBrightnessContrast(CCmdUI* pCmdUI)
{
    if (!CanApplyEffects() || IsOneBit(m_imageData) || m_nEffect == CnCmd::EffectPhoto ||
        m_nEffect == CnCmd::EffectMonochrome || m_pMergeField) {
        pCmdUI->Enable(FALSE);
        return;
    }
    switch (pCmdUI->m_nID) {
    case CnCmd::Brighter: pCmdUI->Enable(m_nBrightness < 100); break;
    case CnCmd::Darker: pCmdUI->Enable(m_nBrightness > 0); break;
    case CnCmd::MoreContrast: pCmdUI->Enable(m_nContrast < 100); break;
    default:
        pCmdUI->Enable(m_nContrast > 0);
        break;
    }
}

void CBitmapObj::OnUpdateEffect(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanApplyEffects() && !m_pMergeField);
    if (pCmdUI->m_nID != CnCmd::ImageEffects)
        pCmdUI->SetRadio(int(pCmdUI->m_nID) == m_nEffect);
}

void CBitmapObj::RecordChange()
{
    if (m_pDocument)
        m_pDocument->RecordChangeUndo(this);
}

int CBitmapObj::OnBrightnessContrast(UINT id)
{
    if (!CanApplyEffects() || IsOneBit(m_imageData))
        return 0;
    RecordChange();
    int32_t& value = (id == CnCmd::Brighter || id == CnCmd::Darker) ? m_nBrightness : m_nContrast;
    const int delta = (id == CnCmd::Brighter || id == CnCmd::MoreContrast) ? kStep : -kStep;
    value = std::clamp(value + delta, 0, 100);
    m_bTransparent = 0;
    m_effectCache.clear();
    Invalidate(nullptr);
    return 1;
}

int CBitmapObj::ApplyEffect(UINT id)
{
    if (!CanApplyEffects())
        return 0;
    int brightness = 50, contrast = 50, photo = m_nPhotoIndex;
    if (IsOneBit(m_imageData)) {
        // A two-colour picture takes only None and Invert.
        if (id != CnCmd::EffectNone && id != CnCmd::EffectInvert)
            return 1;
    } else if (id == CnCmd::EffectPhoto) {
        const int chosen = ChoosePhoto(this);
        if (chosen == CImagePhotoDlg::Cancelled)
            return 0;
        photo = chosen;
    } else if (id == CnCmd::EffectWatermark) {
        brightness = 95;
        contrast = 10;
    }
    RecordChange();
    m_nEffect = int32_t(id);
    m_nBrightness = brightness;
    m_nContrast = contrast;
    m_nPhotoIndex = photo;
    m_bTransparent = 0;
    m_effectCache.clear();
    m_nGreyTest = 0;
    Invalidate(nullptr);
    return 1;
}

RECT CBitmapObj::EffectRegion() const
{
    return m_bTrimming ? RECT(m_rcSource).Normalized() : ImageRect();
}

void CBitmapObj::EnsureEffectCache()
{
    if (!m_effectCache.isEmpty() || GetDataSize() <= 0 || GetImageKind() != KindBitmap)
        return;
    if (m_nEffect == CnCmd::EffectNone && m_nBrightness == 50 && m_nContrast == 50)
        return;
    const auto info = GetDibInfoHeader(LxPackedDib(m_imageData));
    const qint64 size = LxPackedDib(m_imageData).FileHeader().bfSize;
    if (!info || size <= 0 || size > m_imageData.size())
        return;
    m_effectCache = ApplyEffectToDib(QByteArray(m_imageData.constData(), qsizetype(size)));
}

QByteArray CBitmapObj::ApplyEffectToDib(QByteArray dib)
{
    if (GetImageKind(dib) != KindBitmap)
        return dib;
    CWaitCursor wait;
    QByteArray result;
    if (m_nEffect == CnCmd::EffectMonochrome) {
        result = ConvertDibToMonochromeWithSettings(LxPackedDib(dib), &m_mono).Bytes();
    } else if (m_nEffect == CnCmd::EffectPhoto) {
        result = PhotoEnhanceRegion(dib, EffectRegion(), m_nPhotoIndex);
    } else {
        const int c = m_nContrast, b = m_nBrightness;
        const double gamma = c <= 50 ? c * 0.02 : c * 0.06 - 2;
        const int offset = b * 128 / 50 - 128;
        LxPackedDib processed(std::move(dib));
        ApplyColorEffectToDib(processed, UINT(m_nEffect), gamma, offset);
        result = processed.Bytes();
    }
    m_monoCache.clear();
    return result;
}

QByteArray CBitmapObj::PhotoEnhanceRegion(const QByteArray& dib, const RECT& region, int preset)
{
    const QImage picture = CPreparedImage::FromDib(dib);
    if (picture.isNull())
        return QByteArray();
    RECT r = region.Normalized();
    r.InflateRect(1, 1);
    const QRect area = QRect(r.left, r.top, r.Width(), r.Height()).intersected(picture.rect());
    if (area.isEmpty())
        return QByteArray();
    _PHOTO_ENHANCE params;
    InitPhotoEnhanceParams(preset, params);
    const LxPackedDib enhanced = PhotoEnhanceDib(CreateDibFromBitmap(picture.copy(area)), params);
    const QImage part = CPreparedImage::FromDib(enhanced.Bytes());
    if (part.isNull())
        return QByteArray();
    // Only the region is ever shown; the rest is button face.
    QImage whole(picture.size(), QImage::Format_RGB32);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    whole.fill(QColor(GetRValue(face), GetGValue(face), GetBValue(face)));
    for (int y = 0; y < part.height(); ++y)
        std::memcpy(whole.scanLine(area.top() + y) + 4 * area.left(), part.constScanLine(y), size_t(4 * part.width()));
    LxPackedDib out = CreateDibFromBitmap(whole);
    if (out.IsNull())
        return QByteArray();
    // The picture keeps its resolution.
    BITMAPINFOHEADER info = out.InfoHeader();
    const BITMAPINFOHEADER original = LxPackedDib(dib).InfoHeader();
    info.biXPelsPerMeter = original.biXPelsPerMeter;
    info.biYPelsPerMeter = original.biYPelsPerMeter;
    out.SetInfoHeader(info);
    return out.Bytes();
}
