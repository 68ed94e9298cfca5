// Reads the contacts of an Outlook data file (.pst) through the PST reader program, started
// for each file beside the program's own executable under memory, CPU and file limits and a
// timeout. Its output is read with bounds: whatever the reader does (crash, hang, garbage),
// this process only sees a stream that is complete or not.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>

class CContactValueTable;

class CPstContactReader {
public:
    enum class Result { Ok, CannotOpen, BadFormat, TooLarge };

    static constexpr qsizetype kMaxValueBytes = qsizetype(64) << 10;
    static constexpr size_t kMaxContacts = 1000000;
    static constexpr qint64 kMaxStreamBytes = qint64(1) << 30;

    // The reader program's file name, looked for in the folder of the running executable.
    static QString DefaultProgram();
    // Another program and timeout (tests); an empty program or a timeout of 0 restores the
    // default.
    static void SetProgram(const QString& program);
    static void SetTimeoutMs(int ms);

    // Appends the contacts of the file to `out`.
    Result Read(const QString& path, CContactValueTable& out);

    // The stream parser, fed in pieces of any size. Feed answers false once the stream is
    // known to be bad; Finish then tells the result.
    void Begin(CContactValueTable& out);
    bool Feed(QByteArrayView bytes);
    Result Finish();

private:
    bool Fail(Result result);

    CContactValueTable* m_out = nullptr;
    QByteArray m_pending;
    qint64 m_total = 0;
    bool m_magicSeen = false;
    bool m_inContact = false;
    bool m_finished = false;
    Result m_result = Result::BadFormat;
};
