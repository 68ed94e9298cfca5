/*
 * Builds the tool bar extension arrows from the PNG pictures embedded in Qt and passes requests
 * for other standard icons to the base style. The override picks a set of file names by
 * orientation and reading direction, and ArrowIcon decodes that set into one icon of several
 * sizes.
 */
#include "platform/framework/LxAppStyle.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QStyleOption>

namespace {

// The pictures the platform style takes for the arrows, smallest first.
QIcon ArrowIcon(std::initializer_list<const char*> names)
{
    QIcon icon;
    for (const char* name : names) {
        QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/") + QLatin1String(name), "png");
        // With detection off the reader keeps to the named format and does not try other handlers
        // on the content.
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        // A picture that cannot be read is skipped; if none loads, the icon stays null.
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace

LxAppStyle::LxAppStyle(const QString& key) : QProxyStyle(key)
{
}

QIcon LxAppStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    if (standardIcon == SP_ToolBarHorizontalExtensionButton) {
        // Without a style option the application's own direction decides.
        const Qt::LayoutDirection direction = option ? option->direction : QGuiApplication::layoutDirection();
        if (direction == Qt::RightToLeft)
            return ArrowIcon({"toolbar-ext-h-rtl-8.png", "toolbar-ext-h-rtl-16.png", "toolbar-ext-h-rtl-32.png"});
        return ArrowIcon({"toolbar-ext-h-8.png", "toolbar-ext-h-16.png", "toolbar-ext-h-32.png"});
    }
    if (standardIcon == SP_ToolBarVerticalExtensionButton)
        return ArrowIcon({"toolbar-ext-v-5.png", "toolbar-ext-v-10.png", "toolbar-ext-v-20.png"});
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}
