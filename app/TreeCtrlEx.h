// A tree control that hands out cursors (CTreeCursor) on its items; it keeps no data of its
// own, so it is a small value over the tree widget.
#pragma once

#include "app/TreeCursor.h"

#include <QPoint>

class CTreeCtrlEx {
public:
    CTreeCtrlEx() = default;
    explicit CTreeCtrlEx(QTreeWidget* tree) : m_tree(tree) {}

    QTreeWidget* Tree() const { return m_tree; }
    void Attach(QTreeWidget* tree) { m_tree = tree; }

    // The first top-level item.
    CTreeCursor GetRootCursor() const;
    // The current item.
    CTreeCursor GetSelectedCursor() const;
    // A new item under `parent` (the top level for a null cursor).
    CTreeCursor InsertItemCursor(const CTreeCursor& parent, const QString& text, int image) const;
    // The item at a point of the tree's viewport.
    CTreeCursor HitTestCursor(const QPoint& point) const;

private:
    QTreeWidget* m_tree = nullptr;
};
