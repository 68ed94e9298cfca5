// Every message the program shows to the user goes through here, so that tests can see
// which message appeared and answer it.
#pragma once

#include "platform/LxTypes.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

struct LxMessage {
    UINT id = 0;       // resource string number, 0 for a composed text
    QString text;      // the text as shown
    UINT type = MB_OK; // MB_ button and icon flags
};

class LxMessageBox {
public:
    using Handler = std::function<int(const LxMessage&)>;

    // Shows the text; returns the button pressed (IDOK, IDCANCEL, IDYES, ...).
    static int Show(const QString& text, UINT type = MB_OK, UINT id = 0, QWidget* parent = nullptr);
    // Shows resource string `id`.
    static int ShowId(UINT id, UINT type = MB_OK, QWidget* parent = nullptr);
    // Shows resource string `id` with "%1".."%9" replaced by the arguments.
    static int ShowFormat(UINT id, const QStringList& args, UINT type = MB_OK, QWidget* parent = nullptr);

    // Replaces how messages are shown (tests); returns the previous handler. An empty handler
    // restores the dialog.
    static Handler SetHandler(Handler handler);

    // The boxes' title: the program's name (the application name until one is set).
    static void SetTitle(const QString& title);
    static QString Title();
};

// Shows resource string `id` with the exclamation icon and nothing else.
void MessageBoxFromStringId(UINT id);
