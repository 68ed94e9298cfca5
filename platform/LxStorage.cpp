/*
 * Puts name, liveness and access checks in front of a storage backend and records the result code
 * of each open, create, enumeration or commit. Usable runs first, then the backend call goes
 * through Fail, which stores the code. Child storages wrap a backend of their own and keep their
 * own last error.
 */
#include "platform/LxStorage.h"

#include "platform/LxStorageBackend.h"
#include "platform/LxStream.h"

LxStorage::LxStorage(std::shared_ptr<LxStorageBackend> backend) : m_backend(std::move(backend)) {}

LxStorage::~LxStorage() = default;

QString LxStorage::GetName() const
{
    return m_backend->Name();
}

bool LxStorage::IsReadOnly() const
{
    return !m_backend->IsWritable();
}

bool LxStorage::IsValidName(const QString& name)
{
    // A name of 31 characters passes, one of 32 does not.
    if (name.isEmpty() || name.size() > 31)
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c.unicode() == 0)
            return false;
    return true;
}

bool LxStorage::Fail(int32_t code)
{
    // Success is stored as well, so a good call clears an earlier error; the result is true only
    // for OK, which is why callers test !Fail(...).
    m_lastError = code;
    return code == OK;
}

bool LxStorage::Usable(const QString& name, bool creating)
{
    // The order decides which error is reported: a bad name on a closed file gives E_INVALIDNAME,
    // not E_REVERTED.
    if (!IsValidName(name))
        return Fail(E_INVALIDNAME);
    if (!m_backend->IsAlive())
        return Fail(E_REVERTED);
    if (creating && !m_backend->IsWritable())
        return Fail(E_ACCESSDENIED);
    return true;
}

std::unique_ptr<LxStorage> LxStorage::OpenStorage(const QString& name, UINT mode)
{
    if (mode & modeCreate)
        return CreateStorage(name, mode);
    if (!Usable(name, false))
        return nullptr;
    std::shared_ptr<LxStorageBackend> child;
    if (!Fail(m_backend->OpenStorage(name, child)))
        return nullptr;
    return std::make_unique<LxStorage>(std::move(child));
}

std::unique_ptr<LxStorage> LxStorage::CreateStorage(const QString& name, UINT)
{
    if (!Usable(name, true))
        return nullptr;
    std::shared_ptr<LxStorageBackend> child;
    if (!Fail(m_backend->CreateStorage(name, child)))
        return nullptr;
    return std::make_unique<LxStorage>(std::move(child));
}

std::unique_ptr<LxStream> LxStorage::OpenStream(const QString& name, UINT mode)
{
    if (mode & modeCreate)
        return CreateStream(name, mode);
    if (!Usable(name, false))
        return nullptr;
    std::unique_ptr<LxStorageBackend::Source> source;
    if (!Fail(m_backend->OpenStream(name, source)))
        return nullptr;
    return std::unique_ptr<LxStream>(new LxStream(name, std::move(source)));
}

std::unique_ptr<LxStream> LxStorage::CreateStream(const QString& name, UINT)
{
    if (!Usable(name, true))
        return nullptr;
    // The stream is built before its name is reserved because the backend needs the writer's
    // pointer.
    std::unique_ptr<LxStream> stream(new LxStream(name, m_backend));
    if (!Fail(m_backend->ReserveStream(name, stream.get()))) {
        // Without this, destroying the stream would close it and commit under a name it never
        // obtained.
        stream->Disown();
        return nullptr;
    }
    return stream;
}

bool LxStorage::EnumElements(std::vector<LxStorageElement>& elements)
{
    elements.clear();
    if (!m_backend->IsAlive())
        return Fail(E_REVERTED);
    return Fail(m_backend->Enum(elements));
}

bool LxStorage::Commit()
{
    if (!m_backend->IsAlive())
        return Fail(E_REVERTED);
    // Writes nothing; it only resets the last error while the backend is alive.
    return Fail(OK);
}
