// The application's document manager. The application has one layout document for the whole
// run: layouts reach its page through the layout tree and layout styles, never as documents
// of their own. So the manager makes that document with its merge link attached, opens no
// file as a document (recent files, the command line and dropped files open nothing) and
// builds the file dialogs with the layout filters.
#pragma once

#include "platform/framework/DocManager.h"

class CLxDocManager : public CDocManager {
public:
    CLxDocManager() = default;
    ~CLxDocManager() override;

    // Opens nothing: null always. Shows "Failed to open document." only when no layout
    // document exists at all.
    CDocument* OpenDocumentFile(const QString& path, BOOL bAddToMRU = TRUE) override;
    // The layout filters ("All Files" last; opening also offers the other editor's layouts),
    // starting in the remembered layout folder with the layout data folder among the places.
    BOOL DoPromptFileName(QString& fileName, UINT nIDSTitle, BOOL bOpenFileDialog, CDocTemplate* pTemplate) override;
    // A new document of the template; its merge link attaches to the contact database, and
    // then the layout tree applies the layout selected last.
    void OnFileNew() override;
};
