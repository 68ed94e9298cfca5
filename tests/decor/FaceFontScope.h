// The face-part fonts installed from a folder (by default the build's, where the fonts are
// drawn) for the length of a scope, and removed again at its end.
#pragma once

#include "decor/EmbedFont.h"
#include "layout/ProcessValues.h"

#include <QString>

class FaceFontScope {
public:
    explicit FaceFontScope(const QString& folder = QStringLiteral(CARDENO_FACE_FONT_DIR))
        : m_previousFolder(ProgramFolder()), m_wereInstalled(!FaceFonts()[0].m_strPath.isEmpty())
    {
        // The test program's own installation goes for the time of the scope and comes back
        // after it.
        RemoveAll();
        SetProgramFolder(folder + QLatin1Char('/'));
        installed = InstallFaceFonts();
    }
    ~FaceFontScope()
    {
        RemoveAll();
        SetProgramFolder(m_previousFolder);
        if (m_wereInstalled)
            InstallFaceFonts();
    }
    FaceFontScope(const FaceFontScope&) = delete;
    FaceFontScope& operator=(const FaceFontScope&) = delete;

    BOOL installed = FALSE;

private:
    static void RemoveAll()
    {
        for (int i = 0; i < 4; ++i)
            FaceFonts()[i].Remove();
    }

    QString m_previousFolder;
    bool m_wereInstalled;
};
