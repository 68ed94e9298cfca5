/*
 * Routes the new, open, save and close commands to the document templates it owns, and keeps the
 * recent-file list. An open goes from the file prompt through a poll of the templates to the
 * OpenDocumentFile of the one that matches best. The recent files live in memory between
 * LoadRecentFileList, which also sets their maximum, and SaveRecentFileList; adding and removing
 * change only the copy in memory.
 */
#include "platform/framework/DocManager.h"

#include "platform/LxFilePrompt.h"
#include "platform/LxMessageBox.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include <QFileInfo>

namespace {
const QString kRecentSection = QStringLiteral("Recent File List");
constexpr int kMaxRecentLimit = 16;
}  // namespace

// Defined here and not in the header, where CDocTemplate is only declared: the unique_ptr members
// need the complete type to delete it.
CDocManager::CDocManager() = default;

CDocManager::~CDocManager() = default;

void CDocManager::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (!pTemplate)
        return;
    // A template added twice would have two owners and be deleted twice, so a known pointer is
    // ignored.
    for (const auto& t : m_templates) {
        if (t.get() == pTemplate)
            return;
    }
    m_templates.emplace_back(pTemplate);
}

void CDocManager::OnFileNew()
{
    if (m_templates.empty())
        return;
    // With several templates the program asks which; ours has one kind of document.
    m_templates.front()->OpenDocumentFile(QString());
}

void CDocManager::OnFileOpen()
{
    QString fileName;
    if (!DoPromptFileName(fileName, 0, TRUE, nullptr))
        return;
    OpenDocumentFile(fileName);
}

CDocument* CDocManager::OpenDocumentFile(const QString& path, BOOL bAddToMRU)
{
    if (path.isEmpty() || m_templates.empty())
        return nullptr;
    CDocTemplate* best = nullptr;
    CDocument* open = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    for (const auto& t : m_templates) {
        CDocument* match = nullptr;
        const CDocTemplate::Confidence c = t->MatchDocType(path, match);
        // Strictly greater, so on a tie the template added first wins. One that answers noAttempt
        // is not chosen.
        if (c > bestMatch) {
            bestMatch = c;
            best = t.get();
            open = match;
        }
        if (c == CDocTemplate::yesAlreadyOpen)
            break;
    }
    // Comes before the check of the file on disk, so an open document is answered even when its
    // file has since gone.
    if (bestMatch == CDocTemplate::yesAlreadyOpen)
        return open;
    if (!best)
        return nullptr;
    if (!QFileInfo(path).isFile()) {
        LxMessageBox::ShowId(CnStr::FailedToOpen, MB_ICONEXCLAMATION);
        return nullptr;
    }
    return best->OpenDocumentFile(path, bAddToMRU);
}

BOOL CDocManager::DoPromptFileName(QString& fileName, UINT nIDSTitle, BOOL bOpenFileDialog, CDocTemplate* pTemplate)
{
    LxFileRequest request;
    request.open = bOpenFileDialog != FALSE;
    request.title = LxResourceStrings::LoadString(nIDSTitle ? nIDSTitle : (bOpenFileDialog ? CnCmd::FileOpen : 0));
    // A command string holds the status text and then the short name: "Open a file\nOpen" gives
    // the caption "Open".
    if (request.title.contains(QLatin1Char('\n')))
        request.title = request.title.section(QLatin1Char('\n'), 1, 1);
    request.fileName = fileName;
    auto addFilter = [&](CDocTemplate* t) {
        QString name, ext;
        if (!t->GetDocString(name, CDocTemplate::filterName) || name.isEmpty())
            return;
        t->GetDocString(ext, CDocTemplate::filterExt);
        request.filters << name;
        // The first template whose extension starts with a dot sets the default suffix, without
        // the dot: ".abc" gives "abc". Later templates add only their filters.
        if (request.defaultSuffix.isEmpty() && ext.startsWith(QLatin1Char('.')))
            request.defaultSuffix = ext.mid(1);
    };
    if (pTemplate) {
        addFilter(pTemplate);
    } else {
        for (const auto& t : m_templates)
            addFilter(t.get());
    }
    request.filters << LxResourceStrings::LoadString(CnStr::AllFiles) + QStringLiteral(" (*)");
    if (!LxFilePrompt::Ask(request))
        return FALSE;
    // Written only after the prompt was accepted; a cancel leaves the caller's name as it was.
    fileName = request.fileName;
    return TRUE;
}

BOOL CDocManager::SaveAllModified()
{
    // Stops at the first refusal; documents handled before it stay saved.
    for (const auto& t : m_templates) {
        if (!t->SaveAllModified())
            return FALSE;
    }
    return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession)
{
    for (const auto& t : m_templates)
        t->CloseAllDocuments(bEndSession);
}

void CDocManager::LoadRecentFileList(int nMax)
{
    // The clamped maximum also governs later adds and saves: 20 becomes 16, and a negative number
    // becomes 0, which turns the list off.
    m_nMaxRecent = std::clamp(nMax, 0, kMaxRecentLimit);
    m_recentFiles.clear();
    const LxProfile& profile = LxProfile::Instance();
    for (int i = 1; i <= m_nMaxRecent; ++i) {
        const QString path = profile.GetProfileString(kRecentSection, QStringLiteral("File%1").arg(i));
        // Empty entries are skipped, so gaps close up: with only File1 and File3 filled, the list
        // has two paths.
        if (!path.isEmpty())
            m_recentFiles << path;
    }
}

void CDocManager::SaveRecentFileList() const
{
    LxProfile& profile = LxProfile::Instance();
    for (int i = 1; i <= m_nMaxRecent; ++i) {
        const QString entry = QStringLiteral("File%1").arg(i);
        // Slots past the end of the list are overwritten with an empty string, or removed paths
        // would return at the next load. With a maximum of 4 and two paths, File3 and File4 are
        // blanked.
        if (i <= m_recentFiles.size())
            profile.WriteProfileString(kRecentSection, entry, m_recentFiles[i - 1]);
        else
            profile.WriteProfileString(kRecentSection, entry, QString());
    }
}

void CDocManager::AddToRecentFileList(const QString& path)
{
    if (path.isEmpty() || m_nMaxRecent <= 0)
        return;
    const QString full = QFileInfo(path).absoluteFilePath();
    // Walks backwards so that a removal does not shift the entries still to be checked. With a
    // maximum of 4, adding C to A, B, C, D gives C, A, B, D; adding E then drops D.
    for (int i = m_recentFiles.size() - 1; i >= 0; --i) {
        if (QFileInfo(m_recentFiles[i]).absoluteFilePath() == full)
            m_recentFiles.removeAt(i);
    }
    m_recentFiles.prepend(full);
    while (m_recentFiles.size() > m_nMaxRecent)
        m_recentFiles.removeLast();
}

void CDocManager::RemoveFromRecentFileList(int index)
{
    if (index >= 0 && index < m_recentFiles.size())
        m_recentFiles.removeAt(index);
}
