/*
 * Writes, unpacks and reads zip archives through libzip, whose functions are looked up at run
 * time. An operation on an archive calls OpenZip first and gives up if that fails; after that
 * Zip() hands out the same table. Create builds the archive in a temporary file beside the target
 * and renames it at the end, so a failure leaves the old target in place. Extract makes two
 * passes: the first checks the members and collects those wanted, the second writes them.
 * MemberNames and ReadMember open and discard the archive within the call, while OpenMember keeps
 * it open for as long as the function it returns lives.
 */
#include "platform/LxZipArchive.h"

#include "platform/LxSharedLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The library is opened when an archive is first opened or created: a start that touches none
// does not load it, nor the libraries it brings. Its functions are called through this table.
struct ZipLibrary {
    // decltype takes only the type from the header, so calls through the table are checked by the
    // compiler without linking against the symbol. A new field also needs its Resolve line in
    // OpenZip.
    decltype(&zip_close) close;
    decltype(&zip_discard) discard;
    decltype(&zip_error_fini) error_fini;
    decltype(&zip_error_init_with_code) error_init_with_code;
    decltype(&zip_error_strerror) error_strerror;
    decltype(&zip_fclose) fclose;
    decltype(&zip_file_add) file_add;
    decltype(&zip_file_get_error) file_get_error;
    decltype(&zip_file_get_external_attributes) file_get_external_attributes;
    decltype(&zip_fopen_index) fopen_index;
    decltype(&zip_fread) fread;
    decltype(&zip_get_error) get_error;
    decltype(&zip_get_name) get_name;
    decltype(&zip_get_num_entries) get_num_entries;
    decltype(&zip_name_locate) name_locate;
    decltype(&zip_open) open;
    decltype(&zip_set_file_compression) set_file_compression;
    decltype(&zip_source_buffer) source_buffer;
    decltype(&zip_source_file) source_file;
    decltype(&zip_source_free) source_free;
    decltype(&zip_stat_index) stat_index;
    decltype(&zip_stat_init) stat_init;
};

// The table, or null with `error` saying why the library cannot be used.
const ZipLibrary* OpenZip(QString* error)
{
    return LxSharedLibrary::Functions<ZipLibrary>(
        LX_ZIP_SONAME,
        [](LxSharedLibrary& zip, ZipLibrary& table) {
            zip.Resolve(table.close, "zip_close");
            zip.Resolve(table.discard, "zip_discard");
            zip.Resolve(table.error_fini, "zip_error_fini");
            zip.Resolve(table.error_init_with_code, "zip_error_init_with_code");
            zip.Resolve(table.error_strerror, "zip_error_strerror");
            zip.Resolve(table.fclose, "zip_fclose");
            zip.Resolve(table.file_add, "zip_file_add");
            zip.Resolve(table.file_get_error, "zip_file_get_error");
            zip.Resolve(table.file_get_external_attributes, "zip_file_get_external_attributes");
            zip.Resolve(table.fopen_index, "zip_fopen_index");
            zip.Resolve(table.fread, "zip_fread");
            zip.Resolve(table.get_error, "zip_get_error");
            zip.Resolve(table.get_name, "zip_get_name");
            zip.Resolve(table.get_num_entries, "zip_get_num_entries");
            zip.Resolve(table.name_locate, "zip_name_locate");
            zip.Resolve(table.open, "zip_open");
            zip.Resolve(table.set_file_compression, "zip_set_file_compression");
            zip.Resolve(table.source_buffer, "zip_source_buffer");
            zip.Resolve(table.source_file, "zip_source_file");
            zip.Resolve(table.source_free, "zip_source_free");
            zip.Resolve(table.stat_index, "zip_stat_index");
            zip.Resolve(table.stat_init, "zip_stat_init");
        },
        error);
}

// The table once an archive has been opened or created, which only succeeds with the library.
const ZipLibrary& Zip()
{
    // The result is dereferenced unchecked, so a new operation must call OpenZip and test it
    // before anything here is used.
    return *OpenZip(nullptr);
}

