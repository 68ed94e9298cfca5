// Image files: their format, temporary copies of image bytes and the open dialog for
// pictures. The byte-level detection lives in platform/ImageFileFormat.h.
#pragma once

#include "platform/ImageFileFormat.h"

#include <QByteArrayView>
#include <QString>

// The format of a file; 255 when it cannot be read or told.
int DetectImageFileFormat(const QString& path);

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
