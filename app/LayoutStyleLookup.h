// The layout style that suits a sheet: configured per background theme, per media or by
// default in the profile section "Settings\LayoutStyle\<media kind>" or in "Ls_Date.ini" beside
// the shared layout-style folder, with fallbacks to the first layout file of a folder. The
// program only reads these settings.
#pragma once

#include <QString>

class CLayoutSheet;

// The style file for the sheet, or empty.
QString FindLayoutStyleFile(CLayoutSheet* sheet);
// The configured file by the keys "#<theme>", "<media id>" and "default", or empty.
QString GetStyleFileForSheet(CLayoutSheet* sheet);
// The configured file for one key: a profile value naming something that exists, else the
// INI value joined to the shared folder (not tested for existence); empty when neither.
QString GetStyleFileForKey(const QString& key, CLayoutSheet* sheet);
// The layout file (".mbl", ".lbl", ".lbx") of the folder whose full path sorts first,
// comparing ordinally; empty when there is none.
QString GetFirstLayoutFile(const QString& folder);
