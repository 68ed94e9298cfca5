// A compound file (a docfile of storages and streams), over libgsf.
//
// Open reads an existing file and never creates or changes it. Create builds a new file in a
// temporary file beside the target; Close then writes its directory and puts it in the
// target's place, so a failed or abandoned save leaves the old file as it was.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class LxStorage;

class LxCompoundFile {
public:
    // The root stream that holds a document's main archive.
    static const QString ContentsStreamName;

    LxCompoundFile();
    // A file being created that was not closed is abandoned (Abort).
    ~LxCompoundFile();
    LxCompoundFile(const LxCompoundFile&) = delete;
    LxCompoundFile& operator=(const LxCompoundFile&) = delete;

    // False when the file does not exist, cannot be read or is not a compound file.
    bool Open(const QString& path);
    // False when the target cannot be written.
    bool Create(const QString& path);
    // Null while no file is open.
    LxStorage* GetRootStorage() const { return m_root.get(); }

    // A created file: commits the streams still open, writes the directory and replaces the
    // target; false (target untouched) on any failure. A file being read is released.
    bool Close();
    // A created file is dropped; a file being read is released.
    void Abort();

    bool IsOpen() const { return m_root != nullptr; }
    // Opening or reading the file met a fault of its structure (a block beyond its end): that
    // open or read failed, and the file is not what it claims to be.
    bool IsDamaged() const;
    bool IsReadOnly() const;
    QString GetPath() const { return m_path; }
    // LxStorage result code of the last Open, Create or Close.
    int32_t GetLastError() const { return m_lastError; }

    // Internal state shared with the storages of the file.
    struct State;

private:
    void Release();

    std::shared_ptr<State> m_state;
    std::unique_ptr<LxStorage> m_root;
    QString m_path;
    int32_t m_lastError = 0;
    bool m_damaged = false;  // the last Open met a fault of the file's structure
};
