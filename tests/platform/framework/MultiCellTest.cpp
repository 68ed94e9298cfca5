// The cell list: keys and clicks against the layout of cells, the notifications its parent
// gets, the parent's drawing and the clipboard copy's zoom.
#include "platform/LxControlId.h"
#include "platform/LxDC.h"
#include "platform/LxProfile.h"
#include "platform/framework/MultiCell.h"
#include "resources/CnCommandIds.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A parent that records notification codes and draws each item's index as its colour.
class CellHost : public QWidget, public CWnd {
public:
    CellHost() : CWnd(this) { resize(300, 300); }
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        codes.push_back(HIWORD(DWORD(wParam)));
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_DRAWITEM)
            return CWnd::WindowProc(message, wParam, lParam);
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        drawn.push_back(int(dis->itemID));
        dis->hDC->FillSolidRect(dis->rcItem, RGB(dis->itemID * 20, 0, 0));
        return TRUE;
    }
    std::vector<int> codes;
    std::vector<int> drawn;
};

class MultiCellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        LxProfile::ResetInstance();
        LxProfile::Instance().SetIniFilePath(m_dir.filePath(QStringLiteral("profile.ini")));
        auto* placeholder = new QWidget(&m_host);
        placeholder->setGeometry(10, 10, 216, 150);
        LxControlId::Set(placeholder, 5311);
        m_list = new CMultiCell;
        ASSERT_TRUE(m_list->ReplaceDlgItem(&m_host, 5311));
        EXPECT_EQ(LxControlId::Find(&m_host, 5311), m_list);
        EXPECT_EQ(m_list->geometry(), QRect(10, 10, 216, 150));
        m_list->SetItemCount(7, 3, 2, TRUE);
        m_list->SetCurSel(0);
    }
    void TearDown() override { LxProfile::ResetInstance(); }
    int Key(int from, UINT key)
    {
        m_list->SetCurSel(from);
        m_host.codes.clear();
        m_list->OnKeyDown(key);
        return m_list->GetCurSel();
    }
    QTemporaryDir m_dir;
    CellHost m_host;
    CMultiCell* m_list = nullptr;
};

TEST_F(MultiCellTest, KeysStayInsideTheGridOfItems)
{
    struct Case {
        int from;
        UINT key;
        int to;
    };
    const Case cases[] = {
        {5, VK_DOWN, 5},  // the last item of column 2 is item 5 itself
        {4, VK_DOWN, 4},  // item 7 does not exist
        {1, VK_DOWN, 4},  {1, VK_UP, 1},   {4, VK_UP, 1},   {2, VK_RIGHT, 3}, {3, VK_LEFT, 2},
        {3, VK_HOME, 0},  {0, VK_END, 6},  {0, 0x22, 6},    {6, 0x21, 0},     {6, 0x41, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Key(c.from, c.key), c.to) << c.from << " key " << c.key;
        // Only a move is told to the parent.
        EXPECT_EQ(m_host.codes, c.from == c.to ? std::vector<int>{} : std::vector<int>{1}) << c.from << " key " << c.key;
    }
    m_list->setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(Key(3, VK_LEFT), 4);
    EXPECT_EQ(Key(3, VK_RIGHT), 2);
    // Moving past the visible rows scrolls so that the item shows.
    m_list->setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(Key(4, VK_DOWN), 4);
    m_list->SetCurSel(0);
    EXPECT_EQ(m_list->GetTopRow(), 0);
    m_list->OnKeyDown(VK_END);
    EXPECT_EQ(m_list->GetTopRow(), 1);
}

TEST_F(MultiCellTest, ClicksNotifyAndSelectOnlyItems)
{
    m_host.show();
    const RECT cell = m_list->GetCellRect();
    auto click = [this](QPoint at, QEvent::Type type) {
        QMouseEvent event(type, at, m_list->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_list, &event);
    };
    m_host.codes.clear();
    click(QPoint(cell.Width() + 2, cell.Height() + 2), QEvent::MouseButtonPress);  // item 4
    EXPECT_EQ(m_list->GetCurSel(), 4);
    // Past the last item (row 2, column 2 is item 8): the current item stays, the parent
    // still hears of it.
    m_list->OnVScroll(SB_BOTTOM, 0);
    click(QPoint(2 * cell.Width() + 2, cell.Height() + 2), QEvent::MouseButtonPress);
    EXPECT_EQ(m_list->GetCurSel(), 4);
    click(QPoint(2, 2), QEvent::MouseButtonDblClick);
    EXPECT_EQ(m_host.codes, (std::vector<int>{1, 1, 2}));

    CMultiCell empty;
    empty.SetCurSel(3);
    EXPECT_EQ(empty.GetCurSel(), -1);
}

TEST_F(MultiCellTest, CopyDrawsEveryItemAtTheZoom)
{
    const RECT cell = m_list->GetCellRect();
    for (auto [stored, zoom] : {std::pair{0, 150}, {5, 10}, {5000, 1000}, {200, 200}}) {
        if (stored)
            LxProfile::Instance().WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("CopyListZoom"), stored);
        EXPECT_EQ(CMultiCell::CopyZoom(), zoom);
    }
    m_host.drawn.clear();
    const QImage copy = m_list->RenderCopy();
    EXPECT_EQ(copy.size(), QSize(3 * cell.Width() * 2, 3 * cell.Height() * 2));
    EXPECT_EQ(m_host.drawn, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(copy.pixel(cell.Width() * 2 + 1, 1), qRgb(20, 0, 0));
    EXPECT_EQ(copy.pixel(copy.width() - 1, copy.height() - 1), qRgb(255, 255, 255));  // no item 8
    // The copy command puts that bitmap on the clipboard.
    QApplication::clipboard()->clear();
    m_list->SendMessage(WM_COMMAND, CnCmd::Copy, 0);
    EXPECT_EQ(QApplication::clipboard()->image().size(), copy.size());
    m_list->SetItemCount(0, 3, 2, TRUE);
    EXPECT_TRUE(m_list->RenderCopy().isNull());
    // 3,000 rows of cells at 10 times their size pass 16,384 pixels: nothing is copied, and
    // the clipboard keeps what it had.
    LxProfile::Instance().WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("CopyListZoom"), 1000);
    m_list->SetItemCount(9000, 3, 2, TRUE);
    m_host.drawn.clear();
    EXPECT_TRUE(m_list->RenderCopy().isNull());
    m_list->SendMessage(WM_COMMAND, CnCmd::Copy, 0);
    EXPECT_EQ(QApplication::clipboard()->image().size(), copy.size());
    EXPECT_TRUE(m_host.drawn.empty());
}

}  // namespace
