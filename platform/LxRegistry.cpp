/*
 * Keeps keys and typed values in two text files, one for the user and one for the machine, each
 * held in memory as a tree and written back whole. StoreFor loads a file on first use; reads walk
 * the tree, while changes edit it, go through Commit and are undone if that fails. Inside an
 * UpdateScope writing waits until the outermost scope finishes. The methods that reach a tree take
 * m_mutex, and StoreFor, EnsureLoaded, Commit and WriteStore expect it held. A process-wide
 * revision number rises with changes, so that cached values can be recognised as old.
 */
#include "platform/LxRegistry.h"

#include "platform/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <map>
#include <utility>
#include <vector>

// Children are owned through pointers, so a Node stays at its address while its siblings come and
// go. The map's order by folded name is also the order in which subkeys are listed and written.
struct LxRegistry::Node {
    QString name;  // as first created
    std::map<QString, std::unique_ptr<Node>> children;  // by case-folded name
    std::vector<std::pair<QString, Value>> values;      // in creation order
};

// The user's path is given at construction; the machine's is chosen from the candidates when the
// store is loaded. Flags and tree are guarded by the registry's mutex.
struct LxRegistry::Store {
    QString path;
    QStringList candidates;   // machine root: where to look for the file
    bool loaded = false;
    bool unreadable = false;  // the file exists but cannot be read: never overwrite it
    bool hadErrors = false;   // lines were skipped while loading: keep the old file aside
    bool dirty = false;       // changed in memory and not yet written (inside an UpdateScope)
    bool personal = false;    // the user's root: its folder 0700, its files 0600
    Node root;
};

namespace {

// The lookup form of a key name, so that Software and SOFTWARE are the same key; the spelling used
// first is kept in Node::name.
QString Fold(const QString& name) { return name.toCaseFolded(); }

// Empty parts vanish, so leading, trailing and doubled backslashes make no difference. An empty
// path gives no parts, which FindNode and MakeKeyPath take as the root itself.
QStringList SplitPath(const QString& path) { return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts); }

