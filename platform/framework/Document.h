// A document of the document/view framework: its views, modified flag, path, title and
// template, and the new, open, save and close steps that templates and the document manager
// drive. Commands reach a document after its active view, before the frame.
#pragma once

#include "platform/framework/CmdTarget.h"

#include <QString>
#include <exception>
#include <vector>

class CDocTemplate;
class CFrameWnd;
class CView;
class QIODevice;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    // What OnDocumentEvent is told.
    enum DocumentEvent { onAfterNewDocument, onAfterOpenDocument, onAfterSaveDocument, onAfterCloseDocument };

    CDocument();
    // Views still attached lose their document.
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    const QString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const QString& title);
    const QString& GetPathName() const { return m_strPathName; }
    // The path, the title from its file name and, with addToMRU, the recent-file list.
    virtual void SetPathName(const QString& path, BOOL addToMRU = TRUE);
    // The template the document belongs to; temporary documents have none.
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    void SetDocTemplate(CDocTemplate* docTemplate) { m_pDocTemplate = docTemplate; }

    BOOL IsModified() const { return m_bModified; }
    // Answers the flag.
    virtual BOOL SetModifiedFlag(BOOL modified = TRUE);

    // ---- Views (not owned) -----------------------------------------------------------------
    // Attaches the view and makes this its document; a view is attached once.
    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViewList() const { return m_viewList; }
    // Passes the hint to every view but the sender (CView::OnUpdate).
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
    // Called after a view joined or left.
    virtual void OnChangedViewList();

    // ---- Life cycle ----------------------------------------------------------------------------
    // Contents deleted, not modified, no path.
    virtual BOOL OnNewDocument();
    // Reads the file through Serialize; failures are reported and answer FALSE.
    virtual BOOL OnOpenDocument(const QString& path);
    // Writes the file through Serialize; not modified afterwards.
    virtual BOOL OnSaveDocument(const QString& path);
    // Closes the document's frames and deletes the document when it belongs to a template.
    virtual void OnCloseDocument();
    virtual void DeleteContents();
    // Asks whether a modified document is saved (string 61699): FALSE when the user cancels.
    virtual BOOL SaveModified();
    // Saves under the path (the user is asked without one); `replace` makes it the path.
    virtual BOOL DoSave(const QString& path, BOOL replace = TRUE);
    virtual BOOL DoFileSave();
    // Shows string 61697 (open) or 61698 (save) unless the exception says more.
    virtual void ReportSaveLoadException(const QString& path, const std::exception* e, BOOL saving, UINT defaultId);
    // After the template's new, open, save and close steps. The framework keeps nothing here.
    virtual void OnDocumentEvent(DocumentEvent event);

    // Offers the command to the document's map, then to its template.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo) override;

protected:
    BOOL m_bModified = FALSE;
    QString m_strPathName;
    QString m_strTitle;
    CDocTemplate* m_pDocTemplate = nullptr;
    BOOL m_bAutoDelete = TRUE;

private:
    // Opens the file and reads or writes the document through Serialize; failures are
    // reported. A read starts from empty contents and leaves them empty when it fails.
    BOOL SerializeFile(QIODevice& file, const QString& path, BOOL saving);

    std::vector<CView*> m_viewList;
};
