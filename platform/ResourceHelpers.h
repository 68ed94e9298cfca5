// Image lists from bitmap resources, string conversions between UTF-16 and the code pages,
// and a case-insensitive sort of string arrays.
#pragma once

#include "platform/LxTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class LxImageList;

// Replaces the list's images with the bitmap resource cut into `count` equal images (0 or
// less: square images, as many as the bitmap's width holds); with `mirror` every image is
// flipped horizontally. Grey 0xC0C0C0 is the transparent colour. False when the bitmap
// cannot be loaded or the images would have no size.
bool LoadImageListBitmap(LxImageList& list, UINT bitmapId, bool mirror, int count);

// Characters the code page cannot hold become the default character; *usedDefault says
// whether that happened.
QByteArray WideToMultiByte(const QString& wide, bool* usedDefault, int codePage);
QString MultiByteToWide(const QByteArray& narrow, int codePage);
// In the ANSI code page; empty when the conversion fails.
QString AnsiToWideString(const QByteArray& narrow);
QByteArray WideToAnsiString(const QString& wide);

// Sorts ascending ignoring case; strings equal but for case keep their order.
void SortStringArrayNoCase(QStringList& array);
