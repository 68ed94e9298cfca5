// The background-theme library: a catalogue of decorative pictures drawn around a label, read
// from "themes.ini" and the PNG pictures beside it in the "themes" folder of the program.
//
// themes.ini:
//   [SetN]      Themes=id,id,...        the themes of set N, in menu order
//               Media=media:id,...      the theme that belongs to a sheet's media value
//   [ThemeID]   Name=...                UTF-8 display name
//               DrawRect=l,t,r,b        where the picture goes, the label's corner at (0, 0)
//               InsideRect=l,t,r,b      the area the label is placed in
//               Flags=0x...             placement and layout flags
//               Picture=file.png        the picture, transparent where the paper shows
// Rectangles are in 1/720 inch. A missing or empty catalogue has no themes; an entry with a
// bad id, number, rectangle or picture name is left out.
#pragma once

#include "platform/LxTypes.h"

#include <QImage>
#include <QString>

int BkgrTheme_GetCount(int set);
int BkgrTheme_GetThemeID(int set, int index);
// Negative when the id is not in the set.
int BkgrTheme_GetThemeIndex(int set, int id);
// 0 when no theme belongs to the media value.
int BkgrTheme_GetSheetThemeID(int set, int media);
// The name in the ANSI code page, zero-terminated within `capacity` + 1 bytes; FALSE and an
// empty buffer for an unknown theme.
BOOL BkgrTheme_GetText(int id, char* buffer, int capacity);
BOOL BkgrTheme_GetDrawRect(int id, RECT* rect);
BOOL BkgrTheme_GetInsideRect(int id, RECT* rect);
int BkgrTheme_GetThemeFlag(int id);
// The picture composed onto `color` (its transparent parts take exactly that colour); none
// when the theme or its picture is missing. Release it with BkgrTheme_DeleteBitmap.
QImage* BkgrTheme_GetBitmap(int id, COLORREF color);
void BkgrTheme_DeleteBitmap(QImage* bitmap);

// The catalogue's folder: the "themes" folder beside the program unless set here (an empty
// text goes back to that). The catalogue is read again on the next call.
void BkgrTheme_SetFolder(const QString& folder);