QString ZipErrorText(int code)
{
    zip_error_t err;
    Zip().error_init_with_code(&err, code);
    // The text belongs to err, so it is copied into a QString before error_fini releases it.
    QString text = QString::fromUtf8(Zip().error_strerror(&err));
    Zip().error_fini(&err);
    return text;
}

QString ArchiveErrorText(zip_t* za)
{
    // The message belongs to the archive, so this must be called before zip_discard.
    return QString::fromUtf8(Zip().error_strerror(Zip().get_error(za)));
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Closes a descriptor on every path out.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool WriteAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        // A write may take only part of the data, and the loop goes on with the rest. A result of
        // 0 counts as failure, since repeating it could loop for ever.
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Creates every folder of `relative` below `base`; the folders are new or were made by an
// earlier member, never links, because links are refused before extraction starts.
bool MakeFolders(const QString& base, const QStringList& parts)
{
    QString path = base;
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(path);
        // An existing entry is accepted at first, as members often share folders, and lstat then
        // decides: it does not follow links, so a file or a link of that name fails. For the parts
        // a and b this makes base/a and then base/a/b. The base itself is not created, and an
        // empty list succeeds without doing anything.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        struct stat st;
        if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

}  // namespace

bool LxZipArchive::IsSafeMemberName(const QString& name)
{
    if (name.isEmpty() || name.size() > 4096)
        return false;
    QString n = name;
    // Extract turns backslashes into slashes in the same way before it writes, so the parts tested
    // here are the ones that become the path.
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // One trailing slash marks a folder and is dropped. With a// a slash remains, the split gives
    // an empty part and the name is refused; a lone slash becomes empty and is refused too.
    if (n.endsWith(QLatin1Char('/')))
        n.chop(1);
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')))
        return false;
    // A drive or scheme ("C:") is as absolute as a leading slash.
    if (n.size() >= 2 && n[1] == QLatin1Char(':'))
        return false;
    // Parts are compared whole: a/../b is refused, while a..b is an ordinary name.
    for (QStringView part : QStringView(n).split(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
        for (QChar c : part) {
            if (c.unicode() == 0)
                return false;
        }
    }
    return true;
}

bool LxZipArchive::Create(const QString& target, const std::vector<Member>& members, QString* error)
{
    if (!OpenZip(error))
        return false;
    const QFileInfo targetInfo(target);
    const QString dir = targetInfo.absolutePath();
    // Reserve a temporary name beside the target, so that the final rename stays on one file
    // system and is atomic.
    QString temp;
    // O_EXCL makes open fail if the name exists, so no other file is overwritten; only that case
    // is worth another random name, and other errors end the loop. For p.zip and the random number
    // 255 the name is .p.zip.000000ff.tmp. The arg call applies to the last literal alone, so a
    // percent sign in the file name is left as it is.
    for (int attempt = 0; attempt < 100 && temp.isEmpty(); ++attempt) {
        const QString candidate = dir + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            temp = candidate;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (temp.isEmpty()) {
        SetError(error, QStringLiteral("cannot create a file in %1").arg(dir));
        return false;
    }
    const QByteArray tempNative = QFile::encodeName(temp);

    int code = 0;
    zip_t* za = Zip().open(tempNative.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        ::unlink(tempNative.constData());
        SetError(error, ZipErrorText(code));
        return false;
    }
    // The names pass the same test as on extraction, so Create does not write a name that Extract
    // would refuse.
    for (const Member& m : members) {
        if (!IsSafeMemberName(m.name)) {
            SetError(error, QStringLiteral("bad member name %1").arg(m.name));
            Zip().discard(za);
            ::unlink(tempNative.constData());
            return false;
        }
        // The data of a member from memory lives in `members` until zip_close below.
        zip_source_t* src = m.file.isEmpty()
                                ? Zip().source_buffer(za, m.data.constData(), zip_uint64_t(m.data.size()), 0)
                                : Zip().source_file(za, QFile::encodeName(m.file).constData(), 0, -1);
        // A file path takes precedence over data in memory. The -1 for a missing source lets the
        // test below catch both failures.
        const zip_int64_t index = src ? Zip().file_add(za, m.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 || Zip().set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, kCompressionLevel) != 0) {
            SetError(error, QStringLiteral("%1: %2").arg(m.file.isEmpty() ? m.name : m.file, ArchiveErrorText(za)));
            // zip_file_add takes over the source only when it succeeds. After a failed add it must
            // be freed here; if setting the compression failed, the archive already owns it and
            // discard releases it.
            if (src && index < 0)
                Zip().source_free(src);
            Zip().discard(za);
            ::unlink(tempNative.constData());
            return false;
        }
    }
    // The members are read and compressed only now, so an unreadable source file may show up here.
    // A failed zip_close leaves the archive open, hence the discard.
    if (Zip().close(za) != 0) {
        SetError(error, ArchiveErrorText(za));
        Zip().discard(za);
        ::unlink(tempNative.constData());
        return false;
    }
    // An archive without members is not written by libzip at all; an empty file is no archive.
    struct stat st;
    if (::stat(tempNative.constData(), &st) != 0 || st.st_size == 0) {
        ::unlink(tempNative.constData());
        SetError(error, QStringLiteral("no archive was written"));
        return false;
    }
    // A replaced package keeps the permissions the user gave it.
    const QByteArray targetNative = QFile::encodeName(target);
    struct stat old;
    // The mode is set before the rename, so the target does not appear with other permissions in
    // between. Without an old target the file keeps the mode it was created with.
    if (::stat(targetNative.constData(), &old) == 0)
        ::chmod(tempNative.constData(), old.st_mode & 07777);
    if (::rename(tempNative.constData(), targetNative.constData()) != 0) {
        // The error text is made before unlink, which may change errno.
        SetError(error, QStringLiteral("cannot replace %1: %2").arg(target, QString::fromLocal8Bit(strerror(errno))));
        ::unlink(tempNative.constData());
        return false;
    }
    return true;
}

bool LxZipArchive::ExtractAll(const QString& archive, const QString& folder, QString* error)
{
    return ExtractAll(archive, folder, Limits(), error);
}

bool LxZipArchive::ExtractAll(const QString& archive, const QString& folder, const Limits& limits, QString* error)
{
    // A null list of names means every member.
    return Extract(archive, folder, nullptr, limits, error);
}

bool LxZipArchive::ExtractMembers(const QString& archive, const QString& folder, const QStringList& names,
                                  const Limits& limits, QString* error, bool* overLimits)
{
    // A requested name that the archive does not hold raises no error, because the loop runs over
    // the archive's members and not over the names.
    return Extract(archive, folder, &names, limits, error, overLimits);
}

bool LxZipArchive::Extract(const QString& archive, const QString& folder, const QStringList* names,
                           const Limits& limits, QString* error, bool* overLimits)
{
    if (overLimits)
        *overLimits = false;
    if (!OpenZip(error))
        return false;
    int code = 0;
    zip_t* za = Zip().open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) {
        SetError(error, ZipErrorText(code));
        return false;
    }
    // Releases the archive on every return below. Discard is enough, as nothing in it was changed.
    struct Closer {
        zip_t* za;
        ~Closer() { Zip().discard(za); }
    } closer{za};

    const zip_int64_t count = Zip().get_num_entries(za, 0);
    // All members count here, also when only a few names are asked for, and the reserve below
    // relies on this bound.
    if (count < 0 || count > limits.maxMembers) {
        SetError(error, QStringLiteral("too many members"));
        return false;
    }

    // Check every member before writing anything.
    struct Entry {
        zip_uint64_t index;
        QStringList parts;
        bool folder;
        zip_uint64_t size;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(count));
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        Zip().stat_init(&st);
        if (Zip().stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE)) {
            SetError(error, ArchiveErrorText(za));
            return false;
        }
        const QString name = QString::fromUtf8(st.name);
        if (!IsSafeMemberName(name)) {
            SetError(error, QStringLiteral("unsafe member name %1").arg(name));
            return false;
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            SetError(error, QStringLiteral("encrypted member %1").arg(name));
            return false;
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (Zip().file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            // For Unix entries the file mode sits in the upper 16 bits. Attributes of 0xA1FF0000
            // give the mode 0120777, a symbolic link, and are refused. A type of 0 means that the
            // writer recorded none, and the member passes.
            const mode_t type = mode_t(attributes >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR) {
                SetError(error, QStringLiteral("member %1 is not a plain file").arg(name));
                return false;
            }
        }
        // Every name is checked, but only the members asked for count against the limits.
        if (names && !names->contains(name))
            continue;
        // The size is compared unsigned before it is cast, and it joins the total only if the
        // member alone fits. With a total limit of 100, members of 60 and 50 fail at the second,
        // where the total reaches 110.
        if (st.size > zip_uint64_t(limits.maxMemberSize) || (total += qint64(st.size)) > limits.maxTotalSize) {
            SetError(error, QStringLiteral("member %1 is too large").arg(name));
            if (overLimits)
                *overLimits = true;
            return false;
        }
        QString n = name;
        n.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const bool isFolder = n.endsWith(QLatin1Char('/'));
        if (isFolder)
            n.chop(1);
        entries.push_back({zip_uint64_t(i), n.split(QLatin1Char('/')), isFolder, st.size});
    }

    const QString base = QDir(folder).absolutePath();
    std::vector<char> buffer(64 * 1024);
    for (const Entry& e : entries) {
        // For a/b/c.txt the folders a and b are made, so an archive needs no folder entries of its
        // own. For c.txt the list is empty.
        const QStringList dirs = e.folder ? e.parts : e.parts.mid(0, e.parts.size() - 1);
        if (!MakeFolders(base, dirs)) {
            SetError(error, QStringLiteral("cannot create folder for %1").arg(e.parts.join(QLatin1Char('/'))));
            return false;
        }
        if (e.folder)
            continue;
        const QString path = base + QLatin1Char('/') + e.parts.join(QLatin1Char('/'));
        // Declared inside the loop, so the descriptor is closed at the end of each round and on
        // each return.
        Fd out;
        // O_NOFOLLOW: never write through a link, whatever made it.
        out.fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out.fd < 0) {
            SetError(error, QStringLiteral("cannot create %1").arg(path));
            return false;
        }
        zip_file_t* zf = Zip().fopen_index(za, e.index, 0);
        if (!zf) {
            SetError(error, ArchiveErrorText(za));
            return false;
        }
        zip_uint64_t written = 0;
        bool ok = true;
        for (;;) {
            const zip_int64_t n = Zip().fread(zf, buffer.data(), buffer.size());
            if (n < 0) {
                SetError(error, QStringLiteral("%1: %2").arg(
                                    e.parts.join(QLatin1Char('/')),
                                    QString::fromUtf8(Zip().error_strerror(Zip().file_get_error(zf)))));
                ok = false;
                break;
            }
            if (n == 0)
                break;
            written += zip_uint64_t(n);
            // The limits were checked against the stated size, so a member may not yield more than
            // that: with 100 stated and 101 read it fails before the excess is written. Too few
            // bytes are caught after the loop.
            if (written > e.size || !WriteAll(out.fd, buffer.data(), n)) {
                SetError(error, QStringLiteral("cannot extract %1").arg(e.parts.join(QLatin1Char('/'))));
                ok = false;
                break;
            }
        }
        // Errors only clear ok and leave the loop, so the member is closed here once on every
        // path, after its error text was read.
        Zip().fclose(zf);
        if (ok && written != e.size) {
            SetError(error, QStringLiteral("%1 is truncated").arg(e.parts.join(QLatin1Char('/'))));
            ok = false;
        }
        // Members already written, and the part of this one, stay in the folder.
        if (!ok)
            return false;
    }
    return true;
}

