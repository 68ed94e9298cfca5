// Pieces of the print tests: a stand-in merge link serving rows from memory in the four
// range modes, and an object that is a merge field, a numbering object or both and remembers
// what it was given, and the ink comparison of two page images.
#pragma once

#include "layout/LxMergeLink.h"
#include "layout/LxObj.h"
#include "layout/LxObjCodes.h"
#include "platform/LxDC.h"

#include <QImage>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

// Rows 0 .. count-1 with some marked and a current row, in the four range modes.
class MemoryLink : public LxMergeLink {
public:
    LxMergeField* GetMergeField(int) override { return nullptr; }
    int IndexOfMergeField(const LxMergeField*) override { return -1; }
    LxMergeField* FindMergeField(const QString&) override { return nullptr; }
    QString GetMergeFieldText(LxMergeField*, int) override { return {}; }
    QString GetFieldName(int) override { return {}; }
    int GetRecordCount() override { return count; }
    int GetPosition() override { return inRange ? rows[size_t(at)] + 1 : current + 1; }

    std::vector<int> Rows(const _PRINT_RECORD_RANGE& r) const
    {
        std::vector<int> out;
        switch (r.mode) {
        case 0: out.assign(marked.begin(), marked.end()); break;
        case 1:
            for (int i = std::max(r.first, 0); i <= std::min(r.last, count - 1); i += std::max(r.step, 1)) out.push_back(i);
            break;
        case 2: out.push_back(current); break;
        default:
            for (int i = 0; i < count; ++i) out.push_back(i);
        }
        return out;
    }
    int GetPrintRecordCount(const _PRINT_RECORD_RANGE& r) override { return int(Rows(r).size()); }
    BOOL BeginPrintRange(const _PRINT_RECORD_RANGE& r) override
    {
        ranges.push_back(r);
        rows = Rows(r);
        inRange = !rows.empty() && !refuseBegin;
        at = 0;
        return inRange;
    }
    BOOL MoveToRangeStart() override { return inRange; }
    BOOL MoveNextInRange() override { return inRange && ++at < int(rows.size()); }
    void EndPrintRange() override
    {
        inRange = false;
        ++ends;
    }

    int count = 3;
    int current = 1;
    std::set<int> marked;
    bool refuseBegin = false;
    std::vector<_PRINT_RECORD_RANGE> ranges;
    std::vector<int> rows;
    bool inRange = false;
    int at = 0;
    int ends = 0;
};

// A black box that is a merge field, a numbering object, or both, and remembers the record
// it was given and how far its numbering stands.
class ReportingObj : public CLxObj {
public:
    ReportingObj(const RECT& rect, bool merged, bool numbered) : CLxObj(rect), m_merged(merged), m_numbered(numbered) {}
    int Query(int code, intptr_t param, void* out) override
    {
        if (code == LxQuery::HasMergeField)
            return m_merged;
        if (code == LxQuery::HoldsNumbering)
            return m_numbered;
        return CLxObj::Query(code, param, out);
    }
    void ApplyMergeRecord(LxMergeLink* link, BOOL) override { record = link->GetPosition(); }
    void StepNumbering(int n) override { number += n; }
    bool DrawContent(LxDC* dc, DWORD) override
    {
        ++draws;
        if (onDraw)
            onDraw();
        dc->FillSolidRect(m_rect, RGB(0, 0, 0));
        return false;
    }
    bool m_merged, m_numbered;
    int record = 0;
    int number = 0;
    int draws = 0;
    std::function<void()> onDraw;
};

// Ink pixels of either image with no ink within one pixel in the other: a vector edge on a
// pixel boundary covers two pixels where the printer's dots cover one.
inline int DifferentPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    const auto ink = [](const QImage& i, int x, int y) {
        return x >= 0 && y >= 0 && x < i.width() && y < i.height() && qGray(i.pixel(x, y)) < 128;
    };
    const auto unmatched = [&](const QImage& from, const QImage& to, int x, int y) {
        if (!ink(from, x, y))
            return false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (ink(to, x + dx, y + dy))
                    return false;
        return true;
    };
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += unmatched(a, b, x, y) || unmatched(b, a, x, y);
    return n;
}
