// INI files the way the program's INI readers and writers expect them: "[section]" headers
// and "key=value" lines, section and key names compared without regard to case, names and
// values trimmed of blanks, a value wrapped in matching quotes (" or ') read without them,
// lines starting with ';' ignored. Files are read as UTF-16 when they start with a byte-order
// mark, as UTF-8 when the bytes are valid UTF-8, and in the ANSI code page otherwise.
// Writing changes only the lines concerned, keeps the file's encoding and line ends (an ANSI
// file that would lose characters becomes UTF-8), and replaces the file only when the new one
// is complete.
//
// Where the platform's functions take a null pointer, these take a null QString (QString(),
// not ""): a null value deletes a key, a null key a section.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class LxIniFile {
public:
    // Reads the file now; a missing file reads as an empty one.
    explicit LxIniFile(QString path);

    const QString& Path() const { return m_path; }
    // The file was there and could be read.
    bool Exists() const { return m_exists; }

    // Names as they appear in the file, each once, in file order.
    QStringList SectionNames() const;
    QStringList KeyNames(const QString& section) const;
    // The first entry of the key in the section; nothing when absent.
    std::optional<QString> Value(const QString& section, const QString& key) const;
    // The section's entries as "key=value" lines (blanks around the key and the value
    // removed, quotes kept).
    QStringList SectionLines(const QString& section) const;

    // Changes in memory; false when a name or value cannot be written as an INI line (line
    // breaks, a key with '=' or starting with ';' or '[', a section name with ']').
    bool SetValue(const QString& section, const QString& key, const QString& value);
    bool RemoveKey(const QString& section, const QString& key);
    bool RemoveSection(const QString& section);
    // Replaces the section's lines by the given "key=value" lines (creating the section).
    bool SetSectionLines(const QString& section, const QStringList& lines);
    // Writes the file (creating its folder); false when it cannot be written or when the
    // existing file could not be read (it is left alone then).
    bool Save();

    // The private-profile functions, each reading the file anew.
    static QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                           const QString& file);
    // A null section lists the section names, otherwise the keys of the section.
    static QStringList GetPrivateProfileStringList(const QString& section, const QString& file);
    static QStringList GetPrivateProfileSectionNames(const QString& file);
    // The leading decimal number of the value (0 when it has none); the default when the key
    // is missing or empty.
    static int GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue, const QString& file);
    // A null value deletes the key, a null key deletes the section.
    static bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                                          const QString& file);
    static QStringList GetPrivateProfileSection(const QString& section, const QString& file);
    static bool WritePrivateProfileSection(const QString& section, const QStringList& lines, const QString& file);

private:
    enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Ansi };

    QString m_path;
    QStringList m_lines;
    Encoding m_encoding = Encoding::Utf8;
    bool m_crlf = false;
    bool m_exists = false;
    bool m_unreadable = false;
};
