#include "FuzzDocument.h"

#include "FuzzEnvironment.h"
#if CARDENO_FUZZ_WHOLE_PATH
#include "FuzzPrint.h"
#endif

#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "database/DBMergeField.h"
#include "database/DBMergeList.h"
#include "layout/DrawEveryPage.h"
#include "layout/LxDoc.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr bool kWholePath = CARDENO_FUZZ_WHOLE_PATH;

// The columns the layout's merge fields read: a plain field's column, and each bracketed
// name of a joined field's template.
QStringList FieldColumns(CDBMerge& link)
{
    CDBMergeList list;
    link.GetMergeList(list);
    static const QRegularExpression bracketed(QStringLiteral("\\[([^\\]]+)\\]"));
    QStringList columns;
    for (const auto& field : list.fields) {
        if (!field->joined) {
            columns << field->fieldName;
            continue;
        }
        for (const QRegularExpressionMatch& m : bracketed.globalMatch(field->GetSourceText()))
            columns << m.captured(1);
    }
    columns.removeAll(QString());
    columns.removeDuplicates();
    return columns;
}

QByteArray CsvCell(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + quoted.toUtf8() + '"';
}

// One record in which every column holds its own name.
QByteArray RecordOfFields(const QStringList& columns)
{
    QByteArrayList cells;
    for (const QString& c : columns)
        cells << CsvCell(c);
    const QByteArray line = cells.join(',');
    return line + "\r\n" + line + "\r\n";
}

// Links the document to the source as the print command's data source, as lxprint links a CSV
// file, and applies its record. The source's document, which the link reads until it goes;
// null when the layout has no fields or the source did not open.
std::unique_ptr<CDBDoc> MergeSource(CLxDoc& doc, const QByteArray& source)
{
    auto* link = dynamic_cast<CDBMerge*>(doc.GetMergeLink());
    if (!link)
        return nullptr;
    const QStringList columns = FieldColumns(*link);
    if (source.isEmpty() && columns.isEmpty())
        return nullptr;
    const QString path = FuzzEnvironment::Path(QStringLiteral("source.csv"));
    if (!FuzzEnvironment::WriteFile(path, source.isEmpty() ? RecordOfFields(columns) : source))
        return nullptr;
    CDBMergeList list;
    link->GetMergeList(list);
    list.databasePath = path;
    list.mergeTable = QFileInfo(path).fileName();
    // The link holds the document until the open succeeds, and deletes it when it fails.
    list.document = std::make_unique<CDBDoc>().release();
    link->SetMergeList(list);
    if (!link->OpenDatabase(&path, TRUE))
        return nullptr;
    std::unique_ptr<CDBDoc> database(link->GetDocument());
    doc.ApplyMergeToObjects(TRUE, TRUE);
    return database;
}

}  // namespace

const QString FuzzDocument::SourcePartName = QStringLiteral("source.csv");

void FuzzDocument::InitNew(CLxDoc& doc)
{
    doc.InitNewDocument(FALSE);
    if (kWholePath)
        doc.SetMergeLink(std::make_unique<CDBMerge>());
#if CARDENO_FUZZ_WHOLE_PATH
    FuzzPrint::Prepare();
#endif
}

void FuzzDocument::Open(const QString& path, const QString& saveName, const QByteArray& source)
{
    CLxDoc doc;
    InitNew(doc);
    if (doc.OnOpenDocument(path))
        DrawAndSave(doc, saveName, source);
    else
        CheckUsable(doc);
    doc.CloseLockFile();
}

void FuzzDocument::DrawAndSave(CLxDoc& doc, const QString& saveName, const QByteArray& source)
{
    CheckUsable(doc);
    std::unique_ptr<CDBDoc> database;
    if (kWholePath)
        database = MergeSource(doc, source);
    DrawEveryPage(doc);
#if CARDENO_FUZZ_WHOLE_PATH
    FuzzPrint::Print(doc);
#endif
    doc.OnSaveDocument(FuzzEnvironment::Path(saveName));
}

void FuzzDocument::CheckUsable(CLxDoc& doc)
{
    if (!doc.GetCurrentPage() || !doc.GetCurrentPageObjList()) {
        fprintf(stderr, "the document has no page to work on\n");
        std::abort();
    }
}
