// The marked rows of a grid, kept by record identity (the row's bookmark) rather than by grid
// row: a refresh after a delete or a re-sort moves rows, and a mark kept by row would then
// print another person. Binding the grid to its rows empties it, saved copy included.
#pragma once

#include "platform/db/LxVariant.h"

#include <cstdint>
#include <functional>
#include <unordered_set>

class CDBRowMarks {
public:
    // A bookmark that names no row (empty, null, not a number) has no identity: it is never
    // marked and cannot be.
    static bool Identity(const LxVariant& bookmark, int64_t& id);

    void Clear();
    bool IsMarked(const LxVariant& bookmark) const;
    // False when the bookmark has no identity.
    bool SetMarked(const LxVariant& bookmark, bool marked);
    int Count() const { return int(m_marked.size()); }

    // Forgets the marks of records the predicate no longer finds (deleted rows), so that a
    // record that later takes a freed identity does not arrive marked.
    void Retain(const std::function<bool(int64_t id)>& exists);

    // The saved copy: Save replaces it with the marks; Restore makes the marks what was
    // saved (nothing marked when nothing was).
    void Save() { m_saved = m_marked; }
    void Restore() { m_marked = m_saved; }

private:
    std::unordered_set<int64_t> m_marked;
    std::unordered_set<int64_t> m_saved;
};
