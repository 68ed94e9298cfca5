/*
 * Builds documents and frames from run-time classes and answers questions about the documents of
 * one kind. The list of documents is left to the derived class through GetDocuments, and the open,
 * save and close loops here work from what it returns. CreateNewFrame hands the document and the
 * view class to the frame in a creation context, so the document has to exist before its frame;
 * InitialUpdateFrame then fills the views.
 */
#include "platform/framework/DocTemplate.h"

#include "platform/LxResourceStrings.h"
#include "platform/framework/CreateContext.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"

#include <QFileInfo>

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
}

CDocTemplate::~CDocTemplate() = default;

BOOL CDocTemplate::GetDocString(QString& rString, DocStringIndex index) const
{
    rString.clear();
    QString text;
    if (!LxResourceStrings::LoadString(m_nIDResource, text))
        return FALSE;
    const QStringList parts = text.split(QLatin1Char('\n'));
    // A part past the end leaves rString empty but still answers TRUE: with "A\nB", filterName (3)
    // gives an empty part. Callers therefore test the text as well as the result.
    if (int(index) >= 0 && int(index) < parts.size())
        rString = parts[int(index)];
    return TRUE;
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    // Sets only the document's back pointer; nothing is listed or owned here.
    if (pDoc)
        pDoc->SetDocTemplate(this);
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    // Called from the document's destructor too. A document that has meanwhile joined another
    // template keeps that one.
    if (pDoc && pDoc->GetDocTemplate() == this)
        pDoc->SetDocTemplate(nullptr);
}

CDocument* CDocTemplate::CreateNewDocument()
{
    // The class check is what makes the static_cast below valid.
    if (!m_pDocClass || !m_pDocClass->IsDerivedFrom(RUNTIME_CLASS(CDocument)))
        return nullptr;
    auto* doc = static_cast<CDocument*>(m_pDocClass->CreateObject());
    if (doc)
        AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    if (!m_pFrameClass || !m_pFrameClass->IsDerivedFrom(RUNTIME_CLASS(CFrameWnd)))
        return nullptr;
    auto* frame = static_cast<CFrameWnd*>(m_pFrameClass->CreateObject());
    if (!frame)
        return nullptr;
    // The context lives on the stack and is good only while LoadFrame runs.
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    if (!frame->LoadFrame(m_nIDResource, &context)) {
        // Nobody else has received the frame yet, so it is deleted here.
        delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    if (pFrame)
        pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(const QString& path, CDocument*& rpDocMatch)
{
    rpDocMatch = nullptr;
    const QString canonical = QFileInfo(path).absoluteFilePath();
    for (CDocument* doc : GetDocuments()) {
        // New documents have no path and cannot match. Both sides are made absolute, so a relative
        // path finds the document opened under its full one.
        if (!doc->GetPathName().isEmpty() && QFileInfo(doc->GetPathName()).absoluteFilePath() == canonical) {
            rpDocMatch = doc;
            return yesAlreadyOpen;
        }
    }
    QString ext;
    if (GetDocString(ext, filterExt) && !ext.isEmpty() && path.endsWith(ext, Qt::CaseInsensitive))
        return yesAttemptNative;
    // Other files still get an answer above noAttempt, so the document manager can open a file
    // with a foreign extension.
    return yesAttemptForeign;
}

BOOL CDocTemplate::SaveAllModified()
{
    for (CDocument* doc : GetDocuments()) {
        if (!doc->SaveModified())
            return FALSE;
    }
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // GetDocuments returns its vector by value, so the loop is not disturbed when a closing
    // document deletes itself and leaves the template.
    for (CDocument* doc : GetDocuments())
        doc->OnCloseDocument();
}
