#include "app/LayoutTreePane.h"

#include <utility>

namespace {
LxLayoutTreePane* g_tree = nullptr;
}

LxLayoutTreePane* GetTreeViewPane()
{
    return g_tree;
}

LxLayoutTreePane* SetTreeViewPane(LxLayoutTreePane* tree)
{
    return std::exchange(g_tree, tree);
}
