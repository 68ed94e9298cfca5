/*
 * Keeps marks as sets of 64-bit ids taken from bookmarks, so marking a row twice changes nothing.
 */
#include "database/DBRowMarks.h"

// On false, id is left untouched.
bool CDBRowMarks::Identity(const LxVariant& bookmark, int64_t& id)
{
    if (bookmark.IsEmptyOrNull())
        return false;
    const std::optional<int64_t> value = bookmark.ToInt64();
    if (!value)
        return false;
    id = *value;
    return true;
}

void CDBRowMarks::Clear()
{
    m_marked.clear();
    m_saved.clear();
}

bool CDBRowMarks::IsMarked(const LxVariant& bookmark) const
{
    int64_t id = 0;
    return Identity(bookmark, id) && m_marked.count(id) != 0;
}

bool CDBRowMarks::SetMarked(const LxVariant& bookmark, bool marked)
{
    int64_t id = 0;
    if (!Identity(bookmark, id))
        return false;
    if (marked)
        m_marked.insert(id);
    else
        m_marked.erase(id);
    return true;
}

// Filters the saved set too, or Restore would bring a dropped mark back. The loop has no increment
// because erase already returns the next element.
void CDBRowMarks::Retain(const std::function<bool(int64_t id)>& exists)
{
    for (auto* set : {&m_marked, &m_saved}) {
        for (auto it = set->begin(); it != set->end();)
            it = exists(*it) ? std::next(it) : set->erase(it);
    }
}
