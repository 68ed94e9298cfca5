// One frame of the camera: the picture as the capture library delivered it (24-bit colour,
// top row first) and the frame's header fields that readers of the frame look at.
#pragma once

#include "platform/LxTypes.h"

#include <QImage>

class QString;

class EBitmap2 {
public:
    EBitmap2() = default;
    explicit EBitmap2(QImage picture) : m_picture(std::move(picture)) {}
    virtual ~EBitmap2() = default;
    EBitmap2(const EBitmap2&) = delete;
    EBitmap2& operator=(const EBitmap2&) = delete;

    // The frame's pixels; null until a frame arrived.
    const QImage& GetBitmap() const { return m_picture; }
    void SetBitmap(QImage picture) { m_picture = std::move(picture); }
    int Width() const { return m_picture.width(); }
    int Height() const { return m_picture.height(); }

    // Writes the frame as a 24-bit BMP file (bottom row first, rows padded to 4 bytes),
    // replacing the file; FALSE when there is no frame, the file cannot be created or a
    // write falls short.
    BOOL SaveBMP(const QString& path) const;

private:
    QImage m_picture;
};
