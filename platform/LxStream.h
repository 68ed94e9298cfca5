// A stream of a compound file as a random-access QIODevice, so that archives and property
// sets read and write it like any other device.
//
// A stream of a file being read reads straight from the file. A created stream keeps its
// bytes until it is committed (Commit, close or destruction) and then goes into the file in
// one piece; Abort drops it.
#pragma once

#include "platform/LxStorageBackend.h"

#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>

class LxStorage;

class LxStream : public QIODevice {
    Q_OBJECT

public:
    ~LxStream() override;

    QString GetName() const;
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;
    // Commits a created stream.
    void close() override;

    // Hands a created stream's bytes to the file; false when the file refuses them (see
    // GetLastError). Later writes fail. Nothing to do for a stream being read.
    bool Commit();
    // Drops a created stream that was not committed; ends reading of a stream being read.
    void Abort();
    int32_t GetLastError() const;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    friend class LxStorage;
    struct Impl;

    // A stream being read, and a created stream that goes into `storage`.
    LxStream(const QString& name, std::unique_ptr<LxStorageBackend::Source> source);
    LxStream(const QString& name, std::shared_ptr<LxStorageBackend> storage);
    // Forgets the storage of a stream whose name could not be reserved.
    void Disown();

    std::unique_ptr<Impl> d;
};
