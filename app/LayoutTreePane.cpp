#include "app/LayoutTreePane.h"

#include "app/LxTreeView.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/Wnd.h"

#include <utility>

namespace {
LxLayoutTreePane* g_tree = nullptr;
}

LxLayoutTreePane* GetTreeViewPane()
{
    if (g_tree)
        return g_tree;
    CWinApp* app = AfxGetApp();
    CWnd* main = app ? app->GetMainWnd() : nullptr;
    QWidget* widget = main ? main->GetWidget() : nullptr;
    if (!widget)
        return nullptr;
    // The tree has no meta-object of its own: findChild would take any tree widget for it.
    for (QTreeWidget* tree : widget->findChildren<QTreeWidget*>()) {
        if (auto* layoutTree = dynamic_cast<CLxTreeView*>(tree))
            return layoutTree;
    }
    return nullptr;
}

LxLayoutTreePane* SetTreeViewPane(LxLayoutTreePane* tree)
{
    return std::exchange(g_tree, tree);
}
