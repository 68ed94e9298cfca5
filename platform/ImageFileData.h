// An image file read whole into memory for an importer.
#pragma once

#include <QByteArray>
#include <QString>

class CImageFileDataOwner;

class CImageFileData {
public:
    // Reads the whole file; `data` stays null when that fails, the path is too long or the
    // file is larger than any picture we take (256 MiB).
    CImageFileData(const QString& path, CImageFileDataOwner* owner);

    // A copy of the bytes when they hold an enhanced metafile (first record type 1); null
    // otherwise. A missing file and a failed allocation are told to the user when the owner
    // shows messages; other data is refused silently.
    QByteArray CopyEmfData() const;
    // The owner's progress completed, then a copy of the bytes; a failed allocation is told to
    // the user when the owner shows messages. The metafile readers answer this once they have
    // checked the data.
    QByteArray CopyForOwner() const;

    CImageFileDataOwner* owner = nullptr;
    QString path;
    qint64 length = 0;
    QByteArray data;
};
