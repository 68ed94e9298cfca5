/*
 * Tells from its leading bytes whether picture data can be drawn, and draws it into a rectangle
 * without distorting it.
 */
#include "addressbook/ImageData.h"

#include "platform/LxMetafile.h"

#include <QtEndian>

BOOL CImageData::HasDrawableImage() const
{
    if (m_imageData.startsWith("BM"))
        return TRUE;
    if (m_imageData.size() < 4)
        return FALSE;
    const quint32 key = qFromLittleEndian<quint32>(m_imageData.constData());
    return key == LxMetafile::PlaceableKey || key == 1;
}

LxRect CImageData::FittedRect(LxSize image, const LxRect& rect)
{
    const qint64 w = image.cx, h = image.cy, rw = rect.Width(), rh = rect.Height();
    // An empty image or target gives an empty rectangle, which DrawFitted skips; it also keeps
    // zero out of the divisions below.
    if (w <= 0 || h <= 0 || rw <= 0 || rh <= 0)
        return LxRect(rect.left, rect.top, rect.left, rect.top);
    qint64 fw = rw, fh = rh;
    // A 400 by 200 image in a 100 by 100 rectangle compares 2000 with 1000, so the width stays
    // 100, the height becomes 50 and the top moves down 25.
    if (w * 1000 / h < rw * 1000 / rh)
        fw = rh * w / h;
    else
        fh = rw * h / w;
    const LONG left = LONG(rect.left + (rw - fw) / 2), top = LONG(rect.top + (rh - fh) / 2);
    return LxRect(left, top, LONG(left + fw), LONG(top + fh));
}

void CImageData::DrawFitted(LxDC* pDC, const LxRect& rect)
{
    const LxRect fitted = FittedRect(GetImageSize(), rect);
    if (fitted.Width() > 0 && fitted.Height() > 0)
        DrawImageData(pDC, 0, fitted);
}
