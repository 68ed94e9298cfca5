// The private INI file reader. Every value read from a file must read the same after the
// program changed another value in it and wrote it back: editing one line keeps the rest.
#include "FuzzEnvironment.h"

#include "platform/LxIniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kChangedSection = QStringLiteral("Fuzz Changed");

QByteArray Describe(const LxIniFile& ini)
{
    QByteArray out;
    for (const QString& section : ini.SectionNames()) {
        if (section.compare(kChangedSection, Qt::CaseInsensitive) == 0)
            continue;
        out += '[' + section.toUtf8() + "]\n";
        for (const QString& key : ini.KeyNames(section))
            out += key.toUtf8() + '=' + ini.Value(section, key).value_or(QStringLiteral("<missing>")).toUtf8() + '\n';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzEnvironment::Path(QStringLiteral("in.ini"));
    if (!FuzzEnvironment::WriteFile(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    LxIniFile ini(path);
    const QByteArray before = Describe(ini);
    for (const QString& section : ini.SectionNames()) {
        for (const QString& key : ini.KeyNames(section))
            (void)LxIniFile::GetPrivateProfileInt(section, key, 7, path);
    }
    if (!ini.SetValue(kChangedSection, QStringLiteral("Key"), QStringLiteral("1")) || !ini.Save())
        return 0;
    const LxIniFile reread(path);
    const QByteArray after = Describe(reread);
    if (after != before || reread.Value(kChangedSection, QStringLiteral("Key")) != QStringLiteral("1")) {
        fprintf(stderr, "values changed by writing the file again\n--- read\n%s--- after writing\n%s",
                before.constData(), after.constData());
        std::abort();
    }
    return 0;
}
