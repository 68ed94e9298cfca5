/*
 * Shows a Qt folder browser and answers the choice through path and the return code. The
 * constructor settles owner and title, and both can be changed until DoModal reads them. DoModal
 * first makes path usable, then builds the dialog with a status label, preselects the start folder
 * and runs it. With IDCANCEL path is empty; with IDOK it is a cleaned path within the limits.
 */
#include "platform/FolderDialog.h"

#include "platform/PathHelpers.h"
#include "platform/LxResourceStrings.h"
#include "platform/LxTypes.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>

namespace {

constexpr UINT IDS_FOLDER_TITLE = 1402;

QWidget* MainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(w))
            return w;
    }
    return nullptr;
}

// The title is a label text with a mnemonic; the window caption shows it without one.
QString WithoutMnemonic(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The character after an ampersand is copied as it stands: "&Folder" gives "Folder" and "A
        // && B" gives "A & B". An ampersand at the very end stays.
        if (text.at(i) == u'&' && i + 1 < text.size())
            ++i;
        out += text.at(i);
    }
    return out;
}

}  // namespace

CFolderDialog::CFolderDialog(QWidget* ownerWindow)
    : owner(ownerWindow ? ownerWindow : MainWindow()), title(LxResourceStrings::LoadString(IDS_FOLDER_TITLE))
{
}

int CFolderDialog::DoModal()
{
    if (path.isEmpty() || !IsPathWithinLimits(path))
        path = QDir::currentPath();

    QFileDialog dialog(owner, WithoutMnemonic(title));
    dialog.setObjectName(QStringLiteral("CFolderDialog"));
    // The status label below goes into the dialog's own grid layout, which only the Qt-drawn
    // dialog displays.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setLabelText(QFileDialog::FileName, title);

    auto* status = new QLabel(&dialog);
    status->setObjectName(QStringLiteral("statusText"));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(status, grid->rowCount(), 0, 1, grid->columnCount());
    QObject::connect(&dialog, &QFileDialog::currentChanged, status, [status](const QString& selected) {
        status->setText(QDir::toNativeSeparators(selected));
    });

    // The start folder is selected inside its parent, so that accepting at once picks it.
    const QFileInfo start(path);
    const QDir parent = start.absoluteDir();
    // The root has no parent to be selected in, so it is opened directly, as is a path that is no
    // folder.
    if (start.isDir() && !start.isRoot() && parent.exists()) {
        dialog.setDirectory(parent);
        dialog.selectFile(start.absoluteFilePath());
    } else {
        dialog.setDirectory(path);
    }
    status->setText(QDir::toNativeSeparators(start.absoluteFilePath()));

    if (dialog.exec() != QDialog::Accepted) {
        path.clear();
        return IDCANCEL;
    }
    const QStringList chosen = dialog.selectedFiles();
    const QString folder = chosen.isEmpty() ? QString() : QDir::cleanPath(chosen.first());
    // An unusable choice ends like a cancel, so callers need to test only the return code.
    if (folder.isEmpty() || !IsPathWithinLimits(folder)) {
        path.clear();
        return IDCANCEL;
    }
    path = folder;
    return IDOK;
}
