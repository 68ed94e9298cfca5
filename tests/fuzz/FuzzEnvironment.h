// What every fuzz target sets up once before its first input, as the program and the tests
// have it: a headless Qt application, the fixed test fonts, settings and temporary files in a
// private folder (removed when the process ends normally), the C locale, the real resource
// library, the printer descriptions of the source tree, and messages answered without a dialog.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class FuzzEnvironment {
public:
    // From LLVMFuzzerInitialize, which this library defines for every target; the arguments
    // go to the Qt application.
    static void Init(int* argc, char*** argv);

    // The process's scratch folder; each input overwrites the files of the one before.
    static QString Folder();
    static QString Path(const QString& name);
    static bool WriteFile(const QString& path, const QByteArray& bytes);

    // The input as one or more named parts: the first part has `firstName`, and every line
    // "--part NAME--" starts another part named NAME. Seeds keep several files of a container
    // (the members of a package, the streams of a compound file) in one input this way.
    static std::vector<std::pair<QString, QByteArray>> SplitParts(const uint8_t* data, size_t size,
                                                                  const QString& firstName);
};
