#include "layout/BkgrTheme.h"

#include "layout/LayoutSheet.h"
#include "platform/LxBkgrThemeLibrary.h"
#include "platform/LxCodePage.h"
#include "platform/LxDC.h"
#include "platform/LxResources.h"

#include <QComboBox>
#include <QVariant>

#include <memory>

namespace {

constexpr UINT kStringNormalFormat = 1255;
constexpr int kCentreX = 0x10, kRight = 0x20, kCentreY = 0x100, kBottom = 0x200;
constexpr int kTextCapacity = 259;

// Longer texts that contain a shorter one come first.
const std::pair<const char16_t*, const char16_t*> kInchToMetric[] = {
    {u"2.4\"", u"62 mm"}, {u"1-1/4\"", u"3 cm"}, {u"1.1\"", u"29 mm"},  {u"0.9\"", u"23 mm"}, {u"0.47\"", u"12 mm"},
    {u"1.9\"", u"5 cm"},  {u"0.94\"", u"24 mm"}, {u"4\"", u"102 mm"}, {u"2\"", u"5 cm"},
};

}  // namespace

void CBkgrTheme::SelectThemeSet(const CLayoutSheet* sheet)
{
    if (!sheet) {
        m_nThemeSet = 4;
        return;
    }
    if (sheet->IsMedia04Model5() || sheet->IsMedia04Model7() || sheet->IsMedia04Model8())
        m_nThemeSet = -1;
    else
        m_nThemeSet = sheet->IsMedia04Model0or4() ? 3 : 4;
}

QString CBkgrTheme::GetThemeText(int id) const
{
    char buffer[kTextCapacity + 1] = {};
    BkgrTheme_GetText(id, buffer, kTextCapacity);
    QString text = LxCodePage::ToUnicode(QByteArrayView(buffer, qstrnlen(buffer, kTextCapacity))).left(kTextCapacity);
    for (const auto& [inch, metric] : kInchToMetric)
        text.replace(QString::fromUtf16(inch), QString::fromUtf16(metric));
    return text;
}

int CBkgrTheme::FillComboBox(QComboBox* combo, int selectedId) const
{
    if (!combo)
        return 0;
    combo->clear();
    combo->addItem(LxResources::LoadString(kStringNormalFormat), 0);
    if (m_nThemeSet >= 0) {
        const int count = BkgrTheme_GetCount(m_nThemeSet);
        for (int i = 0; i < count; ++i) {
            const int id = BkgrTheme_GetThemeID(m_nThemeSet, i);
            const QString name = GetThemeText(id);
            if (!name.isEmpty())
                combo->addItem(name, id);
        }
    }
    int selected = 0;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toInt() == selectedId)
            selected = i;
    combo->setCurrentIndex(selected);
    return selected;
}

POINT GetBkgrThemeDrawOrigin(int id)
{
    RECT draw;
    if (!BkgrTheme_GetDrawRect(id, &draw))
        return POINT(0, 0);
    return POINT(draw.left, draw.top);
}

POINT GetBkgrThemeLabelOffset(int id, const RECT& label)
{
    RECT inside;
    if (!BkgrTheme_GetInsideRect(id, &inside))
        return POINT(0, 0);
    const int flags = BkgrTheme_GetThemeFlag(id);
    const int64_t dx = int64_t(inside.Width()) - label.Width(), dy = int64_t(inside.Height()) - label.Height();
    int64_t x = (flags & kCentreX) ? dx / 2 : (flags & kRight) ? dx : 0;
    int64_t y = (flags & kCentreY) ? dy / 2 : (flags & kBottom) ? dy : 0;
    if (x < 0 || y < 0) {
        RECT draw;
        if (!BkgrTheme_GetDrawRect(id, &draw))
            draw = RECT();
        if (x < 0)
            x = std::max<int64_t>(x, draw.left);
        if (y < 0)
            y = std::max<int64_t>(y, draw.top);
    }
    return POINT(LONG(x), LONG(y));
}

void DrawBkgrTheme(LxDC* pDC, int id, const RECT* label, const RECT* clip, COLORREF color)
{
    if (!pDC)
        return;
    // A repaint inside the label shows no theme.
    if (label && clip && label->PtInRect(POINT(clip->left, clip->top)) && label->PtInRect(POINT(clip->right, clip->bottom)))
        return;
    RECT draw;
    if (!BkgrTheme_GetDrawRect(id, &draw))
        return;
    if (label) {
        const POINT offset = GetBkgrThemeLabelOffset(id, *label);
        draw.OffsetRect(-offset.x, -offset.y);
    }
    if (clip) {
        RECT meet;
        if (!meet.IntersectRect(draw, *clip))
            return;
    }
    const std::unique_ptr<QImage, void (*)(QImage*)> bitmap(BkgrTheme_GetBitmap(id, color), &BkgrTheme_DeleteBitmap);
    if (!bitmap || bitmap->isNull())
        return;
    pDC->TransparentBlt(draw.left, draw.top, draw.Width(), draw.Height(), *bitmap, 0, 0, bitmap->width(), bitmap->height(),
                        color);
}
