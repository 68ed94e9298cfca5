// The template of a program that shows one document at a time: opening or making another
// reuses the document and its frame.
#pragma once

#include "platform/framework/DocTemplate.h"

class CSingleDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                       const CRuntimeClass* pViewClass);
    // Closes the document when it is still there.
    ~CSingleDocTemplate() override;

    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    std::vector<CDocument*> GetDocuments() const override;
    CDocument* OpenDocumentFile(const QString& path, BOOL bAddToMRU = TRUE, BOOL bMakeVisible = TRUE) override;
    // The new-file name of the document string, else string 61443 ("Untitled").
    void SetDefaultTitle(CDocument* pDocument) override;

protected:
    CDocument* m_pOnlyDoc = nullptr;
};
