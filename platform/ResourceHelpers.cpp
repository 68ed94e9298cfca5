/*
 * Cuts a bitmap strip into an image list, converts text through LxCodePage and sorts string lists.
 * The list is filled cell by cell from left to right, and a failure on the way empties it again,
 * so callers never see a partly filled list.
 */
#include "platform/ResourceHelpers.h"

#include "platform/LxCodePage.h"
#include "platform/LxImageList.h"
#include "platform/LxResources.h"

namespace {
constexpr COLORREF kImageListMask = 0xC0C0C0;
}

bool LoadImageListBitmap(LxImageList& list, UINT bitmapId, bool mirror, int count)
{
    const QImage bitmap = LxResources::LoadBitmap(bitmapId);
    if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0)
        return false;
    // Square images: a bitmap narrower than it is high holds none.
    if (count <= 0)
        count = bitmap.width() / bitmap.height();
    if (count <= 0)
        return false;
    const int cx = bitmap.width() / count;
    const int cy = bitmap.height();
    if (!list.Create(cx, cy, count))
        return false;
    for (int i = 0; i < count; ++i) {
        QImage cell = bitmap.copy(i * cx, 0, cx, cy);
        // Each cell is flipped by itself; flipping the whole strip would also reverse the order of
        // the images.
        if (mirror)
            cell = cell.mirrored(true, false);
        if (list.Add(cell, kImageListMask) < 0) {
            list.DeleteImageList();
            return false;
        }
    }
    return true;
}

QByteArray WideToMultiByte(const QString& wide, bool* usedDefault, int codePage)
{
    return LxCodePage::FromUnicode(wide, codePage, usedDefault);
}

QString MultiByteToWide(const QByteArray& narrow, int codePage) { return LxCodePage::ToUnicode(narrow, codePage); }

QString AnsiToWideString(const QByteArray& narrow)
{
    const QString wide = LxCodePage::ToUnicode(narrow, LxCodePage::CP_ACP);
    // Turns a null string into an empty one that is not null, so callers can tell no difference
    // between the two.
    return wide.isNull() ? QStringLiteral("") : wide;
}

QByteArray WideToAnsiString(const QString& wide)
{
    const QByteArray narrow = LxCodePage::FromUnicode(wide, LxCodePage::CP_ACP);
    return narrow.isNull() ? QByteArray("") : narrow;
}

void SortStringArrayNoCase(QStringList& array)
{
    if (array.size() < 2)
        return;
    // Passes repeat until one makes no swap. Only a strictly greater neighbour is swapped, which
    // keeps equal strings in order and lets the loop end.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (qsizetype i = 0; i + 1 < array.size(); ++i) {
            if (QString::compare(array.at(i), array.at(i + 1), Qt::CaseInsensitive) > 0) {
                array.swapItemsAt(i, i + 1);
                swapped = true;
            }
        }
    }
}
