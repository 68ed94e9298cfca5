// Background themes of a layout sheet: the theme set a sheet may choose from, the themes'
// names for combo boxes, where the label sits inside a theme and the drawing of a theme's
// picture around the label. The catalogue itself is the background-theme library's.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

class CCmdUI;
class CLayoutSheet;
class LxDC;
class QComboBox;

class CBkgrTheme {
public:
    CBkgrTheme() = default;
    virtual ~CBkgrTheme() = default;

    // -1 (no themes) for tapes on printers whose model code begins with '5', '7' or '8';
    // else 3 for the tape models of set 3, 4 for everything else.
    void SelectThemeSet(const CLayoutSheet* sheet);
    // The theme's name with its inch sizes written metric.
    QString GetThemeText(int id) const;
    // "Normal Format" (item data 0), then each named theme of the set (item data its id);
    // selects the entry of `selectedId`, else the first, and answers the selected index.
    int FillComboBox(QComboBox* combo, int selectedId) const;
    // Rebuilds the theme part of a pop-up menu during its update: from the item of the
    // record's command on, string `firstStringId` then each named theme of the set, on
    // consecutive commands; the selected theme's item (else the first) carries the round
    // mark. The record is left on the last item made. Nothing outside a menu's update.
    void FillMenu(CCmdUI* pCmdUI, int selectedId, UINT firstStringId) const;

    int m_nThemeSet = -1;
};

// The top-left corner of the theme's draw rectangle; (0, 0) when it has none.
POINT GetBkgrThemeDrawOrigin(int id);
// Where the label's corner sits inside the theme, by the theme's placement flags.
POINT GetBkgrThemeLabelOffset(int id, const RECT& label);
// Draws the theme's picture around the label (layout units, `color` the transparent colour);
// nothing when the clip lies inside the label or misses the picture.
void DrawBkgrTheme(LxDC* pDC, int id, const RECT* label, const RECT* clip, COLORREF color);
