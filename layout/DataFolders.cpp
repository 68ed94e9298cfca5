/*
 * Finds the folder for each kind of data the program keeps, together with a few related names,
 * paths and web addresses. A look-up first tries the folder registered for the kind and, when that
 * answer is empty, falls back to a default. For styles and templates both steps depend on the
 * printer a new sheet starts with: its model code names a registry value, and its media kind names
 * a subfolder. An empty string means "none" throughout, and the fallbacks depend on it. Asking for
 * a default may create the folder on disk.
 */
#include "layout/DataFolders.h"

#include "layout/LayoutSheet.h"
#include "layout/ProcessValues.h"
#include "platform/FileHelpers.h"
#include "platform/LxFilePrompt.h"
#include "platform/LxProfile.h"
#include "platform/LxProfileUtil.h"
#include "platform/LxRegistry.h"
#include "platform/LxResourceLibrary.h"
#include "platform/LxResources.h"
#include "platform/LxVersionInfo.h"
#include "printer/LXPrinter.h"
#include "resources/CnStringIds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

constexpr UINT kStringFolderCaptions = 1404;
constexpr UINT kStringMyLabels = 1500;
constexpr UINT kStringMediaKinds = 5490;

const QString kPathSection = QStringLiteral("Path");
const QString kEditorTemplateProfile = QStringLiteral("Lumarix Editor Template");
const QString kAddressBookProfile = QStringLiteral("Lumarix Address Book\\1.2");
const QString kAddressBookFolder = QStringLiteral("Lumarix Address Book");
const QString kLibraryProfile = QStringLiteral("Lumarix Library\\2.2");

// The "\"-separated parts of a profile name as folders.
QString ProfileAsFolder(const QString& profile)
{
    return QString(profile).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString FirstProfilePart(const QString& profile)
{
    return profile.section(QLatin1Char('\\'), 0, 0);
}

bool FolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString Join(const QString& folder, const QString& name)
{
    // With one part empty the other is answered alone, so a missing media-kind name leaves the
    // parent folder itself as the result.
    if (folder.isEmpty() || name.isEmpty())
        return folder.isEmpty() ? name : folder;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The folder below `base`, made with every missing parent.
QString Created(const QString& base, const QString& relative)
{
    const QString path = Join(base, relative);
    QDir().mkpath(path);
    return path;
}

// The printer a new sheet starts with.
struct StartPrinter {
    // A sheet made by default brings its own printer, so no document has to be open to ask for a
    // folder.
    CLayoutSheet sheet;
    DWORD ModelCode() const
    {
        const _MODEL_INFO* m = sheet.GetModelInfo();
        return m ? m->modelCode : 0;
    }
};

QString ModelValueName(DWORD modelCode)
{
    // Four upper-case hex digits, zero-filled: 0x1A2 gives "01A2" and a missing model "0000".
    // Reader and writer of the registry values share this function, so their names agree.
    return QStringLiteral("%1").arg(modelCode, 4, 16, QLatin1Char('0')).toUpper();
}

// The folder registered for the printer's model under the kind's name, else the user's
// default for the kind, else the kind's folder with the media-kind name.
QString PrinterFolder(int kind)
{
    LxRegRoot root = HKEY_CURRENT_USER;
    QString profile;
    // Folders of the program and the editor are looked up for the whole machine, the rest for the
    // current user. The profile stays empty except for the kinds that belong to another program.
    switch (kind) {
    case LxDataKind::ProgramLayoutStyle:
    case LxDataKind::ProgramTemplate: root = HKEY_LOCAL_MACHINE; break;
    case LxDataKind::EditorTemplate:
        root = HKEY_LOCAL_MACHINE;
        profile = kEditorTemplateProfile;
        break;
    case LxDataKind::AddressBookLayoutStyle: profile = kAddressBookProfile; break;
    default: break;
    }
    const QString name = GetDataKindName(kind);
    // The kind's name is used twice: as a key below "Path", holding one value per model, and
    // further down as a value of "Path" itself, holding the kind's folder.
    const QString kindKey = BuildProfileKeyPath(profile, kPathSection + QLatin1Char('\\') + name);
    if (kindKey.isEmpty())
        return QString();
    const StartPrinter start;
    const QString byModel = RegReadString(root, kindKey, ModelValueName(start.ModelCode()), QString());
    // A registered folder that no longer exists is passed over, so the next source gets its turn.
    if (FolderExists(byModel))
        return byModel;
    if (root == HKEY_CURRENT_USER) {
        const QString byDefault = RegReadString(root, kindKey, QStringLiteral("Default"), QString());
        if (FolderExists(byDefault))
            return byDefault;
    }
    const QString kindFolder = RegReadString(root, BuildProfileKeyPath(profile, kPathSection), name, QString());
    if (kindFolder.isEmpty())
        return QString();
    // Printers of one media kind share this folder, unlike the values by model above.
    const QString withMedia = Join(kindFolder, GetMediaKindName(start.sheet.printer));
    return FolderExists(withMedia) ? withMedia : QString();
}

QString AppProfile()
{
    return LxProfile::Instance().ProfileName();
}

QString AppDataCompanyFolder()
{
    return Join(GetSpecialFolder(LxSpecialFolder::AppData), GetShortCompanyName());
}

// The folder below the program's application-data folder, made with every missing parent.
// The contacts live there: only the user may enter the folders it makes.
QString AppDataCreated(const QString& relative)
{
    QString path = Join(AppDataCompanyFolder(), relative);
    CreatePrivateFolder(path);
    return path;
}

}  // namespace

// These names serve both as registry names and as folder names, so changing one cuts the tie to
// folders already registered or created. Kinds with the same name are told apart by their registry
// root and profile. An unknown kind answers an empty name.
QString GetDataKindName(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("Layout");
    case 1: return QStringLiteral("Database");
    case 2: return QStringLiteral("Image");
    case 3: return QStringLiteral("Favorites");
    case 4:
    case 8:
    case 14: return QStringLiteral("LayoutStyle");
    case 5:
    case 9:
    case 10:
    case 12: return QStringLiteral("Template");
    case 6: return QStringLiteral("Download");
    case 7: return QStringLiteral("History");
    case 11: return QStringLiteral("ClipArtFolderPath");
    case 13: return QStringLiteral("LabelCollection");
    case 15:
    case 16: return QStringLiteral("Library");
    default: return QString();
    }
}

