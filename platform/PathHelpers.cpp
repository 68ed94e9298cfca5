/*
 * Splits, joins and renames paths held as plain strings, and looks on disk only to learn whether a
 * name is taken. Most work starts by finding where the file name begins, so that a dot in a folder
 * name is not taken for an extension. A joined path that breaks the size limits comes back empty,
 * and the search for a free name uses that empty result as its stop signal.
 */
#include "platform/PathHelpers.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool IsSeparator(QChar c) { return c == u'\\' || c == u'/'; }

qsizetype LastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
}

// The folder for path joining: the part before the file name, empty for a bare name.
QString FolderOf(const QString& path)
{
    // GetFolderPart returns a bare name whole; joining onto that would give "a.txt/a.txt", hence
    // the empty folder here.
    return LastSeparator(path) < 0 ? QString() : GetFolderPart(path);
}

// '*' matches any run of characters, '?' any one; everything else stands for itself
// (brackets are no sets here).
bool WildcardMatch(QStringView pattern, QStringView name)
{
    // starP is the last '*' seen and starN the name position where its run ends. On a mismatch
    // that run grows by one character and matching resumes after the '*': for "*ab" against "aab"
    // the first try fails at the second 'a', the next one starts there and succeeds.
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so the rest of the pattern may only be stars, which match nothing.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

}  // namespace

bool IsPathWithinLimits(const QString& path)
{
    // The limits count UTF-8 bytes, not characters: 200 letters of two bytes each make 400 bytes
    // and exceed the 255 of a file name.
    const QByteArray bytes = path.toUtf8();
    if (bytes.size() > kMaxPathBytes)
        return false;
    return path.mid(FindFileName(path)).toUtf8().size() <= kMaxFileNameBytes;
}

bool FileExists(const QString& path)
{
    if (path.isEmpty() || !IsPathWithinLimits(path))
        return false;
    const qsizetype slash = path.lastIndexOf(u'/');
    QString name = path.mid(slash + 1);
    // A search names something: a trailing separator names nothing.
    if (name.isEmpty())
        return false;
    if (!name.contains(u'*') && !name.contains(u'?'))
        return QFileInfo::exists(path);

    // A bare name is searched in the current folder, and "/x*" in the root, where path.left(0)
    // would give an empty folder.
    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
    // As a plain pattern "*.*" would demand a dot and miss a name such as "README".
    if (name == u"*.*")
        name = QStringLiteral("*");
    QDir dir(folder);
    if (!dir.exists())
        return false;
    // A search lists "." and ".." of every folder, so "*" always finds something there.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (WildcardMatch(name, entry))
            return true;
    }
    return false;
}

qsizetype FindFileName(const QString& path)
{
    // i is one past the character tested, so it is already the answer: "C:\a\b.txt" gives 5, and a
    // path ending in a separator gives its own length.
    for (qsizetype i = path.size(); i > 0; --i) {
        const QChar c = path.at(i - 1);
        if (IsSeparator(c) || c == u':')
            return i;
    }
    return 0;
}

// lastIndexOf answers -1 when there is no colon, which the addition turns into 0.
qsizetype FindAfterLastColon(const QString& text) { return text.lastIndexOf(u':') + 1; }

void SetFileExtension(QString& path, const QString& extension)
{
    const qsizetype name = FindFileName(path);
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the file name belongs to a folder: "a.b/c" with "txt" becomes "a.b/c.txt", not
    // "a.txt". The extension is passed without its dot.
    if (dot >= name)
        path.truncate(dot + 1);
    else
        path += u'.';
    path += extension;
}

QString GetFileBaseName(const QString& path)
{
    const QString name = path.mid(FindFileName(path));
    const qsizetype dot = name.lastIndexOf(u'.');
    // The name ".profile" stays whole here, although GetFileExtension answers "profile" for it.
    return dot > 0 ? name.left(dot) : name;
}

QString GetFileExtension(const QString& path)
{
    const QString name = path.mid(FindFileName(path));
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString MakePath(const QString& folder, const QString& name, const QString& extension, int append)
{
    QString path = folder;
    if (!path.isEmpty() && !IsSeparator(path.back()))
        path += u'/';
    path += name;
    if (!extension.isEmpty()) {
        if (append) {
            path += u'.';
            path += extension;
        } else {
            // With name "a.b" and extension "c" this gives "a.c", where appending gives "a.b.c".
            SetFileExtension(path, extension);
        }
    }
    // Checked last, because the extension counts towards both limits.
    if (!IsPathWithinLimits(path))
        return QString();
    return path;
}

QString GetFolderPart(const QString& path)
{
    const qsizetype sep = LastSeparator(path);
    if (sep < 0)
        return path;
    // Keep the root ("/") and a doubled separator ("\\\\server"): without them the folder
    // would name something else.
    if (sep == 0 || IsSeparator(path.at(sep - 1)))
        return path.left(sep + 1);
    return path.left(sep);
}

QString StripInvalidFileNameChars(const QString& name)
{
    static const QString invalid = QStringLiteral(":<>\\/*?|\"");
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (!invalid.contains(c))
            out += c;
    }
    return out;
}

QString MakeUniquePath(const QString& path, const QString& extension)
{
    const QString folder = FolderOf(path);
    QString base = GetFileBaseName(path);
    // The extension is appended because the base may hold dots of its own: replacing would turn
    // the base "a.b" into "a.txt".
    QString result = MakePath(folder, base, extension, 1);
    while (!result.isEmpty() && FileExists(result)) {
        // The base is changed in place, so each round counts on from the last name tried. The loop
        // ends at a free name or when the growing name no longer fits.
        IncrementTrailingNumber(base);
        result = MakePath(folder, base, extension, 1);
    }
    return result;
}

void IncrementTrailingNumber(QString& name)
{
    qsizetype start = name.size();
    // Stopping at 1 keeps the first character out of the number, so "9" becomes "91". Only ASCII
    // digits count, since the addition below works on '0' to '9'.
    while (start > 1 && name.at(start - 1).isDigit() && name.at(start - 1).unicode() < 128)
        --start;
    if (name.isEmpty())
        start = 0;
    // Decimal addition on the text: the number may be longer than any integer type.
    QString digits = name.mid(start);
    qsizetype lead = 0;
    // Leading zeros are dropped, all but a last digit: "A007" becomes "A8".
    while (lead < digits.size() - 1 && digits.at(lead) == u'0')
        ++lead;
    digits.remove(0, lead);
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    qsizetype i = digits.size() - 1;
    for (; i >= 0; --i) {
        if (digits[i] == u'9') {
            digits[i] = u'0';
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            break;
        }
    }
    // The carry ran past the first digit: "99" has become "00" and now turns into "100".
    if (i < 0)
        digits.prepend(u'1');
    name.truncate(start);
    name += digits;
}

int GetLinkPrefixKind(const QString& text)
{
    if (text.startsWith(u"http://", Qt::CaseInsensitive))
        return 1;
    if (text.startsWith(u"file://", Qt::CaseInsensitive))
        return 2;
    if (text.startsWith(u"www.", Qt::CaseInsensitive))
        return 3;
    return 0;
}
