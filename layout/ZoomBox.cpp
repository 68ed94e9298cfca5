#include "layout/ZoomBox.h"

#include "platform/LxFormat.h"
#include "platform/LxResources.h"
#include "platform/framework/DialogHelpers.h"

IMPLEMENT_DYNAMIC(CZoomBox, CWnd)

namespace {

constexpr UINT kStringPercent = 1254;  // "%d %%"
constexpr UINT kStringActual = 1302;   // "1:1"
constexpr UINT kStringFit = 1263;      // "Fit"

}  // namespace

const int CZoomBox::s_zoomTable[kZoomCount] = {250, 500, 750, 1000, 1250, 1500, 1750, 2000, 3000, 4000, 1, -1};

CZoomBox::CZoomBox(QWidget* parent) : QComboBox(parent), CWnd(this)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void CZoomBox::FillZoomList()
{
    clear();
    const QString percent = LxResources::LoadString(kStringPercent);
    for (int zoom : s_zoomTable) {
        QString text;
        if (zoom == 1)
            text = LxResources::LoadString(kStringActual);
        else if (zoom == -1)
            text = LxResources::LoadString(kStringFit);
        else
            text = LxFormat::Sprintf(percent, {zoom / 10});
        addItem(text, zoom);
    }
    SetComboDroppedWidth(this);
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