QString GetDataFolder(int kind)
{
    const QString registered = GetRegisteredFolder(kind);
    return registered.isEmpty() ? GetDefaultFolder(kind) : registered;
}

QString GetRegisteredFolder(int kind)
{
    switch (kind) {
    case LxDataKind::LayoutStyle:
    case LxDataKind::Template:
    case LxDataKind::ProgramLayoutStyle:
    case LxDataKind::ProgramTemplate:
    case LxDataKind::EditorTemplate:
    case LxDataKind::AddressBookLayoutStyle: return PrinterFolder(kind);
    // Clip art is registered under the editor's template profile, not under the running program's
    // own.
    case LxDataKind::ClipArt: {
        const QString key = BuildProfileKeyPath(kEditorTemplateProfile, kPathSection);
        const QString folder =
            key.isEmpty() ? QString() : RegReadString(HKEY_LOCAL_MACHINE, key, GetDataKindName(kind), QString());
        return FolderExists(folder) ? folder : QString();
    }
    case LxDataKind::Library:
    case LxDataKind::Library16: {
        const QString key = BuildProfileKeyPath(kLibraryProfile, QStringLiteral("Folder"));
        return key.isEmpty() ? QString() : RegReadString(HKEY_CURRENT_USER, key, QStringLiteral("ContentsFolder"), QString());
    }
    default: {
        const QString name = GetDataKindName(kind);
        return name.isEmpty() ? QString() : LxProfile::Instance().GetProfileString(kPathSection, name);
    }
    }
}

