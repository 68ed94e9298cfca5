#include "app/MainStatusBar.h"
#include "app/MainToolBar.h"
#include "app/TextToolBar.h"
#include "common/GoldenImage.h"
#include "common/TestResourceLibrary.h"
#include "platform/LxControlId.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/Wnd.h"
#include "resources/CnCommandIds.h"
#include "text/LxFontInfo.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The frame stand-in: notes the private messages and commands it receives.
class Frame : public QWidget, public CWnd {
public:
    // QWidget is the first base, so the widget part is complete when CWnd receives the pointer to
    // it.
    Frame() : CWnd(this) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // 0x469 lies below WM_APP (0x8000) and so has to be named separately. Noting a message
        // does not consume it: every message still goes on to CWnd.
        if (message >= WM_APP || message == 0x469)
            messages.push_back({message, wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    struct Note {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Note> messages;
};

class ToolBarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(resources.Loaded());
        // A fixed family and pixel size keep the measured positions and the painted picture
        // independent of the desktop's font settings.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(11);
        frame.setFont(font);
        frame.resize(900, 120);
    }

    // Gives the items in bar order with "|" for a separator, so one list comparison checks both
    // texts and grouping.
    QStringList Texts(const CToolBarEx& bar) const
    {
        QStringList texts;
        for (int i = 0; i < bar.GetItemCount(); ++i) {
            QAction* a = bar.GetItemAction(i);
            texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
        }
        return texts;
    }

    TestResourceLibrary resources;
    Frame frame;
};

TEST_F(ToolBarsTest, BothToolbarsAreBuiltFromTheirRecords)
{
    CMainToolBar main;
    ASSERT_TRUE(main.Create(&frame));
    EXPECT_EQ(Texts(main), (QStringList{"Back", "Forward", "|", "New Contact", "Edit Contact", "Find", "|",
                                        "Media Type", "|", "Print", "|"}));
    EXPECT_EQ(LxControlId::Get(&main), 0xE800);
    EXPECT_EQ(main.geometry(), QRect(0, 0, 400, 64));
    EXPECT_EQ(main.m_clrBack, 0x7AB0D6u);
    // One image for each item that is not a separator: the list above has eleven entries, four of
    // them "|".
    EXPECT_EQ(main.GetImageList(0).GetImageCount(), 7);
    EXPECT_EQ(main.GetImageList(2).GetImageSize(), (LxSize{35, 42}));
    EXPECT_EQ(main.GetButton(CnCmd::CheckMedia)->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(main.GetButton(CnCmd::CheckMedia)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon)
        << "drop-downs keep their text";
    EXPECT_EQ(main.m_wndZoomLabel.text(), QStringLiteral("Zoom"));
    // Index 0 is the smallest zoom and index 11, the last of the twelve, is "Fit".
    EXPECT_EQ(main.m_wndZoomBox.count(), 12);
    EXPECT_EQ(main.m_wndZoomBox.itemText(0), QStringLiteral("25 %"));
    EXPECT_EQ(main.m_wndZoomBox.itemText(11), QStringLiteral("Fit"));

    CTextToolBar text;
    ASSERT_TRUE(text.Create(&frame));
    EXPECT_EQ(LxControlId::Get(&text), 59512);
    EXPECT_EQ(text.GetItemCount(), 10);
    EXPECT_EQ(text.GetItemAction(1)->toolTip(), QStringLiteral("Bold"));
    EXPECT_TRUE(text.GetItemAction(1)->isCheckable());
    EXPECT_EQ(text.windowTitle(), QStringLiteral("Text Toolbar"));
    // Its one strip serves all three states: the hot and disabled images are the normal ones.
    ASSERT_GT(text.GetImageList(0).GetImageCount(), 3);
    // Lists 1 and 2 are compared with the normal list 0. Image 3 serves as the sample, which is
    // why the count above has to be greater than 3.
    for (int which : {1, 2}) {
        SCOPED_TRACE(which);
        ASSERT_EQ(text.GetImageList(which).GetImageCount(), text.GetImageList(0).GetImageCount());
        EXPECT_EQ(text.GetImageList(which).GetImage(3), text.GetImageList(0).GetImage(3));
    }
    EXPECT_EQ(LxControlId::Find(&text, CnCmd::FontName), &text.m_wndFontBox)
        << "the font box replaces the first button";
    // With fewer than two entries the order check below would compare nothing and pass.
    ASSERT_GT(text.m_wndFontBox.count(), 1);
    EXPECT_EQ(text.m_wndFontBox.currentIndex(), 0);
    // Compares each entry with the one before it, ignoring case; equal neighbours are allowed.
    for (int i = 1; i < text.m_wndFontBox.count(); ++i)
        EXPECT_LE(text.m_wndFontBox.itemText(i - 1).compare(text.m_wndFontBox.itemText(i), Qt::CaseInsensitive), 0);

    CMainStatusBar status;
    ASSERT_TRUE(status.Create(&frame));
    EXPECT_NE(status.GetPane(CMainStatusBar::kIndicatorKana), nullptr);
    EXPECT_TRUE(status.GetPane(CMainStatusBar::kIndicatorKana)->text().isEmpty());
}

TEST_F(ToolBarsTest, MediaMenuOpensBelowItsButton)
{
    CMainToolBar main;
    ASSERT_TRUE(main.Create(&frame));
    frame.show();
    QToolButton* media = main.GetButton(CnCmd::CheckMedia);
    ASSERT_NE(media, nullptr);
    // A position the check further down does not expect, so the test fails if no menu ever opens.
    QPoint at(-1, -1);
    QStringList items;
    // showMenu returns only when the menu has closed. The callback is queued beforehand and runs
    // inside the menu's own event loop, where it notes position and items and then closes the
    // menu.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            at = menu->pos();
            for (QAction* a : menu->actions())
                items << (a->isSeparator() ? QStringLiteral("|") : a->text());
            menu->close();
        }
    });
    media->showMenu();
    // The menu's top left corner has to meet the bottom left corner of the button.
    EXPECT_EQ(at, media->mapToGlobal(QPoint(0, media->height())));
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.first(), QStringLiteral("&Check Media"));
    EXPECT_EQ(main.OnDropDown(CnCmd::TreeBack), nullptr) << "no drop-down for another button";
}

