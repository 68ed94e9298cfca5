#include "platform/framework/IconButton.h"

#include "platform/LxColor.h"
#include "platform/LxControlId.h"
#include "platform/LxImageList.h"
#include "resources/LxResourceAbi.h"
#include "platform/LxSysColor.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/PropertyPage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QVariant>

#include <algorithm>

IMPLEMENT_DYNAMIC(CIconButton, CWnd)

namespace {

// The template style the dialog builder keeps on each control.
const char* const kTemplateStyle = "lxControlStyle";

DWORD TemplateStyle(const QWidget* w)
{
    return w ? DWORD(w->property(kTemplateStyle).toUInt()) : 0;
}

bool StartsControlGroup(const QWidget* w)
{
    if (auto* button = dynamic_cast<const CIconButton*>(w))
        return button->GetStyle() & WS_GROUP;
    return TemplateStyle(w) & LxControlStyle::Group;
}

bool IsRadioControl(const QWidget* w)
{
    if (auto* button = dynamic_cast<const CIconButton*>(w))
        return button->OnGetDlgCode() & DLGC_RADIOBUTTON;
    return qobject_cast<const QRadioButton*>(w) != nullptr;
}

void UncheckRadio(QWidget* w)
{
    if (auto* button = dynamic_cast<CIconButton*>(w)) {
        button->SetCheck(0);
        return;
    }
    auto* radio = static_cast<QRadioButton*>(w);
    // An exclusive group would keep its checked button checked.
    QButtonGroup* group = radio->group();
    const bool exclusive = group && group->exclusive();
    const bool autoExclusive = radio->autoExclusive();
    if (exclusive)
        group->setExclusive(false);
    radio->setAutoExclusive(false);
    radio->setChecked(false);
    radio->setAutoExclusive(autoExclusive);
    if (exclusive)
        group->setExclusive(true);
}

QColor Opaque(COLORREF c, int alpha = 255)
{
    QColor q = LxColor::ToQColor(c);
    q.setAlpha(alpha);
    return q;
}

void Draw3dRect(QPainter& p, const LxRect& r, COLORREF topLeft, COLORREF bottomRight)
{
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    p.fillRect(QRect(r.left, r.top, r.Width() - 1, 1), Opaque(topLeft));
    p.fillRect(QRect(r.left, r.top, 1, r.Height() - 1), Opaque(topLeft));
    p.fillRect(QRect(r.right - 1, r.top, 1, r.Height()), Opaque(bottomRight));
    p.fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), Opaque(bottomRight));
}

QString WithoutMnemonics(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

}  // namespace

CIconButton::CIconButton(QWidget* parent)
    : QAbstractButton(parent), CWnd(this), m_clrText(GetSysColor(COLOR_BTNTEXT)), m_clrFace(GetSysColor(COLOR_BTNFACE))
{
    // The check state is ours; Qt's toggling would fight it.
    setCheckable(false);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        OnClicked();
        if (CWnd* parent = CWnd::FromWidgetOrParent(parentWidget()))
            parent->SendMessage(WM_COMMAND, MAKELONG(WORD(GetDlgCtrlID()), WORD(BN_CLICKED)), LPARAM(GetSafeHwnd()));
    });
}

BOOL CIconButton::SubclassDlgItem(UINT id, QWidget* dialog)
{
    auto* original = qobject_cast<QAbstractButton*>(LxControlId::Find(dialog, int(id)));
    if (!original)
        return FALSE;
    const DWORD templateStyle = TemplateStyle(original);
    DWORD style = BS_PUSHBUTTON;
    if (qobject_cast<QRadioButton*>(original))
        style = BS_AUTORADIOBUTTON;
    else if (auto* check = qobject_cast<QCheckBox*>(original))
        style = check->isTristate() ? BS_AUTO3STATE : BS_AUTOCHECKBOX;
    else if (auto* push = qobject_cast<QPushButton*>(original); push && push->isDefault())
        style = BS_DEFPUSHBUTTON;
    if (templateStyle & LxControlStyle::Centre)
        style |= BS_CENTER;
    else if (templateStyle & LxControlStyle::Right)
        style |= BS_RIGHT;
    if (templateStyle & LxControlStyle::MultiLine)
        style |= BS_MULTILINE;
    if (templateStyle & LxControlStyle::Group)
        style |= WS_GROUP;
    if (original->focusPolicy() & Qt::TabFocus)
        style |= WS_TABSTOP;

    setParent(dialog);
    LxControlId::Set(this, int(id));
    setObjectName(original->objectName());
    setProperty(kTemplateStyle, original->property(kTemplateStyle));
    setText(original->text());
    setToolTip(original->toolTip());
    setGeometry(original->geometry());
    setEnabled(original->isEnabled());
    setFocusPolicy(original->focusPolicy());
    stackUnder(original);
    QWidget::setTabOrder(original, this);
    if (auto* check = qobject_cast<QCheckBox*>(original))
        m_nCheck = BYTE(check->checkState() == Qt::Checked ? 1 : check->checkState() == Qt::PartiallyChecked ? 2 : 0);
    else if (original->isChecked())
        m_nCheck = 1;
    setVisible(!original->isHidden());
    delete original;
    PreSubclassWindow(style);
    return TRUE;
}

