#include "platform/ImageFileData.h"

#include "platform/FileHelpers.h"
#include "platform/ImageFileDataOwner.h"
#include "platform/MemoryHelpers.h"
#include "platform/PathHelpers.h"
#include "platform/LxMessageBox.h"
#include "resources/CnStringIds.h"

#include <QtEndian>

#include <cstring>

namespace {
constexpr quint32 kEmfHeaderRecord = 1;
// Larger files are no picture of ours; reading them whole would only exhaust memory.
constexpr qint64 MAX_IMAGE_FILE_BYTES = qint64(256) << 20;
}  // namespace

CImageFileData::CImageFileData(const QString& filePath, CImageFileDataOwner* fileOwner)
    : owner(fileOwner)
{
    if (!IsPathWithinLimits(filePath))
        return;
    path = filePath;
    if (GetFileLength(path) > MAX_IMAGE_FILE_BYTES)
        return;
    data = ReadWholeFile(path);
    length = GetFileLength(path);
}

QByteArray CImageFileData::CopyEmfData() const
{
    const bool showMessages = owner && owner->ShowsMessages();
    if (data.isNull()) {
        if (showMessages)
            LxMessageBox::ShowId(CnStr::FileNotOpened, MB_ICONEXCLAMATION);
        return QByteArray();
    }
    // The length comes from a second opening of the file; only the bytes actually read are
    // looked at.
    if (length == 0 || data.size() < 4 || qFromLittleEndian<quint32>(data.constData()) != kEmfHeaderRecord)
        return QByteArray();
    return CopyForOwner();
}

QByteArray CImageFileData::CopyForOwner() const
{
    if (owner)
        owner->CompleteProgress();
    QByteArray copy = AllocZeroed(data.size());
    if (copy.isNull()) {
        if (owner && owner->ShowsMessages())
            MessageBoxFromStringId(CnStr::NotEnoughMemory);
        return copy;
    }
    std::memcpy(copy.data(), data.constData(), size_t(data.size()));
    return copy;
}
