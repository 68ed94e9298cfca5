// The property-set stream reader. A set that was read and could be written again must read
// back with the same sections and properties: what the program writes, it reads.
#include "FuzzEnvironment.h"

#include "layout/files/Property.h"
#include "layout/files/PropertySet.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Section identifiers, property ids, types and values, in order.
QByteArray Describe(const CPropertySet& set)
{
    QByteArray out;
    for (const auto& section : set.GetSections()) {
        out += QByteArray(reinterpret_cast<const char*>(&section->GetFormatID()), sizeof(FMTID)).toHex() + '\n';
        for (const auto& property : section->GetProperties())
            out += QByteArray::number(property->GetID()) + ' ' + QByteArray::number(property->GetType()) + ' ' +
                   property->GetValue().toHex() + '\n';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    CPropertySet set;
    if (!set.ReadFromStream(&in))
        return 0;
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    if (!set.WriteToStream(&out))
        return 0;
    out.seek(0);
    CPropertySet again;
    if (!again.ReadFromStream(&out) || Describe(again) != Describe(set)) {
        fprintf(stderr, "a written property set does not read back as it was\n%s---\n%s", Describe(set).constData(),
                Describe(again).constData());
        std::abort();
    }
    return 0;
}
