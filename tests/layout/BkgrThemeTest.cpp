// Background themes over a test catalogue: the theme set of a sheet and the combo box it
// fills, metric names, where the label sits in a theme, the drawing of a theme's picture
// and the sheet drawing that shows it; damaged catalogues leave entries out.
#include "ObjectTestSupport.h"
#include "ThemeTestSupport.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include "common/GeometryPrinter.h"
#include "common/GoldenImage.h"
#include "layout/BkgrTheme.h"
#include "layout/LayoutSheet.h"
#include "platform/LxBkgrThemeLibrary.h"
#include "platform/LxDC.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/LxCommandRegistry.h"
#include "platform/framework/PopupMenuInit.h"
#include "platform/framework/Wnd.h"
#include "printer/LXPrinter.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPainter>

namespace {

constexpr QRgb kKey = 0xFF00FF00;  // the transparent colour the tests draw with

class BkgrThemeTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        // A 40 x 20 picture: a red border two pixels wide, transparent inside.
        QImage picture(40, 20, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.fillRect(0, 0, 40, 2, Qt::red);
        p.fillRect(0, 18, 40, 2, Qt::red);
        p.fillRect(0, 0, 2, 20, Qt::red);
        p.fillRect(38, 0, 2, 20, Qt::red);
        p.end();
        ASSERT_TRUE(picture.save(m_dir.filePath(QStringLiteral("frame.png"))));
        WriteCatalogue("[Set3]\nThemes=11,12,13,99\nMedia=0:12\n"
                       "[Set4]\nThemes=12\n"
                       "[Theme11]\nName=Card 2.4\" on 4\"\nDrawRect=-100,-200,1900,1200\nInsideRect=0,0,1600,800\n"
                       "Flags=0x220\nPicture=frame.png\n"
                       "[Theme12]\nName=Tag\nDrawRect=-100,-50,2000,1000\nInsideRect=0,0,1800,900\nFlags=0x10\n"
                       "Picture=frame.png\n"
                       "[Theme13]\nName=\nInsideRect=0,0,100,100\n"
                       // Damaged entries: a turned-round rectangle, a picture outside the folder.
                       "[Theme14]\nName=Bad\nDrawRect=10,10,0,0\n"
                       "[Theme15]\nName=Away\nPicture=../frame.png\n");
    }
    void TearDown() override
    {
        // The sheet's printer is the process-wide list's: later tests must find its model as it was.
        if (m_changedPrinter)
            m_changedPrinter->m_modelInfo.modelCode = m_savedModelCode;
        BkgrTheme_SetFolder(QString());
        ObjectTest::TearDown();
    }
    void WriteCatalogue(const QByteArray& text)
    {
        QFile ini(m_dir.filePath(QStringLiteral("themes.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(text);
        ini.close();
        BkgrTheme_SetFolder(m_dir.path());
    }
    CLayoutSheet* Sheet(char family, WORD media)
    {
        CLayoutSheet* sheet = m_doc.GetCurrentSheet();
        if (!m_changedPrinter) {
            m_changedPrinter = sheet->printer;
            m_savedModelCode = sheet->printer->m_modelInfo.modelCode;
        }
        sheet->printer->m_modelInfo.modelCode = DWORD(BYTE(family)) | (DWORD('P') << 8);
        sheet->media = media;
        return sheet;
    }

    CLXPrinter* m_changedPrinter = nullptr;
    DWORD m_savedModelCode = 0;
};

constexpr UINT kAfterThemes = 33001;

// A window whose theme menu its update handler rebuilds, as the layout document's does.
class ThemeMenuOwner : public QWidget, public CWnd {
public:
    ThemeMenuOwner() : CWnd(this), commands(this) {}

    void OnUpdateTheme(CCmdUI* ui)
    {
        updated.push_back(ui->m_nID);
        themes.FillMenu(ui, selected, CnStr::None);
    }
    void OnUpdateAfter(CCmdUI* ui) { updated.push_back(ui->m_nID); }
    void OnTheme(UINT id) { chosen.push_back(id); }

    LxCommandRegistry commands;
    CBkgrTheme themes;
    int selected = 0;
    std::vector<UINT> updated, chosen;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ThemeMenuOwner, CWnd)
    ON_UPDATE_COMMAND_UI(CnCmd::BackgroundTheme, OnUpdateTheme)
    ON_UPDATE_COMMAND_UI(kAfterThemes, OnUpdateAfter)
    ON_COMMAND_RANGE(CnCmd::BackgroundTheme, CnCmd::BackgroundThemeLast, OnTheme)
END_MESSAGE_MAP()

TEST_F(BkgrThemeTest, ThemeSetsAndTheComboBox)
{
    CBkgrTheme themes;
    QComboBox combo;

    // Tapes on a '7' model have no themes at all.
    themes.SelectThemeSet(Sheet('7', 0));
    EXPECT_EQ(themes.m_nThemeSet, -1);
    EXPECT_EQ(themes.FillComboBox(&combo, 12), 0);
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Normal Format"));
    EXPECT_EQ(combo.itemData(0).toInt(), 0);

    // Set 3 names its themes in order; the unnamed one, the unknown one and the damaged ones
    // are left out.
    themes.SelectThemeSet(Sheet('4', 0));
    EXPECT_EQ(themes.m_nThemeSet, 3);
    EXPECT_EQ(themes.FillComboBox(&combo, 12), 2);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Card 62 mm on 102 mm"));
    EXPECT_EQ(combo.itemData(2).toInt(), 12);
    EXPECT_EQ(themes.FillComboBox(&combo, 77), 0);

    themes.SelectThemeSet(Sheet('4', 2));
    EXPECT_EQ(themes.m_nThemeSet, 4);
    EXPECT_EQ(BkgrTheme_GetCount(3), 3);
    EXPECT_EQ(BkgrTheme_GetThemeIndex(3, 13), 2);
    EXPECT_LT(BkgrTheme_GetThemeIndex(4, 11), 0);
    EXPECT_EQ(BkgrTheme_GetSheetThemeID(3, 0), 12);
    EXPECT_EQ(BkgrTheme_GetSheetThemeID(3, 5), 0);
    EXPECT_TRUE(themes.GetThemeText(14).isEmpty());
    EXPECT_TRUE(themes.GetThemeText(15).isEmpty());
}

TEST_F(BkgrThemeTest, InchSizesBecomeMetricLongestFirst)
{
    CBkgrTheme themes;
    WriteCatalogue("[Theme1]\nName=2.4\" 4\" 1-1/4\" 0.94\" 2\" 0.47\"\n");
    EXPECT_EQ(themes.GetThemeText(1), QStringLiteral("62 mm 102 mm 3 cm 24 mm 5 cm 12 mm"));
}

TEST_F(BkgrThemeTest, LabelOffsetAndDrawOrigin)
{
    // Right and bottom: the whole spare room of the inside area.
    EXPECT_EQ(GetBkgrThemeLabelOffset(11, RECT(0, 0, 1000, 500)), POINT(600, 300));
    // Centred, the label wider than the inside area: x raised to the draw rectangle's left.
    EXPECT_EQ(GetBkgrThemeLabelOffset(12, RECT(0, 0, 2400, 500)), POINT(-100, 0));
    EXPECT_EQ(GetBkgrThemeLabelOffset(12, RECT(0, 0, 1000, 500)), POINT(400, 0));
    // No inside rectangle, no theme.
    EXPECT_EQ(GetBkgrThemeLabelOffset(99, RECT(0, 0, 100, 100)), POINT(0, 0));
    EXPECT_EQ(GetBkgrThemeDrawOrigin(11), POINT(-100, -200));
    EXPECT_EQ(GetBkgrThemeDrawOrigin(13), POINT(0, 0));
}

TEST_F(BkgrThemeTest, DrawingAroundTheLabel)
{
    // 1:1 in layout units, the theme's corner brought to the image's corner.
    const RECT label(0, 0, 1800, 900);  // fills theme 12's inside area: offset 0
    const auto draw = [&](const RECT* clip) {
        QImage image(2200, 1100, QImage::Format_RGB32);
        image.fill(Qt::white);
        LxDC dc = LxDC::ForImage(image, 96, 96);
        dc.SetViewportOrg(100, 50);
        DrawBkgrTheme(&dc, 12, &label, clip, RGB(0, 255, 0));
        return image;
    };
    const QImage whole = draw(nullptr);
    // The picture stretched over (-100, -50)-(2000, 1000): its red border at the corners,
    // the keyed-out middle left as it was.
    EXPECT_EQ(whole.pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(whole.pixel(2095, 1045), qRgb(255, 0, 0));
    EXPECT_EQ(whole.pixel(1000, 500), qRgb(255, 255, 255));
    EXPECT_EQ(whole.pixel(2150, 500), qRgb(255, 255, 255));

    const RECT inside(100, 100, 300, 300), away(5000, 5000, 5100, 5100), across(-50, 100, 300, 300);
    EXPECT_EQ(draw(&inside).pixel(3, 3), qRgb(255, 255, 255));
    EXPECT_EQ(draw(&away).pixel(3, 3), qRgb(255, 255, 255));
    EXPECT_EQ(draw(&across).pixel(3, 3), qRgb(255, 0, 0));
}

TEST_F(BkgrThemeTest, BitmapTakesTheKeyColourWhereTransparent)
{
    QImage* bitmap = BkgrTheme_GetBitmap(11, RGB(0, 255, 0));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->size(), QSize(40, 20));
    EXPECT_EQ(bitmap->pixel(20, 10), kKey);
    EXPECT_EQ(bitmap->pixel(0, 0), qRgb(255, 0, 0));
    BkgrTheme_DeleteBitmap(bitmap);
    EXPECT_EQ(BkgrTheme_GetBitmap(13, 0), nullptr);
    RECT r;
    EXPECT_FALSE(BkgrTheme_GetDrawRect(13, &r));
    EXPECT_FALSE(BkgrTheme_GetInsideRect(14, &r));
}

TEST_F(BkgrThemeTest, EmptyAndDamagedCataloguesHaveNoThemes)
{
    for (const QByteArray& text : {QByteArray(), QByteArray("[Set3]\nThemes=1,x,-4\n[Theme1]\nDrawRect=1,2,3\n"),
                                   QByteArray("[Set3]\nThemes=1\n[Theme1]\nFlags=0x1ffffffff\nName=A\n"),
                                   QByteArray("[Set999]\nThemes=1\n[Theme0]\nName=A\n")}) {
        WriteCatalogue(text);
        EXPECT_EQ(BkgrTheme_GetCount(3), 0) << text.constData();
        EXPECT_EQ(BkgrTheme_GetCount(999), 0);
        char name[260] = "x";
        EXPECT_FALSE(BkgrTheme_GetText(1, name, 259));
        EXPECT_EQ(name[0], 0);
    }
    BkgrTheme_SetFolder(m_dir.filePath(QStringLiteral("missing")));
    EXPECT_EQ(BkgrTheme_GetCount(3), 0);
}

TEST_F(BkgrThemeTest, ThemedLabelMatchesItsGoldenImage)
{
    // The golden is of the printer's first tape, on a label that takes its length from its
    // content. Earlier tests in the process may have left the shared printer another tape and
    // the sheet settings another length mode: open the printer afresh.
    CLayoutSheet::GetSettings().autoLength = TRUE;
    CLXPrinter* printer = m_doc.GetCurrentSheet()->printer;
    ASSERT_TRUE(printer->Open(printer->GetPrinterName()));
    m_doc.GetCurrentSheet()->SyncWithPrinter(0);
    CLayoutSheet* sheet = Sheet('4', 0);
    sheet->backgroundTheme = 12;
    sheet->autoLength = TRUE;
    RECT paper;
    m_doc.GetSheetRects(&paper, nullptr, TRUE);
    QImage image(300, 160, QImage::Format_RGB32);
    image.fill(qRgb(0xAB, 0xAB, 0xAB));
    LxDC dc = LxDC::ForImage(image, 96, 96);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(720, 720);
    dc.SetViewportExt(96, 96);
    dc.SetWindowOrg(paper.left - 150, paper.top - 75);
    m_doc.SetPageColours(&dc);
    m_doc.DrawSheet(&dc, nullptr, 0x11);
    EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("themed-label"), {2, 0.002}));

    // The theme's flag 0x1000 keeps it off the sheet drawing.
    WriteCatalogue("[Set3]\nThemes=12\n[Theme12]\nName=T\nDrawRect=-100,-50,2000,1000\nInsideRect=0,0,1800,900\n"
                   "Flags=0x1000\nPicture=frame.png\n");
    QImage plain(300, 160, QImage::Format_RGB32);
    plain.fill(qRgb(0xAB, 0xAB, 0xAB));
    LxDC dc2 = LxDC::ForImage(plain, 96, 96);
    dc2.SetMapMode(MM_ANISOTROPIC);
    dc2.SetWindowExt(720, 720);
    dc2.SetViewportExt(96, 96);
    dc2.SetWindowOrg(paper.left - 150, paper.top - 75);
    m_doc.SetPageColours(&dc2);
    m_doc.DrawSheet(&dc2, nullptr, 0x11);
    EXPECT_GT(GoldenImage::DifferingFraction(image, plain, 2), 0.001);
}

TEST_F(BkgrThemeTest, ThemeMenuIsRebuiltDuringItsUpdate)
{
    ThemeMenuOwner owner;
    QMenu menu(&owner);
    menu.addAction(owner.commands.Action(CnCmd::BackgroundTheme));
    QAction* after = owner.commands.Action(kAfterThemes);
    after->setText(QStringLiteral("After"));
    menu.addAction(after);

    owner.themes.SelectThemeSet(Sheet('4', 0));
    owner.selected = 12;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        owner.updated.clear();
        UpdatePopupMenuUI(&owner, &menu, TRUE);
        // The walk goes on after the items the handler made, which stay enabled.
        EXPECT_EQ(owner.updated, (std::vector<UINT>{CnCmd::BackgroundTheme, kAfterThemes}));
        EXPECT_EQ(MenuTexts(menu), (QStringList{QStringLiteral("(None)"), QStringLiteral("Card 62 mm on 102 mm"),
                                            QStringLiteral("Tag *"), QStringLiteral("After")}));
        std::vector<UINT> ids;
        for (const QAction* a : menu.actions()) {
            ids.push_back(LxCommandRegistry::CommandId(a));
            EXPECT_EQ(a->isEnabled(), a != after) << "the last has no command handler";
        }
        EXPECT_EQ(ids, (std::vector<UINT>{CnCmd::BackgroundTheme, 34101, 34102, kAfterThemes}));
    }
    // An item made by the update sends its command to the window.
    menu.actions().at(2)->trigger();
    EXPECT_EQ(owner.chosen, std::vector<UINT>{34102});

    // No theme selected: the first item is marked. No themes: only the first item.
    owner.selected = 0;
    UpdatePopupMenuUI(&owner, &menu, TRUE);
    EXPECT_EQ(MenuTexts(menu).first(), QStringLiteral("(None) *"));
    owner.themes.SelectThemeSet(Sheet('7', 0));
    UpdatePopupMenuUI(&owner, &menu, TRUE);
    EXPECT_EQ(MenuTexts(menu), (QStringList{QStringLiteral("(None) *"), QStringLiteral("After")}));
}

}  // namespace
