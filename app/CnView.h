// The view of the program's single document template: the layout view restricted to what the
// address book needs. One text-bearing object at a time can be selected and its font and
// alignment edited from the text toolbar; a tooltip names what is under the mouse; the view
// runs the media detection and carries the layout commands that act through the layout tree.
#pragma once

#include "layout/LxView.h"

#include <QPoint>
#include <QString>
#include <QTimer>

class CTextToolBar;

class CCnView : public CLxView {
    DECLARE_DYNCREATE(CCnView)
    DECLARE_MESSAGE_MAP()
public:
    explicit CCnView(QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    // Only a text-bearing object that is not selected yet becomes the (only) selection;
    // anything else leaves the selection empty.
    void Select(CLxObj* obj, BOOL add) override;
    // Tab and Shift+Tab through the text-bearing objects, wrapping at the ends.
    BOOL SelectAdjacent(UINT id) override;

    // The tooltip at a client point: FALSE outside the view, else the title and text.
    BOOL GetToolTipText(const QPoint& client, QString& title, QString& text);
    bool IsToolTipShown() const { return m_bTipShown; }

    // The text toolbar of the frame the view is in; null when it has none.
    CTextToolBar* GetTextToolBar() const;

    // Command handlers.
    void OnFontName();
    void OnFontStyle(UINT id);
    void OnHorzAlign(UINT id);
    void OnVertAlign(UINT id);
    void OnCheckMediaCommand();
    void OnCheckMedia();
    // A check after the page's printer changed: it starts now, or, when a check of the
    // printer before still runs (and would ignore the start), once that check has ended.
    void CheckMediaWhenFree();
    LRESULT OnMediaDetected(WPARAM mediaId, LPARAM command);
    void OnTreeBack();
    void OnTreeForward();
    void OnImportLayout();
    void OnEditLayout();

protected:
    bool viewportEvent(QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void OnMouseMove(const QPoint& client);
    void ShowToolTip(const QPoint& client, const QPoint& global);
    // The first selected object takes the style value (group 0x100 or 0x200, item).
    void GiveStyle(UINT group, int item, CObject* value);

    void OnUpdateTreeBack(CCmdUI* ui);
    void OnUpdateTreeForward(CCmdUI* ui);
    void OnUpdateImportLayout(CCmdUI* ui);
    void OnUpdateEditLayout(CCmdUI* ui);
    void OnUpdatePrint(CCmdUI* ui);
    void OnUpdateAlwaysEnabled(CCmdUI* ui);

    QPoint m_tipAnchor;
    bool m_bTipShown = false;
    // Runs while a check waits for the running one to end.
    QTimer m_mediaCheckWait;
};

// Scrolls the view so that the label's origin shows 48 pixels from the left and 32 from the
// top, then has the main window refresh the views (33017).
void ScrollToTopLeft(CLxView* view);
