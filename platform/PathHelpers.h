// File-name and path handling. Paths in stored data use "\" and paths made here use "/":
// every helper accepts both as separators (and ':' where a drive may end the folder).
#pragma once

#include <QString>

// The longest file-name component (bytes in UTF-8) and path (bytes, without the terminating
// zero) that the file system takes.
constexpr int kMaxFileNameBytes = 255;
constexpr int kMaxPathBytes = 4095;

// True when the path and its last component are within the file system's limits.
bool IsPathWithinLimits(const QString& path);

// True when a search for the path finds anything; '*' and '?' in the file-name part match
// like wildcards ("*.*" matches every name).
bool FileExists(const QString& path);

// The position after the last '\\', '/' or ':', or 0.
qsizetype FindFileName(const QString& path);
// The position after the last ':', or 0.
qsizetype FindAfterLastColon(const QString& text);

// Replaces the extension of the file name (the text after its last '.') or appends "." and
// the extension when it has none.
void SetFileExtension(QString& path, const QString& extension);
// The file name without its extension; a name whose only '.' leads keeps it.
QString GetFileBaseName(const QString& path);
// The text after the last '.' of the file name, empty when there is none.
QString GetFileExtension(const QString& path);

// Folder, "/" (unless the folder is empty or ends with a separator), name, then the
// extension appended (append != 0) or put in place of the name's own. An empty result when
// the file name or the whole path would exceed the file system's limits: a name is never
// cut silently.
QString MakePath(const QString& folder, const QString& name, const QString& extension = QString(), int append = 1);

// The path up to its last separator, without that separator unless it is the root or doubles
// another separator; a path without separator is returned whole.
QString GetFolderPart(const QString& path);

// The name without any of the characters ":<>\\/*?|\"".
QString StripInvalidFileNameChars(const QString& name);

// A path from the folder and base name of `path` with the extension that names no existing
// file: the base name's trailing number is increased until the name is free. Empty when no
// free name fits the limits.
QString MakeUniquePath(const QString& path, const QString& extension);

// Replaces the trailing decimal digits after the first character by their value plus one
// ("Label" -> "Label1", "Label9" -> "Label10").
void IncrementTrailingNumber(QString& name);

// 1 for "http://", 2 for "file://", 3 for "www." at the start (ignoring case), else 0.
int GetLinkPrefixKind(const QString& text);
