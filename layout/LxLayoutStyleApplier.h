// A layout style: a layout file loaded as a template document and applied to a document's
// current page. The application shell implements it; the document asks LxDocShell for one
// and keeps it on the stack while it applies the file.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

class CLxDoc;

class LxLayoutStyleApplier {
public:
    // Deletes the template document.
    virtual ~LxLayoutStyleApplier() = default;
    // FALSE when the file cannot be loaded as the template document.
    virtual BOOL LoadTemplate(const QString& path) = 0;
    // Applies the template to the document's current page with `mode`, as one undo step;
    // FALSE when that failed.
    virtual BOOL Apply(CLxDoc* document, const QString& path, int mode) = 0;
};
