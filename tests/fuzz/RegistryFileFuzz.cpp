// The settings registry's file reader. The input is the current user's file; every key and
// value read from it must survive a change elsewhere in the registry, which writes the whole
// file again: a setting the user had is never lost by the program storing another.
#include "FuzzEnvironment.h"

#include "platform/LxRegistry.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kChangedKey = QStringLiteral("FuzzChanged");

// Every key under `path` with its values, depth first; deeper than the registry keeps keys
// is not looked at.
void Describe(const LxRegistry& registry, const QString& path, int depth, QByteArray& out)
{
    if (depth > 600)
        return;
    for (const QString& name : registry.ValueNames(HKEY_CURRENT_USER, path)) {
        const std::optional<LxRegistry::Value> value = registry.QueryValue(HKEY_CURRENT_USER, path, name);
        out += path.toUtf8() + " | " + name.toUtf8() + " = ";
        out += value ? QByteArray::number(value->type) + ':' + value->data.toHex() : QByteArray("missing");
        out += '\n';
    }
    for (const QString& key : registry.SubKeyNames(HKEY_CURRENT_USER, path)) {
        const QString sub = path.isEmpty() ? key : path + QLatin1Char('\\') + key;
        if (sub.compare(kChangedKey, Qt::CaseInsensitive) == 0)
            continue;
        out += sub.toUtf8() + '\n';
        Describe(registry, sub, depth + 1, out);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString user = FuzzEnvironment::Path(QStringLiteral("user.reg"));
    const QStringList machine{FuzzEnvironment::Path(QStringLiteral("none/machine.reg"))};
    if (!FuzzEnvironment::WriteFile(user, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    QByteArray before;
    {
        LxRegistry registry(user, machine);
        Describe(registry, QString(), 0, before);
        if (!registry.WriteDword(HKEY_CURRENT_USER, kChangedKey, QStringLiteral("Value"), 1))
            return 0;
    }
    LxRegistry reread(user, machine);
    QByteArray after;
    Describe(reread, QString(), 0, after);
    if (after != before || reread.ReadDword(HKEY_CURRENT_USER, kChangedKey, QStringLiteral("Value")) != 1u) {
        fprintf(stderr, "settings changed by writing the file again\n--- read\n%s--- after writing\n%s",
                before.constData(), after.constData());
        std::abort();
    }
    return 0;
}
