#include "addressbook/ImportMessage.h"

#include "platform/LxFormat.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <QFileInfo>

namespace {

constexpr UINT IDS_IMPORT_BAD_FORMAT = 20301;
constexpr UINT IDS_IMPORT_TOO_LARGE = 20302;
constexpr UINT IDS_IMPORT_FAILED = 20303;

}  // namespace

void CImportMessage::CannotOpen()
{
    LxMessageBox::ShowId(CnStr::FileNotOpened, MB_OK | MB_ICONEXCLAMATION);
}

void CImportMessage::BadFormat(const QString& path, int line)
{
    const QString name = QFileInfo(path).fileName();
    if (line > 0) {
        LxMessageBox::ShowFormat(IDS_IMPORT_BAD_FORMAT, {name, QString::number(line)}, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The first line of the message alone.
    const QString text = LxResourceStrings::LoadString(IDS_IMPORT_BAD_FORMAT).section(QLatin1Char('\n'), 0, 0);
    LxMessageBox::Show(LxFormat::Message(text, {name}), MB_OK | MB_ICONEXCLAMATION, IDS_IMPORT_BAD_FORMAT);
}

void CImportMessage::TooLarge(const QString& path)
{
    LxMessageBox::ShowFormat(IDS_IMPORT_TOO_LARGE, {QFileInfo(path).fileName()}, MB_OK | MB_ICONEXCLAMATION);
}

void CImportMessage::NotImported(const QString& reason)
{
    LxMessageBox::ShowFormat(IDS_IMPORT_FAILED, {reason}, MB_OK | MB_ICONEXCLAMATION);
}
