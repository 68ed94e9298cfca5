// Acts on the next modal dialog once its event loop runs, the way a user would.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

template <typename Dialog>
void WhenModalShows(std::function<void(Dialog*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action]() {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}
