// A storage of a compound file: opens and creates its sub-storages and streams, enumerates
// its elements. Storages come from LxCompoundFile::GetRootStorage and from each other.
#pragma once

#include "platform/LxTypes.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class LxStorageBackend;
class LxStream;

struct LxStorageElement {
    QString name;
    int type = 0;       // LxStorage::typeStorage or typeStream
    quint64 size = 0;   // bytes of a stream
};

class LxStorage {
public:
    // Access, sharing and creation flags, with the values the platform's storages use. A file
    // opened with LxCompoundFile::Open is read-only: its elements open for reading whatever
    // access is asked for, and creating fails with E_ACCESSDENIED. In a file being created,
    // every name can be created once; its streams are not readable until the file is closed.
    enum : UINT {
        modeRead = 0x0,
        modeWrite = 0x1,
        modeReadWrite = 0x2,
        shareExclusive = 0x10,
        shareDenyWrite = 0x20,
        shareDenyRead = 0x30,
        shareDenyNone = 0x40,
        modeCreate = 0x1000,
    };
    enum { typeStorage = 1, typeStream = 2 };

    // Result codes, with the platform's values.
    static constexpr int32_t OK = 0;
    static constexpr int32_t E_FILENOTFOUND = int32_t(0x80030002u);
    static constexpr int32_t E_PATHNOTFOUND = int32_t(0x80030003u);
    static constexpr int32_t E_ACCESSDENIED = int32_t(0x80030005u);
    static constexpr int32_t E_WRITEFAULT = int32_t(0x8003001Du);
    static constexpr int32_t E_READFAULT = int32_t(0x8003001Eu);
    static constexpr int32_t E_FILEALREADYEXISTS = int32_t(0x80030050u);
    static constexpr int32_t E_INVALIDHEADER = int32_t(0x800300FBu);
    static constexpr int32_t E_INVALIDNAME = int32_t(0x800300FCu);
    static constexpr int32_t E_REVERTED = int32_t(0x80030102u);

    explicit LxStorage(std::shared_ptr<LxStorageBackend> backend);
    ~LxStorage();
    LxStorage(const LxStorage&) = delete;
    LxStorage& operator=(const LxStorage&) = delete;

    QString GetName() const;
    bool IsReadOnly() const;

    // Null on failure; GetLastError then tells why. With modeCreate, the Open forms create.
    // Names are compared without regard to case; a name has 1 to 31 characters and none of
    // / \ : !
    std::unique_ptr<LxStorage> OpenStorage(const QString& name, UINT mode);
    std::unique_ptr<LxStorage> CreateStorage(const QString& name, UINT mode);
    std::unique_ptr<LxStream> OpenStream(const QString& name, UINT mode);
    std::unique_ptr<LxStream> CreateStream(const QString& name, UINT mode);

    // The elements in the storage's order.
    bool EnumElements(std::vector<LxStorageElement>& elements);
    // The file is written when LxCompoundFile::Close succeeds; until then a commit only tells
    // whether the storage can still be written.
    bool Commit();

    int32_t GetLastError() const { return m_lastError; }

    static bool IsValidName(const QString& name);

private:
    bool Fail(int32_t code);
    // Checks what every open and create needs; on failure sets the last error.
    bool Usable(const QString& name, bool creating);

    std::shared_ptr<LxStorageBackend> m_backend;
    int32_t m_lastError = OK;
};
