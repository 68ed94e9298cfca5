// The face-part fonts of the face montage: four font files beside the program, added as
// application fonts of this process at start-up and removed again at exit.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

class QWidget;

// One installed face-part font.
class CEmbedFont {
public:
    CEmbedFont() = default;
    virtual ~CEmbedFont();
    CEmbedFont(const CEmbedFont&) = delete;
    CEmbedFont& operator=(const CEmbedFont&) = delete;

    // Takes the font away again unless the label editor uses it too; the path is emptied.
    void Remove();

    // The font file that was added; empty when nothing was installed.
    QString m_strPath;
};

// Fonts 1 to 4 at indices 0 to 3, for the whole run.
CEmbedFont* FaceFonts();

// Adds rurivad1.ttf to rurivad4.ttf of the program folder (without one, the running
// executable's folder) in turn, stopping with FALSE at the first that is missing or cannot be
// added; the fonts added before it stay. Every entry point that draws layouts calls it
// through LxFamilyHooks::Install.
BOOL InstallFaceFonts();

// The label editor's main window. No label editor exists beside this program: always null.
QWidget* FindEditorMainWindow();
