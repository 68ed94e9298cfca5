// Data folders over a private home: registered folders of the registry files, their
// fall-through to the kind's default folders under the XDG folders, the starting folder of
// file dialogs, the label editor's path, the download address and the language of a
// resource library.
#include "common/PrinterModels.h"
#include "HomeSandbox.h"
#include "common/TestResourceLibrary.h"
#include "layout/DataFolders.h"
#include "layout/LayoutSheet.h"
#include "layout/LxPanelList.h"
#include "platform/LxFilePrompt.h"
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"
#include "printer/LXPrinter.h"
#include "printer/ModelInfo.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// The first two strings go to the profile in SetUp. The tests also write registry values directly,
// so these spellings must match the keys the lookups read.
const QString kRegistryKey = QStringLiteral("Quenral Industries, Ltd.");
const QString kProfile = QStringLiteral("Lumarix Address Book\\1.2");
// Joins Software, kRegistryKey and kProfile with backslashes. Change all three together: otherwise
// the tests write under one key while the profile set in SetUp points to another.
const QString kAppKey = QStringLiteral("Software\\Quenral Industries, Ltd.\\Lumarix Address Book\\1.2");

// Fixture for the folder lookups. gtest builds a new one for each test, so m_sandbox exists before
// SetUp runs and is destroyed only after TearDown.
class DataFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UsePrinterModels();
        // The profile is a single shared instance, so each test sets its key and name again
        // instead of relying on what ran before.
        LxProfile::Instance().SetRegistryKey(kRegistryKey);
        LxProfile::Instance().SetProfileName(kProfile);
    }
    void TearDown() override
    {
        // The default locale is process-wide and the download address test changes it; without
        // this reset later tests would run under a German locale.
        QLocale::setDefault(QLocale::system());
        CLxPanelList::Instance().DeleteAll();
    }

    QString Home() const { return m_sandbox.Home(); }
    // Makes a folder below the sandbox root and returns its path. mkpath also creates missing
    // parents and accepts an existing folder, so a nested name such as "styles/Label" works.
    QString Folder(const QString& name) const
    {
        const QString path = m_sandbox.Root() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }
    // The model code and media kind of the printer a new sheet starts with.
    static QString StartModelValue()
    {
        CLayoutSheet sheet;
        // Registry value names hold the code as at least four upper-case hex digits, padded with
        // zeros: a code of 0x2F would give "002F".
        return QStringLiteral("%1").arg(sheet.GetModelInfo()->modelCode, 4, 16, QLatin1Char('0')).toUpper();
    }
    static QString StartMediaKind()
    {
        CLayoutSheet sheet;
        return GetMediaKindName(sheet.printer);
    }

    HomeSandbox m_sandbox;
};

TEST_F(DataFoldersTest, KindNamesAndTheMediaKindOfThePrinter)
{
    // Kinds 4 and 14 share one name, and 17 has an empty name.
    const std::pair<int, const char*> names[] = {{0, "Layout"}, {4, "LayoutStyle"}, {10, "Template"},
                                                 {11, "ClipArtFolderPath"}, {14, "LayoutStyle"}, {16, "Library"},
                                                 {17, ""}};
    for (const auto& [kind, name] : names)
        EXPECT_EQ(GetDataKindName(kind), QString::fromLatin1(name)) << kind;
    EXPECT_EQ(GetShortCompanyName(), QStringLiteral("Quenral"));
    EXPECT_EQ(GetLayoutStyleCaption(), QStringLiteral("Layout Style"));

    // The margin rules of the fixture models: 0, 2 (a '4' model's tape) and 1 (stamps).
    const std::pair<QString, const char*> kinds[] = {
        {kTapePrinter, "Label"}, {kLabelPrinter, "Roll"}, {kStampPrinter, "Stamp"}};
    for (const auto& [name, kind] : kinds) {
        CLXPrinter printer;
        ASSERT_TRUE(printer.Open(name));
        EXPECT_EQ(GetMediaKindName(&printer), QString::fromLatin1(kind)) << name.toStdString();
    }
    // No printer gives an empty name. QString compares null and empty strings as equal, so either
    // passes.
    EXPECT_EQ(GetMediaKindName(nullptr), QString());
}

