/*
 * Packs bytes into a marked, length-prefixed zlib block and unpacks them again. Both directions
 * work on a buffer allocated once at its largest possible size and report failure, including lack
 * of memory, as a null array. Expand trusts no field of the block until it has been checked
 * against the block's real size.
 */
#include "platform/LxImageBlock.h"

#include <QtEndian>

#include <zlib.h>

#include <cstring>
#include <limits>
#include <new>

namespace LxImageBlock {

bool HasMarker(QByteArrayView block)
{
    return block.size() >= MarkerSize && std::memcmp(block.data(), Marker, MarkerSize) == 0;
}

QByteArray Compress(QByteArrayView raw)
{
    // The upper limit also guarantees that the length fits the 32-bit header field.
    if (raw.isEmpty() || raw.size() > MaxRawBytes)
        return QByteArray();
    const uLong bound = compressBound(uLong(raw.size()));
    QByteArray block;
    try {
        block = QByteArray(qsizetype(HeaderSize + bound), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return QByteArray();
    }
    std::memcpy(block.data(), Marker, MarkerSize);
    qToLittleEndian<quint32>(quint32(raw.size()), block.data() + MarkerSize);
    // compress2 reads the room available from `written` and leaves the real size there, to which
    // the block is then cut.
    uLongf written = bound;
    if (compress2(reinterpret_cast<Bytef*>(block.data() + HeaderSize), &written,
                  reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), Z_DEFAULT_COMPRESSION)
        != Z_OK)
        return QByteArray();
    block.truncate(qsizetype(HeaderSize + written));
    return block;
}

QByteArray Expand(QByteArrayView block)
{
    if (!HasMarker(block) || block.size() < HeaderSize)
        return QByteArray();
    const qint64 length = qFromLittleEndian<quint32>(block.data() + MarkerSize);
    const qint64 stream = block.size() - HeaderSize;
    // This runs before the allocation, so a tiny block cannot demand a huge buffer: a 100-byte
    // stream may declare at most 103200 bytes, and an empty one nothing.
    if (length == 0 || length > MaxRawBytes || length > MaxRatio * stream)
        return QByteArray();
    QByteArray raw;
    try {
        raw = QByteArray(qsizetype(length), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return QByteArray();
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return QByteArray();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data() + HeaderSize));
    z.avail_in = uInt(stream);
    z.next_out = reinterpret_cast<Bytef*>(raw.data());
    z.avail_out = uInt(length);
    // The output room is exactly the declared length, so a stream that holds more cannot reach
    // Z_STREAM_END in this single call.
    const int status = inflate(&z, Z_FINISH);
    const uLong produced = z.total_out;
    inflateEnd(&z);
    // Exactly the declared length, and the stream ends there: a shorter stream or one with
    // more to give is damaged.
    if (status != Z_STREAM_END || produced != uLong(length))
        return QByteArray();
    return raw;
}

}  // namespace LxImageBlock
