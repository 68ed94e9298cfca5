// What ties a kind of document to its frame and view classes and to its resources: the
// menu, accelerators and document strings of one resource number. The document strings are
// one string of seven parts separated by "\n" (window title, document name, new-file name,
// filter name, filter extension, file-type id, file-type name).
#pragma once

#include "platform/framework/CmdTarget.h"

#include <QString>
#include <vector>

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    enum Confidence { noAttempt, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative,
                      yesAlreadyOpen };

    // The classes must be dynamically creatable: the document a CDocument, the frame a
    // CFrameWnd, the view a CView.
    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                 const CRuntimeClass* pViewClass);
    ~CDocTemplate() override;
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    UINT GetResourceID() const { return m_nIDResource; }
    // One part of the document string; FALSE when the string is absent, an empty part when the
    // string has fewer parts.
    virtual BOOL GetDocString(QString& rString, DocStringIndex index) const;

    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    virtual std::vector<CDocument*> GetDocuments() const = 0;

    // A new document of the template's class joined to it; null when the class cannot be
    // created.
    virtual CDocument* CreateNewDocument();
    // A new frame with its views for the document, built from the template's resources; null
    // when the frame class cannot be created or its resources are absent.
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);

    // An empty path makes a new document. Null when it fails.
    virtual CDocument* OpenDocumentFile(const QString& path, BOOL bAddToMRU = TRUE, BOOL bMakeVisible = TRUE) = 0;
    virtual void SetDefaultTitle(CDocument* pDocument) = 0;
    // How well the file suits this template: already open, its extension, or anything.
    virtual Confidence MatchDocType(const QString& path, CDocument*& rpDocMatch);
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL bEndSession);

protected:
    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
};
