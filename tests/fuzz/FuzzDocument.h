// What the layout targets do with a document read from the fuzzer's input, as the
// damaged-layout tests do: a layout that opened is drawn page by page as the view would and
// saved again; one that failed must still leave a page to work on. Where slow inputs are looked
// for, a layout goes the whole way a user's does: read with the data-source link in place,
// merged with a one-record source, drawn, printed to a PDF file at its printer's resolution and
// saved.
#pragma once

#include <QByteArray>
#include <QString>

class CLxDoc;

class FuzzDocument {
public:
    // A new document to read into, linked to data sources where the whole path is taken.
    static void InitNew(CLxDoc& doc);
    // Opens the file in a new document, then draws and saves it to the scratch file
    // `saveName` (its extension chooses the format) or checks what the failure left. `source`
    // is the CSV text of the merge source; empty, one record is made of the layout's fields.
    static void Open(const QString& path, const QString& saveName, const QByteArray& source = {});
    // Draws and saves a document that read its input (and merges and prints it first on the
    // whole path).
    static void DrawAndSave(CLxDoc& doc, const QString& saveName, const QByteArray& source = {});
    // Aborts when the document has no current page or object list (the fuzzer reports it).
    static void CheckUsable(CLxDoc& doc);
    // The name of the input part that holds the merge source.
    static const QString SourcePartName;
};