void CIconButton::PreSubclassWindow(DWORD originalStyle)
{
    m_dwOrgStyle = originalStyle;
    const DWORD type = originalStyle & BS_TYPEMASK;
    m_bCheckType = (type >= BS_CHECKBOX && type <= BS_AUTO3STATE) || type == BS_AUTORADIOBUTTON;
    m_dwStyle = (originalStyle & ~DWORD(0xCF)) | BS_OWNERDRAW;
}

BOOL CIconButton::SetImage(const LxImageList* imageList, int index)
{
    m_bHasImage = 0;
    m_pImageList = nullptr;
    m_nImage = 0;
    m_sizeImage = {};
    if (imageList && index >= 0 && index < imageList->GetImageCount()) {
        m_sizeImage = imageList->GetImageSize();
        m_pImageList = imageList;
        m_nImage = index;
        m_bHasImage = 1;
    }
    update();
    return TRUE;
}

bool CIconButton::IsRadioType() const
{
    const DWORD type = m_dwOrgStyle & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

void CIconButton::SetCheck(int check)
{
    m_nCheck = BYTE(check);
    if (IsRadioType() && check) {
        m_dwStyle |= WS_TABSTOP;
        setFocusPolicy(Qt::StrongFocus);
    } else if (IsRadioType()) {
        m_dwStyle &= ~WS_TABSTOP;
        setFocusPolicy(Qt::ClickFocus);
    }
    UpdateRadioGroup();
    update();
}

void CIconButton::OnClicked()
{
    if (!m_bCheckType)
        return;
    if (IsRadioType()) {
        m_nCheck = 1;
        m_dwStyle |= WS_TABSTOP;
        setFocusPolicy(Qt::StrongFocus);
    } else {
        m_nCheck = m_nCheck ? 0 : 1;
    }
    UpdateRadioGroup();
    update();
}

UINT CIconButton::OnGetDlgCode() const
{
    const DWORD type = m_dwOrgStyle & BS_TYPEMASK;
    if (type == BS_DEFPUSHBUTTON)
        return DLGC_DEFPUSHBUTTON;
    if (IsRadioType())
        return DLGC_RADIOBUTTON;
    return DLGC_BUTTON;
}

void CIconButton::UpdateRadioGroup()
{
    if ((m_dwOrgStyle & BS_TYPEMASK) != BS_AUTORADIOBUTTON || m_nCheck != 1 || !parentWidget())
        return;
    QList<QWidget*> siblings;
    for (QObject* o : parentWidget()->children())
        if (o->isWidgetType())
            siblings << static_cast<QWidget*>(o);
    const qsizetype self = siblings.indexOf(this);
    // Backwards to the control that starts the group, then forwards to the next group.
    if (!(m_dwStyle & WS_GROUP)) {
        for (qsizetype i = self - 1; i >= 0; --i) {
            QWidget* w = siblings[i];
            if (!IsRadioControl(w))
                break;
            UncheckRadio(w);
            if (StartsControlGroup(w))
                break;
        }
    }
    for (qsizetype i = self + 1; i < siblings.size(); ++i) {
        QWidget* w = siblings[i];
        if (StartsControlGroup(w) || !IsRadioControl(w))
            break;
        UncheckRadio(w);
    }
}

void CIconButton::OnFocusClick()
{
    if (!IsRadioType())
        return;
    if (CWnd* parent = CWnd::FromWidgetOrParent(parentWidget())) {
        OnClicked();
        parent->SendMessage(WM_COMMAND, MAKELONG(WORD(GetDlgCtrlID()), WORD(BN_CLICKED)), LPARAM(GetSafeHwnd()));
    }
}

UINT CIconButton::CurrentState() const
{
    UINT state = 0;
    if (isDown())
        state |= ODS_SELECTED;
    if (!isEnabled())
        state |= ODS_DISABLED;
    if (hasFocus())
        state |= ODS_FOCUS;
    return state;
}

void CIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    DrawItem(painter, LxRect(0, 0, width(), height()), CurrentState());
}

