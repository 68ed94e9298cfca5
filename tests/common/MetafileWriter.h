// Small writers of enhanced and placeable metafiles for fixtures: records are added with their
// parameters as stored, and Finish() puts the header in front and the end record behind.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace metafile {

inline void Put32(QByteArray& b, quint32 v)
{
    char c[4];
    qToLittleEndian<quint32>(v, c);
    b.append(c, 4);
}
inline void Put16(QByteArray& b, quint16 v)
{
    char c[2];
    qToLittleEndian<quint16>(v, c);
    b.append(c, 2);
}
inline void PutFloat(QByteArray& b, float f)
{
    quint32 v;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}

// A bottom-up 24-bit info header, colour-less, and its rows, from an image.
inline QByteArray DibInfo(const QImage& image, int bits = 24)
{
    QByteArray info;
    Put32(info, 40);
    Put32(info, quint32(image.width()));
    Put32(info, quint32(image.height()));
    Put16(info, 1);
    Put16(info, quint16(bits));
    for (int i = 0; i < 6; ++i)
        Put32(info, 0);
    if (bits == 1) {
        Put32(info, 0);          // black
        Put32(info, 0xFFFFFF);   // white
    }
    return info;
}
inline QByteArray DibBits(const QImage& source, int bits = 24)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int stride = ((bits * image.width() + 31) / 32) * 4;
    QByteArray rows(stride * image.height(), '\0');
    for (int y = 0; y < image.height(); ++y) {
        char* row = rows.data() + (image.height() - 1 - y) * stride;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (bits == 1) {
                if (qGray(c) >= 128)
                    row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            } else {
                row[3 * x] = char(qBlue(c)), row[3 * x + 1] = char(qGreen(c)), row[3 * x + 2] = char(qRed(c));
            }
        }
    }
    return rows;
}

// A bottom-up one-bit picture of `size` whose left half is black and right half white, header
// and rows, made without an image: pictures of millions of pixels for the bounds.
inline std::pair<QByteArray, QByteArray> HalvedMonoDib(QSize size)
{
    QImage colours(1, 1, QImage::Format_RGB32);
    QByteArray info = DibInfo(colours, 1);
    qToLittleEndian<quint32>(quint32(size.width()), info.data() + 4);
    qToLittleEndian<quint32>(quint32(size.height()), info.data() + 8);
    const int stride = ((size.width() + 31) / 32) * 4;
    QByteArray row(stride, '\0');
    for (int x = size.width() / 2; x < size.width(); ++x)
        row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
    return {info, row.repeated(size.height())};
}

class EmfWriter {
public:
    // The frame in 0.01 mm; the reference device has 10 pixels per millimetre.
    explicit EmfWriter(QRect frame, int handles = 8) : m_frame(frame), m_handles(handles) {}

    // A record of 32-bit parameters.
    void Record(quint32 type, std::initializer_list<qint32> params)
    {
        QByteArray b;
        for (qint32 p : params)
            Put32(b, quint32(p));
        Raw(type, b);
    }
    // A record of any payload (padded to whole words).
    void Raw(quint32 type, QByteArray payload)
    {
        while (payload.size() % 4)
            payload.append('\0');
        Put32(m_body, type);
        Put32(m_body, quint32(payload.size() + 8));
        m_body.append(payload);
        ++m_records;
    }
    void Font(int index, int height, const QString& face, int escapement = 0)
    {
        QByteArray b;
        Put32(b, quint32(index));
        Put32(b, quint32(height));
        Put32(b, 0);
        Put32(b, quint32(escapement));
        Put32(b, quint32(escapement));
        Put32(b, 400);
        b.append(QByteArray(8, '\0'));
        for (int i = 0; i < 32; ++i)
            Put16(b, i < face.size() ? face.at(i).unicode() : 0);
        Raw(82, b);
    }
    void Text(int x, int y, const QString& text, const std::vector<int>& dx = {})
    {
        QByteArray b(16, '\0');      // bounds
        Put32(b, 1);                 // graphics mode
        PutFloat(b, 1), PutFloat(b, 1);
        Put32(b, quint32(x)), Put32(b, quint32(y));
        Put32(b, quint32(text.size()));
        const quint32 offString = 8 + 68;
        const quint32 stringBytes = quint32((text.size() * 2 + 3) / 4 * 4);
        Put32(b, offString);
        Put32(b, 0);                 // options
        b.append(QByteArray(16, '\0'));
        Put32(b, dx.empty() ? 0 : offString + stringBytes);
        QByteArray s;
        for (QChar c : text)
            Put16(s, c.unicode());
        while (s.size() % 4)
            s.append('\0');
        b.append(s);
        for (int d : dx)
            Put32(b, quint32(d));
        Raw(84, b);
    }
    // `source` is the whole picture unless given (y counted from the bottom row, as stored).
    void StretchDib(QRect dest, const QImage& image, int bits = 24, QRect source = {})
    {
        StretchDibits(dest, DibInfo(image, bits), DibBits(image, bits), source.isNull() ? image.rect() : source);
    }
    void StretchDibits(QRect dest, const QByteArray& info, const QByteArray& rows, QRect source)
    {
        QByteArray b(16, '\0');
        for (qint32 v : {dest.x(), dest.y(), source.x(), source.y(), source.width(), source.height()})
            Put32(b, quint32(v));
        const quint32 offBmi = 80;
        Put32(b, offBmi), Put32(b, quint32(info.size()));
        Put32(b, offBmi + quint32(info.size())), Put32(b, quint32(rows.size()));
        Put32(b, 0), Put32(b, 0x00CC0020);
        Put32(b, quint32(dest.width())), Put32(b, quint32(dest.height()));
        Raw(81, b + info + rows);
    }
    void DibPatternBrush(int index, const QImage& image)
    {
        const QByteArray info = DibInfo(image), rows = DibBits(image);
        QByteArray b;
        Put32(b, quint32(index)), Put32(b, 0);
        Put32(b, 32), Put32(b, quint32(info.size()));
        Put32(b, 32 + quint32(info.size())), Put32(b, quint32(rows.size()));
        Raw(94, b + info + rows);
    }