// Folders for the user's own data are created on the way, so the answer can be written to at once.
// Program folders are just worked out, and the editor's templates have no default, so callers must
// be ready for an empty answer.
QString GetDefaultFolder(int kind)
{
    const QString name = GetDataKindName(kind);
    const QString profile = AppProfile();
    switch (kind) {
    case LxDataKind::Layout: {
        QString myLabels = LxResources::LoadString(kStringMyLabels);
        // Without this name the join would answer the documents folder itself, and the labels
        // would land loose in it.
        if (myLabels.isEmpty())
            myLabels = QStringLiteral("My Labels");
        return Created(GetSpecialFolder(LxSpecialFolder::Documents), myLabels);
    }
    case LxDataKind::Image: return GetSpecialFolder(LxSpecialFolder::Pictures);
    case LxDataKind::Favorites:
    case LxDataKind::Download:
    // These folders keep the whole profile name: a profile "Sample\1.2" puts downloads in
    // "Sample/1.2/Download" below the company folder.
    case LxDataKind::History: return AppDataCreated(Join(ProfileAsFolder(profile), name));
    case LxDataKind::LayoutStyle:
    case LxDataKind::Template: {
        const StartPrinter start;
        // Here just the first part of the profile counts, so versions that differ in the later
        // parts share their styles and templates.
        return AppDataCreated(Join(Join(FirstProfilePart(profile), name), GetMediaKindName(start.sheet.printer)));
    }
    case LxDataKind::ProgramLayoutStyle:
    case LxDataKind::ProgramTemplate: {
        const StartPrinter start;
        return Join(GetProgramFolderFile(name), GetMediaKindName(start.sheet.printer));
    }
    case LxDataKind::EditorTemplate: return QString();
    case LxDataKind::ClipArt: return AppDataCreated(Join(FirstProfilePart(profile), QStringLiteral("Clipart")));
    case LxDataKind::AddressBookLayoutStyle: {
        const StartPrinter start;
        return AppDataCreated(Join(Join(kAddressBookFolder, name), GetMediaKindName(start.sheet.printer)));
    }
    case LxDataKind::Library:
    case LxDataKind::Library16: return AppDataCreated(QStringLiteral("Lumarix Library/Library"));
    default: return GetSpecialFolder(LxSpecialFolder::Documents);
    }
}

// Writes the very value that PrinterFolder reads first for the address book's layout styles, so
// key and value name must stay in step with it. A printer without model information is stored
// under "0000", which is also what the reader asks for then.
void SaveLayoutStyleFolder(const CLXPrinter* printer, const QString& path)
{
    if (path.isEmpty())
        return;
    const QString key = BuildProfileKeyPath(kAddressBookProfile, kPathSection + QStringLiteral("\\LayoutStyle"));
    if (key.isEmpty())
        return;
    const _MODEL_INFO* m = printer ? printer->GetModelInfo() : nullptr;
    RegWriteString(HKEY_CURRENT_USER, key, ModelValueName(m ? m->modelCode : 0), path);
}

// Unknown folders, and those the system cannot name, fall back to the current directory, so the
// answer is not empty in the normal case.
QString GetSpecialFolder(int csidl)
{
    // The other platform checked its shell's version before asking for some folders; every
    // folder here is always available.
    QStandardPaths::StandardLocation location;
    switch (csidl) {
    case LxSpecialFolder::Documents: location = QStandardPaths::DocumentsLocation; break;
    case LxSpecialFolder::Desktop: location = QStandardPaths::DesktopLocation; break;
    case LxSpecialFolder::AppData:
    // The generic data location is used because Qt adds no organisation or program name to it; the
    // callers here add the company folder themselves. Both application-data kinds share it.
    case LxSpecialFolder::LocalAppData: location = QStandardPaths::GenericDataLocation; break;
    case LxSpecialFolder::Pictures: location = QStandardPaths::PicturesLocation; break;
    default: return QDir::currentPath();
    }
    const QString path = QStandardPaths::writableLocation(location);
    return path.isEmpty() ? QDir::currentPath() : path;
}

// Creates the folder but not the file. An empty file name answers the folder itself, and an empty
// subfolder means the running program's profile folder.
QString GetAppDataFilePath(const QString& fileName, const QString& subFolder)
{
    const QString folder = AppDataCreated(subFolder.isEmpty() ? ProfileAsFolder(AppProfile()) : subFolder);
    return fileName.isEmpty() ? folder : Join(folder, fileName);
}

QString GetProgramFolderFile(const QString& name)
{
    // Starts from the program file and not from the current directory, which can change while the
    // program runs.
    return Join(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath(), name);
}

// A key with a comma or a full stop is cut at the first space, comma or full stop: "Sample Works,
// Inc." gives "Sample". Without either mark the key stays whole, so "Sample Works" keeps its
// space.
QString GetShortCompanyName()
{
    const QString key = LxProfile::Instance().RegistryKey();
    if (!key.contains(QLatin1Char(',')) && !key.contains(QLatin1Char('.')))
        return key;
    const qsizetype cut = key.indexOf(QRegularExpression(QStringLiteral("[ ,.]")));
    return cut < 0 ? key : key.left(cut);
}

