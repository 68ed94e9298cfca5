// The compressed picture block that image objects store in archives: the marker "ZLCWSF01", the
// raw length as a little-endian DWORD, then one zlib stream of exactly that many bytes.
// Blocks are outside data: expansion checks the marker, bounds the declared length and
// accepts only a stream that inflates to exactly that length.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace LxImageBlock {

inline constexpr char Marker[] = "ZLCWSF01";
inline constexpr int MarkerSize = 8;
inline constexpr int HeaderSize = MarkerSize + 4;
// Declared lengths above this are refused, and so are those above MaxRatio x the stream size
// (zlib cannot expand more than about 1032 to 1).
inline constexpr qint64 MaxRawBytes = qint64(256) << 20;
inline constexpr qint64 MaxRatio = 1032;

// Whether the bytes begin with the marker (case-sensitive).
bool HasMarker(QByteArrayView block);
// The block for the bytes; null for no bytes or when compression fails.
QByteArray Compress(QByteArrayView raw);
// The bytes of a block; null when the block lacks the marker, declares a length out of
// bounds, is damaged or does not inflate to exactly the declared length.
QByteArray Expand(QByteArrayView block);

}  // namespace LxImageBlock
