// The picture commands of the image object: brightness, contrast and the effects with their
// enable rules, each change one undoable step, and the effect processing that drawing uses.
#include "graphics/BitmapObj.h"
#include "resources/CnCommandIds.h"

#include "platform/ColorEffects.h"
#include "platform/DibHelpers.h"
#include "graphics/ImagePhotoDlg.h"
#include "layout/files/LxPictureBudget.h"
#include "layout/LxDoc.h"
#include "platform/LxSysColor.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/WaitCursor.h"

#include <cstring>

namespace {

// Brightness and contrast run from 0 to 100 with 50 as neutral, so ten steps lead from neutral to
// either end.
constexpr int kStep = 5;

// One chooser serves all image objects; while it is empty the dialog is used.
CBitmapObj::PhotoChooser g_photoChooser;

// Returns the preset for the Photo effect or CImagePhotoDlg::Cancelled. A chooser's answer is
// passed on as it is, so it has to return that same value to call the command off.
int ChoosePhoto(CBitmapObj* obj)
{
    if (g_photoChooser)
        return g_photoChooser(obj);
    CImagePhotoDlg dialog(nullptr, obj);
    if (dialog.DoModal() != IDOK)
        return CImagePhotoDlg::Cancelled;
    return dialog.GetPreset();
}

// The part `area` of a picture as a 24-bit picture of its own.
LxPackedDib RegionDib(const QByteArray& dib, const QRect& area)
{
    const LxPackedDib source(dib);
    const auto layout = source.Check();
    // Rows can be copied byte for byte only from an uncompressed 24-bit picture. Any other is
    // drawn into a new one, at the size of the area and so without scaling.
    if (!layout || layout->bitCount != 24 || layout->compression != BI_RGB)
        return CreateDibFromBitmap(CPreparedImage::FromDibScaled(dib, area, area.size(), true, {}));
    LxPackedDib part = LxPackedDib::Create(area.width(), area.height(), 24, 0, 0, 0, false);
    const auto partLayout = part.Check();
    if (!partLayout)
        return {};
    const qint64 rowBytes = qint64(area.width()) * 3;
    for (int y = 0; y < area.height(); ++y) {
        // Stored rows count from the bottom while y counts from the top. With an area 10 rows high
        // that starts at row 20 of a picture 100 rows high, y = 0 reads bottom-up row 79 and
        // writes stored row 9.
        BYTE* row = part.StoredRow(*partLayout, area.height() - 1 - y);
        std::memcpy(row, source.BottomUpRow(*layout, layout->height - 1 - (area.top() + y)) + qint64(area.left()) * 3,
                    size_t(rowBytes));
        // DIB rows are padded to four bytes: 5 pixels take 15 bytes in a stride of 16, and the
        // spare byte is cleared so that it holds no stray memory.
        std::memset(row + rowBytes, 0, size_t(partLayout->stride - rowBytes));
    }
    return part;
}

// A picture whose header cannot be read counts as not two-colour.
bool IsOneBit(const QByteArray& dib)
{
    const auto info = GetDibInfoHeader(LxPackedDib(dib));
    return info && info->biBitCount == 1;
}

}  // namespace

// The range entries need the command ids in each range to be consecutive, because one handler
// serves the whole range and tells the commands apart by id.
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
    // Photo and Monochrome are excluded because their branches in ApplyEffectToDib do not read
    // brightness or contrast, so a step would change nothing in the picture.
    if (!CanApplyEffects() || IsOneBit(m_imageData) || m_nEffect == CnCmd::EffectPhoto ||
        m_nEffect == CnCmd::EffectMonochrome || m_pMergeField) {
        pCmdUI->Enable(FALSE);
        return;
    }
    switch (pCmdUI->m_nID) {
    case CnCmd::Brighter: pCmdUI->Enable(m_nBrightness < 100); break;
    case CnCmd::Darker: pCmdUI->Enable(m_nBrightness > 0); break;
    case CnCmd::MoreContrast: pCmdUI->Enable(m_nContrast < 100); break;
    // LessContrast is the command left over in this range. Each command greys out once its value
    // stands at the end it moves towards.
    default:
        pCmdUI->Enable(m_nContrast > 0);
        break;
    }
}

void CBitmapObj::OnUpdateEffect(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanApplyEffects() && !m_pMergeField);
    // m_nEffect holds the command id of the effect itself, so it compares directly with the menu
    // item. ImageEffects is no effect value and gets no radio mark.
    if (pCmdUI->m_nID != CnCmd::ImageEffects)
        pCmdUI->SetRadio(int(pCmdUI->m_nID) == m_nEffect);
}

