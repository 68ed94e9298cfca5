// Zip archives of files, over libzip: writing a new archive from files on disk and
// extracting a whole archive into a folder. Archive contents are never trusted: every member
// name is checked before anything is written, so no member can land outside the target
// folder, and links, devices, encrypted members and oversized members are refused.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class LxZipArchive {
public:
    struct Member {
        Member(QString n, QString f, QByteArray d = {}) : name(std::move(n)), file(std::move(f)), data(std::move(d)) {}
        QString name;     // name inside the archive ("label.xml", "Object0")
        QString file;     // the file on disk that holds its data
        QByteArray data;  // the data itself when `file` is empty
    };

    // Deflate level of the members Create writes.
    static constexpr int kCompressionLevel = 6;

    struct Limits {
        qint64 maxMemberSize = 1LL << 30;
        qint64 maxTotalSize = 4LL << 30;
        qint64 maxMembers = 100000;
    };

    // Writes a new archive holding exactly these members, compressed, in this order. The
    // archive is written under a temporary name beside the target and renamed over the
    // target only when it is complete, so a failure leaves an existing file as it was.
    static bool Create(const QString& target, const std::vector<Member>& members, QString* error = nullptr);

    // Extracts every member into `folder` (which must exist). All names are checked first;
    // an archive with any unsafe member is refused as a whole and nothing is extracted.
    static bool ExtractAll(const QString& archive, const QString& folder, const Limits& limits, QString* error = nullptr);
    static bool ExtractAll(const QString& archive, const QString& folder, QString* error = nullptr);
    // Extracts only the members of these names, as ExtractAll does; the limits count only
    // what is extracted. A name the archive lacks is no error: its file is just not there.
    // `overLimits` is set when the archive was refused for the size its members unpack to,
    // as opposed to being damaged.
    static bool ExtractMembers(const QString& archive, const QString& folder, const QStringList& names,
                               const Limits& limits, QString* error = nullptr, bool* overLimits = nullptr);

    // The member names in archive order; nullopt when the file is not a readable archive.
    static std::optional<QStringList> MemberNames(const QString& archive);

    // The data of one member, read whole; none when the file is no readable archive, the
    // member is missing, encrypted or larger than maxSize, or its data is damaged.
    static std::optional<QByteArray> ReadMember(const QString& archive, const QString& name, qint64 maxSize);

    // One member inflated piece by piece, for readers that keep only what they take from it:
    // each call fills up to `size` bytes of `buffer` and answers how many, 0 at the member's
    // end and -1 when its data is damaged. Empty when the file is no readable archive or the
    // member is missing or encrypted. The archive stays open while the function lives.
    // `size`, when given, receives the size the archive states for the member unpacked
    // (-1 when it states none), which its data may belie.
    using MemberPieces = std::function<qint64(char* buffer, qint64 size)>;
    static MemberPieces OpenMember(const QString& archive, const QString& name, qint64* size = nullptr);

    // A relative path of non-empty components none of which is "." or ".."; "/" and "\"
    // both count as separators, and a trailing "/" marks a folder.
    static bool IsSafeMemberName(const QString& name);

private:
    static bool Extract(const QString& archive, const QString& folder, const QStringList* names, const Limits& limits,
                        QString* error, bool* overLimits = nullptr);
};
