// Telling image formats apart, their file extensions, temporary copies of image bytes and the
// open dialog for pictures. Detection reads bytes in memory: the first bytes name the format
// and the decoder confirms raster formats, so nothing is written to disk to find out.
#pragma once

#include <QByteArrayView>
#include <QString>

class QIODevice;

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
inline bool IsJpegFormat(int code) { return code == IMAGE_FORMAT_JPEG || code == IMAGE_FORMAT_JPEG2; }
// The table's extension of the code without the dot; empty outside the table.
QString GetImageFileExtension(int code);

// The format of an open device, read from its current position (which is restored).
int DetectImageDeviceFormat(QIODevice& device);
// The format of a file; 255 when it cannot be read or told.
int DetectImageFileFormat(const QString& path);
// The format of bytes in memory; `extension` (optional) receives the table's extension, empty
// for an unknown format.
int DetectImageDataFormat(QByteArrayView bytes, QString* extension = nullptr);

// Replaces the three characters after the last "." of the name by the code's extension
// (nothing for a code outside the table). A name without "." is left as it is.
QString SetImageFileExtension(const QString& name, int code);

// Writes the bytes to a new file of a unique name in the temporary folder ending in the
// detected format's extension (none for an unknown format). Answers the path, empty when
// writing failed; the caller removes the file.
QString WriteImageTempFile(QByteArrayView bytes);

// The open dialog's filter: "description|patterns|" pairs for all images, then bitmap, JPEG,
// GIF, TIFF, icon, metafile and PNG, then a final "|".
QString BuildImageFileFilter();
// Asks the user for a picture to open. On OK the chosen folder is remembered in folder slot 2,
// `path` receives the file and the answer is true. With `startInRememberedFolder` the dialog
// opens in the folder remembered for slot 2 (else the slot's data folder).
bool ChooseImageFile(QString& path, bool startInRememberedFolder = false);
