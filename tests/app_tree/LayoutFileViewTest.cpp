// The layout thumbnail list: which files it lists and in what order, the mapping of a paper
// into a cell, the thumbnail cache (a failure is not retried, the folder shown keeps its
// thumbnails) and a rendered thumbnail with field captions.
#include "TreeTestSupport.h"
#include "app/LayoutFileView.h"
#include "app/LxTreeView.h"
#include "layout/DataFolders.h"
#include "common/GoldenImage.h"
#include "platform/LxDC.h"

#include <QApplication>
#include <QPainter>

using namespace treetest;

namespace {

// Counts the renderings.
class CountingView : public CLayoutFileView {
public:
    QImage RenderThumbnail(DRAWITEMSTRUCT* dis) override
    {
        ++renders[dis->itemID];
        return CLayoutFileView::RenderThumbnail(dis);
    }
    std::map<UINT, int> renders;
};

class LayoutFileViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.setParent(&host);
        list.setGeometry(0, 0, 356, 260);
        host.resize(400, 300);
    }
    StyleFolders folders;
    QWidget host;
    CountingView list;
};

TEST_F(LayoutFileViewTest, ListsTheLayoutsOfTheMaskSortedIgnoringCase)
{
    const QString folder = folders.Shared() + QStringLiteral("/Mixed");
    for (const char* name : {"B.lbx", "a.lbx", "c.LBL", "d.mbl", "e.lbp", "f.txt"})
        SettingsSandbox::Put(folder + QLatin1Char('/') + QString::fromLatin1(name), "x");
    QDir().mkpath(folder + QStringLiteral("/g.lbx"));  // a folder is no file
    EXPECT_EQ(CountLayoutFiles(folder, 2), 4);
    EXPECT_EQ(CountLayoutFiles(folder, 4), 1);
    EXPECT_EQ(CountLayoutFiles(QString(), 2), 0);

    const QString name = QStringLiteral("C.lbl");
    EXPECT_EQ(list.FillFromFolder(&folder, &name), 4);
    QStringList texts;
    for (int i = 0; i < list.GetCount(); ++i)
        texts << list.GetItemText(i);
    EXPECT_EQ(texts, (QStringList{"a.lbx", "B.lbx", "c.LBL", "d.mbl"}));
    EXPECT_EQ(list.GetCurSel(), 2);  // the name ignoring case

    const QString empty;
    EXPECT_EQ(list.FillFromFolder(&empty, nullptr), 0);
    EXPECT_EQ(list.GetCurSel(), -1);
}

TEST_F(LayoutFileViewTest, ThumbnailMappingFitsThePaperIntoTheCell)
{
    struct Case {
        RECT paper, cell;
        RECT device;  // where the paper lands
    };
    const Case cases[] = {
        // Wider than tall in a square cell: centred vertically.
        {RECT(0, 0, 1440, 720), RECT(0, 0, 100, 100), RECT(0, 24, 98, 73)},
        // Relatively taller than the cell less the caption band: scaled to that height and
        // drawn 12 pixels down.
        {RECT(0, 0, 720, 1440), RECT(0, 0, 100, 100), RECT(30, 12, 67, 86)},
        // A paper that does not start at the origin maps the same way.
        {RECT(-360, 100, 1080, 820), RECT(0, 0, 100, 100), RECT(0, 24, 98, 73)},
        // Cells of 32 pixels or less keep their whole size.
        {RECT(0, 0, 720, 720), RECT(0, 0, 30, 30), RECT(0, 0, 30, 30)},
        // An empty paper counts as one unit square: centred in the space above the caption.
        {RECT(0, 0, 0, 0), RECT(0, 0, 160, 120), RECT(32, 12, 32, 12)},
    };
    for (const Case& c : cases) {
        QImage image(200, 200, QImage::Format_RGB32);
        LxDC dc = LxDC::ForImage(image, 96, 96);
        CLayoutFileView::SetupThumbnailMapping(&dc, c.paper, c.cell);
        RECT r = c.paper;
        dc.LPtoDP(r);
        EXPECT_EQ(r, c.device) << c.paper.right << " x " << c.paper.bottom;
    }
}