// Key names stand unescaped in a one-line header, so a line break in one would tear the file's
// structure apart. Value names need no such rule, because Quote escapes them.
bool ValidKeyName(const QString& name)
{
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

// Keys nest at most this deep, as on the platform; writing and freeing the tree recurse
// along a path, so a deeper one read from a file would exhaust the stack.
constexpr qsizetype MaxKeyDepth = 512;

bool ValidKeyPath(const QStringList& parts)
{
    return parts.size() <= MaxKeyDepth && std::all_of(parts.begin(), parts.end(), ValidKeyName);
}

// ---- text form ----------------------------------------------------------------------------

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

void AppendHex4(QString& out, char16_t u)
{
    static const char digits[] = "0123456789abcdef";
    out += QLatin1String("\\u");
    for (int shift = 12; shift >= 0; shift -= 4)
        out += QLatin1Char(digits[(u >> shift) & 0xF]);
}

// Quoted with escapes; control characters and unpaired surrogates are written as \uXXXX so
// that every UTF-16 code unit survives the UTF-8 file.
QString Quote(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        // The cases with a short escape continue the for loop, not just the switch, so the code
        // below sees only characters without one.
        switch (u) {
        case '\\': out += QLatin1String("\\\\"); continue;
        case '"': out += QLatin1String("\\\""); continue;
        case '\n': out += QLatin1String("\\n"); continue;
        case '\r': out += QLatin1String("\\r"); continue;
        case '\t': out += QLatin1String("\\t"); continue;
        default: break;
        }
        if (u < 0x20 || u == 0x7F) {
            AppendHex4(out, u);
        } else if (QChar::isHighSurrogate(u)) {
            // A complete surrogate pair is copied as it is. The ++i steps over the low half, which
            // the next round would otherwise take for an unpaired one.
            if (i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                out += text.at(i);
                out += text.at(++i);
            } else {
                AppendHex4(out, u);
            }
        } else if (QChar::isLowSurrogate(u)) {
            AppendHex4(out, u);
        } else {
            out += QChar(u);
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Reads a quoted string starting at pos (which must be at the opening quote); pos ends after
// the closing quote.
bool Unquote(QStringView line, qsizetype& pos, QString& out)
{
    // Accepts just the escapes that Quote writes; an unknown or cut one fails. After a failure pos
    // and out hold what was read so far, so callers must not use them.
    if (pos >= line.size() || line[pos] != QLatin1Char('"'))
        return false;
    ++pos;
    out.clear();
    while (pos < line.size()) {
        const QChar c = line[pos++];
        if (c == QLatin1Char('"'))
            return true;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (pos >= line.size())
            return false;
        const QChar e = line[pos++];
        switch (e.unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case '"': out += QLatin1Char('"'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'u': {
            if (pos + 4 > line.size())
                return false;
            char16_t u = 0;
            for (int k = 0; k < 4; ++k) {
                const int d = HexDigit(line[pos + k]);
                if (d < 0)
                    return false;
                u = char16_t((u << 4) | d);
            }
            pos += 4;
            out += QChar(u);
            break;
        }
        default:
            return false;
        }
    }
    return false;  // no closing quote: a cut line
}

bool OnlyBlanks(QStringView rest)
{
    return std::all_of(rest.begin(), rest.end(), [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

// String bytes that the quoted form reproduces exactly: whole UTF-16 units, one terminating
// zero at the end and no other.
bool IsPlainStringData(const QByteArray& data)
{
    // The bytes 41 00 00 00, the letter A and its terminator, pass. An odd length, a missing
    // terminator or a zero unit in the middle fails, because reading the quoted text back would
    // give other bytes; FormatData then writes hex.
    if (data.size() < 2 || data.size() % 2 != 0)
        return false;
    const qsizetype units = data.size() / 2;
    for (qsizetype i = 0; i < units; ++i) {
        const bool zero = data[2 * i] == 0 && data[2 * i + 1] == 0;
        // A unit must be zero exactly when it is the last one, so this one comparison finds both a
        // missing terminator and an early zero.
        if (zero != (i == units - 1))
            return false;
    }
    return true;
}

// Picks a form from which ParseData restores the same type and bytes. A REG_DWORD of 26 becomes
// dword:0000001a, while one whose data is not 4 bytes long goes to the general form hex(4): with
// its bytes listed.
QString FormatData(const LxRegistry::Value& v)
{
    if (v.type == REG_SZ && IsPlainStringData(v.data))
        return Quote(LxRegistry::StringFromData(v.data));
    if (v.type == REG_DWORD && v.data.size() == 4)
        return QStringLiteral("dword:%1").arg(qFromLittleEndian<quint32>(v.data.constData()), 8, 16, QLatin1Char('0'));
    QString out = v.type == REG_BINARY ? QStringLiteral("hex:") : QStringLiteral("hex(%1):").arg(v.type, 0, 16);
    static const char digits[] = "0123456789abcdef";
    for (qsizetype i = 0; i < v.data.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        const uint8_t b = uint8_t(v.data[i]);
        out += QLatin1Char(digits[b >> 4]);
        out += QLatin1Char(digits[b & 0xF]);
    }
    return out;
}

// Blanks may stand around the commas. An empty list is valid and means no bytes; a comma at the
// end fails, since two more digits must follow it.
bool ParseHexList(QStringView s, QByteArray& out)
{
    out.clear();
    qsizetype pos = 0;
    auto skipBlanks = [&] {
        while (pos < s.size() && (s[pos] == QLatin1Char(' ') || s[pos] == QLatin1Char('\t')))
            ++pos;
    };
    skipBlanks();
    if (pos == s.size())
        return true;
    for (;;) {
        if (pos + 2 > s.size())
            return false;
        const int hi = HexDigit(s[pos]), lo = HexDigit(s[pos + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.append(char((hi << 4) | lo));
        pos += 2;
        skipBlanks();
        if (pos == s.size())
            return true;
        if (s[pos] != QLatin1Char(','))
            return false;
        ++pos;
        skipBlanks();
    }
}

// The prefix decides the type. On failure v may already be partly filled, so the caller has to
// drop it.
bool ParseData(QStringView s, LxRegistry::Value& v)
{
    if (s.startsWith(QLatin1Char('"'))) {
        qsizetype pos = 0;
        QString text;
        if (!Unquote(s, pos, text) || !OnlyBlanks(s.mid(pos)))
            return false;
        v.type = REG_SZ;
        v.data = LxRegistry::StringData(text);
        return true;
    }
    if (s.startsWith(QLatin1String("dword:"))) {
        QStringView digits = s.mid(6);
        while (!digits.isEmpty() && (digits.back() == QLatin1Char(' ') || digits.back() == QLatin1Char('\t')))
            digits.chop(1);
        // Exactly eight digits are required, which also keeps d within its 32 bits.
        if (digits.size() != 8)
            return false;
        DWORD d = 0;
        for (QChar c : digits) {
            const int h = HexDigit(c);
            if (h < 0)
                return false;
            d = (d << 4) | DWORD(h);
        }
        v.type = REG_DWORD;
        v.data = QByteArray(4, 0);
        qToLittleEndian<quint32>(d, v.data.data());
        return true;
    }
    if (s.startsWith(QLatin1String("hex:"))) {
        v.type = REG_BINARY;
        return ParseHexList(s.mid(4), v.data);
    }
    if (s.startsWith(QLatin1String("hex("))) {
        const qsizetype close = s.indexOf(QLatin1String("):"));
        // The type's digits start at position 4, so a closing bracket at 5 means one digit and at
        // 12 eight, the most that a 32-bit type can need.
        if (close < 5 || close > 4 + 8)
            return false;
        DWORD type = 0;
        for (QChar c : s.mid(4, close - 4)) {
            const int h = HexDigit(c);
            if (h < 0)
                return false;
            type = (type << 4) | DWORD(h);
        }
        v.type = type;
        return ParseHexList(s.mid(close + 2), v.data);
    }
    return false;
}

// A linear search without regard to case. The pointer leads into the vector and is good only until
// a value is added or removed.
LxRegistry::Value* FindValue(std::vector<std::pair<QString, LxRegistry::Value>>& values, const QString& name)
{
    for (auto& nv : values)
        if (nv.first.compare(name, Qt::CaseInsensitive) == 0)
            return &nv.second;
    return nullptr;
}

}  // namespace

// ---- tree helpers -------------------------------------------------------------------------

namespace {

template <class N>
N* FindNode(N& root, const QStringList& parts)
{
    N* node = &root;
    for (const QString& part : parts) {
        auto it = node->children.find(Fold(part));
        if (it == node->children.end())
            return nullptr;
        node = it->second.get();
    }
    return node;
}

// Creates the missing keys of a path; firstParent and firstCreated tell where the new part
// hangs (firstParent stays null when nothing was created), so that it can be taken back.
template <class N>
N* MakeKeyPath(N& root, const QStringList& parts, N*& firstParent, QString& firstCreated)
{
    // Callers pass firstParent as null, and the first key made sets it. For A\B\C with only A
    // present, firstParent becomes A and firstCreated the folded B; erasing that one entry removes
    // C as well.
    N* node = &root;
    for (const QString& part : parts) {
        auto& child = node->children[Fold(part)];
        if (!child) {
            child = std::make_unique<N>();
            child->name = part;
            if (!firstParent) {
                firstParent = node;
                firstCreated = Fold(part);
            }
        }
        node = child.get();
    }
    return node;
}

template <class N>
void WriteNode(const N& node, const QString& path, bool isRoot, QByteArray& out)
{
    // A key with subkeys but no values gets no header of its own, since the headers below it
    // recreate it. An empty key without subkeys needs one, or it would be lost. The root is
    // written as [] when it holds values, and the loader reads that as the root again.
    if (!node.values.empty() || (node.children.empty() && !isRoot)) {
        QString text = QLatin1Char('[') + path + QLatin1String("]\n");
        for (const auto& [name, value] : node.values) {
            // The unnamed value is a bare @, while a value really named @ is quoted, so the two
            // stay apart.
            text += name.isEmpty() ? QStringLiteral("@") : Quote(name);
            text += QLatin1Char('=');
            text += FormatData(value);
            text += QLatin1Char('\n');
        }
        text += QLatin1Char('\n');
        out += text.toUtf8();
    }
    // Keys directly below the root start their path without a backslash.
    for (const auto& [folded, child] : node.children)
        WriteNode(*child, isRoot ? child->name : path + QLatin1Char('\\') + child->name, false, out);
}

}  // namespace

// ---- process-wide instance ----------------------------------------------------------------

namespace {
std::mutex g_instanceMutex;
// Relaxed order is enough: the number only says that something changed, and the data itself is
// guarded by m_mutex.
std::atomic<std::uint64_t> g_registryRevision{0};
// A static inside a function is made at first use, whatever the order in which other files'
// globals are set up. At exit its destruction destroys the registry, which flushes pending
// changes.
std::unique_ptr<LxRegistry>& RegistryHolder()
{
    static std::unique_ptr<LxRegistry> instance;
    return instance;
}
}  // namespace

// The lock makes sure that two threads asking at once get the same object. The reference is good
// until ResetInstance destroys that object.
LxRegistry& LxRegistry::Instance()
{
    std::lock_guard lock(g_instanceMutex);
    auto& holder = RegistryHolder();
    if (!holder) {
        QStringList machineFiles;
        for (const QString& folder : MachineFolders())
            machineFiles << folder + QStringLiteral("/machine.reg");
        holder = std::make_unique<LxRegistry>(UserFolder() + QStringLiteral("/user.reg"), machineFiles);
    }
    return *holder;
}

void LxRegistry::ResetInstance()
{
    std::lock_guard lock(g_instanceMutex);
    // Destroying the registry writes what is still pending. The next Instance call then works out
    // the folders again and loads the files afresh, which is why the revision rises as well.
    RegistryHolder().reset();
    g_registryRevision.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t LxRegistry::Revision()
{
    return g_registryRevision.load(std::memory_order_relaxed);
}

QString LxRegistry::UserFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules have relative paths ignored, so such a value counts as unset.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Cardeno");
}

QStringList LxRegistry::MachineFolders()
{
    // The order of the variable is kept, as EnsureLoaded takes the first folder that has a file.
    // If no absolute entry is left, the usual system folder stands in.
    QStringList folders;
    for (const QString& dir : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (!QDir::isRelativePath(dir))
            folders << dir + QStringLiteral("/Cardeno");
    if (folders.isEmpty())
        folders << QStringLiteral("/etc/xdg/Cardeno");
    return folders;
}

// ---- construction, loading, writing -------------------------------------------------------

LxRegistry::LxRegistry(QString userFile, QStringList machineFiles)
    : m_user(std::make_unique<Store>()), m_machine(std::make_unique<Store>())
{
    // No file is touched here; each root is loaded when it is first asked for.
    m_user->path = std::move(userFile);
    m_user->personal = true;
    m_machine->candidates = std::move(machineFiles);
}

LxRegistry::~LxRegistry()
{
    Flush();
}

QString LxRegistry::FilePath(LxRegRoot root) const
{
    std::lock_guard lock(m_mutex);
    // Goes through StoreFor because the machine's path is not settled before loading.
    return StoreFor(root).path;
}

// Expects m_mutex to be held. Any root other than LocalMachine is served from the user's store.
LxRegistry::Store& LxRegistry::StoreFor(LxRegRoot root) const
{
    Store& store = root == LxRegRoot::LocalMachine ? *m_machine : *m_user;
    EnsureLoaded(store);
    return store;
}

void LxRegistry::EnsureLoaded(Store& store) const
{
    if (store.loaded)
        return;
    // Set before reading, so a failed load is not tried again; the unreadable flag then keeps
    // WriteStore from replacing the file with an empty tree.
    store.loaded = true;
    if (store.path.isEmpty()) {
        // The first existing file is used alone; those of later folders are not merged in. When
        // none exists, the first candidate becomes the place for a later write.
        for (const QString& candidate : store.candidates) {
            if (QFileInfo::exists(candidate)) {
                store.path = candidate;
                break;
            }
        }
        if (store.path.isEmpty() && !store.candidates.isEmpty())
            store.path = store.candidates.front();
    }
    QFile file(store.path);
    if (store.path.isEmpty() || !file.exists())
        return;
    // The user's name and address are in it: a file an older version made, or one made under
    // a looser umask, is the user's alone from now on.
    if (store.personal) {
        MakePrivate(QFileInfo(store.path).absolutePath());
        MakePrivate(store.path);
    }
    if (!file.open(QIODevice::ReadOnly)) {
        store.unreadable = true;
        return;
    }
    const QByteArray bytes = file.readAll();
    // A read that breaks off counts as unreadable too: a tree built from part of the file would
    // lose the rest at the next write.
    if (file.error() != QFileDevice::NoError) {
        store.unreadable = true;
        return;
    }

    // The key that value lines belong to. It is null before the first header and after a bad one,
    // so that the values below a broken header are skipped and do not land in the key before it.
    Node* current = nullptr;
    qsizetype start = 0;
    while (start < bytes.size()) {
        // Splitting at the byte is sound in UTF-8, where no part of a longer character equals a
        // line feed, and Quote escapes line feeds inside text.
        qsizetype end = bytes.indexOf('\n', start);
        const bool terminated = end >= 0;
        if (!terminated)
            end = bytes.size();
        QByteArrayView raw(bytes.constData() + start, end - start);
        start = end + 1;
        if (raw.endsWith('\r'))
            raw.chop(1);

        // A new decoder for each line keeps hasError to that line, so one damaged line does not
        // discredit those after it.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = decoder.decode(raw);
        const QString trimmed = line.trimmed();
        // Blank lines and comments are passed over before the error check, so damage inside a
        // comment does not mark the store.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        const bool header = trimmed.startsWith(QLatin1Char('['));
        // Our writer ends every line; an unterminated last line was cut short.
        if (decoder.hasError() || !terminated) {
            store.hadErrors = true;
            if (header)
                current = nullptr;
            continue;
        }
        if (header) {
            QStringView content = QStringView(line).trimmed();
            current = nullptr;
            if (!content.endsWith(QLatin1Char(']'))) {
                store.hadErrors = true;
                continue;
            }
            const QStringList parts = SplitPath(content.mid(1, content.size() - 2).toString());
            if (!ValidKeyPath(parts)) {
                store.hadErrors = true;
                continue;
            }
            Node* firstParent = nullptr;
            QString firstCreated;
            // A header that occurs twice finds its key again and adds to it. The undo information
            // is not needed, as loading takes nothing back.
            current = MakeKeyPath(store.root, parts, firstParent, firstCreated);
            continue;
        }

        // A value line: "name"=data or @=data.
        QStringView s = QStringView(line).trimmed();
        QString name;
        qsizetype pos = 0;
        bool ok = true;
        if (s.startsWith(QLatin1Char('@')))
            pos = 1;
        else
            ok = Unquote(s, pos, name);
        Value value;
        // The equals sign must follow the name directly, and ParseData must accept everything
        // after it. A line that fails is skipped alone, and loading goes on.
        ok = ok && pos < s.size() && s[pos] == QLatin1Char('=') && ParseData(s.mid(pos + 1), value);
        if (!ok || !current) {
            store.hadErrors = true;
            continue;
        }
        // When a name occurs twice in a key, in whatever case, the last value wins but keeps the
        // place and spelling of the first.
        if (Value* existing = FindValue(current->values, name))
            *existing = std::move(value);
        else
            current->values.emplace_back(name, std::move(value));
    }
}

// Writes the whole tree of one root. On false the flags are unchanged, so a store that was dirty
// stays so and a later Flush tries again.
bool LxRegistry::WriteStore(Store& store)
{
    if (store.unreadable || store.path.isEmpty())
        return false;
    QByteArray out = "; Cardeno settings registry\n\n";
    WriteNode(store.root, QString(), true, out);

    const QString folder = QFileInfo(store.path).absolutePath();
    if (!(store.personal ? CreatePrivateFolder(folder) : QDir().mkpath(folder)))
        return false;
    if (store.hadErrors && QFileInfo::exists(store.path)) {
        // The old file held lines we could not read; keep it for whoever wants them back.
        const QString aside = store.path + QStringLiteral(".broken");
        // QFile::copy refuses to overwrite, so a copy from an earlier time has to go first.
        QFile::remove(aside);
        if (QFile::copy(store.path, aside) && store.personal)
            MakePrivate(aside);
    }
    // QSaveFile writes to a temporary file and puts it in place at commit, so a write that fails
    // halfway leaves the former file whole.
    QSaveFile file(store.path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The new file is made under the umask; it is the user's alone before anything is in it.
    if (store.personal && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    if (file.write(out) != out.size() || !file.commit())
        return false;
    // Cleared only now that the new file is in place; it holds no skipped lines, so the next write
    // needs no copy of it.
    store.hadErrors = false;
    store.dirty = false;
    return true;
}

// Inside an UpdateScope true means only that the change is in memory; a failure to write it shows
// in Finish and takes nothing back. The revision also rises when the write below fails and the
// caller undoes its change, which costs a reader of the number one needless refresh.
bool LxRegistry::Commit(Store& store)
{
    g_registryRevision.fetch_add(1, std::memory_order_relaxed);
    if (m_updateDepth > 0) {
        store.dirty = true;
        return true;
    }
    return WriteStore(store);
}

bool LxRegistry::Flush()
{
    std::lock_guard lock(m_mutex);
    bool ok = true;
    // Both roots are tried even when the first fails, since WriteStore stands before ok in the
    // condition. A root that was never loaded has nothing to write and is not loaded for this.
    for (Store* store : {m_user.get(), m_machine.get()})
        if (store->loaded && store->dirty)
            ok = WriteStore(*store) && ok;
    return ok;
}

LxRegistry::UpdateScope::UpdateScope(LxRegistry& registry) : m_registry(&registry)
{
    std::lock_guard lock(registry.m_mutex);
    // Scopes may nest or overlap, and writing waits until the depth is back at 0. The registry
    // must outlive the scope, which keeps a pointer to it.
    ++registry.m_updateDepth;
}

LxRegistry::UpdateScope::~UpdateScope()
{
    Finish();
}

bool LxRegistry::UpdateScope::Finish()
{
    if (!m_registry)
        return true;
    // Emptying the pointer first makes a second call, such as the destructor's after an explicit
    // Finish, do nothing, so the depth is lowered once per scope.
    LxRegistry* registry = std::exchange(m_registry, nullptr);
    std::lock_guard lock(registry->m_mutex);
    // An inner scope answers true without having written; only the outermost one learns whether
    // the files were stored.
    if (--registry->m_updateDepth > 0)
        return true;
    // Flush takes m_mutex again while it is held here, so the mutex has to be a recursive one.
    return registry->Flush();
}

// ---- keys ---------------------------------------------------------------------------------

bool LxRegistry::KeyExists(LxRegRoot root, const QString& path) const
{
    std::lock_guard lock(m_mutex);
    return FindNode(StoreFor(root).root, SplitPath(path)) != nullptr;
}

bool LxRegistry::CreateKey(LxRegRoot root, const QString& path)
{
    std::lock_guard lock(m_mutex);
    const QStringList parts = SplitPath(path);
    if (!ValidKeyPath(parts))
        return false;
    Store& store = StoreFor(root);
    Node* firstParent = nullptr;
    QString firstCreated;
    MakeKeyPath(store.root, parts, firstParent, firstCreated);
    if (!firstParent)
        return true;  // already there
    if (Commit(store))
        return true;
    // Erasing the topmost new key removes all keys created below it, so a failed write leaves the
    // tree as it was.
    firstParent->children.erase(firstCreated);
    return false;
}

// Removes the key with everything below it. The root has no last part to remove, so an empty path
// is refused.
bool LxRegistry::DeleteKey(LxRegRoot root, const QString& path)
{
    std::lock_guard lock(m_mutex);
    QStringList parts = SplitPath(path);
    if (parts.isEmpty())
        return false;
    Store& store = StoreFor(root);
    const QString last = Fold(parts.takeLast());
    Node* parent = FindNode(store.root, parts);
    if (!parent)
        return false;
    auto it = parent->children.find(last);
    if (it == parent->children.end())
        return false;
    // The subtree is kept alive until Commit has answered, so that a failure can put it back whole
    // under the same folded name.
    std::unique_ptr<Node> removed = std::move(it->second);
    parent->children.erase(it);
    if (Commit(store))
        return true;
    parent->children[last] = std::move(removed);
    return false;
}

// Gives the names as first created, sorted by their folded form. A missing key and one without
// subkeys both give an empty list.
QStringList LxRegistry::SubKeyNames(LxRegRoot root, const QString& path) const
{
    std::lock_guard lock(m_mutex);
    QStringList names;
    if (const Node* node = FindNode(StoreFor(root).root, SplitPath(path)))
        for (const auto& [folded, child] : node->children)
            names << child->name;
    return names;
}

// Names come in creation order, the unnamed value as an empty string.
QStringList LxRegistry::ValueNames(LxRegRoot root, const QString& path) const
{
    std::lock_guard lock(m_mutex);
    QStringList names;
    if (const Node* node = FindNode(StoreFor(root).root, SplitPath(path)))
        for (const auto& nv : node->values)
            names << nv.first;
    return names;
}

// ---- values -------------------------------------------------------------------------------

std::optional<LxRegistry::Value> LxRegistry::QueryValue(LxRegRoot root, const QString& path, const QString& name) const
{
    std::lock_guard lock(m_mutex);
    Store& store = StoreFor(root);
    Node* node = FindNode(store.root, SplitPath(path));
    if (!node)
        return std::nullopt;
    // The value is copied out while the lock is held, so the caller's copy is not touched by later
    // changes.
    if (Value* v = FindValue(node->values, name))
        return *v;
    return std::nullopt;
}

bool LxRegistry::SetValue(LxRegRoot root, const QString& path, const QString& name, DWORD type, const QByteArray& data)
{
    std::lock_guard lock(m_mutex);
    const QStringList parts = SplitPath(path);
    if (!ValidKeyPath(parts))
        return false;
    Store& store = StoreFor(root);

    // Missing keys are made before the value is looked up. If the value turns out to be there
    // already, no key was created, so the early return leaves nothing behind.
    Node* firstParent = nullptr;
    QString firstCreated;
    Node* node = MakeKeyPath(store.root, parts, firstParent, firstCreated);

    std::optional<Value> previous;
    if (Value* existing = FindValue(node->values, name)) {
        // The file already holds it: rewriting the store would cost a synced write for nothing,
        // and start-up writes several values that rarely change.
        if (existing->type == type && existing->data == data)
            return true;
        // Kept for the undo below, which has to restore the type as well as the data.
        previous = *existing;
        *existing = Value{type, data};
    } else {
        node->values.emplace_back(name, Value{type, data});
    }
    if (Commit(store))
        return true;

    // Not stored: take the change back so that memory matches the file.
    if (firstParent) {
        // The new value lies inside the new keys, so erasing the topmost one removes it too; node
        // must not be used after this.
        firstParent->children.erase(firstCreated);
    } else if (previous) {
        *FindValue(node->values, name) = std::move(*previous);
    } else {
        // The lock has been held since the value was appended, so it is still the last one.
        node->values.pop_back();
    }
    return false;
}

bool LxRegistry::DeleteValue(LxRegRoot root, const QString& path, const QString& name)
{
    std::lock_guard lock(m_mutex);
    Store& store = StoreFor(root);
    Node* node = FindNode(store.root, SplitPath(path));
    if (!node)
        return false;
    auto it = std::find_if(node->values.begin(), node->values.end(),
                           [&](const auto& nv) { return nv.first.compare(name, Qt::CaseInsensitive) == 0; });
    if (it == node->values.end())
        return false;
    // Erasing invalidates the iterator, so the position is kept as a number. A failed write then
    // puts the value back in its old place, and the order in the file does not change.
    const auto index = it - node->values.begin();
    auto removed = std::move(*it);
    node->values.erase(it);
    if (Commit(store))
        return true;
    node->values.insert(node->values.begin() + index, std::move(removed));
    return false;
}

// UTF-16 with the low byte first on every machine, then two zero bytes: the letter A gives 41 00
// 00 00, and an empty text still gives the terminator.
QByteArray LxRegistry::StringData(const QString& text)
{
    QByteArray data;
    data.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        data.append(char(c.unicode() & 0xFF));
        data.append(char(c.unicode() >> 8));
    }
    data.append(2, '\0');
    return data;
}

// Ends at the first zero unit or, when there is none, at the end of the data; an odd last byte is
// ignored.
QString LxRegistry::StringFromData(const QByteArray& data)
{
    QString text;
    const qsizetype units = data.size() / 2;
    text.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        // The casts to uint8_t keep bytes from 0x80 up from being sign-extended into the other
        // half: AC 20 gives 0x20AC.
        const char16_t u = char16_t(uint8_t(data[2 * i]) | (uint8_t(data[2 * i + 1]) << 8));
        if (u == 0)
            break;
        text += QChar(u);
    }
    return text;
}

std::optional<QString> LxRegistry::ReadString(LxRegRoot root, const QString& path, const QString& name) const
{
    const auto v = QueryValue(root, path, name);
    // Both string types are accepted, and the text of REG_EXPAND_SZ comes back as stored, with its
    // variables not expanded.
    if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ))
        return std::nullopt;
    return StringFromData(v->data);
}

// Only REG_SZ appears as quoted text in the file; with REG_EXPAND_SZ the same string is stored as
// a list of bytes.
bool LxRegistry::WriteString(LxRegRoot root, const QString& path, const QString& name, const QString& text, DWORD type)
{
    return SetValue(root, path, name, type, StringData(text));
}

std::optional<DWORD> LxRegistry::ReadDword(LxRegRoot root, const QString& path, const QString& name) const
{
    const auto v = QueryValue(root, path, name);
    // The length is checked apart from the type, because SetValue and the hex form of the file can
    // give a REG_DWORD any number of bytes.
    if (!v || v->type != REG_DWORD || v->data.size() != 4)
        return std::nullopt;
    return qFromLittleEndian<quint32>(v->data.constData());
}

bool LxRegistry::WriteDword(LxRegRoot root, const QString& path, const QString& name, DWORD value)
{
    // Stored with the low byte first, the order that ReadDword and FormatData read.
    QByteArray data(4, 0);
    qToLittleEndian<quint32>(value, data.data());
    return SetValue(root, path, name, REG_DWORD, data);
}

std::optional<QByteArray> LxRegistry::ReadBinary(LxRegRoot root, const QString& path, const QString& name) const
{
    const auto v = QueryValue(root, path, name);
    if (!v || v->type != REG_BINARY)
        return std::nullopt;
    // An existing value without bytes gives an empty array, which differs from the nullopt for a
    // missing value or another type.
    return v->data;
}

bool LxRegistry::WriteBinary(LxRegRoot root, const QString& path, const QString& name, const QByteArray& data)
{
    return SetValue(root, path, name, REG_BINARY, data);
}
