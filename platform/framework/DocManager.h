// The application's document templates, the commands that make and open documents, the file
// prompt and the recent-file list (kept in the profile under "Recent File List" as "File1",
// "File2", ...).
#pragma once

#include "platform/LxTypes.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class CDocTemplate;
class CDocument;

class CDocManager {
public:
    CDocManager();
    // Deletes the templates (and with them their documents).
    virtual ~CDocManager();
    CDocManager(const CDocManager&) = delete;
    CDocManager& operator=(const CDocManager&) = delete;

    // Takes ownership.
    void AddDocTemplate(CDocTemplate* pTemplate);
    const std::vector<std::unique_ptr<CDocTemplate>>& GetTemplates() const { return m_templates; }

    // A new document of the only template; nothing without templates.
    virtual void OnFileNew();
    // Asks for a file and opens it.
    virtual void OnFileOpen();
    // Opens the file with the template that suits it best; an open document of the same path
    // is answered as it is. Null when it fails or no template takes it.
    virtual CDocument* OpenDocumentFile(const QString& path, BOOL bAddToMRU = TRUE);
    // Asks for a file name through LxFilePrompt with every template's filter and "All Files";
    // FALSE when cancelled. nIDSTitle 0 leaves the caption to the prompt.
    virtual BOOL DoPromptFileName(QString& fileName, UINT nIDSTitle, BOOL bOpenFileDialog, CDocTemplate* pTemplate);
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL bEndSession);

    // ---- Recent files ------------------------------------------------------------------------
    // Reads up to nMax entries from the profile.
    void LoadRecentFileList(int nMax);
    void SaveRecentFileList() const;
    // Puts the path first; an entry for the same file moves; the list keeps its maximum.
    virtual void AddToRecentFileList(const QString& path);
    void RemoveFromRecentFileList(int index);
    const QStringList& GetRecentFiles() const { return m_recentFiles; }

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    QStringList m_recentFiles;
    int m_nMaxRecent = 4;
};
