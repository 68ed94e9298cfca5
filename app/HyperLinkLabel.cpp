/*
 * Dresses up a label the dialog already owns and follows its events to give it link behaviour. A
 * lookup by id ends in SubclassLabel, which sets the looks and attaches; from then on WindowProc
 * turns mouse events into the hover and visited flags. A flag change runs ApplyColour, which asks
 * TextColour for the colour the flags call for.
 */
#include "app/HyperLinkLabel.h"

#include "platform/LxColor.h"
#include "platform/LxControlId.h"
#include "platform/LxResources.h"
#include "platform/framework/LxUrlOpener.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

IMPLEMENT_DYNAMIC(CHyperLinkLabel, CSubclassWnd)

namespace {
constexpr UINT kLinkHandCursor = 255;
}

BOOL CHyperLinkLabel::SubclassDlgItem(UINT id, QWidget* dialog)
{
    auto* label = qobject_cast<QLabel*>(LxControlId::Find(dialog, int(id)));
    return label ? SubclassLabel(label) : FALSE;
}

BOOL CHyperLinkLabel::SubclassLabel(QLabel* label)
{
    if (!label)
        return FALSE;
    m_label = label;
    m_font = label->font();
    m_font.setUnderline(true);
    label->setFont(m_font);
    if (!LxResources::LoadCursor(kLinkHandCursor, m_hCursor))
        m_hCursor = QCursor(Qt::PointingHandCursor);
    label->setCursor(m_hCursor);
    // Moves without a button pressed drive the hover look.
    label->setMouseTracking(true);
    Attach(label);
    ApplyColour();
    return TRUE;
}

COLORREF CHyperLinkLabel::TextColour() const
{
    if (m_bVisited)
        return m_clrVisited;
    return m_bHover ? m_clrHover : m_clrNormal;
}

BOOL CHyperLinkLabel::WindowProc(QEvent* event)
{
    // The base class handles the event first and its answer is passed on unchanged, so the link's
    // own handling does not swallow the event.
    const BOOL handled = CSubclassWnd::WindowProc(event);
    switch (event->type()) {
    case QEvent::MouseMove:
        OnMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::Leave:
        SetHover(FALSE);
        break;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Qt keeps sending the mouse to the label it was pressed on, so a release may fall
        // outside; the rectangle test lets the user drag away to cancel the click.
        if (mouse->button() == Qt::LeftButton && m_label && m_label->rect().contains(mouse->position().toPoint()))
            OnClicked();
        break;
    }
    default:
        break;
    }
    return handled;
}

void CHyperLinkLabel::OnMouseMove(const QPoint& point)
{
    if (!m_label)
        return;
    if (!m_bHover)
        SetHover(TRUE);
    else if (!m_label->rect().contains(point))
        SetHover(FALSE);
}

void CHyperLinkLabel::OnClicked()
{
    // An empty address opens nothing; a desktop that cannot open the address is not an error
    // the user could act on here.
    LxUrlOpener::Open(m_strUrl);
    m_bVisited = TRUE;
    ApplyColour();
}

void CHyperLinkLabel::SetHover(BOOL hover)
{
    // Mouse moves arrive in a stream; without this test a repeated state would set the palette and
    // repaint again.
    if (m_bHover == hover)
        return;
    m_bHover = hover;
    ApplyColour();
}

void CHyperLinkLabel::ApplyColour()
{
    if (!m_label)
        return;
    // The label draws no background of its own, so the dialog's shows through.
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, LxColor::ToQColor(TextColour()));
    m_label->setPalette(palette);
    m_label->update();
}
