#include "platform/LxCompoundFile.h"

#include "platform/LxSharedLibrary.h"
#include "platform/LxStorage.h"
#include "platform/LxStorageBackend.h"
#include "platform/LxStream.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>
#include <vector>

const QString LxCompoundFile::ContentsStreamName = QStringLiteral("Contents");

namespace {

// The library is opened when a compound file is first opened or created: a start that reads
// none does not load it, nor the libraries it brings. Its functions are called through this
// table; null when the library cannot be opened.
struct GsfLibrary {
    decltype(&gsf_infile_get_type) infile_get_type;
    decltype(&gsf_infile_num_children) infile_num_children;
    decltype(&gsf_infile_name_by_index) infile_name_by_index;
    decltype(&gsf_infile_child_by_index) infile_child_by_index;
    decltype(&gsf_infile_msole_new) infile_msole_new;
    decltype(&gsf_input_size) input_size;
    decltype(&gsf_input_seek) input_seek;
    decltype(&gsf_input_read) input_read;
    decltype(&gsf_input_stdio_new) input_stdio_new;
    decltype(&gsf_outfile_new_child) outfile_new_child;
    decltype(&gsf_outfile_msole_new) outfile_msole_new;
    decltype(&gsf_output_write) output_write;
    decltype(&gsf_output_close) output_close;
    decltype(&gsf_output_is_closed) output_is_closed;
    decltype(&gsf_output_error) output_error;
    decltype(&gsf_output_set_error) output_set_error;
    decltype(&gsf_output_stdio_new) output_stdio_new;
    decltype(&g_object_unref) object_unref;
    decltype(&g_type_check_instance_is_a) type_check_instance_is_a;
};

const GsfLibrary* OpenGsf()
{
    const auto fill = [](LxSharedLibrary& gsf, GsfLibrary& table) {
        gsf.Resolve(table.infile_get_type, "gsf_infile_get_type");
        gsf.Resolve(table.infile_num_children, "gsf_infile_num_children");
        gsf.Resolve(table.infile_name_by_index, "gsf_infile_name_by_index");
        gsf.Resolve(table.infile_child_by_index, "gsf_infile_child_by_index");
        gsf.Resolve(table.infile_msole_new, "gsf_infile_msole_new");
        gsf.Resolve(table.input_size, "gsf_input_size");
        gsf.Resolve(table.input_seek, "gsf_input_seek");
        gsf.Resolve(table.input_read, "gsf_input_read");
        gsf.Resolve(table.input_stdio_new, "gsf_input_stdio_new");
        gsf.Resolve(table.outfile_new_child, "gsf_outfile_new_child");
        gsf.Resolve(table.outfile_msole_new, "gsf_outfile_msole_new");
        gsf.Resolve(table.output_write, "gsf_output_write");
        gsf.Resolve(table.output_close, "gsf_output_close");
        gsf.Resolve(table.output_is_closed, "gsf_output_is_closed");
        gsf.Resolve(table.output_error, "gsf_output_error");
        gsf.Resolve(table.output_set_error, "gsf_output_set_error");
        gsf.Resolve(table.output_stdio_new, "gsf_output_stdio_new");
        // The object system comes with the library and is reached through it.
        gsf.Resolve(table.object_unref, "g_object_unref");
        gsf.Resolve(table.type_check_instance_is_a, "g_type_check_instance_is_a");
    };
    return LxSharedLibrary::Functions<GsfLibrary>(LX_GSF_SONAME, fill, nullptr);
}

// The table once a file has been opened or created, which only succeeds with the library.
const GsfLibrary& Gsf()
{
    return *OpenGsf();
}

}  // namespace

// The library objects of one open file. The storages and streams of the file keep it alive,
// so their handles stay valid after the file object is gone; `alive` tells them the file
// has ended.
struct LxCompoundFile::State {
    bool writing = false;
    bool alive = true;
    bool damaged = false;  // the library complained while reading the file
    GsfInfile* inRoot = nullptr;
    GsfOutput* sink = nullptr;
    GsfOutfile* outRoot = nullptr;
    std::vector<GsfOutput*> dirs;    // created sub-storages
    std::vector<LxStream*> writers;  // created streams not committed yet

