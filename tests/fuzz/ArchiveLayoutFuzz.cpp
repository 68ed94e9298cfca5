// The older layout format. An input starting as a compound file is the layout file itself;
// any other input is the "Contents" stream, with "--part NAME--" lines adding further root
// streams (the summary, the merge link's stream), put into a compound file here so that the
// fuzzer works on the archive rather than on the container. A part named "source.csv" is no
// stream but the merge source of the whole path (FuzzDocument).
#include "FuzzDocument.h"
#include "FuzzEnvironment.h"

#include "platform/LxCompoundFile.h"
#include "platform/LxStorage.h"
#include "platform/LxStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool BuildCompoundFile(const QString& path, const uint8_t* data, size_t size, QByteArray& source)
{
    LxCompoundFile file;
    if (!file.Create(path))
        return false;
    for (const auto& [name, bytes] : FuzzEnvironment::SplitParts(data, size, LxCompoundFile::ContentsStreamName)) {
        if (name == FuzzDocument::SourcePartName) {
            source = bytes;
            continue;
        }
        std::unique_ptr<LxStream> stream = file.GetRootStorage()->CreateStream(
            name, LxStorage::modeCreate | LxStorage::modeWrite | LxStorage::shareExclusive);
        // A name the container refuses, or one given twice, makes no file.
        if (!stream || stream->write(bytes) != bytes.size() || !stream->Commit())
            return false;
    }
    return file.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t kCompoundMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    const QString path = FuzzEnvironment::Path(QStringLiteral("in.lbl"));
    QByteArray source;
    if (size >= sizeof kCompoundMagic && std::memcmp(data, kCompoundMagic, sizeof kCompoundMagic) == 0) {
        if (!FuzzEnvironment::WriteFile(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
            return 0;
    } else if (!BuildCompoundFile(path, data, size, source)) {
        return 0;
    }
    FuzzDocument::Open(path, QStringLiteral("out.lbl"), source);
    return 0;
}
