/*
 * Keeps the measuring unit and the program and dialog folders in globals for the whole process.
 * The unit is atomic and filled from the locale on first use, unless it was set before; the
 * folders are plain strings without a lock.
 */
#include "layout/ProcessValues.h"

#include "layout/MeasureUnit.h"

#include <array>
#include <atomic>

namespace {
// -1 means not yet decided. SetMeasureUnitFlag stores only 0, 1 or 2, so it never brings that
// state back.
std::atomic<int> g_measureUnitFlag{-1};
QString g_programFolder;
std::array<QString, 3> g_dialogFolders;
}  // namespace

int GetLocaleMeasureUnitFlag()
{
    return CMeasureUnit::GetUserLocaleInfo(CMeasureUnit::LOCALE_IMEASURE, QStringLiteral("0")) == u"1" ? 1 : 0;
}

int GetMeasureUnitFlag()
{
    int flag = g_measureUnitFlag.load();
    if (flag < 0) {
        flag = GetLocaleMeasureUnitFlag();
        g_measureUnitFlag = flag;
    }
    return flag;
}

void SetMeasureUnitFlag(int flag) { g_measureUnitFlag = flag == 2 ? 2 : flag ? 1 : 0; }

const QString& ProgramFolder() { return g_programFolder; }

void SetProgramFolder(const QString& folder)
{
    g_programFolder = folder;
    if (!g_programFolder.isEmpty() && !g_programFolder.endsWith(u'/'))
        g_programFolder += u'/';
}

void RememberDialogFolder(int slot, const QString& path)
{
    if (slot < 0 || slot >= int(g_dialogFolders.size()))
        return;
    const int cut = path.lastIndexOf(u'/');
    if (cut < 0)
        return;
    // "/home/a.png" gives "/home"; for "/a.png" the cut is at 0 and the root itself is kept.
    g_dialogFolders[size_t(slot)] = cut == 0 ? QStringLiteral("/") : path.left(cut);
}

QString GetRememberedDialogFolder(int slot)
{
    if (slot < 0 || slot >= int(g_dialogFolders.size()))
        return QString();
    return g_dialogFolders[size_t(slot)];
}
