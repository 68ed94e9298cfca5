/*
 * Keeps at most one document and sends new-file and open requests through it. OpenDocumentFile
 * first gets a document and frame, reused or newly made, then loads the contents and last updates
 * the views through the frame. AddDocument and RemoveDocument guard m_pOnlyDoc, the pointer that
 * GetDocuments and OpenDocumentFile consult.
 */
#include "platform/framework/SingleDocTemplate.h"

#include "platform/LxResourceStrings.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"
#include "resources/CnStringIds.h"

IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    if (CDocument* doc = m_pOnlyDoc) {
        // Cleared before the delete, so that a RemoveDocument call for this document during its
        // destruction finds no match and returns.
        m_pOnlyDoc = nullptr;
        doc->SetDocTemplate(nullptr);
        delete doc;
    }
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc)
{
    // A second document is ignored without an error; the first stays until RemoveDocument clears
    // it.
    if (!pDoc || m_pOnlyDoc)
        return;
    CDocTemplate::AddDocument(pDoc);
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    // A null or foreign pointer changes nothing, so a repeated call has no effect.
    if (!pDoc || pDoc != m_pOnlyDoc)
        return;
    CDocTemplate::RemoveDocument(pDoc);
    m_pOnlyDoc = nullptr;
}

std::vector<CDocument*> CSingleDocTemplate::GetDocuments() const
{
    if (m_pOnlyDoc)
        return {m_pOnlyDoc};
    return {};
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    if (!pDocument)
        return;
    QString title;
    if (!GetDocString(title, fileNewName) || title.isEmpty())
        title = LxResourceStrings::LoadString(CnStr::Untitled);
    pDocument->SetTitle(title);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const QString& path, BOOL bAddToMRU, BOOL bMakeVisible)
{
    CDocument* doc = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    bool created = false;
    bool wasModified = false;
    if (doc) {
        if (!doc->SaveModified())
            return nullptr;
        // Read before the load, so that a failed open can put the flag back.
        wasModified = doc->IsModified();
        // The first view with a parent frame decides. When there is none, frame stays null and the
        // update at the end is skipped.
        for (CView* view : doc->GetViewList()) {
            if ((frame = view->GetParentFrame()))
                break;
        }
    } else {
        doc = CreateNewDocument();
        if (!doc)
            return nullptr;
        created = true;
    }
    if (created) {
        frame = CreateNewFrame(doc, nullptr);
        if (!frame) {
            // m_pOnlyDoc must let go before the delete, or the next call would reuse a dead
            // document.
            RemoveDocument(doc);
            delete doc;
            return nullptr;
        }
    }

    if (path.isEmpty()) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            // Only a document and frame made by this call are torn down; a reused pair stays.
            if (created) {
                RemoveDocument(doc);
                delete frame;
                delete doc;
            }
            return nullptr;
        }
        doc->OnDocumentEvent(CDocument::onAfterNewDocument);
    } else {
        if (!doc->OnOpenDocument(path)) {
            if (created) {
                RemoveDocument(doc);
                delete frame;
                delete doc;
            } else if (!doc->IsModified()) {
                doc->SetModifiedFlag(wasModified);  // the old document is untouched
            } else {
                // The failed read left the old contents damaged: start afresh.
                SetDefaultTitle(doc);
                doc->OnNewDocument();
            }
            return nullptr;
        }
        doc->SetPathName(path, bAddToMRU);
        doc->OnDocumentEvent(CDocument::onAfterOpenDocument);
    }

    CWinApp* app = CWinApp::Instance();
    // A main window that is already set is kept.
    if (created && app && !app->m_pMainWnd)
        app->m_pMainWnd = frame;
    if (frame)
        InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}