void CIconButton::enterEvent(QEnterEvent* event)
{
    if (!m_bHover) {
        m_bHover = 1;
        update();
    }
    QAbstractButton::enterEvent(event);
}

void CIconButton::leaveEvent(QEvent* event)
{
    m_bHover = 0;
    update();
    QAbstractButton::leaveEvent(event);
}

void CIconButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    // Activating the window or closing a menu gives focus back without the user moving it.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        OnFocusClick();
}

void CIconButton::DrawItem(QPainter& painter, LxRect r, UINT state)
{
    if (m_wFace & FaceGradientOutline)
        DrawGradientFace(painter, r, state, TRUE);
    else if (m_wFace & FaceGradient)
        DrawGradientFace(painter, r, state, FALSE);
    else if (m_wFace & FaceSilver)
        DrawPlainFace(painter, r, state, TRUE);
    else
        DrawThemedFace(painter, r, state);

    const QString caption = text();
    const bool hasCaption = (m_wFace & FaceCaption) && !caption.isEmpty();
    LxRect image(0, 0, m_sizeImage.cx, m_sizeImage.cy);
    image.OffsetRect(r.left + (r.Width() - m_sizeImage.cx) / 2, r.top + (r.Height() - m_sizeImage.cy) / 2);

    if (hasCaption && m_bHasImage) {
        const DWORD vertical = m_dwOrgStyle & BS_VCENTER;
        if (vertical == BS_TOP) {
            const LONG down = (r.bottom - 1) - image.bottom;
            if (down > 0)
                image.OffsetRect(0, down);
            r.bottom = std::min(r.bottom, image.top - 1);
        } else if (vertical == BS_BOTTOM) {
            LONG up = 0;
            if (m_wFace & FaceSilver)
                up = m_sizeImage.cy / 2 - (r.top + 1);
            else
                up = image.top - (r.top + 1);
            if (up > 0)
                image.OffsetRect(0, -up);
            r.top = std::min(image.bottom + 1, r.bottom);
        } else {
            const LONG left = image.left - (r.left + 5);
            if (left > 0)
                image.OffsetRect(-left, 0);
            r.left = std::min(image.right + 5, r.right);
        }
    }
    if (m_bHasImage)
        DrawIcon(painter, image, state);
    if (hasCaption)
        DrawText(painter, r, caption, state);
}

