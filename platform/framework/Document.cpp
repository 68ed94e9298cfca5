/*
 * Carries a document through its life: new, read, written, saved under a name and closed, with its
 * views and frames kept in step. Reading and writing share SerializeFile, which runs the derived
 * class's Serialize inside an archive and turns exceptions into a message and FALSE. Saving goes
 * from DoFileSave through DoSave, which settles the name, to OnSaveDocument, which writes. Views
 * are not owned: the document and its views point at each other, and AddView, RemoveView and the
 * destructor keep both sides in agreement.
 */
#include "platform/framework/Document.h"

#include "platform/Archive.h"
#include "platform/ArchiveException.h"
#include "platform/LxFilePrompt.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/View.h"
#include "platform/framework/WinApp.h"
#include "resources/CnStringIds.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // The views may outlive the document, so their pointers are cleared. RemoveView would erase
    // from the list being walked.
    for (CView* view : m_viewList)
        view->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const QString& title)
{
    m_strTitle = title;
    for (CView* view : m_viewList) {
        if (CFrameWnd* frame = view->GetParentFrame())
            frame->DelayUpdateFrameTitle();
    }
}

void CDocument::SetPathName(const QString& path, BOOL addToMRU)
{
    m_strPathName = path;
    // The title is the last part of the path: "/a/b.txt" gives "b.txt".
    SetTitle(QFileInfo(path).fileName());
    if (addToMRU) {
        if (CWinApp* app = CWinApp::Instance())
            app->AddToRecentFileList(path);
    }
}

BOOL CDocument::SetModifiedFlag(BOOL modified)
{
    m_bModified = modified;
    return modified;
}

void CDocument::AddView(CView* view)
{
    if (!view || std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end())
        return;
    // A view has one document at a time. The old one must let go before the pointer is set below,
    // because RemoveView clears it.
    if (view->m_pDocument && view->m_pDocument != this)
        view->m_pDocument->RemoveView(view);
    m_viewList.push_back(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view)
{
    const auto it = std::find(m_viewList.begin(), m_viewList.end(), view);
    if (it == m_viewList.end())
        return;
    m_viewList.erase(it);
    view->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::OnChangedViewList()
{
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    // A view may leave the document while it is updated: walk a copy.
    const std::vector<CView*> views = m_viewList;
    for (CView* view : views) {
        // Looks the pointer up again before using it, so a view that left during an earlier update
        // is skipped. A null sender leaves no view out.
        if (view != sender && std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end())
            view->OnUpdate(sender, hint, hintObject);
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::SerializeFile(QIODevice& file, const QString& path, BOOL saving)
{
    const UINT failed = saving ? CnStr::FailedToSave : CnStr::FailedToOpen;
    // The file is opened before anything is deleted, so a file that cannot be opened leaves the
    // present contents alone.
    if (!file.open(saving ? QIODevice::WriteOnly : QIODevice::ReadOnly)) {
        ReportSaveLoadException(path, nullptr, saving, failed);
        return FALSE;
    }
    if (!saving) {
        DeleteContents();
        SetModifiedFlag(TRUE);  // dirty while it is read
    }
    try {
        CArchive ar(&file, saving ? CArchive::store : CArchive::load);
        Serialize(ar);
        // Closed inside the try block so that an exception thrown while the archive finishes also
        // counts as a failure.
        ar.Close();
    } catch (const std::exception& e) {
        // Half-read contents are thrown away; a failed save keeps the contents in memory.
        if (!saving)
            DeleteContents();
        ReportSaveLoadException(path, &e, saving, failed);
        return FALSE;
    }
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const QString& path)
{
    QFile file(path);
    if (!SerializeFile(file, path, FALSE))
        return FALSE;
    // Undoes the flag that SerializeFile sets before reading. The path is not set here; that is
    // left to the caller.
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const QString& path)
{
    // The old file stays until the new one is complete.
    QSaveFile file(path);
    // Returning before commit discards the temporary file, and the old one remains.
    if (!SerializeFile(file, path, TRUE))
        return FALSE;
    // Only the commit puts the new file in place. The modified flag is cleared after it, so a
    // failed commit leaves the document marked as unsaved.
    if (!file.commit()) {
        ReportSaveLoadException(path, nullptr, TRUE, CnStr::FailedToSave);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    const BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;  // not while the frames go
    // Frames are gathered before any of them is touched, and each once: two views in one frame
    // give a single entry.
    std::vector<CFrameWnd*> frames;
    for (CView* view : m_viewList) {
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    for (CFrameWnd* frame : frames) {
        CWinApp* app = CWinApp::Instance();
        if (app && app->m_pMainWnd == frame)
            app->m_pMainWnd = nullptr;
        // The close may come from one of the frame's own handlers: it goes once they return.
        frame->hide();
        // The frame and its views therefore outlive a document deleted below, whose destructor
        // clears the views' pointers to it.
        frame->deleteLater();
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    OnDocumentEvent(onAfterCloseDocument);
    // Must stay the last step, as no member may be used after it. A document without a template is
    // not deleted and stays with its owner.
    if (m_bAutoDelete && m_pDocTemplate)
        delete this;
}

void CDocument::DeleteContents()
{
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    // A document that has not been saved yet has no file name and is asked about by its title.
    QString name = QFileInfo(m_strPathName).fileName();
    if (name.isEmpty())
        name = m_strTitle;
    switch (LxMessageBox::ShowFormat(CnStr::AskToSave, {name}, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        // The answer is that of the save itself, so cancelling the file prompt or failing to write
        // also stops the caller from closing.
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CDocument::DoFileSave()
{
    // A missing file does not count as writable either, so a document whose file is read-only or
    // gone asks for a new name.
    if (m_strPathName.isEmpty() || !QFileInfo(m_strPathName).isWritable())
        return DoSave(QString());
    return DoSave(m_strPathName);
}

BOOL CDocument::DoSave(const QString& path, BOOL replace)
{
    QString target = path;
    if (target.isEmpty()) {
        LxFileRequest request;
        request.title = LxResourceStrings::LoadString(CnStr::SaveAsTitle);
        request.fileName = m_strPathName.isEmpty() ? m_strTitle : m_strPathName;
        if (m_pDocTemplate) {
            QString filter, ext;
            if (m_pDocTemplate->GetDocString(filter, CDocTemplate::filterName) && !filter.isEmpty())
                request.filters << filter;
            if (m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt) && ext.startsWith(QLatin1Char('.')))
                request.defaultSuffix = ext.mid(1);
        }
        if (!LxFilePrompt::Ask(request))
            return FALSE;
        target = request.fileName;
    }
    if (!OnSaveDocument(target))
        return FALSE;
    // With `replace` FALSE the file is a copy: path, title and recent files stay as they were,
    // though OnSaveDocument has cleared the modified flag.
    if (replace)
        SetPathName(target);
    // Sent after the path is set, so a handler sees the new one.
    OnDocumentEvent(onAfterSaveDocument);
    return TRUE;
}

void CDocument::ReportSaveLoadException(const QString&, const std::exception*, BOOL saving, UINT defaultId)
{
    // The base ignores the path and the exception; an override can use them for a more exact
    // message. A defaultId of 0 picks the string by direction.
    LxMessageBox::ShowId(defaultId ? defaultId : (saving ? CnStr::FailedToSave : CnStr::FailedToOpen),
                         MB_ICONEXCLAMATION);
}

void CDocument::OnDocumentEvent(DocumentEvent)
{
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