TEST_F(LayoutFileViewTest, AFailedThumbnailIsNotRetriedAndTheShownFolderKeepsItsThumbnails)
{
    const QString folder = folders.User() + QStringLiteral("/Cache");
    ASSERT_TRUE(WriteLayout(folder + QStringLiteral("/good.lbx")));
    SettingsSandbox::Put(folder + QStringLiteral("/broken.lbx"), "not a layout");
    ASSERT_EQ(list.FillFromFolder(&folder, nullptr), 2);
    host.show();
    list.grab();
    list.grab();
    EXPECT_EQ(list.GetThumbState(0), CLayoutFileView::ThumbState::Failed);    // broken.lbx
    EXPECT_EQ(list.GetThumbState(1), CLayoutFileView::ThumbState::Rendered);  // good.lbx
    EXPECT_EQ(list.renders, (std::map<UINT, int>{{0, 1}, {1, 1}}));

    // The same folder again changes nothing; another folder starts afresh.
    EXPECT_EQ(list.FillFromFolder(&folder, nullptr), 2);
    list.grab();
    EXPECT_EQ(list.renders, (std::map<UINT, int>{{0, 1}, {1, 1}}));
    const QString other = folders.User();
    list.FillFromFolder(&other, nullptr);
    EXPECT_TRUE(list.thumbnails.empty());
    list.FillFromFolder(&folder, nullptr);
    list.grab();
    EXPECT_EQ(list.renders, (std::map<UINT, int>{{0, 2}, {1, 2}}));

    // A file gone after the list was filled shows as an empty cell.
    list.FillFromFolder(&other, nullptr);
    list.FillFromFolder(&folder, nullptr);
    QFile::remove(folder + QStringLiteral("/good.lbx"));
    list.grab();
    EXPECT_EQ(list.GetThumbState(1), CLayoutFileView::ThumbState::Failed);
}

TEST_F(LayoutFileViewTest, AThumbnailShowsTheFieldCaptions)
{
    const QString folder = folders.User() + QStringLiteral("/Golden");
    ASSERT_TRUE(WriteLayout(folder + QStringLiteral("/Name.lbx")));
    ASSERT_EQ(list.FillFromFolder(&folder, nullptr), 1);
    DRAWITEMSTRUCT dis;
    dis.itemID = 0;
    dis.rcItem = RECT(0, 0, 160, 120);
    const QImage thumbnail = list.RenderThumbnail(&dis);
    ASSERT_EQ(thumbnail.size(), QSize(160, 120));
    EXPECT_TRUE(GoldenImage::Matches(thumbnail, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("thumbnail"),
                                     {24, 0.01}));
}

}  // namespace

namespace {

// The styles the build writes beside the program: the tree lists them, and each renders.
TEST(ShippedStylesTest, TheTreeListsTheShippedStylesAndEachRenders)
{
    StyleFolders folders(false);
    // The kind folder of the printer a new sheet starts with (the tape printer's "Label"),
    // with the category of its default tape.
    const QString shared = GetDataFolder(LxDataKind::ProgramLayoutStyle);
    ASSERT_TRUE(QFileInfo(shared + QStringLiteral("/Address 24mm")).isDir()) << shared.toStdString();
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    CLxTreeView tree;
    doc.AddView(&tree);
    tree.Populate();
    // One category for each tape of the printer, the default tape's among them.
    QStringList categories;
    CTreeCursor category;
    for (CTreeCursor c = tree.GetRootItem().GetFirstChild(); c; c = c.GetNextSibling()) {
        categories << c.GetText();
        if (c.GetText() == QStringLiteral("Address 24mm"))
            category = c;
    }
    ASSERT_TRUE(category) << categories.join(u',').toStdString();
    EXPECT_GT(categories.size(), 1);
    QStringList items;
    for (CTreeCursor file = category.GetFirstChild(); file; file = file.GetNextSibling())
        items << file.GetText();
    EXPECT_EQ(items, (QStringList{"Company", "Name", "Name and Address", "Return Address"}));
    doc.RemoveView(&tree);

    // The four thumbnails side by side, two by two, as the style dialog shows them.
    CLayoutFileView list;
    const QString folder = shared + QStringLiteral("/Address 24mm");
    ASSERT_EQ(list.FillFromFolder(&folder, nullptr), 4);
    QImage sheet(320, 240, QImage::Format_RGB32);
    QPainter painter(&sheet);
    for (int i = 0; i < 4; ++i) {
        DRAWITEMSTRUCT dis;
        dis.itemID = UINT(i);
        dis.rcItem = RECT(0, 0, 160, 120);
        const QImage thumbnail = list.RenderThumbnail(&dis);
        ASSERT_FALSE(thumbnail.isNull()) << list.GetItemText(i).toStdString();
        painter.drawImage((i % 2) * 160, (i / 2) * 120, thumbnail);
    }
    painter.end();
    EXPECT_TRUE(GoldenImage::Matches(sheet, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("shipped-styles"), {24, 0.01}));
}

}  // namespace
