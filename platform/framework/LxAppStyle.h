// The program's widget style: the platform's own, except that the tool bars' extension arrows
// are read with Qt's PNG reader named. The platform style adds them as files, and a reader left
// to find a file's format loads every image plug-in there is, with its libraries, first: at
// start-up, before the main window shows, that costs more than all the rest of the bars.
#pragma once

#include <QProxyStyle>

class LxAppStyle : public QProxyStyle {
public:
    // Over the style that `key` names (QStyleFactory's keys); the platform's default for none.
    explicit LxAppStyle(const QString& key = QString());

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
