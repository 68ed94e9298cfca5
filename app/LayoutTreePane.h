// What the address-book document and view ask of the main frame's layout tree (pane 0, 0 of
// the inner splitter). The tree implements it; the main frame names the pane it shows.
// Without a tree (before the frame is built, and in tests) GetTreeViewPane answers null and
// the callers do only what needs no tree.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

class LxLayoutTreePane {
public:
    virtual ~LxLayoutTreePane() = default;

    // Selects the first layout file of the folder, which applies it.
    virtual BOOL SelectFirstFileInFolder(const QString& folder) = 0;
    // Selects the item of the path, which applies it; FALSE when the tree has none.
    virtual BOOL SelectItemByPath(const QString& path) = 0;
    // The folder the style dialog starts in.
    virtual QString GetCurrentStylePath() const = 0;
    // The selected item's layout file; empty when the item is no file.
    virtual QString GetSelectedLayoutPath() const = 0;
    // The image of the current item: 0 the root, 1 a folder, 2 a layout file; -1 none.
    virtual int GetCurrentItemImage() const = 0;

    // The selection history.
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual BOOL CanGoBack() const = 0;
    virtual BOOL CanGoForward() const = 0;

    // A layout of that name is in the current folder (the tree tells the user itself).
    virtual BOOL LayoutNameExists(const QString& name) = 0;
    // Copies the file into the current folder.
    virtual BOOL ImportLayoutFile(const QString& path) = 0;
};

// The main frame's layout tree (the one named by SetTreeViewPane, else the tree inside the
// application's main window); null without one.
LxLayoutTreePane* GetTreeViewPane();
// Names a tree for the callers (tests; null goes back to the main window's); answers the
// previous one.
LxLayoutTreePane* SetTreeViewPane(LxLayoutTreePane* tree);
