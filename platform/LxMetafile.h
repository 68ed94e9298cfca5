// A player of our own for the two metafile formats that pictures are kept in: placeable
// Windows metafiles and enhanced metafiles. It reads the records from memory, keeps the
// metafile's own drawing state (objects, mapping, world transform, clip, paths, saved states)
// and draws each record in device pixels through a device context, so that clip and print
// targets work as for every other drawing.
//
// Metafiles come from files, the clipboard and stored layouts: every size, count, offset and
// object index is checked before use, and playback stops at the first damaged record, keeping
// what it has drawn. A small file can hold a picture record of millions of pixels drawn into a
// few: the check reads no pixels and charges the pictures' pixels once, and a play decodes of
// each picture only the part its destination shows, at the device's resolution. Records of the
// enhanced format's extension in comments are skipped: a file that carries both draws its
// classic part, and one that carries only the extension draws nothing.
#pragma once

#include "platform/LxTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QRectF>

#include <functional>
#include <memory>
#include <vector>

class LxDC;

class LxMetafile {
public:
    static constexpr quint32 PlaceableKey = 0x9AC6CDD7;
    static constexpr int PlaceableHeaderSize = 22;
    // Bounds on what one metafile may ask of us.
    static constexpr qint64 MaxRecords = qint64(1) << 22;
    static constexpr int MaxHandles = 65535;
    static constexpr int MaxSaveDepth = 1024;
    static constexpr qint64 MaxPoints = qint64(1) << 20;   // in one record and in one path
    static constexpr qint64 MaxPolygons = qint64(1) << 16; // in one record
    static constexpr qint64 MaxPixelBytes = qint64(256) << 20;
    static constexpr int MaxPictureSide = 32767;

    enum Kind { None = -1, Placeable = 1, Enhanced = 3 };

    // What plays of a metafile have decoded of its pictures, held by whatever draws it again:
    // a play of the same bytes that shows the same part of a picture at the same size is handed
    // the image another holder keeps, so that the objects and tiles that draw one part alike
    // decode it once, and a print target is given one image for all of them.
    class Decodes {
    public:
        void Keep(std::vector<std::shared_ptr<const void>> images) { m_images = std::move(images); }
        void Clear() { m_images.clear(); }

    private:
        std::vector<std::shared_ptr<const void>> m_images;
    };

    // The charge for the pixels of a metafile's pictures: false refuses them. The layouts'
    // picture budget lies above this folder and puts its charge here; without one nothing is
    // charged. Answers the charge it replaces.
    using Charge = std::function<bool(qint64 pixels)>;
    static Charge SetCharge(Charge charge);

    // The kind told by the first bytes: the placeable key, or an enhanced header record.
    static int KindOf(QByteArrayView data);
    // Walks every record of the chain up to its end record and checks each one as playback
    // would, without decoding a pixel; false for any damage, for a missing end and for a
    // standard metafile without the placeable header. A chain that checks charges the pixels
    // its pictures can show, all of them at once (what a play may decode of them at most), and
    // is false when the charge is refused.
    static bool CheckChain(QByteArrayView data);
    // The picture's extent: the enhanced frame in 0.01 mm, or the placeable bounding box in
    // its own units with `unitsPerInch` set; false when the header does not check.
    static bool GetFrame(QByteArrayView data, QRectF& frame, int* unitsPerInch = nullptr);
    // Plays the metafile so that its frame fills `dest` (logical units of the context).
    // Answers whether every record up to the end played; on damage it stops there.
    static bool Play(LxDC& dc, QByteArrayView data, const LxRect& dest);
    // The same, sharing what it decodes with the other plays of `data` through `decodes`,
    // which holds what this play used until the next one.
    static bool Play(LxDC& dc, const QByteArray& data, const LxRect& dest, Decodes& decodes);
};
