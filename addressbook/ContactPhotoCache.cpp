/*
 * Keeps painted frames in a QCache whose cost is counted in pixels, so large frames push out
 * others sooner than small ones do. Lookups return a QImage that shares its pixels until one side
 * changes.
 */
#include "addressbook/ContactPhotoCache.h"

#include <QByteArrayView>
#include <QHashFunctions>

CContactPhotoCache::CContactPhotoCache() : m_frames(kMaxPixels) {}

size_t CContactPhotoCache::HashBytes(const uint8_t* bytes, size_t size)
{
    return qHash(QByteArrayView(reinterpret_cast<const char*>(bytes), qsizetype(size)));
}

QImage CContactPhotoCache::Find(const Key& key) const
{
    const QImage* frame = m_frames.object(key);
    return frame ? *frame : QImage();
}

void CContactPhotoCache::Insert(const Key& key, const QImage& frame)
{
    if (frame.isNull())
        return;
    // The cache owns this copy, and deletes it at once if its pixels alone exceed the limit.
    m_frames.insert(key, new QImage(frame), qsizetype(frame.width()) * frame.height());
}

void CContactPhotoCache::Clear()
{
    m_frames.clear();
}

size_t qHash(const CContactPhotoCache::Key& key, size_t seed)
{
    return qHashMulti(seed, key.book, key.index, key.hash, key.imageKind, key.width, key.height);
}