    ~State()
    {
        for (GsfOutput* d : dirs)
            Gsf().object_unref(d);
        if (outRoot)
            Gsf().object_unref(outRoot);
        if (sink)
            Gsf().object_unref(sink);
        if (inRoot)
            Gsf().object_unref(inRoot);
    }

    void Unregister(LxStream* writer)
    {
        writers.erase(std::remove(writers.begin(), writers.end(), writer), writers.end());
    }
};

namespace {

using CompoundState = LxCompoundFile::State;

struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
};

// The library checks its own invariants with criticals, and says why a block cannot be read
// with warnings: a damaged file (a block chain running past the end of a truncated file) trips
// them in the middle of a read. They come to us instead of stderr, counted per thread, so that
// the read they interrupt is told apart from a good one. Its domains are ours for good; the
// messages it logs without a domain are ours only while one of its calls runs.
thread_local unsigned t_libraryFaults = 0;

void OnLibraryLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer)
{
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))
        ++t_libraryFaults;
    else
        g_log_default_handler(domain, level, message, nullptr);
}

constexpr auto kAllLevels = GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);

// One call of the library (or a few): faults logged meanwhile are counted, not printed.
class LibraryCall {
public:
    LibraryCall() : m_before(t_libraryFaults)
    {
        static std::once_flag once;
        std::call_once(once, [] {
            for (const char* domain : {"libgsf", "libgsf:msole"})
                g_log_set_handler(domain, kAllLevels, OnLibraryLog, nullptr);
        });
        if (t_depth++ == 0)
            m_unnamed = g_log_set_handler(nullptr, kAllLevels, OnLibraryLog, nullptr);
    }
    ~LibraryCall()
    {
        if (--t_depth == 0)
            g_log_remove_handler(nullptr, m_unnamed);
    }
    LibraryCall(const LibraryCall&) = delete;
    LibraryCall& operator=(const LibraryCall&) = delete;

    bool Faulted() const { return t_libraryFaults != m_before; }

private:
    static thread_local int t_depth;
    unsigned m_before;
    guint m_unnamed = 0;
};

thread_local int LibraryCall::t_depth = 0;

// Runs a call of the library; a fault during it marks the file damaged and fails it.
template <typename Call>
bool Checked(CompoundState& state, Call call)
{
    const LibraryCall scope;
    const bool ok = call();
    if (!scope.Faulted())
        return ok;
    state.damaged = true;
    return false;
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsStorage(GsfInput* input)
{
    return Gsf().type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(input), Gsf().infile_get_type()) &&
           Gsf().infile_num_children(reinterpret_cast<GsfInfile*>(input)) >= 0;
}

class GsfSource : public LxStorageBackend::Source {
public:
    GsfSource(std::shared_ptr<CompoundState> state, GsfInput* input) : m_state(std::move(state)), m_input(input) {}
    ~GsfSource() override { Gsf().object_unref(m_input); }

    qint64 Size() const override { return Gsf().input_size(m_input); }

    bool ReadAt(qint64 pos, char* data, qint64 n) override
    {
        if (pos < 0 || n <= 0 || n > Size() - pos)
            return false;
        return Checked(*m_state, [&] {
            if (Gsf().input_seek(m_input, pos, G_SEEK_SET))  // true means failure
                return false;
            return Gsf().input_read(m_input, size_t(n), reinterpret_cast<guint8*>(data)) != nullptr;
        });
    }

private:
    std::shared_ptr<CompoundState> m_state;
    GsfInput* m_input;
};

class ReadStorage : public LxStorageBackend {
public:
    ReadStorage(std::shared_ptr<CompoundState> state, GsfInfile* dir, QString name, bool owned)
        : m_state(std::move(state)), m_dir(dir), m_name(std::move(name)), m_owned(owned)
    {
    }
    ~ReadStorage() override
    {
        if (m_owned)
            Gsf().object_unref(m_dir);
    }