// The commands call this before they write any field, so the step is recorded while the object
// still has its old settings. An object without a document changes without an undo step.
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
    // The reference picks the field and the sign of delta picks the direction, so the four
    // commands share one path.
    int32_t& value = (id == CnCmd::Brighter || id == CnCmd::Darker) ? m_nBrightness : m_nContrast;
    const int delta = (id == CnCmd::Brighter || id == CnCmd::MoreContrast) ? kStep : -kStep;
    // The clamp matters for values that are no multiple of the step: 98 becomes 100, not 103.
    value = std::clamp(value + delta, 0, 100);
    m_bTransparent = 0;
    // EnsureEffectCache keeps whatever the cache holds, so a change of settings shows only after
    // the cache is emptied.
    m_effectCache.clear();
    Invalidate(nullptr);
    return 1;
}

int CBitmapObj::ApplyEffect(UINT id)
{
    if (!CanApplyEffects())
        return 0;
    // Choosing an effect puts brightness and contrast back to neutral unless the effect brings its
    // own values. The photo preset starts from the current one, so other effects leave it as it
    // was.
    int brightness = 50, contrast = 50, photo = m_nPhotoIndex;
    if (IsOneBit(m_imageData)) {
        // A two-colour picture takes only None and Invert.
        if (id != CnCmd::EffectNone && id != CnCmd::EffectInvert)
            return 1;
    } else if (id == CnCmd::EffectPhoto) {
        const int chosen = ChoosePhoto(this);
        // Cancelling returns before RecordChange, so it leaves neither a changed field nor an undo
        // step.
        if (chosen == CImagePhotoDlg::Cancelled)
            return 0;
        photo = chosen;
    } else if (id == CnCmd::EffectWatermark) {
        // ApplyEffectToDib turns these into a gamma of 0.2 and an offset of 115 (95 * 128 / 50 is
        // 243, less 128).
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

// The trimmed part when trimming is on, otherwise the whole picture. The Photo effect works on
// this region, and ChargeEffectWork prices it by the same one.
RECT CBitmapObj::EffectRegion() const
{
    return m_bTrimming ? RECT(m_rcSource).Normalized() : ImageRect();
}

// Reckons in pixels what EnsureEffectCache will need and charges it to the picture budget ahead of
// the work. It reads the effect, its values and the trimming, so these must be set first. If the
// budget refuses, the object loses its picture.
void CBitmapObj::ChargeEffectWork()
{
    if (GetDataSize() <= 0 || GetImageKind() != KindBitmap)
        return;
    // Neutral settings make no processed copy. EnsureEffectCache has the same test, and the two
    // must stay alike or the charge no longer matches the work.
    if (m_nEffect == CnCmd::EffectNone && m_nBrightness == 50 && m_nContrast == 50)
        return;
    const qint64 whole = PictureArea(m_imageData);
    qint64 pixels = 0;
    if (m_nEffect == CnCmd::EffectPhoto) {
        // The whole picture enhanced into a copy; a part of it is copied out, enhanced, and
        // laid back into a copy of the whole.
        RECT region = EffectRegion();
        // PhotoEnhanceRegion widens the region by the same pixel and clips it to the picture too.
        region.InflateRect(1, 1);
        RECT inside;
        inside.IntersectRect(region, ImageRect());
        const qint64 part = qint64(inside.Width()) * inside.Height();
        // A part of 100 x 100 in a picture of 1000 x 1000 gives 2 * 10,000 + 1,000,000 = 1,020,000
        // pixels, and the drawn image below adds another 1,000,000.
        pixels = part >= whole ? whole : 2 * part + whole;
    } else if (m_nEffect == CnCmd::EffectMonochrome) {
        // The grey levels and the two-colour picture made from them.
        pixels = 2 * whole;
    } else {
        // The colour effects work on one copy.
        pixels = whole;
    }
    // And the object's own drawn image of the result.
    if (!LxPictureBudget::Charge(pixels + whole))
        FreeImageData();
}

// Fills m_effectCache on first need and leaves it alone while it holds anything, so code that
// changes the picture or its effect has to clear it. With neutral settings or an unreadable header
// it stays empty.
void CBitmapObj::EnsureEffectCache()
{
    if (!m_effectCache.isEmpty() || GetDataSize() <= 0 || GetImageKind() != KindBitmap)
        return;
    if (m_nEffect == CnCmd::EffectNone && m_nBrightness == 50 && m_nContrast == 50)
        return;
    const auto info = GetDibInfoHeader(LxPackedDib(m_imageData));
    // The file header states where the picture ends. Bytes behind that are cut off, and a size
    // beyond the data is refused.
    const qint64 size = LxPackedDib(m_imageData).FileHeader().bfSize;
    if (!info || size <= 0 || size > m_imageData.size())
        return;
    // Shared: the effects that write into their input detach a copy of their own.
    m_effectCache = ApplyEffectToDib(m_imageData.left(qsizetype(size)));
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
        // Two straight pieces that meet at neutral: contrast 0 gives 0, 50 gives 1 and 100 gives
        // 4, so the upper half climbs three times as steeply.
        const double gamma = c <= 50 ? c * 0.02 : c * 0.06 - 2;
        // Brightness 0, 50 and 100 give -128, 0 and 128. The division is in whole numbers: 55
        // gives 140 - 128 = 12.
        const int offset = b * 128 / 50 - 128;
        LxPackedDib processed(std::move(dib));
        ApplyColorEffectToDib(processed, UINT(m_nEffect), gamma, offset);
        result = processed.Bytes();
    }
    m_monoCache.clear();
    return result;
}

// Enhances the region and returns a picture of the full size, so positions in the source hold for
// the result as well. An empty array means that it could not be made.
QByteArray CBitmapObj::PhotoEnhanceRegion(const QByteArray& dib, const RECT& region, int preset)
{
    const auto layout = LxPackedDib(dib).Check();
    if (!layout)
        return QByteArray();
    RECT r = region.Normalized();
    r.InflateRect(1, 1);
    const QRect area =
        QRect(r.left, r.top, r.Width(), r.Height()).intersected(QRect(0, 0, layout->width, layout->height));
    // A region wholly outside the picture leaves nothing to enhance.
    if (area.isEmpty())
        return QByteArray();
    _PHOTO_ENHANCE params;
    InitPhotoEnhanceParams(preset, params);
    // Only the region is copied out (none of it when it is the whole picture), and each copy
    // goes once the next is made.
    const bool whole = area == QRect(0, 0, layout->width, layout->height);
    const bool plain = layout->bitCount == 24 && layout->compression == BI_RGB;
    LxPackedDib enhanced;
    {
        // The block ends the life of this copy before the full-size output is created, which keeps
        // fewer large pictures in memory at once.
        const LxPackedDib part = whole && plain ? LxPackedDib(dib) : RegionDib(dib, area);
        enhanced = PhotoEnhanceDib(part, params);
        // A new picture of the whole takes the source's resolution, and is the result.
        const auto made = enhanced.Check();
        // The shortcut needs a buffer of its own, since the header is changed below, and the plain
        // bottom-up layout with the bits right behind the headers. Anything else goes through the
        // row copy.
        if (whole && made && !made->topDown && made->bitsOffset == LxPackedDib::HeadersSize &&
            enhanced.Bytes().constData() != part.Bytes().constData()) {
            BITMAPINFOHEADER info = enhanced.InfoHeader();
            info.biSizeImage = 0;
            info.biXPelsPerMeter = LxPackedDib(dib).InfoHeader().biXPelsPerMeter;
            info.biYPelsPerMeter = LxPackedDib(dib).InfoHeader().biYPelsPerMeter;
            enhanced.SetInfoHeader(info);
            return enhanced.Bytes();
        }
    }
    const auto partLayout = enhanced.Check();
    // The copy below takes whole rows of the area's width, so an enhanced picture of another size
    // or depth would be read out of bounds.
    if (!partLayout || partLayout->bitCount != 24 || partLayout->width != area.width() ||
        partLayout->height != area.height())
        return QByteArray();
    // Only the region is ever shown; the rest is button face. The picture keeps its resolution.
    const BITMAPINFOHEADER original = LxPackedDib(dib).InfoHeader();
    LxPackedDib out = LxPackedDib::Create(layout->width, layout->height, 24, 0, original.biXPelsPerMeter,
                                          original.biYPelsPerMeter, false);
    const auto outLayout = out.Check();
    if (!outLayout)
        return QByteArray();
    BITMAPINFOHEADER info = out.InfoHeader();
    info.biSizeImage = 0;
    out.SetInfoHeader(info);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // A 24-bit DIB stores blue first.
    const BYTE faceBgr[3] = {GetBValue(face), GetGValue(face), GetRValue(face)};
    const qint64 rowBytes = qint64(layout->width) * 3;
    for (int y = 0; y < layout->height; ++y) {
        BYTE* row = out.StoredRow(*outLayout, layout->height - 1 - y);
        // QRect::bottom() is the last row inside the area, hence the comparison with <=.
        if (y >= area.top() && y <= area.bottom()) {
            for (int x = 0; x < area.left(); ++x)
                std::memcpy(row + qint64(x) * 3, faceBgr, 3);
            std::memcpy(row + qint64(area.left()) * 3,
                        enhanced.BottomUpRow(*partLayout, area.height() - 1 - (y - area.top())),
                        size_t(area.width()) * 3);
            // The first column right of the area is left plus width, because QRect::right() still
            // lies inside.
            for (int x = area.left() + area.width(); x < layout->width; ++x)
                std::memcpy(row + qint64(x) * 3, faceBgr, 3);
        } else {
            for (int x = 0; x < layout->width; ++x)
                std::memcpy(row + qint64(x) * 3, faceBgr, 3);
        }
        std::memset(row + rowBytes, 0, size_t(outLayout->stride - rowBytes));
    }
    return out.Bytes();
}
