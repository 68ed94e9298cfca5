// A player of our own for the two metafile formats that pictures are kept in: placeable
// Windows metafiles and enhanced metafiles. It reads the records from memory, keeps the
// metafile's own drawing state (objects, mapping, world transform, clip, paths, saved states)
// and draws each record in device pixels through a device context, so that clip and print
// targets work as for every other drawing.
//
// Metafiles come from files, the clipboard and stored layouts: every size, count, offset and
// object index is checked before use, and playback stops at the first damaged record, keeping
// what it has drawn. Records of the enhanced format's extension in comments are skipped: a
// file that carries both draws its classic part, and one that carries only the extension
// draws nothing.
#pragma once

#include "platform/LxTypes.h"

#include <QByteArrayView>
#include <QRectF>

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

    // The kind told by the first bytes: the placeable key, or an enhanced header record.
    static int KindOf(QByteArrayView data);
    // Walks every record of the chain up to its end record and checks each one as playback
    // would; false for any damage, for a missing end and for a standard metafile without the
    // placeable header.
    static bool CheckChain(QByteArrayView data);
    // The picture's extent: the enhanced frame in 0.01 mm, or the placeable bounding box in
    // its own units with `unitsPerInch` set; false when the header does not check.
    static bool GetFrame(QByteArrayView data, QRectF& frame, int* unitsPerInch = nullptr);
    // Plays the metafile so that its frame fills `dest` (logical units of the context).
    // Answers whether every record up to the end played; on damage it stops there.
    static bool Play(LxDC& dc, QByteArrayView data, const LxRect& dest);
};
