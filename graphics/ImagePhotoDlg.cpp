/*
 * Lets the user pick one of the photo presets from a grid in which each cell shows the image with
 * that preset applied. OnInitDialog puts a CMultiCell in place of the list and selects the image's
 * current preset; OnDrawItem paints the cells from one reduced copy kept in m_preview. OnOK leaves
 * the choice in m_nPreset for the caller, and the image itself is not changed here.
 */
#include "graphics/ImagePhotoDlg.h"

#include "graphics/BitmapObj.h"
#include "platform/ColorEffects.h"
#include "platform/DibHelpers.h"
#include "platform/LxDC.h"
#include "platform/LxRegion.h"
#include "platform/LxResourceStrings.h"
#include "platform/LxSysColor.h"
#include "platform/framework/MultiCell.h"
#include "resources/CnCommandIds.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CImagePhotoDlg, CDialogHelp)

namespace {

constexpr int kList = 5311;
constexpr UINT kIconBitmap = 154;
constexpr int kColumns = 3, kRows = 3;
constexpr int kCellMargin = 3;

}  // namespace

BEGIN_MESSAGE_MAP(CImagePhotoDlg, CDialogHelp)
    ON_MESSAGE(WM_DRAWITEM, OnDrawItem)
    ON_CONTROL(LBN_DBLCLK, kList, OnDoubleClickList)
END_MESSAGE_MAP()

CImagePhotoDlg::CImagePhotoDlg(QWidget* parent, CBitmapObj* image)
    : CDialogHelp(kTemplate, parent), m_pImage(image), m_nPreset(image ? image->m_nPhotoIndex : 0)
{
}

CImagePhotoDlg::~CImagePhotoDlg() = default;

BOOL CImagePhotoDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto list = std::make_unique<CMultiCell>();
    // If the replacement fails, the unique_ptr frees the control and m_pList is not set, which is
    // why the other methods test it.
    if (list->ReplaceDlgItem(this, kList)) {
        // The dialog owns it from here on.
        m_pList = list.release();
        m_pList->SetItemCount(kPresets, kColumns, kRows, TRUE);
        m_pList->SetCurSel(m_nPreset);
    }
    const QString name = LxResourceStrings::LoadString(CnCmd::EffectPhoto);
    const QString title = windowTitle();
    // The name is the part after the last line break. Without a break lastIndexOf gives -1, so
    // mid(0) takes the whole string.
    setWindowTitle(QString(title).replace(QStringLiteral("%s"), name.mid(name.lastIndexOf(QLatin1Char('\n')) + 1)));
    if (m_icons.Create(this, nullptr, 0, kIconBitmap, 0))
        m_icons.SetStaticIcons(this);
    return TRUE;
}

void CImagePhotoDlg::OnOK()
{
    const int current = m_pList ? m_pList->GetCurSel() : -1;
    // No list, no selection or an index outside the presets all become -1, which the caller must
    // expect even after IDOK.
    m_nPreset = current >= 0 && current < kPresets ? current : -1;
    EndDialog(IDOK);
}

void CImagePhotoDlg::OnDoubleClickList()
{
    OnOK();
}

LRESULT CImagePhotoDlg::OnDrawItem(WPARAM wParam, LPARAM lParam)
{
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (int(wParam) != kList || !dis || !dis->hDC || !m_pList || !m_pImage)
        return FALSE;
    LxDC& dc = *dis->hDC;
    // Drawn on the full cell before the margin is taken off, so the selection stays visible around
    // the preview.
    m_pList->DrawCellSelection(dis);
    RECT cell = dis->rcItem;
    cell.InflateRect(-kCellMargin, -kCellMargin);
    if (cell.Width() <= 0 || cell.Height() <= 0)
        return TRUE;
    const RECT region = m_pImage->EffectRegion();
    double scale = 1;
    // The smaller ratio keeps the proportions: a 400 x 300 region in an 80 x 80 cell gets 0.2, so
    // 80 x 60, centred 10 below the top. Very thin regions keep at least one pixel.
    if (region.Width() > 0 && region.Height() > 0)
        scale = std::min(double(cell.Width()) / region.Width(), double(cell.Height()) / region.Height());
    const int w = std::max(1, int(region.Width() * scale)), h = std::max(1, int(region.Height() * scale));
    const RECT preview(cell.left + (cell.Width() - w) / 2, cell.top + (cell.Height() - h) / 2,
                       cell.left + (cell.Width() - w) / 2 + w, cell.top + (cell.Height() - h) / 2 + h);
    dc.FillSolidRect(cell, GetSysColor(COLOR_WINDOW));
    // Cut and scaled once, at the size of the first cell painted, then reused for every preset.
    // The full picture is not decoded again for each repaint.
    if (m_preview.isEmpty()) {
        const QImage picture = CPreparedImage::FromDib(m_pImage->m_imageData);
        if (picture.isNull())
            return TRUE;
        const QImage part = picture.copy(region.left, region.top, region.Width(), region.Height());
        m_preview = CreateDibFromBitmap(part.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)).Bytes();
    }
    _PHOTO_ENHANCE params;
    // The item number is the preset number, and the enhancement runs on the small copy.
    InitPhotoEnhanceParams(int(dis->itemID), params);
    const QImage shown = CPreparedImage::FromDib(PhotoEnhanceDib(LxPackedDib(m_preview), params).Bytes());
    if (shown.isNull())
        return TRUE;
    // Saving and restoring the state keeps this cell's clip region from cutting off what is drawn
    // next.
    const int saved = dc.SaveDC();
    LxRegion clip;
    if (m_pImage->m_bTrimming && m_pImage->CreateClipRegion(clip, preview.left, preview.top, w, h))
        dc.SelectClipRgn(&clip, RGN_AND);
    dc.DrawImage(preview, shown, shown.rect(), true);
    dc.RestoreDC(saved);
    return TRUE;
}
