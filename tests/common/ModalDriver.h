// Acts on the next modal dialog once its event loop runs, the way a user would. A dialog the
// action leaves open is a failure, and is closed so that the test does not hang.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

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
        QPointer<QDialog> shown = dynamic_cast<QDialog*>(QApplication::activeModalWidget());
        auto closed = std::make_shared<bool>(false);
        if (shown)
            QObject::connect(shown, &QDialog::finished, shown, [closed] { *closed = true; }, Qt::SingleShotConnection);
        action(dialog);
        QTimer::singleShot(5000, [shown, closed] {
            if (shown && !*closed) {
                ADD_FAILURE() << "the dialog stayed open";
                shown->done(QDialog::Rejected);
            }
        });
    });
    timer->start();
}
