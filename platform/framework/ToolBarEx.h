// The base of every toolbar: a bar described completely by one record (place, image strips,
// background, button widths and a table of buttons) and built from it in one call. Buttons
// are flat, with hot and disabled images; drop-down buttons open a menu of the resource
// library below themselves; the bar paints its own background (colour, stretched strip,
// picture); a combo box may sit over a button; buttons may show their short text.
#pragma once

#include "platform/LxImageList.h"
#include "platform/LxTypes.h"
#include "platform/framework/Wnd.h"

#include <QImage>
#include <QToolBar>

#include <memory>
#include <vector>

class LxCommandRegistry;
class QComboBox;
class QMenu;
class QToolButton;

// Button styles of the records.
inline constexpr BYTE TBSTYLE_SEP = 0x01;
inline constexpr BYTE TBSTYLE_CHECK = 0x02;
inline constexpr BYTE TBSTYLE_DROPDOWN = 0x08;
inline constexpr BYTE BTNS_AUTOSIZE = 0x10;
inline constexpr BYTE BTNS_SHOWTEXT = 0x40;

struct tagBtnInfo {
    int iImage = 0;
    UINT idCommand = 0;  // 0 for a separator
    BYTE fsStyle = 0;
    UINT nMenuID = 0;    // drop-down buttons: the menu resource
    int nSubMenu = 0;    // and the position of the pop-up in it
};

struct tagToolBarInfo {
    tagToolBarInfo(LONG left, LONG top, LONG right, LONG bottom, UINT normalId, UINT hotId, UINT disabledId,
                   COLORREF mask, UINT pictureId, UINT stripId, COLORREF back, int imageWidth, int minWidth,
                   int maxWidth, const tagBtnInfo* buttons, int count);

    LxRect rect;           // in the parent; an empty one keeps left and top, the bar sizes itself
    UINT nNormalId;
    UINT nHotId;
    UINT nDisabledId;
    COLORREF clrMask;
    UINT nPictureId;
    UINT nStripId;
    COLORREF clrBack;      // CLR_INVALID for none
    int cxImage;
    int cxMinButton;
    int cxMaxButton;
    std::vector<tagBtnInfo> buttons;
};

class CToolBarEx : public QToolBar, public CWnd {
    DECLARE_DYNAMIC(CToolBarEx)
public:
    struct stDropDownInfo {
        UINT idCommand;
        UINT nMenuID;
        int nSubMenu;
        CWnd* pOwner;  // receives the menu's commands; not owned
    };

    explicit CToolBarEx(QWidget* parent = nullptr);
    ~CToolBarEx() override;

    // Makes the bar a child of `parent` (at the top of a main window) with the id, then
    // SetupFromInfo. FALSE without a parent.
    BOOL CreateFromInfo(QWidget* parent, UINT nID, const tagToolBarInfo& info);
    BOOL SetupFromInfo(const tagToolBarInfo& info);
    // TRUE when the normal images were loaded; hot and disabled ones are optional.
    BOOL SetImageLists(UINT normalId, UINT hotId, UINT disabledId, int cxImage, COLORREF mask);
    // FALSE when a named bitmap cannot be loaded (a failed strip leaves the picture out).
    BOOL SetBackground(UINT pictureId, UINT stripId, COLORREF colour);
    void LoadButtons(const std::vector<tagBtnInfo>& buttons);
    // Puts `box` over the button of command 41201; FALSE without that button.
    BOOL AddComboBox(QComboBox* box, int width, int dropHeight);
    void AddDropDownButton(CWnd* owner, UINT idCommand, UINT nMenuID, int nSubMenu);
    // Buttons show their short text (the part of the command's string after the last line
    // feed) under the image.
    void ShowButtonText();
    // Called with the pop-up of a drop-down button before it shows.
    virtual void OnInitDropDownMenu(QMenu* popup);
    // Updates the buttons at idle time: against the parent window with m_bUpdateFromParent
    // (only while the bar is visible), else against the frame. Returns 0.
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    // Fills and shows the drop-down menu of the command below its button; the menu, null
    // when the command has no drop-down.
    QMenu* OnDropDown(UINT idCommand);
    // Paints the colour, the stretched strip and the picture, in that order; FALSE when it
    // painted nothing.
    BOOL DrawBackground(QPainter& painter);

    // Items in bar order (separators included), as the bar's records number them.
    int GetItemCount() const { return int(m_items.size()); }
    QAction* GetItemAction(int index) const;
    // The item's rectangle in the bar; empty for an index the bar lacks.
    QRect GetItemRect(int index) const;
    // The button of the command, null when none.
    QToolButton* GetButton(UINT idCommand) const;
    int CommandToIndex(UINT idCommand) const;
    // The image lists the buttons were given (normal, hot, disabled).
    const LxImageList& GetImageList(int which) const { return m_lists[which]; }

    std::vector<stDropDownInfo> m_arrDropDown;
    int m_cxButtonPad = 7;
    int m_cyButtonPad = 6;
    BOOL m_bUpdateFromParent = FALSE;
    QImage m_bmpPicture;
    QImage m_bmpStrip;
    COLORREF m_clrBack = CLR_INVALID;

protected:
    void paintEvent(QPaintEvent* event) override;
    LxCommandRegistry& Commands();
    CWnd* Owner() const;
    void ApplyIcons();

private:
    struct Item {
        tagBtnInfo info;
        QAction* action = nullptr;
    };
    std::vector<Item> m_items;
    LxImageList m_lists[3];
    LxSize m_sizeImage;
    LxSize m_sizeButton;
    int m_cxMin = 0;
    int m_cxMax = 0;
    bool m_bShowText = false;
    std::unique_ptr<LxCommandRegistry> m_commands;      // the buttons'
    std::unique_ptr<LxCommandRegistry> m_menuCommands;  // drop-down menus of owners that are no frame
};
