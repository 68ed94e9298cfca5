/*
 * Keeps same-size images cut from strips, with the mask colour turned transparent as each image is
 * stored. Create fixes the cell size and must succeed before Add accepts anything; both Add and
 * Replace pass their pixels through MaskedCell, so Draw can paint the stored images without
 * knowing the mask. LoadImageListBitmap runs the whole sequence for a bitmap resource.
 */
#include "platform/LxImageList.h"

#include "platform/LxColor.h"
#include "platform/LxResources.h"

#include <QPainter>

bool LxImageList::Create(int cx, int cy, int initial)
{
    // The old images go even when the new size is refused, so a failed call leaves the list not
    // created.
    DeleteImageList();
    if (cx <= 0 || cy <= 0)
        return false;
    m_cx = cx;
    m_cy = cy;
    m_created = true;
    if (initial > 0)
        m_images.reserve(size_t(initial));
    return true;
}

void LxImageList::DeleteImageList()
{
    m_images.clear();
    m_created = false;
    m_cx = m_cy = 0;
}

QImage LxImageList::MaskedCell(const QImage& source, int x, COLORREF mask) const
{
    // The list holds colour images without alpha of their own: only the mask colour is see-through.
    QImage cell = source.copy(x, 0, m_cx, m_cy).convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
    // Alpha is left out on both sides of the comparison, since the converted pixels are all
    // opaque.
    const QRgb key = LxColor::ToQRgb(mask) & 0xFFFFFF;
    for (int y = 0; y < cell.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(cell.scanLine(y));
        for (int i = 0; i < cell.width(); ++i) {
            if ((line[i] & 0xFFFFFF) == key)
                line[i] = 0;
        }
    }
    return cell;
}

int LxImageList::Add(const QImage& strip, COLORREF mask)
{
    if (!m_created || strip.isNull() || strip.width() < m_cx || strip.height() < m_cy)
        return -1;
    const int first = GetImageCount();
    // A strip 50 wide with cx 16 gives images at 0, 16 and 32; the last 2 columns are ignored, as
    // are rows below m_cy.
    for (int x = 0; x + m_cx <= strip.width(); x += m_cx)
        m_images.push_back(MaskedCell(strip, x, mask));
    return first;
}

bool LxImageList::Replace(int index, const QImage& image, COLORREF mask)
{
    if (index < 0 || index >= GetImageCount() || image.width() < m_cx || image.height() < m_cy)
        return false;
    m_images[size_t(index)] = MaskedCell(image, 0, mask);
    return true;
}

QImage LxImageList::GetImage(int index) const
{
    if (index < 0 || index >= GetImageCount())
        return QImage();
    return m_images[size_t(index)];
}

bool LxImageList::Draw(QPainter& painter, int index, const QPoint& at) const
{
    if (index < 0 || index >= GetImageCount())
        return false;
    painter.drawImage(at, m_images[size_t(index)]);
    return true;
}

namespace {
constexpr COLORREF kImageListMask = 0xC0C0C0;
}

bool LoadImageListBitmap(LxImageList& list, UINT bitmapId, bool mirror, int count)
{
    const QImage bitmap = LxResources::LoadBitmap(bitmapId);
    // The list has not been touched yet, so it keeps its images when the bitmap is missing.
    if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0)
        return false;
    // Square images: a bitmap narrower than it is high holds none.
    if (count <= 0)
        count = bitmap.width() / bitmap.height();
    if (count <= 0)
        return false;
    // With more images than columns cx becomes 0, which Create refuses after emptying the list.
    const int cx = bitmap.width() / count;
    const int cy = bitmap.height();
    if (!list.Create(cx, cy, count))
        return false;
    for (int i = 0; i < count; ++i) {
        // Each cell is flipped by itself; flipping the whole strip would reverse the order of the
        // images.
        QImage cell = bitmap.copy(i * cx, 0, cx, cy);
        if (mirror)
            cell = cell.mirrored(true, false);
        if (list.Add(cell, kImageListMask) < 0) {
            list.DeleteImageList();
            return false;
        }
    }
    return true;
}
