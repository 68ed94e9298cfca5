#include "decor/EmbedFont.h"

#include "layout/ProcessValues.h"
#include "platform/LxFormat.h"
#include "platform/text/LxFontCatalog.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

constexpr int kFaceFontCount = 4;

}  // namespace

CEmbedFont::~CEmbedFont()
{
    Remove();
}

void CEmbedFont::Remove()
{
    if (m_strPath.isEmpty() || FindEditorMainWindow())
        return;
    if (QFileInfo::exists(m_strPath))
        LxFontCatalog::RemoveFontFile(m_strPath);
    m_strPath.clear();
}

CEmbedFont* FaceFonts()
{
    // The fonts are removed when the program's static objects go; the font catalogue and its
    // list of added files are never destroyed, so they are there whatever the order. Reading
    // the installed fonts waits for their first use: the files added here change the list.
    static CEmbedFont fonts[kFaceFontCount];
    return fonts;
}

BOOL InstallFaceFonts()
{
    // The command-line tools that draw set no program folder: their own folder is the program's.
    QString folder = ProgramFolder();
    if (folder.isEmpty() && QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    CEmbedFont* fonts = FaceFonts();
    for (int n = 1; n <= kFaceFontCount; ++n) {
        const QString path = folder + LxFormat::Sprintf(u"rurivad%d.ttf", {n});
        if (!QFileInfo(path).isFile())
            return FALSE;
        // Added straight from the program folder: nothing is copied anywhere. One this run
        // added before is taken away first.
        fonts[n - 1].Remove();
        if (!FindEditorMainWindow() && !LxFontCatalog::AddFontFile(path))
            return FALSE;
        fonts[n - 1].m_strPath = path;
    }
    return TRUE;
}

QWidget* FindEditorMainWindow()
{
    return nullptr;
}
