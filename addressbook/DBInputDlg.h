// The contact form: a modeless dialog showing the grid's current contact, field by field,
// with its photo. The grid view owns it and calls it around every operation that moves or
// changes rows; the address-book document calls it around the recordset's own moves.
#pragma once

#include "addressbook/ContactPhotoCache.h"
#include "addressbook/DBInputFormBar.h"
#include "platform/db/LxVariant.h"
#include "platform/framework/DialogHelp.h"
#include "platform/framework/PopupMenuInit.h"

#include <QByteArray>

#include <vector>

class CCmdUI;
class CDBDocEx;
class CDBViewEx;
class QMenu;

class CDBInputDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CDBInputDlg)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT IDD = 481;
    static constexpr int kFieldCount = 27;
    static constexpr int kMaxFieldLength = 1700;
    static constexpr int kPhotoFrame = 1006;
    static constexpr int kPhotoSide = 240;
    // Show commands of ShowContact.
    enum : int { SW_HIDE = 0, SW_SHOW = 5 };

    explicit CDBInputDlg(CDBViewEx* owner, QWidget* parent = nullptr);
    ~CDBInputDlg() override;

    BOOL OnInitDialog() override;
    // Loads and shows (or hides) the form; the previous visibility.
    virtual BOOL ShowContact(int showCommand);
    // Saves the contact, then hides the form.
    virtual void OnClose();
    // Writes the edited fields into the row the form was loaded from.
    void SaveContact();
    // Fills the fields from the current row and keeps its bookmark.
    void LoadContact();
    // Toolbar button states and caption.
    void UpdateNavigation();
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The edit of field i (table order); null for an optional field the template lacks.
    QWidget* GetField(int i) const;
    // The field's text as the form reads it (line breaks of multi-line fields as "\r\n").
    QString GetFieldText(int i) const;
    void SetFieldText(int i, const QString& text);
    CDBInputFormBar& GetFormBar() { return m_wndFormBar; }
    CDBDocEx* GetDocument() const;
    CContactPhotoCache& GetPhotoCache() { return m_photoCache; }

    // ---- Photo (the photo frame and its commands) ----
    void OnImage();
    void OnImageFromFile();
    void OnImageFromCamera();
    void OnAdjustPhoto();
    void OnDeletePhoto();
    BOOL IsAdjustablePhoto();
    // The photo frame as painted for the current contact, at the frame control's size.
    QImage GetPhotoFrameImage();
    // The pop-up menu of the photo frame (menu 223, pop-up 0) with its items updated.
    QMenu* CreatePhotoMenu(QWidget* parent);

    // 1 while the form shows a contact just created by New Contact.
    int m_nMode = 0;
    CDBInputFormBar m_wndFormBar;
    CPopupMenuInit m_menuHook;
    // The row the form shows (its INDEX); empty when it had none.
    LxVariant m_varBookmark;
    QString m_strCaption;
    CDBViewEx* m_pView = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    void OnPrevious();
    void OnNext();
    void OnNewContact();
    void OnDeleteContact();
    void OnSaveAndClose();
    void OnUpdateImageFromFile(CCmdUI* pCmdUI);
    void OnUpdateImageFromCamera(CCmdUI* pCmdUI);
    void OnUpdateAdjustPhoto(CCmdUI* pCmdUI);
    void OnUpdateDeletePhoto(CCmdUI* pCmdUI);

    void PaintPhotoFrame(QWidget* frame);
    void OnLButtonDblClk();
    void OnRButtonDown(const QPoint& globalPos);

private:
    bool CanTransfer() const;
    // Reads the photo of the current row; false when it has none.
    bool ReadPhoto(QByteArray& bytes, int& imageKind);
    // Stores the photo in the current row and refreshes the form; false when storing failed.
    bool StorePhoto(const QByteArray& bytes, int imageKind);
    void LimitFields();

    QWidget* m_fields[kFieldCount] = {};
    // What each field was loaded with, and the text it showed then: an unedited field gives
    // back the stored value exactly, whatever its line breaks.
    QString m_loaded[kFieldCount];
    QString m_shown[kFieldCount];
    bool m_bLoading = false;
    // The last load found a current row (a book switch may still empty the bookmark).
    bool m_bLoadedRow = false;
    CContactPhotoCache m_photoCache;
    int m_nPhotoGeneration = -1;
};
