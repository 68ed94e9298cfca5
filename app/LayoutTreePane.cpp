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
    return widget ? widget->findChild<CLxTreeView*>() : nullptr;
}

LxLayoutTreePane* SetTreeViewPane(LxLayoutTreePane* tree)
{
    return std::exchange(g_tree, tree);
}
