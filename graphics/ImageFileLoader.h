// Turns an image file into the picture block of the image objects: a packed DIB for raster
// formats, or the file's bytes for a placeable or enhanced metafile whose records all check.
// A loader lives on the caller's stack for one load.
#pragma once

#include "platform/ImageFileDataOwner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class CImageExchangingProgress;
class CImageFileData;

class CImageFileLoader : public CImageFileDataOwner {
public:
    // Decoded pictures larger than this, in pixel bytes or on a side, are refused.
    static constexpr qint64 MaxPictureBytes = qint64(256) << 20;
    static constexpr int MaxPictureSide = 32767;

    CImageFileLoader(const QString& path, bool show);
    ~CImageFileLoader() override;
    CImageFileLoader(const CImageFileLoader&) = delete;
    CImageFileLoader& operator=(const CImageFileLoader&) = delete;

    // Detects the format and decodes; a JPEG loaded with `show` shows the progress window
    // meanwhile. Null when the file is missing, unreadable or cannot be decoded, or when the
    // picture is over the limits above (TooLarge() then tells so).
    QByteArray Load(bool show);
    // Decodes the file in the given format without showing anything.
    QByteArray LoadDib(int format);
    int Format() const { return m_format; }
    // The last load was refused because the picture is over the limits, not for its format.
    bool TooLarge() const { return m_tooLarge; }

    void CompleteProgress() override;
    bool ShowsMessages() const override { return m_show; }

    // What the progress window said while it was shown (status, file name); empty when it
    // was not shown during the last load.
    const QStringList& ShownProgressText() const { return m_shownText; }

private:
    QByteArray DecodeRaster();

    QString m_path;
    int m_format = 255;
    bool m_show = false;
    bool m_tooLarge = false;
    std::unique_ptr<CImageExchangingProgress> m_progress;
    QStringList m_shownText;
};

// Decodes a raster image file held in memory (any format the decoders read) into a packed
// DIB, as a loader does for a file; null when it cannot be decoded or is too large, and then
// *tooLarge (when given) tells which. Before any pixel is decoded, `charges` times its pixels
// are charged to the picture budget: the decode and the work its caller will do on them (the
// image it is drawn through, a turn). Past the budget nothing is decoded.
QByteArray DecodeRasterData(const QByteArray& bytes, bool* tooLarge = nullptr, int charges = 1);

// The format of bytes that are a picture in a format the import does not take (a vector
// document, WebP), as their content names it ("svg", "webp"); empty for the import's formats
// and for bytes that are no picture (damaged ones included). Nothing is decoded to tell.
QByteArray UnusablePictureFormat(const QByteArray& bytes);

// The placeable metafile of the file data: a copy when it starts with the placeable key and
// every record checks. No data is told to the user (6301) when the owner shows messages, as is
// a failed allocation (6001); other data is refused silently.
QByteArray ReadPlaceableMetafile(const CImageFileData& fileData);
