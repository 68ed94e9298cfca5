/*
 * Shows messages and returns the Windows-style number of the button pressed. ShowId and ShowFormat
 * load their text first and then go through Show, which gives the message to an installed handler
 * or, without one, to the dialog. The handler and the title are shared by the whole program.
 */
#include "platform/LxMessageBox.h"

#include "platform/LxFormat.h"
#include "platform/LxReplaceable.h"
#include "platform/LxResourceStrings.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QString& boxTitle()
{
    static QString title;
    return title;
}

int showDialog(const LxMessage& m, QWidget* parent)
{
    // Widgets need a QApplication. Without one no box appears and the answer is the cautious one:
    // IDCANCEL, or IDOK when OK was the only button.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return (m.type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    QMessageBox box(parent);
    box.setWindowTitle(LxMessageBox::Title());
    box.setText(m.text);
    switch (m.type & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct B { QMessageBox::StandardButton b; int id; };
    std::vector<B> buttons;
    switch (m.type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}}; break;
    case MB_YESNOCANCEL: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const B& b : buttons) all |= b.b;
    box.setStandardButtons(all);
    // The default-button bits hold a zero-based position once shifted: MB_DEFBUTTON2 is 0x100 and
    // gives 1. The limit keeps the index inside the list, so MB_DEFBUTTON3 on a two-button box
    // selects the second.
    const size_t def = std::min<size_t>((m.type & MB_DEFMASK) >> 8, buttons.size() - 1);
    box.setDefaultButton(buttons[def].b);
    const int r = box.exec();
    // exec() reports Qt's button value, which the same table turns back into the ID the callers
    // compare with.
    for (const B& b : buttons)
        if (r == b.b) return b.id;
    return (m.type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
}

}  // namespace

int LxMessageBox::Show(const QString& text, UINT type, UINT id, QWidget* parent)
{
    LxMessage m{id, text, type};
    // An installed handler replaces the dialog entirely, and its return value reaches the caller
    // unchanged.
    if (const Handler& handler = LxReplaceable<Handler, LxMessageBox>::Get())
        return handler(m);
    return showDialog(m, parent);
}

int LxMessageBox::ShowId(UINT id, UINT type, QWidget* parent)
{
    return Show(LxResourceStrings::LoadString(id), type, id, parent);
}

void MessageBoxFromStringId(UINT id)
{
    LxMessageBox::ShowId(id, MB_ICONEXCLAMATION);
}

int LxMessageBox::ShowFormat(UINT id, const QStringList& args, UINT type, QWidget* parent)
{
    return Show(LxFormat::Message(LxResourceStrings::LoadString(id), args), type, id, parent);
}

LxMessageBox::Handler LxMessageBox::SetHandler(Handler h)
{
    return LxReplaceable<Handler, LxMessageBox>::Replace(std::move(h));
}

void LxMessageBox::SetTitle(const QString& title)
{
    boxTitle() = title;
}

QString LxMessageBox::Title()
{
    // Read anew for each dialog, so a title set later shows from the next box on.
    return boxTitle().isEmpty() ? QApplication::applicationDisplayName() : boxTitle();
}
