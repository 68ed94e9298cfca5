// What the layout targets do with a document after a read, as the damaged-layout tests do:
// a layout that opened is drawn page by page as the view would and saved again; one that
// failed must still leave a page to work on.
#pragma once

#include <QString>

class CLxDoc;

class FuzzDocument {
public:
    // Aborts when the document has no current page or object list (the fuzzer reports it).
    static void CheckUsable(CLxDoc& doc);
    // Draws every page small.
    static void DrawEveryPage(CLxDoc& doc);
    // Draws, then saves to the scratch file `saveName` (its extension chooses the format).
    static void DrawAndSave(CLxDoc& doc, const QString& saveName);
};
