/*
 * Builds the texts shown when a contact import fails and puts them up as message boxes with an OK
 * button. Texts come from string resources, and their placeholders are filled with the file's
 * name, a line number or a reason. For a bound that was passed, BoundDetail picks the resource by
 * the bound's kind and its result becomes a second line under the general too-large message. The
 * functions keep no state, so they can be called in any order.
 */
#include "addressbook/ImportMessage.h"

#include "platform/LxFormat.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <QFileInfo>
#include <QLocale>

namespace {

constexpr UINT IDS_IMPORT_BAD_FORMAT = 20301;
constexpr UINT IDS_IMPORT_TOO_LARGE = 20302;
constexpr UINT IDS_IMPORT_FAILED = 20303;
constexpr UINT IDS_IMPORT_FILE_BYTES = 1375;
constexpr UINT IDS_IMPORT_CONTACTS = 1376;
constexpr UINT IDS_IMPORT_VALUE = 1377;
constexpr UINT IDS_IMPORT_NAMED_VALUE = 1378;
constexpr UINT IDS_IMPORT_LINE_BYTES = 1379;
constexpr UINT IDS_IMPORT_RECORD_FIELDS = 1380;
constexpr UINT IDS_IMPORT_RECORD_CHARS = 1381;
constexpr UINT IDS_IMPORT_RECORD_VALUE = 1382;
// A card's name longer than this is cut short in the message.
constexpr qsizetype kNameChars = 60;

// A limit as the user's locale writes numbers.
QString Number(qint64 n)
{
    return QLocale().toString(n);
}

QString Detail(UINT id, const QStringList& args)
{
    return LxFormat::Message(LxResourceStrings::LoadString(id), args);
}

QString BoundDetail(const CImportMessage::Bound& b)
{
    using Bound = CImportMessage::Bound;
    // Line and card numbers are positions, so they are written as plain digits; only limits go
    // through Number and get the locale's grouping.
    const QString line = QString::number(b.line);
    switch (b.kind) {
    // The limit is held in bytes and shown in units of 1048576, so 67108864 appears as 64.
    case Bound::FileBytes: return Detail(IDS_IMPORT_FILE_BYTES, {Number(b.limit >> 20)});
    case Bound::Contacts: return Detail(IDS_IMPORT_CONTACTS, {Number(b.limit)});
    case Bound::LineBytes: return Detail(IDS_IMPORT_LINE_BYTES, {line, Number(b.limit)});
    case Bound::RecordFields: return Detail(IDS_IMPORT_RECORD_FIELDS, {line, Number(b.limit)});
    case Bound::RecordChars: return Detail(IDS_IMPORT_RECORD_CHARS, {line, Number(b.limit)});
    case Bound::RecordValueChars: return Detail(IDS_IMPORT_RECORD_VALUE, {line, Number(b.limit)});
    // This kind leaves the switch because its message depends on whether the card has given a
    // name.
    case Bound::ValueChars: break;
    }
    const QString contact = QString::number(b.contact);
    if (b.name.isEmpty())
        return Detail(IDS_IMPORT_VALUE, {b.field, contact, Number(b.limit)});
    // A name of 61 characters or more becomes its first 59 and an ellipsis, 60 in all; one of
    // exactly 60 is shown whole.
    const QString name = b.name.size() > kNameChars ? b.name.left(kNameChars - 1) + QChar(0x2026) : b.name;
    return Detail(IDS_IMPORT_NAMED_VALUE, {b.field, contact, name, Number(b.limit)});
}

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
    // The text is already cut and filled here, so it goes to Show; ShowFormat would load the whole
    // resource again, with the line placeholder left unfilled.
    LxMessageBox::Show(LxFormat::Message(text, {name}), MB_OK | MB_ICONEXCLAMATION, IDS_IMPORT_BAD_FORMAT);
}

void CImportMessage::TooLarge(const QString& path)
{
    LxMessageBox::ShowFormat(IDS_IMPORT_TOO_LARGE, {QFileInfo(path).fileName()}, MB_OK | MB_ICONEXCLAMATION);
}

void CImportMessage::TooLarge(const QString& path, const Bound& bound)
{
    // The same resource as in the overload without a bound, filled first so that the detail can
    // follow it after a line break.
    const QString first =
        LxFormat::Message(LxResourceStrings::LoadString(IDS_IMPORT_TOO_LARGE), {QFileInfo(path).fileName()});
    LxMessageBox::Show(first + QLatin1Char('\n') + BoundDetail(bound), MB_OK | MB_ICONEXCLAMATION,
                       IDS_IMPORT_TOO_LARGE);
}

void CImportMessage::NotImported(const QString& reason)
{
    LxMessageBox::ShowFormat(IDS_IMPORT_FAILED, {reason}, MB_OK | MB_ICONEXCLAMATION);
}
