// The layout package reader. An input starting as a zip file is the package itself; any
// other input is label.xml, with "--part NAME--" lines adding further members (prop.xml,
// Object0, ...), zipped here so that the fuzzer works on what the package holds rather than
// on the zip container. A part named "source.csv" is no member but the merge source of the
// whole path (FuzzDocument).
#include "FuzzDocument.h"
#include "FuzzEnvironment.h"

#include "platform/LxZipArchive.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString package = FuzzEnvironment::Path(QStringLiteral("in.lbx"));
    QByteArray source;
    if (size >= 4 && data[0] == 'P' && data[1] == 'K' && data[2] == 3 && data[3] == 4) {
        if (!FuzzEnvironment::WriteFile(package, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
            return 0;
    } else {
        std::vector<LxZipArchive::Member> members;
        int n = 0;
        for (const auto& [name, bytes] : FuzzEnvironment::SplitParts(data, size, QStringLiteral("label.xml"))) {
            if (name == FuzzDocument::SourcePartName) {
                source = bytes;
                continue;
            }
            const QString file = FuzzEnvironment::Path(QStringLiteral("member%1").arg(n++));
            if (!FuzzEnvironment::WriteFile(file, bytes))
                return 0;
            members.push_back({name, file});
        }
        // Names the zip library refuses make no package.
        if (!LxZipArchive::Create(package, members))
            return 0;
    }
    FuzzDocument::Open(package, QStringLiteral("out.lbx"), source);
    return 0;
}
