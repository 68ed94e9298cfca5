/*
 * Keys are tried from the most specific to the general, each in the profile first and then in the
 * INI file, with an empty string meaning "go on to the next". GetStyleFileForSheet yields a
 * configured path, and FindLayoutStyleFile turns it into an existing file or falls back to the
 * shared folder.
 */
#include "app/LayoutStyleLookup.h"

#include "layout/DataFolders.h"
#include "layout/LayoutSheet.h"
#include "platform/LxIniFile.h"
#include "platform/LxProfile.h"
#include "platform/PathHelpers.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kIniName = QStringLiteral("Ls_Date.ini");
constexpr int kIniValueCapacity = 259;

// Stored paths may use the other platform's separator.
QString WithSlashes(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString Join(const QString& folder, const QString& name)
{
    // An empty folder must not gain a slash, or "a.lbl" would become "/a.lbl" at the root.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString SharedStyleFolder()
{
    return GetDataFolder(LxDataKind::ProgramLayoutStyle);
}

}  // namespace

QString GetStyleFileForKey(const QString& key, CLayoutSheet* sheet)
{
    const QString kind = GetMediaKindName(sheet ? sheet->printer : nullptr);
    const QString section = QStringLiteral("Settings\\LayoutStyle\\") + kind;
    const QString configured = WithSlashes(LxProfile::Instance().GetProfileString(section, key));
    // A profile value naming something that is gone does not end the search; the INI file is still
    // asked.
    if (!configured.isEmpty() && QFileInfo::exists(configured))
        return configured;

    const QString shared = SharedStyleFolder();
    const QString ini = Join(GetFolderPart(shared), kIniName);
    if (!QFileInfo(ini).isFile())
        return QString();
    const QString value = WithSlashes(LxIniFile::GetPrivateProfileString(kind, key, QString(), ini).left(kIniValueCapacity));
    // Since existence is not tested, a stale INI entry still counts as found and stops the search
    // through later keys.
    return value.isEmpty() ? QString() : Join(shared, value);
}

QString GetStyleFileForSheet(CLayoutSheet* sheet)
{
    if (!sheet)
        return QString();
    QString path;
    // The "#" keeps themes and formats apart: theme 12 asks for "#12", format 12 for "12".
    if (CLayoutSheet::GetSettings().showBkgrTheme && (sheet->media == 0 || sheet->media == 4) &&
        sheet->backgroundTheme != 0)
        path = GetStyleFileForKey(QStringLiteral("#%1").arg(sheet->backgroundTheme), sheet);
    if (path.isEmpty())
        path = GetStyleFileForKey(QString::number(sheet->format), sheet);
    if (path.isEmpty())
        path = GetStyleFileForKey(QStringLiteral("default"), sheet);
    return path;
}

QString FindLayoutStyleFile(CLayoutSheet* sheet)
{
    QString path = GetStyleFileForSheet(sheet);
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        // A missing file is replaced by the first layout of the folder it was expected in, before
        // the shared folder is tried.
        if (!info.exists())
            path = GetFirstLayoutFile(GetFolderPart(path));
        else if (info.isDir())
            path = GetFirstLayoutFile(path);
    }
    if (path.isEmpty() || !QFileInfo::exists(path))
        path = GetFirstLayoutFile(SharedStyleFolder());
    return path;
}

QString GetFirstLayoutFile(const QString& folder)
{
    if (folder.isEmpty())
        return QString();
    const QDir dir(folder);
    // The patterns match as the other platform's did: without regard to case.
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.mbl"), QStringLiteral("*.lbl"), QStringLiteral("*.lbx")},
                                                  QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    QString first;
    for (const QFileInfo& file : files) {
        const QString path = Join(folder, file.fileName());
        // Ordinal order puts capitals first: "Zoo.lbl" wins over "apple.lbl" in the same folder.
        if (first.isEmpty() || path.compare(first, Qt::CaseSensitive) < 0)
            first = path;
    }
    return first;
}
