/*
 * Finds the layout document on screen, runs the file name prompt for opening and saving, and
 * creates new layouts from the first registered document template. The prompt is built as one
 * request: filters come from the template and from line-feed separated resource strings, then the
 * starting folder and shortcut place are added before the user is asked. A new document goes to
 * the shell, which links it to its merge data before any selection is restored.
 */
#include "layout/LxDocManager.h"

#include "layout/DataFolders.h"
#include "layout/LxDoc.h"
#include "layout/LxDocShell.h"
#include "layout/LxView.h"
#include "platform/LxFilePrompt.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/DocTemplate.h"
#include "resources/CnStringIds.h"

namespace {

constexpr UINT kStringImportFilter = 1426;   // second line: the name of "*.lbi"
constexpr UINT kStringEditorDocument = 130;  // the other editor's layouts

// A filter entry "Name (pattern)"; a name that already shows its pattern is kept.
QString FilterEntry(const QString& name, const QString& pattern)
{
    if (name.contains(QLatin1Char('(')))
        return name;
    return QStringLiteral("%1 (%2)").arg(name, pattern);
}

// Line `line` (from 0) of a string; empty when the string or the line is missing.
QString StringLine(UINT id, int line)
{
    return LxResourceStrings::LoadString(id).section(QLatin1Char('\n'), line, line);
}

}  // namespace

CLxDocManager::~CLxDocManager() = default;

CDocument* CLxDocManager::OpenDocumentFile(const QString&, BOOL)
{
    LxDocShell& shell = LxDocShell::Instance();
    CLxView* pane = shell.GetLayoutViewPane();
    // The cast gives null when the pane shows another kind of document, so the shell's active
    // layout is then tried as well.
    CDocument* layoutDocument = pane ? dynamic_cast<CLxDoc*>(pane->GetDocument()) : nullptr;
    if (!layoutDocument)
        layoutDocument = shell.GetActiveLayoutDocument();
    if (!layoutDocument)
        LxMessageBox::ShowId(CnStr::FailedToOpen, MB_ICONEXCLAMATION);
    return nullptr;
}

BOOL CLxDocManager::DoPromptFileName(QString& fileName, UINT nIDSTitle, BOOL bOpenFileDialog, CDocTemplate* pTemplate)
{
    LxFileRequest request;
    request.open = bOpenFileDialog != FALSE;
    request.title = LxResourceStrings::LoadString(nIDSTitle);
    request.fileName = fileName;

    CDocTemplate* docTemplate = pTemplate;
    // A caller that names no template gets the filter and default suffix of the first registered
    // one.
    if (!docTemplate && !GetTemplates().empty())
        docTemplate = GetTemplates().front().get();
    if (docTemplate) {
        QString name, ext;
        docTemplate->GetDocString(name, CDocTemplate::filterName);
        docTemplate->GetDocString(ext, CDocTemplate::filterExt);
        if (!name.isEmpty()) {
            request.filters << FilterEntry(name, QLatin1Char('*') + ext);
            request.filterIndex = 0;
            // The suffix goes without its dot while the pattern keeps it: ".lbx" gives "lbx" here
            // and "*.lbx" in the filter.
            request.defaultSuffix = ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext;
        }
    }
    if (request.open) {
        const QString importName = StringLine(kStringImportFilter, 1);
        if (!importName.isEmpty())
            request.filters << FilterEntry(importName, QStringLiteral("*.lbi"));
        const QString editorName = StringLine(kStringEditorDocument, 3);
        if (!editorName.isEmpty())
            request.filters << FilterEntry(editorName, QLatin1Char('*') + StringLine(kStringEditorDocument, 4));
        // This replaces the 0 set for the template's entry. It is a position in the list, so
        // reordering the entries or losing one to a missing string changes what it selects.
        request.filterIndex = 1;
    }
    // Names on Linux often have no dot: "*" stands for every file.
    request.filters << FilterEntry(LxResourceStrings::LoadString(CnStr::AllFiles), QStringLiteral("*"));

    SetDialogInitialFolder(LxDataKind::Layout, fileName, request);
    const QString layouts = GetDataFolder(LxDataKind::Layout);
    if (!layouts.isEmpty())
        request.places << layouts;

    if (!LxFilePrompt::Ask(request))
        return FALSE;
    // Written only after the user accepts; a cancelled prompt leaves the caller's name as it was.
    fileName = request.fileName;
    return TRUE;
}

void CLxDocManager::OnFileNew()
{
    if (GetTemplates().empty())
        return;
    // An empty path makes the template create a new document instead of reading a file.
    CDocument* document = GetTemplates().front()->OpenDocumentFile(QString());
    auto* layoutDocument = dynamic_cast<CLxDoc*>(document);
    if (!layoutDocument)
        return;
    LxDocShell& shell = LxDocShell::Instance();
    // The last selection is restored only once the merge link is attached.
    if (shell.AttachMergeLink(layoutDocument))
        shell.RestoreLastSelection();
}
