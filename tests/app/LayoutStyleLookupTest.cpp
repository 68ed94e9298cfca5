// The layout-style lookup over temporary profile values, "Ls_Date.ini" files and folders: the
// keys in their order, the fallbacks to a folder's first layout and the ordinal file order.
#include "app/LayoutStyleLookup.h"
#include "common/PrinterModels.h"
#include "common/SettingsSandbox.h"
#include "common/TestResourceLibrary.h"
#include "layout/DataFolders.h"
#include "layout/LayoutSheet.h"
#include "layout/LxPanelList.h"
#include "platform/LxProfile.h"
#include "platform/LxRegistry.h"
#include "printer/LXPrinter.h"
#include "printer/ModelInfo.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

const QString kAppKey = QStringLiteral("Software\\Quenral Industries, Ltd.\\Lumarix Address Book\\1.2");
const QString kSection = QStringLiteral("Settings\\LayoutStyle\\Label");

class LayoutStyleLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_resources.Loaded());
        UsePrinterModels();
        LxProfile::Instance().SetRegistryKey(QStringLiteral("Quenral Industries, Ltd."));
        LxProfile::Instance().SetProfileName(QStringLiteral("Lumarix Address Book\\1.2"));
        ASSERT_TRUE(m_printer.Open(kTapePrinter));
        m_sheet.printer = &m_printer;
        m_sheet.media = 0;
        m_sheet.format = 259;
        m_sheet.backgroundTheme = 7;
        ASSERT_EQ(GetMediaKindName(&m_printer), QStringLiteral("Label"));
        // The shared folder is the one registered for the model a new sheet starts with.
        CLayoutSheet start;
        const QString model = QStringLiteral("%1").arg(start.GetModelInfo()->modelCode, 4, 16, QLatin1Char('0')).toUpper();
        m_shared = Folder(QStringLiteral("shared/Label"));
        LxRegistry::Instance().WriteString(HKEY_LOCAL_MACHINE, kAppKey + QStringLiteral("\\Path\\LayoutStyle"), model, m_shared);
        ASSERT_EQ(GetDataFolder(LxDataKind::ProgramLayoutStyle), m_shared);
        m_showThemes = CLayoutSheet::GetSettings().showBkgrTheme;
    }
    void TearDown() override
    {
        CLayoutSheet::GetSettings().showBkgrTheme = m_showThemes;
        m_printer.Close();
        CLxPanelList::Instance().DeleteAll();
    }

    QString Folder(const QString& name)
    {
        const QString path = m_sandbox.Root() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }
    QString File(const QString& folder, const QString& name)
    {
        const QString path = folder + QLatin1Char('/') + name;
        EXPECT_TRUE(SettingsSandbox::Put(path, "layout"));
        return path;
    }
    void Profile(const QString& key, const QString& value)
    {
        LxProfile::Instance().WriteProfileString(kSection, key, value);
    }
    void Ini(const QString& text)
    {
        ASSERT_TRUE(SettingsSandbox::Put(m_sandbox.Root() + QStringLiteral("/shared/Ls_Date.ini"), text.toUtf8()));
    }
    // The path as the profile of the other platform would store it.
    static QString Backslashed(QString path) { return path.replace(QLatin1Char('/'), QLatin1Char('\\')); }

    SettingsSandbox m_sandbox;
    TestResourceLibrary m_resources;
    CLXPrinter m_printer;
    CLayoutSheet m_sheet;
    QString m_shared;
    BOOL m_showThemes = TRUE;
};

TEST_F(LayoutStyleLookupTest, FirstLayoutFileSortsOrdinally)
{
    const QString folder = Folder(QStringLiteral("order"));
    EXPECT_EQ(GetFirstLayoutFile(folder), QString());
    File(folder, QStringLiteral("x.lbx"));
    File(folder, QStringLiteral("x.lbl"));
    File(folder, QStringLiteral("notes.txt"));
    Folder(QStringLiteral("order/0.lbx"));  // a folder is no layout
    EXPECT_EQ(GetFirstLayoutFile(folder), folder + QStringLiteral("/x.lbl"));
    File(folder, QStringLiteral("a.lbl"));
    File(folder, QStringLiteral("A.lbx"));
    EXPECT_EQ(GetFirstLayoutFile(folder), folder + QStringLiteral("/A.lbx"));
    File(folder, QStringLiteral("0.MBL"));
    EXPECT_EQ(GetFirstLayoutFile(folder), folder + QStringLiteral("/0.MBL"));
}