    QString Name() const override { return m_name; }
    bool IsWritable() const override { return false; }
    bool IsAlive() const override { return m_state->alive; }

    int32_t OpenStorage(const QString& name, std::shared_ptr<LxStorageBackend>& out) override
    {
        QString found;
        GsfInput* child = Child(name, &found);
        if (!child)
            return LxStorage::E_FILENOTFOUND;
        if (!IsStorage(child)) {
            Gsf().object_unref(child);
            return LxStorage::E_FILENOTFOUND;
        }
        out = std::make_shared<ReadStorage>(m_state, reinterpret_cast<GsfInfile*>(child), found, true);
        return LxStorage::OK;
    }

    int32_t CreateStorage(const QString&, std::shared_ptr<LxStorageBackend>&) override
    {
        return LxStorage::E_ACCESSDENIED;
    }

    int32_t OpenStream(const QString& name, std::unique_ptr<Source>& out) override
    {
        GsfInput* child = Child(name, nullptr);
        if (!child)
            return LxStorage::E_FILENOTFOUND;
        if (IsStorage(child)) {
            Gsf().object_unref(child);
            return LxStorage::E_FILENOTFOUND;
        }
        out = std::make_unique<GsfSource>(m_state, child);
        return LxStorage::OK;
    }

    int32_t ReserveStream(const QString&, LxStream*) override { return LxStorage::E_ACCESSDENIED; }
    int32_t WriteStream(const QString&, QByteArrayView, LxStream*) override { return LxStorage::E_ACCESSDENIED; }
    void DropStream(const QString&, LxStream*) override {}

    int32_t Enum(std::vector<LxStorageElement>& out) override
    {
        const int n = Gsf().infile_num_children(m_dir);
        for (int i = 0; i < n; ++i) {
            const char* name = Gsf().infile_name_by_index(m_dir, i);
            GsfInput* child = nullptr;
            Checked(*m_state, [&] { return (child = Gsf().infile_child_by_index(m_dir, i)) != nullptr; });
            if (!name || !child || m_state->damaged) {
                if (child)
                    Gsf().object_unref(child);
                return LxStorage::E_READFAULT;
            }
            LxStorageElement e;
            e.name = QString::fromUtf8(name);
            e.type = IsStorage(child) ? LxStorage::typeStorage : LxStorage::typeStream;
            e.size = e.type == LxStorage::typeStream ? quint64(Gsf().input_size(child)) : 0;
            out.push_back(e);
            Gsf().object_unref(child);
        }
        return LxStorage::OK;
    }

private:
    // A new reference to the child with that name (any case), or null.
    GsfInput* Child(const QString& name, QString* found) const
    {
        const int n = Gsf().infile_num_children(m_dir);
        for (int i = 0; i < n; ++i) {
            const char* childName = Gsf().infile_name_by_index(m_dir, i);
            if (childName && SameName(QString::fromUtf8(childName), name)) {
                if (found)
                    *found = QString::fromUtf8(childName);
                // Opening a child reads its block chain.
                GsfInput* child = nullptr;
                if (!Checked(*m_state, [&] { return (child = Gsf().infile_child_by_index(m_dir, i)) != nullptr; })) {
                    if (child)
                        Gsf().object_unref(child);
                    return nullptr;
                }
                return child;
            }
        }
        return nullptr;
    }

    std::shared_ptr<CompoundState> m_state;
    GsfInfile* m_dir;
    QString m_name;
    bool m_owned;
};

class WriteStorage : public LxStorageBackend {
public:
    WriteStorage(std::shared_ptr<CompoundState> state, GsfOutfile* dir, QString name)
        : m_state(std::move(state)), m_dir(dir), m_name(std::move(name))
    {
    }

    QString Name() const override { return m_name; }
    bool IsWritable() const override { return true; }
    bool IsAlive() const override { return m_state->alive; }

    int32_t OpenStorage(const QString& name, std::shared_ptr<LxStorageBackend>& out) override
    {
        Child* c = Find(name);
        if (!c || !c->storage)
            return LxStorage::E_FILENOTFOUND;
        out = c->storage;
        return LxStorage::OK;
    }

