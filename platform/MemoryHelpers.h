// Owned byte blocks. Every owned buffer of the helpers is a QByteArray; a null array means
// "no block".
#pragma once

#include <QByteArray>

class QVariant;

// A zero-filled block of `size` bytes; null when it cannot be allocated or size is negative.
QByteArray AllocZeroed(qsizetype size);

// A copy of the bytes of a variant that holds a byte array; null for any other variant or
// when the copy cannot be allocated.
QByteArray CopyByteArrayVariant(const QVariant& variant);
