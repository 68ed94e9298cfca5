// The face-part fonts installed from a folder (by default the build's, where the fonts are
// drawn) for the length of a scope, and removed again at its end.
#pragma once

#include "decor/EmbedFont.h"
#include "layout/ProcessValues.h"

#include <QString>

class FaceFontScope {
public:
    explicit FaceFontScope(const QString& folder = QStringLiteral(CARDENO_FACE_FONT_DIR))
        : m_previousFolder(ProgramFolder())
    {
        SetProgramFolder(folder + QLatin1Char('/'));
        installed = InstallFaceFonts();
    }
    ~FaceFontScope()
    {
        for (int i = 0; i < 4; ++i)
            FaceFonts()[i].Remove();
        SetProgramFolder(m_previousFolder);
    }
    FaceFontScope(const FaceFontScope&) = delete;
    FaceFontScope& operator=(const FaceFontScope&) = delete;

    BOOL installed = FALSE;

private:
    QString m_previousFolder;
};
