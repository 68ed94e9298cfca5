// A reader program for files from outside, run apart from this process: started from the
// folder of the running executable under memory, CPU and file limits and a timeout, its
// standard output handed on in pieces. Whatever the reader does (crash, hang, garbage), this
// process only sees a stream that is complete or not.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

class LxReaderProcess {
public:
    enum class Outcome {
        CannotStart,  // the program could not be started
        Stopped,      // the consumer refused the output; the reader was killed
        Failed,       // the reader crashed, failed, or ran out of time
        Finished      // the reader ended normally and all its output was consumed
    };

    explicit LxReaderProcess(QString fileName) : m_fileName(std::move(fileName)) {}

    // The program looked for in the folder of the running executable.
    QString DefaultProgram() const;
    // Another program and timeout (tests); an empty program or a timeout of 0 restores the
    // default.
    void SetProgram(const QString& program) { m_program = program; }
    void SetTimeoutMs(int ms) { m_timeoutMs = ms; }

    // Runs the program on the file; `consume` gets the output and answers false to stop.
    Outcome Run(const QString& path, const std::function<bool(QByteArrayView)>& consume) const;

private:
    QString m_fileName;
    QString m_program;
    int m_timeoutMs = 0;
};
