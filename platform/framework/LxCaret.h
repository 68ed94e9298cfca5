// The text caret, drawn by ourselves: a bar that inverts what lies under it and blinks at
// the desktop's cursor flash rate. It sits as a child over its window's client area and lets
// every mouse event through.
#pragma once

#include <QWidget>

class QTimer;

class LxCaret : public QWidget {
public:
    LxCaret(QWidget* owner, int width, int height);

    // Hidden callers stack: the caret shows only when every HideCaret has had its ShowCaret.
    void Hide();
    void Show();
    int HideCount() const { return m_hideCount; }
    // Whether the bar is currently drawn (shown and in the visible half of a blink).
    bool IsDrawn() const { return isVisible() && m_phase; }
    // Moving the caret restarts the blink with the bar drawn, so that it is seen where it lands.
    void MoveTo(const QPoint& point);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Blink();
    void Update();

    QTimer* m_timer;
    int m_hideCount = 1;  // a new caret is hidden
    bool m_phase = true;
};
