// The settings registry the program is written against: two roots (current user, local
// machine), keys as "\"-separated paths, key and value names compared without regard to
// case but kept in the case they were first created with, and typed values kept as the exact
// bytes that were written (strings as UTF-16LE with their terminating zero).
//
// Each root is one text file:
//   current user   $XDG_CONFIG_HOME/Cardeno/user.reg      (XDG_CONFIG_HOME defaults to ~/.config)
//   local machine  <dir>/Cardeno/machine.reg for the first dir of $XDG_CONFIG_DIRS that holds
//                  one (XDG_CONFIG_DIRS defaults to /etc/xdg)
//
// File format, one line each, UTF-8:
//   [Software\Company\Profile\Section]      a key (path from the root; "[]" is the root)
//   "Name"="text"                           REG_SZ, escapes \\ \" \n \r \t \uXXXX
//   @="text"                                the key's unnamed value
//   "Name"=dword:0000000a                   REG_DWORD
//   "Name"=hex:00,ff,10                     REG_BINARY
//   "Name"=hex(N):..                        any other type N (hexadecimal), and strings whose
//                                           bytes the text form cannot carry exactly
//   ; comment
// A line that does not parse is skipped; values under a broken key header are skipped
// until the next good header.
#pragma once

#include "platform/LxTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

enum class LxRegRoot { CurrentUser, LocalMachine };
inline constexpr LxRegRoot HKEY_CURRENT_USER = LxRegRoot::CurrentUser;
inline constexpr LxRegRoot HKEY_LOCAL_MACHINE = LxRegRoot::LocalMachine;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

class LxRegistry {
public:
    struct Value {
        DWORD type = REG_NONE;
        QByteArray data;  // the bytes exactly as written; data.size() is the value's size
    };

    // The process-wide registry over the XDG folders of the environment, created on first use.
    static LxRegistry& Instance();
    // Writes what is pending and drops the process-wide registry; the next Instance() reads
    // the environment and the files again. Tests point XDG_CONFIG_HOME/DIRS elsewhere and
    // call this.
    static void ResetInstance();
    // Moves on with every change of any registry's values or keys and with every reset.
    static std::uint64_t Revision();

    // "$XDG_CONFIG_HOME/Cardeno" and the "<dir>/Cardeno" folders of $XDG_CONFIG_DIRS in order.
    static QString UserFolder();
    static QStringList MachineFolders();

    // userFile: the current user's file; machineFiles: the candidates for the machine file,
    // the first that exists is used (the first of all when none exists yet).
    LxRegistry(QString userFile, QStringList machineFiles);
    ~LxRegistry();
    LxRegistry(const LxRegistry&) = delete;
    LxRegistry& operator=(const LxRegistry&) = delete;

    // The file behind a root.
    QString FilePath(LxRegRoot root) const;

    // Keys. An empty path is the root itself. Empty path elements ("a\\b", a leading or
    // trailing "\") are ignored.
    bool KeyExists(LxRegRoot root, const QString& path) const;
    // Creates the missing keys of the path; false when a name holds a control character, the
    // path nests more than 512 keys deep or the change cannot be stored.
    bool CreateKey(LxRegRoot root, const QString& path);
    // Deletes the key with all its sub-keys and values; the root cannot be deleted.
    bool DeleteKey(LxRegRoot root, const QString& path);
    // Sub-key names in case-insensitive alphabetical order; value names in creation order.
    // Empty when the key does not exist.
    QStringList SubKeyNames(LxRegRoot root, const QString& path) const;
    QStringList ValueNames(LxRegRoot root, const QString& path) const;

    // Values. An empty name is the key's unnamed value.
    std::optional<Value> QueryValue(LxRegRoot root, const QString& path, const QString& name) const;
    // Creates the key when missing.
    bool SetValue(LxRegRoot root, const QString& path, const QString& name, DWORD type, const QByteArray& data);
    bool DeleteValue(LxRegRoot root, const QString& path, const QString& name);

    // Typed access. Strings: REG_SZ or REG_EXPAND_SZ (not expanded), up to the first zero.
    std::optional<QString> ReadString(LxRegRoot root, const QString& path, const QString& name) const;
    bool WriteString(LxRegRoot root, const QString& path, const QString& name, const QString& text,
                     DWORD type = REG_SZ);
    // REG_DWORD of exactly four bytes.
    std::optional<DWORD> ReadDword(LxRegRoot root, const QString& path, const QString& name) const;
    bool WriteDword(LxRegRoot root, const QString& path, const QString& name, DWORD value);
    // REG_BINARY.
    std::optional<QByteArray> ReadBinary(LxRegRoot root, const QString& path, const QString& name) const;
    bool WriteBinary(LxRegRoot root, const QString& path, const QString& name, const QByteArray& data);

    // The bytes of a string value as it is stored: UTF-16LE with the terminating zero.
    static QByteArray StringData(const QString& text);
    // The text of string bytes, up to the first zero character.
    static QString StringFromData(const QByteArray& data);

    // Every change is written to its file at once (a new file renamed over the old one), so a
    // crash or a killed process loses nothing that a call reported as stored, and a caller
    // learns from the result whether its change reached the disk. A batch of writes (saving
    // all settings at exit) can hold an UpdateScope so that the file is written once at its end.
    class UpdateScope {
    public:
        explicit UpdateScope(LxRegistry& registry);
        ~UpdateScope();
        UpdateScope(const UpdateScope&) = delete;
        UpdateScope& operator=(const UpdateScope&) = delete;
        // Ends the scope early; false when a pending change could not be stored.
        bool Finish();

    private:
        LxRegistry* m_registry;
    };
    // Writes pending changes; false when a file could not be written.
    bool Flush();

private:
    struct Node;
    struct Store;

    // The root's store, read from its file on first use.
    Store& StoreFor(LxRegRoot root) const;
    void EnsureLoaded(Store& store) const;
    bool Commit(Store& store);
    bool WriteStore(Store& store);

    mutable std::recursive_mutex m_mutex;
    std::unique_ptr<Store> m_user;
    std::unique_ptr<Store> m_machine;
    int m_updateDepth = 0;
};
