// What the layout document, its view and the document manager ask of the application shell:
// its panes, layout styles, messages and switches, and the data layer's attachment of the
// merge link (what the object families and printing answer is in LxViewHooks). The
// application installs one; without it every answer is empty and nothing is done.
#pragma once

#include "platform/LxTypes.h"

#include <memory>

class CLxDoc;
class CLxView;
class LxLayoutStyleApplier;

class LxDocShell {
public:
    virtual ~LxDocShell() = default;

    // The installed shell, or a shell that answers nothing.
    static LxDocShell& Instance();
    // Installs a shell (not owned); null goes back to the empty one. Returns the previous.
    static LxDocShell* Install(LxDocShell* shell);
    // Null when none is installed.
    static LxDocShell* Installed();

    // A layout-style applier (CLayoutStyle); null when the application has none.
    virtual std::unique_ptr<LxLayoutStyleApplier> CreateLayoutStyle();
    // The main frame's layout pane (pane 0, 1 of the inner splitter); null without one.
    virtual CLxView* GetLayoutViewPane() { return nullptr; }
    // The main frame's active layout document; null without one.
    virtual CLxDoc* GetActiveLayoutDocument() { return nullptr; }
    // Attaches the document's merge link to its database document with the main frame as
    // owner (CDBMerge::AttachDocument); FALSE when that fails or there is nothing to attach.
    virtual BOOL AttachMergeLink(CLxDoc* /*document*/) { return FALSE; }
    // The layout tree selects the layout it had selected last, which applies it to the page.
    virtual void RestoreLastSelection() {}
    // The view's tip (command 35000) with its choice not to show it again.
    virtual void ShowTipMessage(CLxView* /*view*/) {}
    // The main frame's colour-follow switch: non-zero when a reported media also brings its
    // tape and ink colours into the sheet; off without a main frame.
    virtual DWORD GetColourFollow() { return 0; }
};
