/*
 * Steps through and fills a QTreeWidget, keeping each item's image index and path in the item's
 * own data under two roles. Stepping relies on Qt answering null for an index past the end, so a
 * walk ends in a null cursor.
 */
#include "app/TreeCursor.h"

#include <QTreeWidget>

namespace {
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kPathRole = Qt::UserRole;
}  // namespace

CTreeCursor CTreeCursor::GetNextSibling() const
{
    if (!m_item)
        return {nullptr, m_tree};
    QTreeWidgetItem* parent = m_item->parent();
    // For the last of three children the index is 2 + 1 = 3, and child(3) is null.
    if (parent)
        return {parent->child(parent->indexOfChild(m_item) + 1), m_tree};
    // Top-level items have no parent item, so the tree supplies their index.
    return {m_tree ? m_tree->topLevelItem(m_tree->indexOfTopLevelItem(m_item) + 1) : nullptr, m_tree};
}

CTreeCursor CTreeCursor::GetFirstChild() const
{
    if (!m_item)
        return {m_tree ? m_tree->topLevelItem(0) : nullptr, m_tree};
    return {m_item->child(0), m_tree};
}

CTreeCursor CTreeCursor::GetParentItem() const
{
    return {m_item ? m_item->parent() : nullptr, m_tree};
}

CTreeCursor CTreeCursor::GetNextVisibleItem() const
{
    return {m_item && m_tree ? m_tree->itemBelow(m_item) : nullptr, m_tree};
}

QString CTreeCursor::GetText() const
{
    return m_item ? m_item->text(0) : QString();
}

int CTreeCursor::GetImage() const
{
    if (!m_item)
        return -1;
    // An unset role would convert to 0, a usable image index, hence the validity test.
    const QVariant image = m_item->data(0, kImageRole);
    return image.isValid() ? image.toInt() : -1;
}

QString CTreeCursor::GetData() const
{
    return m_item ? m_item->data(0, kPathRole).toString() : QString();
}

void CTreeCursor::SetData(const QString& path) const
{
    if (m_item)
        m_item->setData(0, kPathRole, path);
}

CTreeCursor CTreeCursor::AddChild(const QString& text, int image) const
{
    if (!m_tree)
        return {};
    auto* item = new QTreeWidgetItem(QStringList{text});
    if (image >= 0)
        item->setData(0, kImageRole, image);
    // The parent item or the tree owns the new item from here on.
    if (m_item)
        m_item->addChild(item);
    else
        m_tree->addTopLevelItem(item);
    return {item, m_tree};
}