TEST_F(ToolBarsTest, ZoomBoxFollowsTheLastItemAndPostsTheChoice)
{
    CMainToolBar main;
    ASSERT_TRUE(main.Create(&frame));
    frame.show();
    // Two widths show that the box is placed anew on each resize and not just once at creation.
    // The events are processed first so that the item rectangles are up to date.
    for (int width : {700, 850}) {
        main.resize(width, 64);
        QCoreApplication::processEvents();
        const QRect last = main.GetItemRect(main.GetItemCount() - 1);
        // The box starts 10 to the right of the last item's edge and 15 below its top. The label
        // shares that x and sits 46 below the top.
        EXPECT_EQ(main.m_wndZoomBox.pos(), QPoint(last.x() + last.width() + 10, last.y() + 15)) << width;
        EXPECT_TRUE(main.m_wndZoomBox.isVisible());
        EXPECT_EQ(main.m_wndZoomLabel.pos(), QPoint(last.x() + last.width() + 10, last.y() + 46));
    }
    EXPECT_GE(main.GetItemRect(0).x(), 120) << "the indent leaves the picture free";

    CWinApp app;
    // The choice goes to the application's main window, so the frame has to take that place to
    // receive it.
    app.m_pMainWnd = &frame;
    // Three choices in a row: -1 selects "Fit", 1234 matches no entry and leaves nothing selected,
    // and 1500 is an entry of its own. The messages must therefore carry -1, -1 and 1500 in this
    // order.
    main.SelectZoom(-1);
    EXPECT_EQ(main.m_wndZoomBox.currentText(), QStringLiteral("Fit"));
    main.OnZoomSelChange();
    main.SelectZoom(1234);
    EXPECT_EQ(main.m_wndZoomBox.currentIndex(), -1);
    main.OnZoomSelChange();
    main.SelectZoom(1500);
    main.OnZoomSelChange();
    // Without this the posted messages would still be waiting in the queue and the count below
    // would be 0.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(frame.messages.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(frame.messages[i].message, 0x469u);
        EXPECT_EQ(frame.messages[i].lParam, 1);
    }
    // WPARAM is unsigned, so -1 arrives as a very large number and has to be cast back before
    // comparing.
    EXPECT_EQ(int(frame.messages[0].wParam), -1);
    EXPECT_EQ(int(frame.messages[1].wParam), -1) << "nothing selected counts as Fit";
    EXPECT_EQ(int(frame.messages[2].wParam), 1500);
    app.m_pMainWnd = nullptr;

    // Closing the list without a choice shows Fit.
    main.SelectZoom(1234);
    // The low word names the control and the high word the notification, here the one for a closed
    // list. Nothing is selected beforehand, as 1234 matches no entry.
    main.SendMessage(WM_COMMAND, MAKELONG(2300, 8), 0);
    EXPECT_EQ(main.m_wndZoomBox.currentText(), QStringLiteral("Fit"));
}

