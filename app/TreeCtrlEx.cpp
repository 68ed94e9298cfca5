/*
 * Answers questions about a tree widget with cursors carrying both item and tree; with no tree
 * attached the cursors are null.
 */
#include "app/TreeCtrlEx.h"

#include <QTreeWidget>

CTreeCursor CTreeCtrlEx::GetRootCursor() const
{
    return {m_tree ? m_tree->topLevelItem(0) : nullptr, m_tree};
}

CTreeCursor CTreeCtrlEx::GetSelectedCursor() const
{
    return {m_tree ? m_tree->currentItem() : nullptr, m_tree};
}

CTreeCursor CTreeCtrlEx::InsertItemCursor(const CTreeCursor& parent, const QString& text, int image) const
{
    // The new item goes by this control's tree, not the one `parent` carries.
    return CTreeCursor(parent.Item(), m_tree).AddChild(text, image);
}

CTreeCursor CTreeCtrlEx::HitTestCursor(const QPoint& point) const
{
    return {m_tree ? m_tree->itemAt(point) : nullptr, m_tree};
}