TEST_F(DataFoldersTest, APrinterFolderThatNoLongerExistsFallsThrough)
{
    LxRegistry& reg = LxRegistry::Instance();
    const QString kindKey = kAppKey + QStringLiteral("\\Path\\LayoutStyle");
    const QString mediaKind = StartMediaKind();
    // With an empty media kind, "styles/" plus the kind would be the kind's folder itself, and the
    // steps below could not tell the two apart.
    ASSERT_FALSE(mediaKind.isEmpty());

    // The model's folder is gone: the user's default takes over.
    reg.WriteString(HKEY_CURRENT_USER, kindKey, StartModelValue(), m_sandbox.Root() + QStringLiteral("/gone"));
    const QString byDefault = Folder(QStringLiteral("styles-default"));
    reg.WriteString(HKEY_CURRENT_USER, kindKey, QStringLiteral("Default"), byDefault);
    // Both values are registered, but the model's names a folder that was never created, so the
    // lookup moves on to "Default".
    EXPECT_EQ(GetRegisteredFolder(LxDataKind::LayoutStyle), byDefault);

    // Then the kind's folder with the media-kind name, when that exists.
    reg.WriteString(HKEY_CURRENT_USER, kindKey, QStringLiteral("Default"), m_sandbox.Root() + QStringLiteral("/gone2"));
    const QString kindFolder = Folder(QStringLiteral("styles"));
    // This "LayoutStyle" is a value of the Path key, while kindKey is a subkey of the same name
    // that holds the per-model and "Default" values.
    reg.WriteString(HKEY_CURRENT_USER, kAppKey + QStringLiteral("\\Path"), QStringLiteral("LayoutStyle"), kindFolder);
    // The kind's folder exists but its media-kind subfolder does not, so the plain folder is not
    // returned in its place.
    EXPECT_EQ(GetRegisteredFolder(LxDataKind::LayoutStyle), QString());
    const QString withMedia = Folder(QStringLiteral("styles/") + mediaKind);
    // Only the disk has changed since the last call, not the registry, so the lookup has to test
    // for the folder each time.
    EXPECT_EQ(GetRegisteredFolder(LxDataKind::LayoutStyle), withMedia);

    // The model's own folder comes first while it exists.
    const QString byModel = Folder(QStringLiteral("styles-model"));
    reg.WriteString(HKEY_CURRENT_USER, kindKey, StartModelValue(), byModel);
    EXPECT_EQ(GetDataFolder(LxDataKind::LayoutStyle), byModel);

    // Nothing registered: the default folder under application data, created.
    reg.DeleteKey(HKEY_CURRENT_USER, kAppKey + QStringLiteral("\\Path"));
    const QString expected = Home() + QStringLiteral("/.local/share/Quenral/Lumarix Address Book/LayoutStyle/") + mediaKind;
    EXPECT_EQ(GetDataFolder(LxDataKind::LayoutStyle), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
}

TEST_F(DataFoldersTest, TheMachineHiveHasNoDefaultValue)
{
    // Kind 8 reads the local machine: a "Default" there is not looked at.
    LxRegistry& reg = LxRegistry::Instance();
    reg.WriteString(HKEY_LOCAL_MACHINE, kAppKey + QStringLiteral("\\Path\\LayoutStyle"), QStringLiteral("Default"),
                    Folder(QStringLiteral("machine-default")));
    EXPECT_EQ(GetRegisteredFolder(LxDataKind::ProgramLayoutStyle), QString());
    const QString byModel = Folder(QStringLiteral("machine-model"));
    reg.WriteString(HKEY_LOCAL_MACHINE, kAppKey + QStringLiteral("\\Path\\LayoutStyle"), StartModelValue(), byModel);
    EXPECT_EQ(GetRegisteredFolder(LxDataKind::ProgramLayoutStyle), byModel);

    // Saving a layout-style folder writes the address book's key of the user.
    SaveLayoutStyleFolder(nullptr, QString());
    SaveLayoutStyleFolder(nullptr, byModel);
    EXPECT_EQ(reg.ReadString(HKEY_CURRENT_USER, kAppKey + QStringLiteral("\\Path\\LayoutStyle"), QStringLiteral("0000")),
              byModel);
}

TEST_F(DataFoldersTest, DefaultFolders)
{
    // Kind 10 has none; kind 0 makes "My Labels" in the documents folder.
    EXPECT_EQ(GetDataFolder(LxDataKind::EditorTemplate), QString());
    const QString myLabels = Home() + QStringLiteral("/Documents/My Labels");
    // Checked before the lookup, so that the folder found afterwards must have been created by
    // GetDataFolder.
    EXPECT_FALSE(QFileInfo(myLabels).exists());
    EXPECT_EQ(GetDataFolder(LxDataKind::Layout), myLabels);
    EXPECT_TRUE(QFileInfo(myLabels).isDir());

    EXPECT_EQ(GetDataFolder(LxDataKind::Database), Home() + QStringLiteral("/Documents"));
    EXPECT_EQ(GetDataFolder(LxDataKind::Favorites),
              Home() + QStringLiteral("/.local/share/Quenral/Lumarix Address Book/1.2/Favorites"));
    // Clip art sits beside the version folder, whereas favorites and application data files sit
    // inside "1.2".
    EXPECT_EQ(GetDataFolder(LxDataKind::ClipArt), Home() + QStringLiteral("/.local/share/Quenral/Lumarix Address Book/Clipart"));
    EXPECT_EQ(GetAppDataFilePath(QStringLiteral("a.idx"), QString()),
              Home() + QStringLiteral("/.local/share/Quenral/Lumarix Address Book/1.2/a.idx"));

    // A registered folder of the profile wins over the default.
    LxProfile::Instance().WriteProfileString(QStringLiteral("Path"), QStringLiteral("Database"), QStringLiteral("/srv/db"));
    EXPECT_EQ(GetDataFolder(LxDataKind::Database), QStringLiteral("/srv/db"));
}

TEST_F(DataFoldersTest, TheStartingFolderOfAFileDialog)
{
    LxFileRequest request;
    // A bare file name carries no folder, so the dialog starts in the default folder of kind 0.
    EXPECT_TRUE(SetDialogInitialFolder(0, QStringLiteral("label.lbx"), request));
    EXPECT_EQ(request.directory, Home() + QStringLiteral("/Documents/My Labels"));

    // The same request is reused, so a path with its own folder must replace the directory set
    // before.
    EXPECT_TRUE(SetDialogInitialFolder(0, QStringLiteral("/data/layouts/label.lbx"), request));
    EXPECT_EQ(request.directory, QStringLiteral("/data/layouts"));
}

TEST_F(DataFoldersTest, TheLabelEditorOfAVersion)
{
    EXPECT_EQ(GetEditorExePath(QStringLiteral("5.1")), QString());
    const QString folder = Folder(QStringLiteral("editor"));
    // The key holds the version as "5.1", while the program's file name drops the dot:
    // LxEdit51.exe.
    LxRegistry::Instance().WriteString(HKEY_LOCAL_MACHINE,
                                       QStringLiteral("Software\\Quenral Industries, Ltd.\\Lumarix Editor\\5.1\\Settings"),
                                       QStringLiteral("ApplicationPath"), folder);
    EXPECT_EQ(GetEditorExePath(QStringLiteral("5.1")), QString());  // registered, but no file
    ASSERT_TRUE(SettingsSandbox::Put(folder + QStringLiteral("/LxEdit51.exe"), "x"));
    EXPECT_EQ(GetEditorExePath(QStringLiteral("5.1")), folder + QStringLiteral("/LxEdit51.exe"));
}

TEST_F(DataFoldersTest, TheDownloadAddress)
{
    EXPECT_EQ(GetSupportUrl(), QStringLiteral("http://support.quenral.example/"));
    const QString other = QStringLiteral("http://www.example.org/help");
    EXPECT_EQ(ResolveSupportUrl(other, nullptr), other);

    CLXPrinter printer;
    ASSERT_TRUE(printer.Open(kTapePrinter));
    // Unlike the registry value names, the address takes the low 16 bits in hex without padding,
    // so 0x002F would appear as "2F".
    const QString model = QString::number(printer.GetModelInfo()->modelCode & 0xFFFF, 16).toUpper();

    // The C locale has neither country nor language, so both fields stay in the address but empty.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(ResolveSupportUrl(GetSupportUrl(), &printer),
              QStringLiteral("http://support.quenral.example/?model=%1&country=&language=&os=&c=0").arg(model));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The host matches regardless of case and the "/faq" path is dropped. Without a printer the
    // model is 0.
    EXPECT_EQ(ResolveSupportUrl(QStringLiteral("http://SUPPORT.quenral.example/faq"), nullptr),
              QStringLiteral("http://support.quenral.example/?model=0&country=DE&language=de&os=&c=0"));
}

TEST_F(DataFoldersTest, TheLanguageOfAResourceLibrary)
{
    // 0x0809 is the Windows language identifier for British English.
    EXPECT_EQ(GetFileLanguageId(TestResourceLibrary::Folder() + QLatin1Char('/') + LxResourceLibrary::FileName()), 0x0809);
    const QString notALibrary = m_sandbox.Root() + QStringLiteral("/text.so");
    ASSERT_TRUE(SettingsSandbox::Put(notALibrary, "not a library"));
    // A file that is no library and a missing file both give 0.
    EXPECT_EQ(GetFileLanguageId(notALibrary), 0);
    EXPECT_EQ(GetFileLanguageId(m_sandbox.Root() + QStringLiteral("/missing.so")), 0);
}

}  // namespace
