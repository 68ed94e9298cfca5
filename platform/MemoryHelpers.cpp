/*
 * Allocates and copies byte blocks; running out of memory surfaces as a null array instead of an
 * exception, and the copy passes that null on to its caller.
 */
#include "platform/MemoryHelpers.h"

#include <QVariant>

#include <cstring>
#include <new>

QByteArray AllocZeroed(qsizetype size)
{
    if (size < 0)
        return QByteArray();
    // A block of zero bytes is empty but not null, so callers can tell it from failure.
    if (size == 0)
        return QByteArray("", 0);
    try {
        return QByteArray(size, '\0');
    } catch (const std::bad_alloc&) {
        return QByteArray();
    }
}

QByteArray CopyByteArrayVariant(const QVariant& variant)
{
    if (variant.typeId() != QMetaType::QByteArray)
        return QByteArray();
    const QByteArray source = variant.toByteArray();
    QByteArray copy = AllocZeroed(source.size());
    if (copy.isNull())
        return copy;
    if (!source.isEmpty())
        std::memcpy(copy.data(), source.constData(), size_t(source.size()));
    return copy;
}