    QByteArray Finish(quint32 claimedRecords = 0) const
    {
        QByteArray h;
        Put32(h, 1);
        Put32(h, 88);
        for (int v : {0, 0, m_frame.width() / 10, m_frame.height() / 10})
            Put32(h, quint32(v));
        for (int v : {m_frame.left(), m_frame.top(), m_frame.right() + 1, m_frame.bottom() + 1})
            Put32(h, quint32(v));
        Put32(h, 0x464D4520);
        Put32(h, 0x10000);
        const quint32 total = quint32(88 + m_body.size() + 20);
        Put32(h, total);
        Put32(h, claimedRecords ? claimedRecords : quint32(m_records + 2));
        Put16(h, quint16(m_handles));
        Put16(h, 0);
        Put32(h, 0), Put32(h, 0), Put32(h, 0);
        Put32(h, 1000), Put32(h, 1000);  // device pixels
        Put32(h, 100), Put32(h, 100);    // millimetres
        QByteArray eof;
        Put32(eof, 14), Put32(eof, 20), Put32(eof, 0), Put32(eof, 16), Put32(eof, 20);
        return h + m_body + eof;
    }

private:
    QRect m_frame;
    int m_handles;
    QByteArray m_body;
    int m_records = 0;
};

// An enhanced metafile whose one record stretches the halved one-bit picture of `size` over
// `dest` (pixels of the reference device, ten to a millimetre of the frame).
inline QByteArray StretchedMonoEmf(QRect frame, QSize size, QRect dest)
{
    const auto [info, rows] = HalvedMonoDib(size);
    EmfWriter w(frame);
    w.StretchDibits(dest, info, rows, QRect(QPoint(0, 0), size));
    return w.Finish();
}

class WmfWriter {
public:
    // The bounding box in units of which `inch` make an inch.
    WmfWriter(QRect box, int inch, int objects = 8) : m_box(box), m_inch(inch), m_objects(objects) {}

    // A record of 16-bit parameters as stored (last coordinate first, as the format keeps them).
    void Record(quint16 function, std::initializer_list<int> words)
    {
        QByteArray b;
        for (int w : words)
            Put16(b, quint16(w));
        Raw(function, b);
    }
    void Raw(quint16 function, QByteArray payload)
    {
        if (payload.size() % 2)
            payload.append('\0');
        Put32(m_body, quint32(3 + payload.size() / 2));
        Put16(m_body, function);
        m_body.append(payload);
        m_maxRecord = std::max(m_maxRecord, 3 + int(payload.size() / 2));
    }

    // The standard header and records without the placeable header in front.
    QByteArray Standard() const
    {
        QByteArray h;
        Put16(h, 1), Put16(h, 9), Put16(h, 0x300);
        Put32(h, quint32(9 + m_body.size() / 2 + 3));
        Put16(h, quint16(m_objects));
        Put32(h, quint32(m_maxRecord));
        Put16(h, 0);
        QByteArray eof;
        Put32(eof, 3), Put16(eof, 0);
        return h + m_body + eof;
    }
    QByteArray Finish() const
    {
        QByteArray p;
        Put32(p, 0x9AC6CDD7);
        Put16(p, 0);
        for (int v : {m_box.left(), m_box.top(), m_box.right() + 1, m_box.bottom() + 1})
            Put16(p, quint16(v));
        Put16(p, quint16(m_inch));
        Put32(p, 0);
        quint16 sum = 0;
        for (int i = 0; i < 10; ++i)
            sum ^= qFromLittleEndian<quint16>(p.constData() + 2 * i);
        Put16(p, sum);
        return p + Standard();
    }

private:
    QRect m_box;
    int m_inch;
    int m_objects;
    QByteArray m_body;
    int m_maxRecord = 3;
};

}  // namespace metafile
