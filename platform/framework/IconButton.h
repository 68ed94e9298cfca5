// A push, check or radio button drawn by the program: an image from an image list, with or
// without its caption, on one of four faces (the classic raised face, a rounded gradient face
// with or without an outline, optionally round, or a rounded silver face). It keeps its own
// check state, so check boxes and radio buttons look like pressed buttons, and tracks the
// mouse for a hover look. It takes the place of a dialog template's button.
#pragma once

#include "platform/LxTypes.h"
#include "platform/framework/Wnd.h"

#include <QAbstractButton>

class LxImageList;
class QPainter;

// Button styles as the control keeps them.
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_3STATE = 0x5;
inline constexpr DWORD BS_AUTO3STATE = 0x6;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
inline constexpr DWORD BS_OWNERDRAW = 0xB;
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr DWORD BS_BITMAP = 0x80;
inline constexpr DWORD BS_RIGHT = 0x200;
inline constexpr DWORD BS_CENTER = 0x300;
inline constexpr DWORD BS_TOP = 0x400;
inline constexpr DWORD BS_BOTTOM = 0x800;
inline constexpr DWORD BS_VCENTER = 0xC00;
inline constexpr DWORD BS_MULTILINE = 0x2000;
inline constexpr DWORD WS_TABSTOP = 0x10000;
inline constexpr DWORD WS_GROUP = 0x20000;

// Owner-draw states.
inline constexpr UINT ODS_SELECTED = 0x1;
inline constexpr UINT ODS_GRAYED = 0x2;
inline constexpr UINT ODS_DISABLED = 0x4;
inline constexpr UINT ODS_FOCUS = 0x10;

class CIconButton : public QAbstractButton, public CWnd {
    DECLARE_DYNAMIC(CIconButton)
public:
    // Face style bits (m_wFace).
    static constexpr WORD FaceCaption = 0x01;
    static constexpr WORD FaceGradientOutline = 0x02;
    static constexpr WORD FaceGradient = 0x04;
    static constexpr WORD FaceEllipse = 0x08;
    static constexpr WORD FaceSilver = 0x10;

    explicit CIconButton(QWidget* parent = nullptr);

    // Takes the place of the dialog's button with this id: its place, size, id, caption,
    // state, style, stacking and tab order; the template's button is deleted. FALSE when the
    // dialog has no such button.
    BOOL SubclassDlgItem(UINT id, QWidget* dialog);

    // Shows image `index` of the list (not owned); -1 (or an index the list lacks) removes
    // the image. Always TRUE.
    BOOL SetImage(const LxImageList* imageList, int index);

    // 0 clear, 1 checked, 2 indeterminate. Setting it on a radio button unchecks the others
    // of its group.
    void SetCheck(int check);
    int GetCheck() const { return m_nCheck; }
    DWORD GetStyle() const { return m_dwStyle; }
    // The keyboard code of the control: DLGC_ values.
    UINT OnGetDlgCode() const;
    // What a click does to the state: check types toggle, radio buttons become checked.
    void OnClicked();

    // Keeps the original style and makes the button drawn by us.
    virtual void PreSubclassWindow(DWORD originalStyle);
    // Draws the whole button into the rectangle with the owner-draw state bits.
    virtual void DrawItem(QPainter& painter, LxRect rect, UINT state);
    virtual void DrawThemedFace(QPainter& painter, LxRect& rect, UINT state);
    virtual void DrawGradientFace(QPainter& painter, const LxRect& rect, UINT state, BOOL outline);
    virtual void DrawPlainFace(QPainter& painter, const LxRect& rect, UINT state, BOOL outline);
    virtual void DrawIcon(QPainter& painter, const LxRect& imageRect, UINT state);
    virtual void DrawText(QPainter& painter, const LxRect& rect, const QString& text, UINT state);
    virtual void UpdateRadioGroup();
    virtual void OnFocusClick();

    // The owner-draw state of the button as it is now.
    UINT CurrentState() const;

    LxSize m_sizeImage;
    const LxImageList* m_pImageList = nullptr;
    int m_nImage = 0;
    COLORREF m_clrText;
    COLORREF m_clrFace;
    DWORD m_dwOrgStyle = 0;
    BYTE m_bHasImage = 0;
    BYTE m_bCheckType = 0;
    BYTE m_bHover = 0;
    BYTE m_nCheck = 0;
    WORD m_wFace = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool IsRadioType() const;

    DWORD m_dwStyle = 0;
};

// The keyboard codes OnGetDlgCode combines.
inline constexpr UINT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr UINT DLGC_RADIOBUTTON = 0x0040;
inline constexpr UINT DLGC_BUTTON = 0x2000;
