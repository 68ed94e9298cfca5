// Where the data of each kind lives: the folder another program of the product family
// registered for it, else a default folder below the user's documents or application data
// (created when it is used). Also the starting folders of file dialogs, the label editor's
// path and the support address.
//
// On Linux the special folders are the XDG ones: documents and pictures as Qt reports them,
// application data in $XDG_DATA_HOME (~/.local/share). Registry keys keep their "\" paths;
// file-system paths use "/".
#pragma once

#include "platform/LxTypes.h"

#include <QString>

class CLXPrinter;
struct LxFileRequest;

// Kinds of data; their names are registry value names and folder names.
namespace LxDataKind {
enum : int {
    Layout = 0,
    Database = 1,
    Image = 2,
    Favorites = 3,
    LayoutStyle = 4,
    Template = 5,
    Download = 6,
    History = 7,
    ProgramLayoutStyle = 8,
    ProgramTemplate = 9,
    EditorTemplate = 10,
    ClipArt = 11,
    Template12 = 12,
    LabelCollection = 13,
    AddressBookLayoutStyle = 14,
    Library = 15,
    Library16 = 16,
};
}

// Special folders by their shell numbers.
namespace LxSpecialFolder {
enum : int {
    Documents = 5,
    Desktop = 16,
    AppData = 26,
    LocalAppData = 28,
    Pictures = 39,
};
}

// The kind's name; empty for unknown kinds.
QString GetDataKindName(int kind);
// The registered folder of the kind; when that is empty, its default folder.
QString GetDataFolder(int kind);
// The folder another program registered for the kind; empty when none (or, where the kind
// asks for it, when the registered folder no longer exists).
QString GetRegisteredFolder(int kind);
// The default folder of the kind, created (with its parents) when it is below a special
// folder; empty for kind 10.
QString GetDefaultFolder(int kind);
// Remembers the layout-style folder for the printer's model (a null printer counts as model
// 0); an empty path changes nothing.
void SaveLayoutStyleFolder(const CLXPrinter* printer, const QString& path);
// The special folder's path; the current folder for numbers it does not know.
QString GetSpecialFolder(int csidl);
// The application-data folder of the company and the sub-folder (the application profile
// when empty), created; followed by the file name when one is given.
QString GetAppDataFilePath(const QString& fileName, const QString& subFolder);
// The program file's folder with `name` in it.
QString GetProgramFolderFile(const QString& name);
// The company part of the application's registry key.
QString GetShortCompanyName();
// The media-kind name of the printer's default media ("Label", "Stamp", ...); empty when the
// printer's margin rule has no name.
QString GetMediaKindName(const CLXPrinter* printer);

// The dialog starts in the folder of `path` when it has one, else in the folder remembered
// for the slot (0 to 2), else in the slot's data folder. True.
bool SetDialogInitialFolder(int slot, const QString& path, LxFileRequest& request);
// "Layout Style": field 4 of string 1404.
QString GetLayoutStyleCaption();

// The label editor of that version ("5.1" is LxEdit51.exe in the folder its settings name);
// empty when it is not registered or the file is missing.
QString GetEditorExePath(const QString& version);
// The support address of the profile, string 1260 by default.
QString GetSupportUrl();
// An address on the support host becomes the download address for the printer; any other
// address is returned as it is.
QString ResolveSupportUrl(const QString& url, const CLXPrinter* printer);
// The language of the file's version block (a resource library); 0 when the file cannot be
// loaded as one or has no version block.
WORD GetFileLanguageId(const QString& path);