std::optional<QStringList> LxZipArchive::MemberNames(const QString& archive)
{
    if (!OpenZip(nullptr))
        return std::nullopt;
    int code = 0;
    zip_t* za = Zip().open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za)
        return std::nullopt;
    QStringList names;
    const zip_int64_t count = Zip().get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = Zip().get_name(za, zip_uint64_t(i), 0);
        // A member whose name cannot be read still gets an empty entry, so positions in the list
        // match the member indices.
        names.append(name ? QString::fromUtf8(name) : QString());
    }
    Zip().discard(za);
    return names;
}

std::optional<QByteArray> LxZipArchive::ReadMember(const QString& archive, const QString& name, qint64 maxSize)
{
    if (!OpenZip(nullptr))
        return std::nullopt;
    int code = 0;
    zip_t* za = Zip().open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za)
        return std::nullopt;
    std::optional<QByteArray> out;
    const zip_int64_t index = Zip().name_locate(za, name.toUtf8().constData(), 0);
    zip_stat_t st;
    Zip().stat_init(&st);
    // The index is tested first because a name that is not found gives -1, which must not reach
    // the unsigned cast.
    const bool usable = index >= 0 && Zip().stat_index(za, zip_uint64_t(index), 0, &st) == 0 &&
                        (st.valid & ZIP_STAT_SIZE) && st.size <= zip_uint64_t(maxSize) &&
                        !((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE);
    if (usable) {
        if (zip_file_t* zf = Zip().fopen_index(za, zip_uint64_t(index), 0)) {
            // The stated size is checked again while reading: the header may lie.
            QByteArray data(qsizetype(st.size), Qt::Uninitialized);
            qint64 done = 0;
            char extra = 0;
            while (done < data.size()) {
                const zip_int64_t n = Zip().fread(zf, data.data() + done, zip_uint64_t(data.size() - done));
                if (n <= 0)
                    break;
                done += n;
            }
            // One more byte is asked for, and it must not come: with 10 bytes stated and 12
            // present the loop fills 10, this read returns 1, and there is no result. A read that
            // stopped early fails on done. An empty member gives an empty array, not nullopt.
            if (done == data.size() && Zip().fread(zf, &extra, 1) == 0)
                out = std::move(data);
            Zip().fclose(zf);
        }
    }
    Zip().discard(za);
    return out;
}

