/*
 * Shows a file dialog, or hands the request to a replaceable handler, with one LxFileRequest
 * serving as both question and answer. Ask looks for a handler first, so a handler can answer even
 * without a graphical application, and otherwise builds a Qt dialog from the request's fields.
 * Whenever the dialog path returns false, it leaves the request unchanged.
 */
#include "platform/LxFilePrompt.h"

#include "platform/LxReplaceable.h"

#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QUrl>

namespace {

QWidget* TopMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(w))
            return w;
    }
    return nullptr;
}

bool showFileDialog(LxFileRequest& request, QWidget* parent)
{
    // A plain QCoreApplication cannot show widgets. The cast also gives null when there is no
    // application object.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QFileDialog dialog(parent ? parent : TopMainWindow(), request.title);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    if (request.filterIndex >= 0 && request.filterIndex < request.filters.size())
        dialog.selectNameFilter(request.filters.at(request.filterIndex));
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    if (!request.places.isEmpty()) {
        QList<QUrl> places;
        for (const QString& place : request.places)
            places << QUrl::fromLocalFile(place);
        // The dialog's own places follow the requested ones, leaving out those the request already
        // named.
        for (const QUrl& url : dialog.sidebarUrls()) {
            if (!places.contains(url))
                places << url;
        }
        dialog.setSidebarUrls(places);
    }
    // This comes after setDirectory, so that a proposed name with its own folder decides where the
    // dialog starts.
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    request.fileName = chosen.first();
    return true;
}

}  // namespace

bool LxFilePrompt::Ask(LxFileRequest& request, QWidget* parent)
{
    if (const Handler& handler = LxReplaceable<Handler, LxFilePrompt>::Get())
        return handler(request);
    return showFileDialog(request, parent);
}

LxFilePrompt::Handler LxFilePrompt::SetHandler(Handler h)
{
    return LxReplaceable<Handler, LxFilePrompt>::Replace(std::move(h));
}
