/*
 * Offers the zoom steps as a combo box and answers questions about them for other code. One table
 * drives everything: an entry's index in the list is its index in the table, so texts, lookups and
 * stepping agree only while the order is kept.
 */
#include "layout/ZoomBox.h"

#include "platform/LxFormat.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/DialogHelpers.h"

#include <QKeyEvent>

IMPLEMENT_DYNAMIC(CZoomBox, CWnd)

namespace {

constexpr UINT kStringPercent = 1254;  // "%d %%"
constexpr UINT kStringActual = 1302;   // "1:1"
constexpr UINT kStringFit = 1263;      // "Fit"

}  // namespace

const int CZoomBox::s_zoomTable[kZoomCount] = {250, 500, 750, 1000, 1250, 1500, 1750, 2000, 3000, 4000, 1, -1};

// QComboBox is the first base, so the widget part already exists when CWnd receives it.
CZoomBox::CZoomBox(QWidget* parent) : QComboBox(parent), CWnd(this)
{
    setEditable(true);
    // Typed text must not become an entry, or list and table indexes would drift apart.
    setInsertPolicy(QComboBox::NoInsert);
}

QString CZoomBox::EntryText(int index)
{
    const int zoom = ZoomOfEntry(index);
    if (zoom == 1)
        return LxResourceStrings::LoadString(kStringActual);
    if (zoom == -1)
        return LxResourceStrings::LoadString(kStringFit);
    // Per mille to percent: 250 shows as "25 %".
    return LxFormat::Sprintf(LxResourceStrings::LoadString(kStringPercent), {zoom / 10});
}

void CZoomBox::FillZoomList()
{
    clear();
    for (int i = 0; i < kZoomCount; ++i)
        addItem(EntryText(i), s_zoomTable[i]);
    SetComboDroppedWidth(this);
}

BOOL CZoomBox::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg || pMsg->message != WM_KEYDOWN || pMsg->wParam != VK_RETURN)
        return CWnd::PreTranslateMessage(pMsg);
    const auto* key = dynamic_cast<QKeyEvent*>(pMsg->event);
    if (!key || !key->isAutoRepeat()) {
        // The low word carries the control's ID and the high word the code 8.
        if (CWnd* parent = GetParent())
            parent->PostMessage(WM_COMMAND, WPARAM(DWORD(GetDlgCtrlID() & 0xFFFF) | (DWORD(kCloseUp) << 16)),
                                LPARAM(reinterpret_cast<intptr_t>(GetSafeHwnd())));
    }
    return TRUE;
}

int GetZoomStep(int zoom, bool up)
{
    // -100 stands for no step, since -1 already means Fit. From 1100, up gives 1250 and down gives
    // 1000; from 4000, up gives -100.
    int best = -100;
    // The ten numeric steps come first in the table, in rising order.
    for (int i = 0; i < 10; ++i) {
        const int step = CZoomBox::s_zoomTable[i];
        if (up && step > zoom && (best == -100 || step < best))
            best = step;
        if (!up && step < zoom && step > best)
            best = step;
    }
    return best;
}

int CZoomBox::ZoomOfEntry(int index)
{
    return index >= 0 && index < kZoomCount ? s_zoomTable[index] : -1;
}

int CZoomBox::EntryOfZoom(int zoom)
{
    for (int i = 0; i < kZoomCount; ++i)
        if (s_zoomTable[i] == zoom)
            return i;
    return -1;
}
