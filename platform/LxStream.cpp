/*
 * Presents a compound file's stream as a QIODevice, in one of two modes. A reading stream fetches
 * bytes from its source at the current position. A writing stream collects its bytes in memory and
 * hands them to the storage once, on Commit or close, or gives up its name on Abort. After that
 * `done` is set and further writes are refused.
 */
#include "platform/LxStream.h"

#include "platform/LxStorage.h"

#include <cstring>
#include <exception>

struct LxStream::Impl {
    QString name;
    std::unique_ptr<LxStorageBackend::Source> source;  // reading
    std::shared_ptr<LxStorageBackend> storage;         // writing
    QByteArray data;
    bool writing = false;
    bool done = false;
    int32_t lastError = LxStorage::OK;
    // Exceptions in flight at construction. A stream made during unwinding may start at 1, and the
    // destructor aborts only when the count has risen since.
    int uncaught = 0;
};

LxStream::LxStream(const QString& name, std::unique_ptr<LxStorageBackend::Source> source) : d(new Impl)
{
    d->name = name;
    d->source = std::move(source);
    d->uncaught = std::uncaught_exceptions();
    setObjectName(name);
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

LxStream::LxStream(const QString& name, std::shared_ptr<LxStorageBackend> storage) : d(new Impl)
{
    d->name = name;
    d->storage = std::move(storage);
    d->writing = true;
    d->uncaught = std::uncaught_exceptions();
    setObjectName(name);
    // ReadWrite lets the writer read back and overwrite what it has collected so far.
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

LxStream::~LxStream()
{
    // A stream left behind by an exception is dropped rather than committed half-written.
    if (std::uncaught_exceptions() > d->uncaught)
        Abort();
    else
        close();
}

void LxStream::Disown()
{
    d->storage.reset();
    // Makes a later Commit, including the one from close, return before it touches the released
    // storage.
    d->done = true;
}

QString LxStream::GetName() const
{
    return d->name;
}

int32_t LxStream::GetLastError() const
{
    return d->lastError;
}

qint64 LxStream::size() const
{
    if (d->writing)
        return d->data.size();
    return d->source ? d->source->Size() : 0;
}

bool LxStream::seek(qint64 pos)
{
    if (pos < 0 || !isOpen())
        return false;
    return QIODevice::seek(pos);
}

qint64 LxStream::readData(char* data, qint64 maxSize)
{
    const qint64 pos = QIODevice::pos();
    const qint64 n = std::min(maxSize, size() - pos);
    // At or past the end this is 0 bytes, not an error.
    if (n <= 0)
        return 0;
    if (d->writing) {
        std::memcpy(data, d->data.constData() + pos, size_t(n));
        return n;
    }
    if (!d->source || !d->source->ReadAt(pos, data, n)) {
        d->lastError = LxStorage::E_READFAULT;
        return -1;
    }
    return n;
}

qint64 LxStream::writeData(const char* data, qint64 size)
{
    if (!d->writing || d->done) {
        d->lastError = LxStorage::E_ACCESSDENIED;
        return -1;
    }
    const qint64 pos = QIODevice::pos();
    // Seeking past the end and writing fills the gap with zeros: 4 bytes held and a write at 10
    // first grow the data to 10.
    if (pos > d->data.size())
        d->data.resize(pos, '\0');
    // Splits the write into an overwritten and an appended part: with 10 bytes held, 5 written at
    // 8 replace 2 and append 3, giving 13.
    const qint64 overlap = std::min<qint64>(size, d->data.size() - pos);
    if (overlap > 0)
        std::memcpy(d->data.data() + pos, data, size_t(overlap));
    if (size > overlap)
        d->data.append(data + overlap, size - overlap);
    return size;
}

bool LxStream::Commit()
{
    if (!d->writing)
        return true;
    if (d->done)
        return d->lastError == LxStorage::OK;
    // Set before the hand-over so the bytes go out at most once; repeated calls report the stored
    // result.
    d->done = true;
    d->lastError = d->storage->WriteStream(d->name, d->data, this);
    d->storage.reset();
    return d->lastError == LxStorage::OK;
}

void LxStream::close()
{
    if (!isOpen())
        return;
    // The result is not returned here; GetLastError still tells it after closing.
    Commit();
    QIODevice::close();
}

void LxStream::Abort()
{
    if (d->writing && !d->done) {
        d->done = true;
        // The name must be released before the storage pointer is dropped.
        d->storage->DropStream(d->name, this);
        d->storage.reset();
    }
    d->source.reset();
    QIODevice::close();
}
