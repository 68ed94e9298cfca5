// One item of a tree control as a small value: the item and the tree it belongs to. Every
// step answers a new cursor on the same tree; a null item stands for "none" (and for the
// tree's top level when adding children).
#pragma once

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

class CTreeCursor {
public:
    CTreeCursor() = default;
    CTreeCursor(QTreeWidgetItem* item, QTreeWidget* tree) : m_item(item), m_tree(tree) {}

    QTreeWidgetItem* Item() const { return m_item; }
    QTreeWidget* Tree() const { return m_tree; }
    explicit operator bool() const { return m_item != nullptr; }
    bool operator==(const CTreeCursor& other) const { return m_item == other.m_item; }

    CTreeCursor GetNextSibling() const;
    CTreeCursor GetFirstChild() const;
    CTreeCursor GetParentItem() const;
    // The next item in display order among the expanded ones.
    CTreeCursor GetNextVisibleItem() const;
    QString GetText() const;
    // The image index the item was added with; -1 for none.
    int GetImage() const;
    // The path the item stands for (a folder or a file); empty for none.
    QString GetData() const;
    void SetData(const QString& path) const;
    // Adds the text as the last child (of the top level for a null item); image -1 sets the
    // text only.
    CTreeCursor AddChild(const QString& text, int image) const;

private:
    QTreeWidgetItem* m_item = nullptr;
    QTreeWidget* m_tree = nullptr;
};