    int32_t CreateStorage(const QString& name, std::shared_ptr<LxStorageBackend>& out) override
    {
        if (Find(name))
            return LxStorage::E_FILEALREADYEXISTS;
        GsfOutput* dir = Gsf().outfile_new_child(m_dir, name.toUtf8().constData(), TRUE);
        if (!dir)
            return LxStorage::E_WRITEFAULT;
        m_state->dirs.push_back(dir);
        auto node = std::make_shared<WriteStorage>(m_state, reinterpret_cast<GsfOutfile*>(dir), name);
        m_children.push_back({name, node, 0});
        out = node;
        return LxStorage::OK;
    }

    int32_t OpenStream(const QString& name, std::unique_ptr<Source>&) override
    {
        // The bytes of a created stream are in the file, which cannot be read back before
        // it is closed.
        return Find(name) ? LxStorage::E_ACCESSDENIED : LxStorage::E_FILENOTFOUND;
    }

    int32_t ReserveStream(const QString& name, LxStream* writer) override
    {
        if (Find(name))
            return LxStorage::E_FILEALREADYEXISTS;
        m_children.push_back({name, nullptr, 0});
        m_state->writers.push_back(writer);
        return LxStorage::OK;
    }

    int32_t WriteStream(const QString& name, QByteArrayView data, LxStream* writer) override
    {
        m_state->Unregister(writer);
        if (!m_state->alive)
            return LxStorage::E_REVERTED;
        Child* c = Find(name);
        if (!c)
            return LxStorage::E_FILENOTFOUND;
        // Each stream goes into the file in one piece: the library lays large streams out
        // as one run of blocks and cannot interleave two of them.
        GsfOutput* out = Gsf().outfile_new_child(m_dir, name.toUtf8().constData(), FALSE);
        if (!out)
            return LxStorage::E_WRITEFAULT;
        bool ok = data.isEmpty() ||
                  Gsf().output_write(out, size_t(data.size()), reinterpret_cast<const guint8*>(data.data()));
        ok = Gsf().output_close(out) && ok;
        Gsf().object_unref(out);
        c->size = quint64(data.size());
        return ok ? LxStorage::OK : LxStorage::E_WRITEFAULT;
    }

    void DropStream(const QString& name, LxStream* writer) override
    {
        m_state->Unregister(writer);
        m_children.erase(std::remove_if(m_children.begin(), m_children.end(),
                                        [&](const Child& c) { return !c.storage && SameName(c.name, name); }),
                         m_children.end());
    }

    int32_t Enum(std::vector<LxStorageElement>& out) override
    {
        for (const Child& c : m_children)
            out.push_back({c.name, c.storage ? LxStorage::typeStorage : LxStorage::typeStream, c.size});
        return LxStorage::OK;
    }

private:
    struct Child {
        QString name;
        std::shared_ptr<WriteStorage> storage;  // null for a stream
        quint64 size;
    };

    Child* Find(const QString& name)
    {
        for (Child& c : m_children)
            if (SameName(c.name, name))
                return &c;
        return nullptr;
    }

    std::shared_ptr<CompoundState> m_state;
    GsfOutfile* m_dir;
    QString m_name;
    std::vector<Child> m_children;
};

int32_t MissingFileCode(const QString& path)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        return LxStorage::E_PATHNOTFOUND;
    return info.exists() ? LxStorage::OK : LxStorage::E_FILENOTFOUND;
}

}  // namespace

LxCompoundFile::LxCompoundFile() = default;

LxCompoundFile::~LxCompoundFile()
{
    Abort();
}

bool LxCompoundFile::IsDamaged() const
{
    return m_damaged || (m_state && m_state->damaged);
}

bool LxCompoundFile::IsReadOnly() const
{
    return m_state && !m_state->writing;
}

void LxCompoundFile::Release()
{
    m_root.reset();
    if (m_state) {
        m_state->alive = false;
        m_state->writers.clear();
        m_state.reset();
    }
    m_path.clear();
}