void CIconButton::DrawThemedFace(QPainter& painter, LxRect& r, UINT state)
{
    const bool onPage = dynamic_cast<CPropertyPage*>(parentWidget()) != nullptr;
    const COLORREF face = GetSysColor(onPage ? COLOR_WINDOW : COLOR_BTNFACE);
    const COLORREF light = GetSysColor(onPage ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const QRect area(r.left, r.top, r.Width(), r.Height());

    const bool checked = m_bCheckType && m_nCheck;
    if (checked && !m_bHover) {
        if (state & ODS_FOCUS) {
            painter.fillRect(area, Opaque(GetSysColor(COLOR_GRADIENTACTIVECAPTION)));
        } else {
            // The halftone of face and light that marks a checked button.
            painter.fillRect(area, Opaque(face));
            painter.fillRect(area, QBrush(Opaque(light), Qt::Dense4Pattern));
        }
    } else {
        painter.fillRect(area, Opaque(face));
    }

    if ((state & ODS_SELECTED) || checked) {
        Draw3dRect(painter, r, shadow, light);
        r.left += 3;
        r.top += 3;
        r.right -= 1;
        r.bottom -= 1;
    } else {
        if (m_bHover)
            Draw3dRect(painter, r, light, shadow);
        r.DeflateRect(2, 2);
        if ((state & ODS_FOCUS) && !m_bHover) {
            QPen dotted(Opaque(GetSysColor(COLOR_BTNTEXT)), 0, Qt::DotLine);
            painter.save();
            painter.setPen(dotted);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
            painter.restore();
        }
    }
}

void CIconButton::DrawGradientFace(QPainter& painter, const LxRect& r, UINT state, BOOL outline)
{
    painter.fillRect(rect(), Opaque(m_clrFace));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF shape(0, 0, r.Width() - 1, r.Height() - 1);
    QPainterPath path;
    if (m_wFace & FaceEllipse)
        path.addEllipse(shape);
    else
        path.addRoundedRect(shape, 3, 3);

    QLinearGradient gradient(shape.topLeft(), shape.bottomLeft());
    gradient.setColorAt(0, Opaque(GetSysColor(COLOR_BTNFACE)));
    gradient.setColorAt(0.9, Opaque(GetSysColor(COLOR_BTNFACE)));
    gradient.setColorAt(1, Opaque(GetSysColor(COLOR_BTNSHADOW)));
    painter.fillPath(path, gradient);

    const int alpha = ((state & ODS_SELECTED) || (m_bCheckType && m_nCheck)) ? 255 : m_bHover ? 128 : 0;
    if (alpha)
        painter.fillPath(path, Opaque(GetSysColor(COLOR_BTNHIGHLIGHT), alpha));
    if (outline)
        painter.strokePath(path, QPen(Opaque(GetSysColor(COLOR_BTNSHADOW)), 1.5));
    painter.restore();
}

void CIconButton::DrawPlainFace(QPainter& painter, const LxRect& r, UINT state, BOOL outline)
{
    painter.fillRect(rect(), Opaque(GetSysColor(COLOR_BTNFACE)));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF shape(0, 0, r.Width() - 1, r.Height() - 1);
    QPainterPath path;
    path.addRoundedRect(shape, 3, 3);

    QLinearGradient gradient(shape.topLeft(), shape.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgba(0xFFF5F5F5));
    gradient.setColorAt(1, QColor::fromRgba(0xFFD7D7D7));
    painter.fillPath(path, gradient);

    const int alpha = ((state & ODS_SELECTED) || (m_bCheckType && m_nCheck)) ? 255
                      : (m_bHover || (state & ODS_FOCUS))                    ? 128
                                                                              : 0;
    if (alpha)
        painter.fillPath(path, Opaque(GetSysColor(COLOR_BTNHIGHLIGHT), alpha));
    if (outline)
        painter.strokePath(path, QPen(Opaque(GetSysColor(COLOR_BTNSHADOW)), 1.5));
    painter.restore();
}

void CIconButton::DrawIcon(QPainter& painter, const LxRect& imageRect, UINT state)
{
    if (!m_pImageList)
        return;
    const QImage image = m_pImageList->GetImage(m_nImage);
    if ((state & (ODS_DISABLED | ODS_GRAYED)) || m_nCheck == 2) {
        QStyleOption option;
        option.initFrom(this);
        const QPixmap disabled = style()->generatedIconPixmap(QIcon::Disabled, QPixmap::fromImage(image), &option);
        painter.drawPixmap(imageRect.left, imageRect.top, disabled);
        return;
    }
    m_pImageList->Draw(painter, m_nImage, QPoint(imageRect.left, imageRect.top));
}

void CIconButton::DrawText(QPainter& painter, const LxRect& r, const QString& text, UINT state)
{
    painter.save();
    painter.setPen(Opaque(m_clrText));
    const QFontMetrics metrics(painter.font());
    const bool plain = m_dwOrgStyle & BS_BITMAP;
    const int textWidth = metrics.horizontalAdvance(plain ? text : WithoutMnemonics(text));
    const int lineHeight = metrics.height();
    const int estimate = textWidth / std::max<LONG>(1, r.Width()) + 1;
    const DWORD horizontal = m_dwStyle & BS_CENTER;
    const bool disabled = state & ODS_DISABLED;

    if ((m_dwStyle & BS_MULTILINE) || (!disabled && estimate > 1)) {
        const int fit = std::max<int>(1, r.Height() / std::max(1, lineHeight));
        const int lines = std::min(fit, estimate);
        const int height = lines * lineHeight;
        const QRect box(r.left, r.top + (r.Height() - height) / 2, r.Width(), height);
        int flags = Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
        flags |= horizontal == BS_CENTER ? Qt::AlignHCenter : horizontal == BS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
        if (disabled)
            painter.setPen(Opaque(GetSysColor(COLOR_GRAYTEXT)));
        painter.drawText(box, flags, text);
        painter.restore();
        return;
    }

    int x = r.left;
    if (horizontal == BS_CENTER)
        x = r.left + std::max<LONG>(0, (r.Width() - textWidth) / 2);
    else if (horizontal == BS_RIGHT && textWidth < r.Width())
        x = r.right - textWidth;
    int y = r.top + std::max<LONG>(0, (r.Height() - lineHeight) / 2);
    if ((m_wFace & FaceSilver) && (m_dwOrgStyle & BS_VCENTER) == BS_BOTTOM)
        y = r.top;
    const QRect line(x, y, std::max(textWidth, 1) + 1, lineHeight);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | (plain ? 0 : Qt::TextShowMnemonic);
    if (disabled) {
        // Embossed, as disabled captions are drawn.
        painter.setPen(Opaque(GetSysColor(COLOR_BTNHIGHLIGHT)));
        painter.drawText(line.translated(1, 1), flags, text);
        painter.setPen(Opaque(GetSysColor(COLOR_BTNSHADOW)));
    }
    painter.drawText(line, flags, text);
    painter.restore();
}
