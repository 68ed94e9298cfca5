// Telling image formats apart by their bytes, and the formats' file extensions. Detection
// reads bytes in memory: the first bytes name the format and the decoder confirms raster
// formats, so nothing is written to disk to find out.
#pragma once

#include <QByteArrayView>
#include <QString>

class QIODevice;
class QImageReader;

// Format codes; they also index the extension table.
enum ImageFileFormat : int {
    IMAGE_FORMAT_BMP = 0,
    IMAGE_FORMAT_TIFF = 1,
    IMAGE_FORMAT_ICON = 2,
    IMAGE_FORMAT_GIF = 3,
    IMAGE_FORMAT_JPEG = 4,
    IMAGE_FORMAT_DIB = 5,
    IMAGE_FORMAT_WMF = 6,
    IMAGE_FORMAT_EMF = 7,
    IMAGE_FORMAT_JPEG2 = 8,
    IMAGE_FORMAT_PNG = 9,
    IMAGE_FORMAT_TIFF2 = 10,
    IMAGE_FORMAT_UNKNOWN = 255,
};

// Whether the code names a JPEG (4 or its table alias 8).
inline bool IsJpegFormat(int code)
{
    return code == IMAGE_FORMAT_JPEG || code == IMAGE_FORMAT_JPEG2;
}
// The table's extension of the code without the dot; empty outside the table.
QString GetImageFileExtension(int code);

// The decoder's plugin name for a raster code; null for metafiles and unknown formats, which the
// decoder must never be left to pick by content.
const char* ImageReaderFormat(int code);
// Holds a reader opened with ImageReaderFormat's name to that format (never one picked by
// content), and to the orientation the picture was stored with, as layouts made elsewhere show it.
void HoldReaderToFormat(QImageReader& reader);

// The format of an open device, read from its current position (which is restored).
int DetectImageDeviceFormat(QIODevice& device);
// The format of bytes in memory; `extension` (optional) receives the table's extension, empty
// for an unknown format.
int DetectImageDataFormat(QByteArrayView bytes, QString* extension = nullptr);
