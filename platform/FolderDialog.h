// Lets the user pick a folder of the file system.
#pragma once

#include <QString>

class QWidget;

class CFolderDialog {
public:
    // Without an owner the application's main window owns the dialog.
    explicit CFolderDialog(QWidget* owner = nullptr);

    // Shows the folder browser with `path` (the current folder when empty) selected, and the
    // selected folder's path as status text. IDOK (1) with `path` the chosen folder, or
    // IDCANCEL (2) with `path` emptied.
    int DoModal();

    QWidget* owner = nullptr;
    QString title;  // resource string 1402
    QString path;
};
