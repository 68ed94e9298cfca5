// A new layout on a fixture printer's current media, and its link to a CSV file as the merge
// source: the layouts of the printed-barcode tests are made on them.
#pragma once

#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "database/DBMergeList.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "printer/LXPrinter.h"

#include <QFileInfo>

#include <memory>

// The document's current page on the printer and its default media; false when the
// document could not be made.
inline bool NewLayoutOnPrinter(CLxDoc& doc, CLXPrinter& printer)
{
    if (!doc.InitNewDocument(FALSE))
        return false;
    CLayoutPage* page = doc.GetCurrentPage();
    page->sheet.printer = &printer;
    page->sheet.media = printer.GetModelInfo()->defaultMediaKind;
    page->sheet.SyncWithPrinter(0);
    return true;
}

// Links the document to the CSV file; the source's document, which the caller keeps while the
// link reads it, or null when the file did not open.
inline std::unique_ptr<CDBDoc> LinkCsvSource(CLxDoc& doc, const QString& csv)
{
    doc.SetMergeLink(std::make_unique<CDBMerge>());
    auto* link = static_cast<CDBMerge*>(doc.GetMergeLink());
    CDBMergeList list;
    list.databasePath = csv;
    list.mergeTable = QFileInfo(csv).fileName();
    // The link holds the document until the open succeeds, and deletes it when it fails.
    list.document = std::make_unique<CDBDoc>().release();
    link->SetMergeList(list);
    if (!link->OpenDatabase(&csv, TRUE))
        return nullptr;
    return std::unique_ptr<CDBDoc>(link->GetDocument());
}
