// What a storage of an open compound file does underneath LxStorage and LxStream; the
// compound file implements it over its library. Not for use outside the storage classes.
#pragma once

#include "platform/LxStorage.h"

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <vector>

class LxStream;

class LxStorageBackend {
public:
    // The bytes of a stream of a file being read.
    class Source {
    public:
        virtual ~Source() = default;
        virtual qint64 Size() const = 0;
        virtual bool ReadAt(qint64 pos, char* data, qint64 n) = 0;
    };

    virtual ~LxStorageBackend() = default;

    virtual QString Name() const = 0;
    virtual bool IsWritable() const = 0;
    // False once the file has been closed or aborted.
    virtual bool IsAlive() const = 0;

    // Result codes are LxStorage's. Names are valid when these are called.
    virtual int32_t OpenStorage(const QString& name, std::shared_ptr<LxStorageBackend>& out) = 0;
    virtual int32_t CreateStorage(const QString& name, std::shared_ptr<LxStorageBackend>& out) = 0;
    virtual int32_t OpenStream(const QString& name, std::unique_ptr<Source>& out) = 0;
    // Claims the name of a new stream whose bytes `writer` hands over later with WriteStream,
    // or gives up with DropStream. A file that is closed first asks the writer to commit.
    virtual int32_t ReserveStream(const QString& name, LxStream* writer) = 0;
    virtual int32_t WriteStream(const QString& name, QByteArrayView data, LxStream* writer) = 0;
    virtual void DropStream(const QString& name, LxStream* writer) = 0;
    virtual int32_t Enum(std::vector<LxStorageElement>& out) = 0;
};
