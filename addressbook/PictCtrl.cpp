/*
 * Stands in for a dialog's picture control and paints a loaded picture, or a text when there is
 * none to draw. SubclassDlgItem puts the widget in the placeholder's position, LoadImage and
 * DeleteImage change the picture it owns, and each asks for a repaint. Painting goes through
 * RenderItem, which composes the whole item off screen.
 */
#include "addressbook/PictCtrl.h"

#include "addressbook/ImageData.h"
#include "platform/LxControlId.h"
#include "platform/LxDC.h"
#include "platform/LxResourceStrings.h"

#include <QPainter>

IMPLEMENT_DYNAMIC(CPictCtrl, CWnd)

namespace {
constexpr UINT IDS_NO_IMAGE = 6031;
}

CPictCtrl::CPictCtrl() : CWnd(this) {}

CPictCtrl::~CPictCtrl() = default;

BOOL CPictCtrl::SubclassDlgItem(int id, QWidget* dialog)
{
    QWidget* placeholder = dialog ? LxControlId::Find(dialog, id) : nullptr;
    if (!placeholder)
        return FALSE;
    setParent(dialog);
    LxControlId::Set(this, id);
    setGeometry(placeholder->geometry());
    stackUnder(placeholder);
    // Reparenting hides a widget, so visibility is set again. isHidden tells only of explicit
    // hiding, whereas isVisible would also be false while the dialog itself is not yet shown.
    setVisible(!placeholder->isHidden());
    // The placeholder goes last, as its geometry, stacking position and hidden state are read
    // above.
    delete placeholder;
    return TRUE;
}

BOOL CPictCtrl::LoadImage(const QString* path)
{
    auto image = std::make_unique<CImageData>();
    if (!image->LoadFromFile(path))
        return FALSE;
    m_pImage = std::move(image);
    update();
    return TRUE;
}

void CPictCtrl::DeleteImage()
{
    m_pImage.reset();
    update();
}

QImage CPictCtrl::RenderItem(QSize size) const
{
    QImage item(size, QImage::Format_RGB32);
    if (item.isNull())
        return item;
    item.fill(Qt::white);
    // A picture that loaded but whose data is of no drawable kind also gets the text.
    if (m_pImage && m_pImage->HasDrawableImage()) {
        LxDC dc = LxDC::ForImage(item, 96, 96);
        m_pImage->DrawFitted(&dc, LxRect(0, 0, size.width(), size.height()));
    } else {
        QPainter painter(&item);
        painter.setFont(font());
        painter.setPen(Qt::black);
        painter.drawText(item.rect(), Qt::AlignCenter | Qt::TextSingleLine,
                         LxResourceStrings::LoadString(IDS_NO_IMAGE));
    }
    return item;
}

void CPictCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), RenderItem(size()));
}