bool LxCompoundFile::Open(const QString& path)
{
    Abort();
    m_damaged = false;
    m_lastError = MissingFileCode(path);
    if (m_lastError != LxStorage::OK)
        return false;
    if (!OpenGsf()) {
        m_lastError = LxStorage::E_ACCESSDENIED;
        return false;
    }
    ErrorHolder err;
    GsfInput* source = Gsf().input_stdio_new(QFile::encodeName(path).constData(), &err.error);
    if (!source) {
        m_lastError = LxStorage::E_ACCESSDENIED;
        return false;
    }
    ErrorHolder oleErr;
    GsfInfile* root = nullptr;
    {
        const LibraryCall scope;
        root = Gsf().infile_msole_new(source, &oleErr.error);
        m_damaged = scope.Faulted();
    }
    Gsf().object_unref(source);  // the reader keeps its own reference
    if (root && m_damaged) {
        Gsf().object_unref(root);
        root = nullptr;
    }
    if (!root) {
        m_lastError = LxStorage::E_INVALIDHEADER;
        return false;
    }
    m_state = std::make_shared<CompoundState>();
    m_state->inRoot = root;
    m_root = std::make_unique<LxStorage>(std::make_shared<ReadStorage>(m_state, root, QString(), false));
    m_path = path;
    return true;
}

bool LxCompoundFile::Create(const QString& path)
{
    Abort();
    const QFileInfo info(path);
    if (!info.absoluteDir().exists()) {
        m_lastError = LxStorage::E_PATHNOTFOUND;
        return false;
    }
    if (!OpenGsf()) {
        m_lastError = LxStorage::E_ACCESSDENIED;
        return false;
    }
    // The library writes into a temporary file in the target's folder and renames it over
    // the target only when the file is closed without error.
    ErrorHolder err;
    GsfOutput* sink = Gsf().output_stdio_new(QFile::encodeName(path).constData(), &err.error);
    if (!sink) {
        m_lastError = LxStorage::E_ACCESSDENIED;
        return false;
    }
    GsfOutfile* root = Gsf().outfile_msole_new(sink);
    if (!root) {
        Gsf().output_set_error(sink, 0, "cannot start a compound file");
        Gsf().output_close(sink);
        Gsf().object_unref(sink);
        m_lastError = LxStorage::E_WRITEFAULT;
        return false;
    }
    m_state = std::make_shared<CompoundState>();
    m_state->writing = true;
    m_state->sink = sink;
    m_state->outRoot = root;
    m_root = std::make_unique<LxStorage>(std::make_shared<WriteStorage>(m_state, root, QString()));
    m_path = path;
    m_lastError = LxStorage::OK;
    return true;
}

bool LxCompoundFile::Close()
{
    if (!m_state)
        return true;
    if (!m_state->writing) {
        Release();
        m_lastError = LxStorage::OK;
        return true;
    }
    bool ok = true;
    const std::vector<LxStream*> pending = m_state->writers;
    for (LxStream* w : pending)
        ok = w->Commit() && ok;
    if (!ok) {
        Abort();
        m_lastError = LxStorage::E_WRITEFAULT;
        return false;
    }
    for (GsfOutput* d : m_state->dirs)
        if (!Gsf().output_is_closed(d))
            Gsf().output_close(d);
    ok = Gsf().output_close(reinterpret_cast<GsfOutput*>(m_state->outRoot));
    if (Gsf().output_error(m_state->sink))
        ok = false;
    Release();
    m_lastError = ok ? LxStorage::OK : LxStorage::E_WRITEFAULT;
    return ok;
}

void LxCompoundFile::Abort()
{
    if (!m_state)
        return;
    if (m_state->writing && !Gsf().output_is_closed(reinterpret_cast<GsfOutput*>(m_state->outRoot))) {
        m_state->alive = false;
        m_state->writers.clear();
        // With an error on the sink, closing removes the temporary file and leaves the
        // target alone.
        Gsf().output_set_error(m_state->sink, 0, "abandoned");
        Gsf().output_close(reinterpret_cast<GsfOutput*>(m_state->outRoot));
    }
    Release();
}
