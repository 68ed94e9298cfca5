/*
 * Builds the docking text toolbar and translates style values into button states and back. The
 * checked state lives in the toolbar's actions, which Check writes and IsChecked reads by command
 * id. ShowObjectState spreads a text object's style over the two alignment setters and
 * ShowFontState.
 */
#include "app/TextToolBar.h"

#include "platform/LxResourceStrings.h"
#include "platform/LxSysColor.h"
#include "resources/CnCommandIds.h"
#include "text/FontPanel.h"
#include "text/LxFontInfo.h"

#include <QAction>
#include <QAbstractItemView>
#include <QFontMetrics>

#include <algorithm>

IMPLEMENT_DYNAMIC(CTextToolBar, CToolBarEx)

namespace {

constexpr UINT kTextBarId = 59512;
constexpr UINT kStringCaption = 1480;
// One strip for the normal, hot and disabled buttons.
constexpr UINT kImages = 592;

// The first entry is a separator carrying the FontName command, the place of the font box; the
// image indexes count from the entry after it.
const tagBtnInfo kTextBarButtons[] = {
    {0, CnCmd::FontName, TBSTYLE_SEP, 0, 0},      {0, CnCmd::Bold, TBSTYLE_CHECK, 0, 0},
    {1, CnCmd::Italic, TBSTYLE_CHECK, 0, 0},      {2, CnCmd::AlignJustify, TBSTYLE_CHECK, 0, 0},
    {3, CnCmd::AlignCentre, TBSTYLE_CHECK, 0, 0}, {4, CnCmd::AlignRight, TBSTYLE_CHECK, 0, 0},
    {5, CnCmd::AlignEqual, TBSTYLE_CHECK, 0, 0},  {6, CnCmd::AlignTop, TBSTYLE_CHECK, 0, 0},
    {7, CnCmd::AlignMiddle, TBSTYLE_CHECK, 0, 0}, {8, CnCmd::AlignBottom, TBSTYLE_CHECK, 0, 0},
};

// The menu colour as the program found it at start.
COLORREF StartMenuColour()
{
    // Read on the first call and then kept, so a later change of the system colours does not alter
    // the answer.
    static const COLORREF colour = GetSysColor(COLOR_MENU);
    return colour;
}

}  // namespace

BOOL CTextToolBar::Create(QWidget* frame)
{
    const tagToolBarInfo info(0, 0, 0, 0, kImages, kImages, kImages, 0xFF00FF, 0, 0, StartMenuColour(), 15, 0, 300,
                              kTextBarButtons, int(std::size(kTextBarButtons)));
    if (!CreateFromInfo(frame, kTextBarId, info))
        return FALSE;
    if (!InitFontBox())
        return FALSE;
    setMovable(true);
    QString caption;
    if (LxResourceStrings::LoadString(kStringCaption, caption))
        setWindowTitle(caption);
    return TRUE;
}

QList<UINT> CTextToolBar::Bitmaps()
{
    return {kImages};
}

BOOL CTextToolBar::InitFontBox()
{
    if (!AddComboBox(&m_wndFontBox, 120, 300))
        return FALSE;
    GetFontPanel();
    QStringList faces;
    for (const CLxFontInfo& font : CFontPanel::InstalledFonts())
        faces << font.FaceName();
    // The box keeps its entries sorted.
    std::sort(faces.begin(), faces.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // addItems appends in the given order, so the sort has to come first. It ignores case: "arial"
    // stands before "Courier".
    m_wndFontBox.addItems(faces);
    m_wndFontBox.setCurrentIndex(faces.isEmpty() ? -1 : 0);
    const QFontMetrics metrics(m_wndFontBox.font());
    int widest = 0;
    for (const QString& face : faces)
        widest = std::max(widest, metrics.horizontalAdvance(face));
    // The drop-down list may be wider than the box: faces of 90 and 210 pixels give it at least
    // 214.
    m_wndFontBox.view()->setMinimumWidth(widest + 4);
    return TRUE;
}

bool CTextToolBar::IsChecked(UINT id) const
{
    // A command without an action on the bar counts as unchecked.
    QAction* action = GetItemAction(CommandToIndex(id));
    return action && action->isChecked();
}

void CTextToolBar::Check(UINT id, bool on)
{
    // setChecked emits toggled but not triggered, so showing a state is not taken for a click.
    if (QAction* action = GetItemAction(CommandToIndex(id)))
        action->setChecked(on);
}

int CTextToolBar::GetHorzAlign() const
{
    // The first checked button in this order decides: with centre and right both down the answer
    // is 1.
    if (IsChecked(CnCmd::AlignJustify))
        return 3;
    if (IsChecked(CnCmd::AlignCentre))
        return 1;
    if (IsChecked(CnCmd::AlignRight))
        return 2;
    if (IsChecked(CnCmd::AlignEqual))
        return 4;
    return 0;
}

void CTextToolBar::SetHorzAlign(int value)
{
    // Each button is compared with the value, so at most one stays down; 0, or an unknown value
    // such as 7, releases all four.
    Check(CnCmd::AlignJustify, value == 3);
    Check(CnCmd::AlignCentre, value == 1);
    Check(CnCmd::AlignRight, value == 2);
    Check(CnCmd::AlignEqual, value == 4);
}

void CTextToolBar::SetVertAlign(int value)
{
    // Here 0 is a button of its own; only values outside 0 to 2 release all three.
    Check(CnCmd::AlignTop, value == 0);
    Check(CnCmd::AlignMiddle, value == 1);
    Check(CnCmd::AlignBottom, value == 2);
}

void CTextToolBar::ShowFontState(const QString& faceName, BOOL italic, BOOL bold)
{
    // The match is exact, so "arial" does not select "Arial". Italic and bold are set even when
    // the face is not found.
    const int index = m_wndFontBox.findText(faceName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_wndFontBox.setCurrentIndex(index);
    Check(CnCmd::Italic, italic);
    Check(CnCmd::Bold, bold);
}

void CTextToolBar::ShowObjectState(int horzAlign, int vertAlign, const CLxFontInfo& font)
{
    SetHorzAlign(horzAlign);
    SetVertAlign(vertAlign);
    ShowFontState(font.FaceName(), font.logFont.lfItalic != 0, font.logFont.lfWeight >= 500);
}