TEST_F(LayoutStyleLookupTest, FallbacksTable)
{
    const QString mine = Folder(QStringLiteral("mine"));
    const QString a = File(mine, QStringLiteral("a.lbx"));
    File(mine, QStringLiteral("b.lbx"));
    const QString other = Folder(QStringLiteral("other"));
    const QString c = File(other, QStringLiteral("c.lbl"));
    const QString sharedFirst = File(m_shared, QStringLiteral("Address.lbx"));
    File(m_shared, QStringLiteral("address.lbl"));

    // Neither profile nor INI: "default", then the shared folder's first file.
    EXPECT_EQ(GetStyleFileForSheet(&m_sheet), QString());
    EXPECT_EQ(FindLayoutStyleFile(&m_sheet), sharedFirst);

    // A deleted file gives the first file of its folder; a folder its first file.
    Profile(QStringLiteral("default"), Backslashed(mine + QStringLiteral("/gone.lbx")));
    EXPECT_EQ(GetStyleFileForKey(QStringLiteral("default"), &m_sheet), QString());
    Profile(QStringLiteral("259"), Backslashed(mine + QStringLiteral("/gone.lbx")));
    EXPECT_EQ(GetStyleFileForSheet(&m_sheet), QString());
    EXPECT_EQ(FindLayoutStyleFile(&m_sheet), sharedFirst);
    Profile(QStringLiteral("259"), Backslashed(other));
    EXPECT_EQ(GetStyleFileForSheet(&m_sheet), other);
    EXPECT_EQ(FindLayoutStyleFile(&m_sheet), c);

    // The theme's key comes first while themes are shown, and is never read while hidden.
    Profile(QStringLiteral("#7"), Backslashed(a));
    EXPECT_EQ(FindLayoutStyleFile(&m_sheet), a);
    CLayoutSheet::GetSettings().showBkgrTheme = FALSE;
    EXPECT_EQ(FindLayoutStyleFile(&m_sheet), c);
    CLayoutSheet::GetSettings().showBkgrTheme = TRUE;
    m_sheet.media = 1;  // not a tape: no theme key either
    EXPECT_EQ(FindLayoutStyleFile(&m_sheet), c);
}

TEST_F(LayoutStyleLookupTest, IniValuesAreJoinedToTheSharedFolder)
{
    const QString sub = Folder(QStringLiteral("shared/Label/Names"));
    const QString first = File(sub, QStringLiteral("One.lbx"));
    File(sub, QStringLiteral("Two.lbx"));
    Ini(QStringLiteral("[Label]\n#7=Names\\Missing.lbx\ndefault=Names\\Two.lbx\n[Roll]\n259=Names\\One.lbx\n"));

    // A value naming a missing file is kept by the key look-up and replaced by the search.
    EXPECT_EQ(GetStyleFileForKey(QStringLiteral("#7"), &m_sheet), m_shared + QStringLiteral("/Names/Missing.lbx"));
    EXPECT_EQ(FindLayoutStyleFile(&m_sheet), first);
    // Other sections belong to other media kinds.
    EXPECT_EQ(GetStyleFileForKey(QStringLiteral("259"), &m_sheet), QString());
    CLayoutSheet::GetSettings().showBkgrTheme = FALSE;
    EXPECT_EQ(FindLayoutStyleFile(&m_sheet), m_shared + QStringLiteral("/Names/Two.lbx"));
    // A profile value that exists wins over the INI file.
    Profile(QStringLiteral("default"), first);
    EXPECT_EQ(FindLayoutStyleFile(&m_sheet), first);
}

}  // namespace