TEST_F(ToolBarsTest, TextToolbarShowsAlignmentsAndFontState)
{
    CTextToolBar text;
    ASSERT_TRUE(text.Create(&frame));
    const UINT horizontal[] = {CnCmd::AlignCentre, CnCmd::AlignRight, CnCmd::AlignJustify, CnCmd::AlignEqual};
    auto checked = [&](UINT id) { return text.GetItemAction(text.CommandToIndex(id))->isChecked(); };
    struct Horz {
        int value;
        int button;  // index into `horizontal`, -1 none
    };
    // Values 1 to 4 press the button at index value - 1, so 3 presses AlignJustify. 0 and the
    // unknown 7 press none, and GetHorzAlign then gives 0, which shows that it reads the alignment
    // from the buttons.
    for (const Horz h : {Horz{0, -1}, Horz{1, 0}, Horz{2, 1}, Horz{3, 2}, Horz{4, 3}, Horz{7, -1}}) {
        text.SetHorzAlign(h.value);
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(checked(horizontal[b]), b == h.button) << h.value << " " << b;
        EXPECT_EQ(text.GetHorzAlign(), h.button < 0 ? 0 : h.value);
    }
    // 0, 1 and 2 stand for top, middle and bottom, and exactly one of the three buttons is pressed
    // each time.
    for (int v = 0; v < 3; ++v) {
        text.SetVertAlign(v);
        EXPECT_EQ(
            (std::vector<bool>{checked(CnCmd::AlignTop), checked(CnCmd::AlignMiddle), checked(CnCmd::AlignBottom)}),
            (std::vector<bool>{v == 0, v == 1, v == 2}));
    }

    // Entry 1 and not entry 0, because a new box already has entry 0 selected and the test would
    // not see whether the selection moved.
    const QString known = text.m_wndFontBox.itemText(1);
    struct FontCase {
        QString face;
        int weight;
        BYTE italic;
        bool bold;
        QString shown;
    };
    // A weight of 500 already counts as bold and 400 does not. The last row depends on the rows
    // before it: its face is not in the list, so the box must still show the one they selected.
    const FontCase cases[] = {
        {known, 500, 0, true, known},
        {known, 400, 1, false, known},
        {QStringLiteral("No Such Face"), 700, 0, true, known},
    };
    for (const FontCase& c : cases) {
        CLxFontInfo font;
        font.SetFaceName(c.face);
        font.logFont.lfWeight = c.weight;
        font.logFont.lfItalic = c.italic;
        // 2 and 1 are the horizontal and vertical alignment, right and middle, using the same
        // values as SetHorzAlign and SetVertAlign.
        text.ShowObjectState(2, 1, font);
        EXPECT_EQ(checked(CnCmd::Bold), c.bold) << c.weight;
        EXPECT_EQ(checked(CnCmd::Italic), c.italic != 0);
        EXPECT_EQ(text.m_wndFontBox.currentText(), c.shown) << "an unknown face keeps the entry";
        EXPECT_EQ(text.GetHorzAlign(), 2);
        EXPECT_TRUE(checked(CnCmd::AlignMiddle));
    }
}

// A dialog-like owner whose update handler enables the button.
class Owner : public QWidget, public CWnd {
public:
    Owner() : CWnd(this) {}
    void OnUpdateBack(CCmdUI* ui)
    {
        ++updates;
        ui->Enable(TRUE);
    }
    int updates = 0;
    DECLARE_MESSAGE_MAP()
};

// Only TreeBack has an update handler. TreeForward is left out on purpose, as the test below needs
// a button that the parent does not know.
BEGIN_MESSAGE_MAP(Owner, CWnd)
    ON_UPDATE_COMMAND_UI(CnCmd::TreeBack, OnUpdateBack)
