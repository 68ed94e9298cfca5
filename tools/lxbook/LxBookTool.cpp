// lxbook: the contact database as the address book opens it (under $XDG_DATA_HOME).
//   lxbook path                     the contact database's full path
//   lxbook list BOOK                the book's contacts in query order, one a line: the field
//                                   names first, then each row's raw texts, tab-separated
//   lxbook merge BOOK EXPRESSION    the expression's merge text for each contact, one a line,
//                                   its line breaks shown as "\n"
// Opening makes, converts or sets aside the file as the program does at start-up. A failure
// ends with the program's message on stderr and exit code 1.
#include "addressbook/ContactDatabase.h"
#include "addressbook/DBDocEx.h"
#include "addressbook/DBMergeEx.h"
#include "database/DBCtl.h"
#include "database/DBJointFld.h"
#include "database/DBMergeField.h"
#include "platform/LxMessageBox.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceLibrary.h"
#include "platform/LxResourceStrings.h"
#include "platform/db/LxVariant.h"
#include "resources/CnStringIds.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: lxbook path | list BOOK | merge BOOK EXPRESSION\n");
    return 2;
}

QString Shown(CDBCtl* ctl, const LxVariant& value)
{
    if (value.IsByteArray())
        return QStringLiteral("<%1 bytes>").arg(value.BytesValue().size());
    QString text = ctl->FormatValue(1, value);
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"));
}

void List(CDBCtl* ctl, QTextStream& out)
{
    QStringList names;
    for (int i = 0; i < ctl->GetFieldCount(); ++i)
        names << ctl->GetFieldName(i);
    out << names.join(QLatin1Char('\t')) << '\n';
    for (ctl->MoveFirst(); !ctl->IsEOF(); ctl->MoveNext()) {
        QStringList texts;
        for (int i = 0; i < names.size(); ++i) {
            LxVariant value;
            texts << (ctl->GetFieldValue(i, 0, value, FALSE) ? Shown(ctl, value) : QString());
        }
        out << texts.join(QLatin1Char('\t')) << '\n';
    }
}

void Merge(CDBMergeEx& link, CDBCtl* ctl, const QString& expression, QTextStream& out)
{
    CDBJointFld joint(expression, 1, 1);
    CDBMergeField field;
    field.joined = 1;
    field.fieldName = expression;
    field.jointField = &joint;
    for (ctl->MoveFirst(); !ctl->IsEOF(); ctl->MoveNext()) {
        QString text = link.GetMergeFieldTextEx(&field, 0, 0, TRUE, FALSE);
        out << text.replace(QLatin1String("\r\n"), QLatin1String("\\n")) << '\n';
    }
}

} // namespace

int main(int argc, char** argv)
{
    LxResourceLibrary resources;
    if (resources.LoadFromProgramFolder())
        resources.Install();
    QCoreApplication app(argc, argv);
    LxProfile::Instance().SetRegistryKey(LxResourceStrings::LoadString(CnStr::RegistryKey));
    LxMessageBox::SetHandler([](const LxMessage& m) {
        std::fprintf(stderr, "lxbook: %s\n", qPrintable(m.text));
        return IDOK;
    });
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream out(stdout);
    if (args.size() == 1 && args[0] == u"path") {
        out << GetContactDatabasePath() << '\n';
        return 0;
    }
    const bool list = args.size() == 2 && args[0] == u"list";
    const bool merge = args.size() == 3 && args[0] == u"merge";
    if (!list && !merge)
        return Usage();
    CDBMergeEx link;
    link.OpenAddressBook(GetContactDatabasePath(), args[1]);
    CDBDocEx* doc = link.GetAddressBookDocument();
    if (!doc) {
        std::fprintf(stderr, "lxbook: the address book %s could not be opened\n", qPrintable(args[1]));
        return 1;
    }
    int result = 0;
    if (doc->GetTable() != args[1]) {
        // A new file opens on its second book, whatever was asked.
        doc->SetTable(args[1]);
        if (!doc->Requery()) {
            std::fprintf(stderr, "lxbook: no book %s\n", qPrintable(args[1]));
            result = 1;
        }
    }
    if (result == 0) {
        if (list)
            List(doc->GetCtl(), out);
        else
            Merge(link, doc->GetCtl(), args[2], out);
    }
    out.flush();
    delete doc;
    return result;
}
