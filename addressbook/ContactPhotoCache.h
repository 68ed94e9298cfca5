// The painted photo frames of the contacts shown lately, so that stepping through contacts
// does not decode and enhance each photo again on every paint. A frame is found by the book,
// the contact's INDEX, a hash of the photo bytes, ImageExt and the frame size; the owner
// drops everything whenever photos may have changed under it.
#pragma once

#include <QCache>
#include <QImage>
#include <QString>

#include <cstdint>

class CContactPhotoCache {
public:
    struct Key {
        QString book;
        int64_t index = 0;
        size_t hash = 0;
        int imageKind = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Key&) const = default;
    };

    // Room for this many pixels of frames (about 300 frames of the form's size).
    static constexpr int kMaxPixels = 4 << 20;

    CContactPhotoCache();

    static size_t HashBytes(const uint8_t* bytes, size_t size);
    // The frame, null when it is not kept.
    QImage Find(const Key& key) const;
    void Insert(const Key& key, const QImage& frame);
    void Clear();
    int Count() const { return int(m_frames.count()); }

private:
    QCache<Key, QImage> m_frames;
};

size_t qHash(const CContactPhotoCache::Key& key, size_t seed = 0);
