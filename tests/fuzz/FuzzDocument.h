// What the layout targets do with a document read from the fuzzer's input, as the
// damaged-layout tests do: a layout that opened is drawn page by page as the view would and
// saved again; one that failed must still leave a page to work on.
#pragma once

#include <QString>

class CLxDoc;

class FuzzDocument {
public:
    // Opens the file in a new document, then draws and saves it to the scratch file
    // `saveName` (its extension chooses the format) or checks what the failure left.
    static void Open(const QString& path, const QString& saveName);
    // Draws and saves a document that read its input.
    static void DrawAndSave(CLxDoc& doc, const QString& saveName);
    // Aborts when the document has no current page or object list (the fuzzer reports it).
    static void CheckUsable(CLxDoc& doc);
};