END_MESSAGE_MAP()

TEST_F(ToolBarsTest, HiddenBarUpdatingFromItsParentChangesNothingAtIdle)
{
    Owner owner;
    const tagBtnInfo buttons[] = {{0, CnCmd::TreeBack, 0x50, 0, 0}, {1, CnCmd::TreeForward, 0x50, 0, 0}};
    CToolBarEx bar;
    // Makes the idle pass ask the parent for the state of each button instead of leaving that to
    // the bar.
    bar.m_bUpdateFromParent = TRUE;
    ASSERT_TRUE(bar.CreateFromInfo(&owner, 0xE800, tagToolBarInfo(0, 0, 300, 60, 586, 0, 0, 0xFF00FF, 0, 0,
                                                                   CLR_INVALID, 35, 35, 120, buttons, 2)));
    bar.hide();
    // A hidden bar skips the pass altogether: the owner is not asked, and TreeForward stays
    // enabled although it has no handler.
    EXPECT_EQ(bar.OnIdleUpdateCmdUI(TRUE, 0), 0);
    EXPECT_EQ(owner.updates, 0);
    EXPECT_TRUE(bar.GetItemAction(1)->isEnabled());

    // A child widget counts as visible only when its parent is shown too, so both have to be shown
    // before the pass does its work.
    owner.show();
    bar.show();
    bar.OnIdleUpdateCmdUI(TRUE, 0);
    EXPECT_EQ(owner.updates, 1);
    EXPECT_TRUE(bar.GetItemAction(0)->isEnabled());
    EXPECT_FALSE(bar.GetItemAction(1)->isEnabled()) << "no handler in the parent";
}

TEST_F(ToolBarsTest, EmptyRectangleSizesTheBarAndTextsComeFromTheStrings)
{
    Owner owner;
    // 41021's string has no line feed part; 64999 has no string at all.
    const tagBtnInfo buttons[] = {{0, CnCmd::TreeBack, 0x50, 0, 0}, {0, 0, TBSTYLE_SEP, 0, 0}, {1, 64999, 0x50, 0, 0}};
    CToolBarEx bar;
    // Left equals right (5) and top equals bottom (7), so the rectangle gives only the position
    // and the size comes from sizeHint.
    ASSERT_TRUE(bar.CreateFromInfo(&owner, 0xE800, tagToolBarInfo(5, 7, 5, 7, 586, 587, 588, 0xFF00FF, 0, 0,
                                                                   CLR_INVALID, 35, 35, 120, buttons, 3)));
    EXPECT_EQ(bar.pos(), QPoint(5, 7));
    EXPECT_EQ(bar.size(), bar.sizeHint());
    bar.ShowButtonText();
    EXPECT_EQ(bar.GetItemAction(0)->text(), QStringLiteral("Back"));
    EXPECT_TRUE(bar.GetItemAction(1)->isSeparator());
    EXPECT_TRUE(bar.GetItemAction(2)->text().isEmpty());

    // Without colour or bitmaps the bar leaves the painting to the toolbar's own.
    QImage image(40, 20, QImage::Format_RGB32);
    QPainter painter(&image);
    EXPECT_FALSE(bar.DrawBackground(painter));
    // No bitmaps and only a colour, which is enough for the bar to paint its own background.
    bar.SetBackground(0, 0, RGB(10, 20, 30));
    EXPECT_TRUE(bar.DrawBackground(painter));
    // (39, 19) is the bottom right pixel of the 40 by 20 image, so the fill has to reach the far
    // corner.
    EXPECT_EQ(image.pixelColor(39, 19), QColor(10, 20, 30));
}

TEST_F(ToolBarsTest, MainToolbarMatchesItsGolden)
{
    CMainToolBar main;
    ASSERT_TRUE(main.Create(&frame));
    // The stored picture has a fixed size, so the bar is given one as well. The events are
    // processed before the grab so that items and zoom box are in their final places.
    main.resize(800, 64);
    frame.show();
    QCoreApplication::processEvents();
    const QImage painted = main.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(GoldenImage::Matches(painted, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("MainToolBar"),
                                     {8, 0.01}));
}

}  // namespace