QString GetMediaKindName(const CLXPrinter* printer)
{
    if (!printer || !printer->GetModelInfo())
        return QString();
    // A scratch sheet with the printer's default media is set up just to ask for its margin rule,
    // which is the index into the "|"-separated names: rule 1 of "A|B|C" gives "B". A rule outside
    // the list gives an empty name.
    CLayoutSheet sheet;
    sheet.printer = const_cast<CLXPrinter*>(printer);
    sheet.media = printer->GetModelInfo()->defaultMediaKind;
    const QStringList names = LxResources::LoadString(kStringMediaKinds).split(QLatin1Char('|'));
    const int rule = sheet.GetMarginRule();
    return rule >= 0 && rule < names.size() ? names.at(rule) : QString();
}

// The folder in the path wins, then the one remembered for the slot, then the data folder. The
// slot is also passed on as a data kind, so the two numberings must agree. "/a/b" opens "/a", "/b"
// opens the root, and a bare "b" falls through to the remembered folder.
bool SetDialogInitialFolder(int slot, const QString& path, LxFileRequest& request)
{
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (cut >= 0)
        request.directory = cut == 0 ? QStringLiteral("/") : path.left(cut);
    else if (!GetRememberedDialogFolder(slot).isEmpty())
        request.directory = GetRememberedDialogFolder(slot);
    else
        request.directory = GetDataFolder(slot);
    return true;
}

QString GetLayoutStyleCaption()
{
    // The captions share one string separated by "|"; index 4 is the fifth part, as counting
    // starts at 0.
    return LxResources::LoadString(kStringFolderCaptions).section(QLatin1Char('|'), 4, 4);
}

QString GetEditorExePath(const QString& version)
{
    const QString key = BuildProfileKeyPath(QStringLiteral("Lumarix Editor\\") + version, QStringLiteral("Settings"));
    if (key.isEmpty())
        return QString();
    const QString folder = RegReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("ApplicationPath"), QString());
    if (folder.isEmpty())
        return QString();
    // The file name carries the version without its dots: "1.2" looks for "LxEdit12.exe". The path
    // is answered just when that file exists.
    const QString path = Join(folder, QStringLiteral("LxEdit%1.exe").arg(QString(version).remove(QLatin1Char('.'))));
    return QFileInfo(path).isFile() ? path : QString();
}

QString GetSupportUrl()
{
    // A "URL" value in the profile takes precedence over the built-in address.
    return LxProfile::Instance().GetProfileString(kPathSection, QStringLiteral("URL"),
                                                  LxResources::LoadString(CnStr::SupportUrl));
}

// An address that does not contain the support page's host comes back unchanged. For one that
// does, the result is built on the support page, so the path and query of the given address are
// dropped. The values are filled in by a single arg call, so percent signs inside the page address
// are not taken for place markers.
QString ResolveSupportUrl(const QString& url, const CLXPrinter* printer)
{
    const QString page = LxResources::LoadString(CnStr::SupportUrl);
    const QString host = QUrl(page).host();
    if (host.isEmpty() || !url.contains(host, Qt::CaseInsensitive))
        return url;
    // Without model information the model field becomes 0; otherwise it holds the low 16 bits of
    // the code in upper-case hex.
    const _MODEL_INFO* m = printer ? printer->GetModelInfo() : nullptr;
    const QLocale locale;
    // An unset territory or the plain C locale leaves its field empty instead of sending a made-up
    // code.
    const QString country =
        locale.territory() == QLocale::AnyTerritory ? QString() : QLocale::territoryToCode(locale.territory());
    const QString language = locale.language() == QLocale::C ? QString() : QLocale::languageToCode(locale.language());
    // No system version of the other platform can be read: the "os" field stays empty.
    return QStringLiteral("%1?model=%2&country=%3&language=%4&os=&c=0")
        .arg(page, QString::number(m ? (m->modelCode & 0xFFFF) : 0, 16).toUpper(), country.left(15), language.left(15));
}

// Reads the language from the file's version resource; 0 means that the file could not be loaded.
WORD GetFileLanguageId(const QString& path)
{
    LxResourceLibrary library;
    if (!library.LoadFile(path))
        return 0;
    return library.VersionInfo().language;
}