LxZipArchive::MemberPieces LxZipArchive::OpenMember(const QString& archive, const QString& name, qint64* size)
{
    if (!OpenZip(nullptr))
        return {};
    int code = 0;
    zip_t* za = Zip().open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za)
        return {};
    const zip_int64_t index = Zip().name_locate(za, name.toUtf8().constData(), 0);
    zip_stat_t st;
    Zip().stat_init(&st);
    zip_file_t* zf = nullptr;
    if (index >= 0 && Zip().stat_index(za, zip_uint64_t(index), 0, &st) == 0 &&
        !((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE))
        zf = Zip().fopen_index(za, zip_uint64_t(index), 0);
    if (!zf) {
        Zip().discard(za);
        return {};
    }
    // The size is only informative here, and -1 says that it is not known or does not fit; unlike
    // in ReadMember, it does not refuse the member.
    if (size)
        *size = (st.valid & ZIP_STAT_SIZE) && st.size <= zip_uint64_t(INT64_MAX) ? qint64(st.size) : -1;
    // Copies of the returned function share this one open member and its read position. When the
    // last copy goes, even before the end was reached, the deleter closes the member first and
    // then the archive it reads from.
    const std::shared_ptr<zip_file_t> file(zf, [za](zip_file_t* f) {
        Zip().fclose(f);
        Zip().discard(za);
    });
    return [file](char* buffer, qint64 capacity) -> qint64 {
        // The result is the number of bytes read, 0 at the end and -1 on an error. A capacity of 0
        // or less also reads nothing, so callers must pass a positive one to tell the end apart.
        const zip_int64_t n = Zip().fread(file.get(), buffer, zip_uint64_t(std::max<qint64>(capacity, 0)));
        return n < 0 ? -1 : qint64(n);
    };
}
