// The About box: logo, version line, legal notice and the maker's web address. The logo and
// the address open the address in the browser; the box can be dragged from any free spot.
#pragma once

#include "platform/framework/Dialog.h"

#include <QFont>
#include <QPoint>

class CAboutDlg : public CDialog {
    DECLARE_DYNAMIC(CAboutDlg)
public:
    CAboutDlg();

    BOOL OnInitDialog() override;

    // The notice with the two characters after its "-20" replaced by the two after "-20" in
    // the version block's notice, so that the range ends in the program's year. Unchanged
    // unless both hold "-20" past their first character and two characters after it.
    static QString FollowNoticeYear(const QString& notice, const QString& versionNotice);

    // The address's colour: blue until the first click on it, purple for the rest of the run.
    static COLORREF LinkColour();
    static void ResetLinkColour(); // tests

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OpenAddress(bool fromAddress);
    void ShowStatus(UINT stringId) const;
    void ApplyLinkColour();

    QFont m_fontLink;
    bool m_bDragging = false;
    QPoint m_dragOffset;
};
