// The application's settings profile: values by section and entry under
// "Software\<registry key>\<profile name>\<section>" of the current user's registry, or in the
// application's INI file when no registry key is set. Section names may hold "\" to reach
// sub-keys ("Objects\Table").
//
// Reading goes from the current user's value to the machine-wide one of the same path and
// then to the INI file, so that an installation can ship defaults; without a registry key only
// the INI file is read. Writing goes to the current user's registry (the INI file without a
// registry key).
//
// The INI file is <user settings folder>/<profile name>.ini, the profile's "\" turned into
// folders, unless the application names a file of its own.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

class LxProfile {
public:
    // The process-wide profile, created on first use with neither key nor name.
    static LxProfile& Instance();
    // Drops the process-wide profile (tests).
    static void ResetInstance();
    // Moves on whenever a value read from the profile may have changed through this process:
    // a write here or to the registry, another key, name or file, a profile or registry started
    // afresh. Readers that keep a value compare it instead of reading again; edits of the INI
    // file by other processes do not move it.
    static std::uint64_t Revision();

    // Set by the application at start-up (strings 110 and 111).
    void SetRegistryKey(const QString& key);
    const QString& RegistryKey() const { return m_registryKey; }
    void SetProfileName(const QString& name);
    const QString& ProfileName() const { return m_profileName; }
    // An empty path returns to the default place.
    void SetIniFilePath(const QString& path);
    QString IniFilePath() const;

    // "Software\<key>\<profile>\<section>" (without the section when it is empty); empty
    // without a registry key.
    QString SectionKeyPath(const QString& section) const;

    // The entry's string; the default when no source has it.
    QString GetProfileString(const QString& section, const QString& entry,
                             const QString& defaultValue = QString()) const;
    // A DWORD value in the registry, the leading number of the entry in the INI file.
    int GetProfileInt(const QString& section, const QString& entry, int defaultValue) const;
    // The bytes of a binary entry (hexadecimal digits in the INI file); nothing when missing.
    std::optional<QByteArray> GetProfileBinary(const QString& section, const QString& entry) const;

    // A null value deletes the entry; a null entry deletes the section (in the registry only
    // when it has no sub-keys).
    bool WriteProfileString(const QString& section, const QString& entry, const QString& value);
    bool WriteProfileInt(const QString& section, const QString& entry, int value);
    bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& data);

private:
    std::optional<QString> IniValue(const QString& section, const QString& entry) const;

    QString m_registryKey;
    QString m_profileName;
    QString m_iniPath;
};
