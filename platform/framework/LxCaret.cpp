/*
 * Draws a blinking bar as a small child widget. Hide and Show change a count and leave the rest to
 * Update, which acts only when the visibility has to change and starts or stops the timer with it.
 * Blink and MoveTo set the phase that paintEvent reads.
 */
#include "platform/framework/LxCaret.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>

LxCaret::LxCaret(QWidget* owner, int width, int height) : QWidget(owner), m_timer(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    resize(qMax(1, width), qMax(1, height));
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers a whole on and off cycle, so 1000 ms gives a 500 ms phase. At zero or
    // below the interval stays 0, Update does not start the timer and the bar is steady.
    if (flash > 0)
        m_timer->setInterval(flash / 2);
    QObject::connect(m_timer, &QTimer::timeout, this, [this] { Blink(); });
    // An explicit hide keeps the caret from appearing along with its owner, in step with the count
    // starting at 1.
    QWidget::hide();
}

void LxCaret::Hide()
{
    ++m_hideCount;
    Update();
}

void LxCaret::Show()
{
    if (m_hideCount > 0)
        --m_hideCount;
    Update();
}

void LxCaret::MoveTo(const QPoint& point)
{
    move(point);
    m_phase = true;
    if (m_timer->isActive())
        m_timer->start();
    update();
}

void LxCaret::Update()
{
    const bool visible = m_hideCount == 0;
    if (visible == isVisible())
        return;
    m_phase = true;
    setVisible(visible);
    if (visible && m_timer->interval() > 0)
        m_timer->start();
    else
        m_timer->stop();
}

void LxCaret::Blink()
{
    m_phase = !m_phase;
    update();
}

void LxCaret::paintEvent(QPaintEvent*)
{
    if (!m_phase)
        return;
    QPainter painter(this);
    // Inverting keeps the caret visible on any colour and leaves no trace when it goes.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.fillRect(rect(), Qt::black);
}
