#include "FuzzDocument.h"

#include "FuzzEnvironment.h"

#include "layout/DrawEveryPage.h"
#include "layout/LxDoc.h"

#include <cstdio>
#include <cstdlib>

void FuzzDocument::Open(const QString& path, const QString& saveName)
{
    CLxDoc doc;
    doc.InitNewDocument(FALSE);
    if (doc.OnOpenDocument(path))
        DrawAndSave(doc, saveName);
    else
        CheckUsable(doc);
    doc.CloseLockFile();
}

void FuzzDocument::DrawAndSave(CLxDoc& doc, const QString& saveName)
{
    CheckUsable(doc);
    DrawEveryPage(doc);
    doc.OnSaveDocument(FuzzEnvironment::Path(saveName));
}

void FuzzDocument::CheckUsable(CLxDoc& doc)
{
    if (!doc.GetCurrentPage() || !doc.GetCurrentPageObjList()) {
        fprintf(stderr, "the document has no page to work on\n");
        std::abort();
    }
}
