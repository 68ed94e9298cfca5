// The oldest layout format, imported from memory as the document imports a file of it; an
// imported layout is drawn and saved in the older format.
#include "FuzzDocument.h"
#include "FuzzEnvironment.h"

#include "layout/LxDoc.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    CLxDoc doc;
    FuzzDocument::InitNew(doc);
    const int imported = doc.ImportLegacyLayout(file, FuzzEnvironment::Path(QStringLiteral("in.lbl")), 0);
    if (imported > 0)
        FuzzDocument::DrawAndSave(doc, QStringLiteral("out.lbl"));
    else
        FuzzDocument::CheckUsable(doc);
    doc.CloseLockFile();
    return 0;
}
