/*
 * Offers free functions for strings, colours and number lists on top of the profile, the registry
 * and the INI file. ReadProfileColor() and ReadMontageProfileInts() fetch their text through
 * ReadProfileString(), which falls back to the machine-wide value, and split it with
 * ParseIntList(). Nothing is kept here: registry key, profile name and INI path come from
 * LxProfile::Instance() at each call, so the application must set them before the first read.
 */
#include "platform/LxProfileUtil.h"

#include "platform/LxIniFile.h"
#include "platform/LxNumber.h"
#include "platform/LxProfile.h"
#include "platform/LxResources.h"
#include "platform/LxVersionInfo.h"

#include <QStringList>

#include <algorithm>
#include <climits>

namespace {

QString SectionOrSettings(const QString& section)
{
    return section.isEmpty() ? QStringLiteral("Settings") : section;
}

QString NonNull(const QString& text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

}  // namespace

QString ReadProfileString(const QString& section, const QString& key)
{
    const QString sec = SectionOrSettings(section);
    const QString value = LxProfile::Instance().GetProfileString(sec, key);
    // An empty user value counts as missing here, so it does not hide a machine-wide one.
    if (!value.isEmpty())
        return value;
    return ReadMachineProfileString(sec, key, QString());
}

QString ReadMachineProfileString(const QString& section, const QString& key, const QString& defaultValue)
{
    const QString sec = SectionOrSettings(section);
    const LxProfile& profile = LxProfile::Instance();
    // With a registry key set the INI file is not consulted; without one it stands in for the
    // machine-wide settings.
    if (!profile.RegistryKey().isEmpty())
        return RegReadString(HKEY_LOCAL_MACHINE, BuildProfileKeyPath(QString(), sec), key, defaultValue);
    return LxIniFile::GetPrivateProfileString(sec, key, NonNull(defaultValue), profile.IniFilePath());
}

QString BuildProfileKeyPath(const QString& profile, const QString& section)
{
    const LxProfile& app = LxProfile::Instance();
    if (app.RegistryKey().isEmpty())
        return QString();
    QStringList parts{QStringLiteral("Software"), app.RegistryKey(), profile.isEmpty() ? app.ProfileName() : profile};
    if (!section.isEmpty())
        parts << section;
    return parts.join(QLatin1Char('\\'));
}

QString RegReadString(LxRegRoot root, const QString& subKey, const QString& valueName, const QString& defaultValue)
{
    return LxRegistry::Instance().ReadString(root, subKey, valueName).value_or(NonNull(defaultValue));
}

bool RegWriteString(LxRegRoot root, const QString& subKey, const QString& valueName, const QString& text)
{
    LxRegistry& registry = LxRegistry::Instance();
    // Null deletes the value, while an empty string is stored as such.
    if (text.isNull())
        return registry.DeleteValue(root, subKey, valueName);
    return registry.WriteString(root, subKey, valueName, text);
}

// Returns the position after the last item passed, so a caller can go on from there: "10,20,30"
// with skip 1 and count 1 stores 20 and returns 6, where "30" starts. At the end of the text it
// returns the length. With null `numbers` it only skips.
int ParseIntList(const QString& text, int* numbers, int skip, int count)
{
    const qsizetype n = text.size();
    qsizetype pos = 0;
    auto nextItem = [&](qsizetype from) {
        const qsizetype comma = text.indexOf(QLatin1Char(','), from);
        return comma < 0 ? n : comma + 1;
    };
    for (int i = 0; i < skip && pos < n; ++i)
        pos = nextItem(pos);
    int read = 0;
    if (numbers) {
        for (; read < count && pos < n; ++read) {
            const qsizetype comma = text.indexOf(QLatin1Char(','), pos);
            const QStringView item = QStringView(text).mid(pos, (comma < 0 ? n : comma) - pos);
            numbers[read] = int(std::clamp<long>(LxNumber::StrToL(item), INT_MIN, INT_MAX));
            pos = comma < 0 ? n : comma + 1;
        }
        // Callers may pass an uninitialised array, as ReadProfileColor() does: "255,128" read with
        // count 3 gives 255, 128, 0.
        for (int i = read; i < count; ++i)
            numbers[i] = 0;
    }
    return int(pos);
}

COLORREF ReadProfileColor(const QString& section, const QString& key, COLORREF defaultColor)
{
    const QString text = ReadProfileString(section, key);
    if (text.isEmpty())
        return defaultColor;
    int rgb[3];
    ParseIntList(text, rgb, 0, 3);
    // Each part keeps its low byte only: 256 becomes 0 and -1 becomes 255.
    return RGB(rgb[0] & 0xFF, rgb[1] & 0xFF, rgb[2] & 0xFF);
}

bool WriteProfileColor(const QString& section, const QString& key, COLORREF colour)
{
    // Red, green, blue, the order ReadProfileColor() expects.
    const QString text = LxNumber::FromInt(GetRValue(colour)) + QLatin1Char(',') + LxNumber::FromInt(GetGValue(colour))
                         + QLatin1Char(',') + LxNumber::FromInt(GetBValue(colour));
    return LxProfile::Instance().WriteProfileString(SectionOrSettings(section), key, text);
}

bool ReadMontageProfileInts(const QString& key, int numbers[4])
{
    const QString text = ReadProfileString(QStringLiteral("Objects\\Montage"), key);
    if (text.isEmpty() || !numbers)
        return false;
    // Fewer than four numbers still count as success, with the rest set to 0; on failure the array
    // is left untouched.
    ParseIntList(text, numbers, 0, 4);
    return true;
}

QString GetProgramFileVersion()
{
    const LxVersionInfo info = LxResources::VersionInfo();
    return info.IsValid() ? info.Value(QStringLiteral("FileVersion")) : QString();
}
