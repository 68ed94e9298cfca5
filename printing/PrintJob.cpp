/*
 * Fills a print job from a document and turns it into numbers of records, numbering steps and
 * pages. InitFromDocument starts from a blank job and picks the record source and range choice;
 * InitFromContent then fits the job to the layout, dropping the source when no object merges
 * records. GetCounts works from the resulting fields.
 */
#include "printing/PrintJob.h"

#include "layout/LayoutPage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "printer/LXPrinter.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr DWORD kModelDirectOutput = 0x10000;
constexpr DWORD kDirectPrintChosen = 0x10000000;
constexpr WORD kJobStampMedia = 10;
}  // namespace

void _PRINT_JOB::InitFromDocument(CLxDoc* doc)
{
    *this = _PRINT_JOB();
    copies = 1;
    if (!doc) {
        directOutput = -1;
        return;
    }
    const CLayoutSheet* sheet = doc->GetCurrentSheet();
    const _MODEL_INFO* model = sheet->printer ? sheet->printer->GetModelInfo() : nullptr;
    if (model && (model->modelFlags & kModelDirectOutput)) {
        const CLayoutSheet::Settings& s = CLayoutSheet::GetSettings();
        // Only an explicit choice of 0 turns direct output off: while directPrintChosen is 0, the
        // result is 1 whatever directPrint holds.
        directOutput = (!s.directPrintChosen || s.directPrint != 0) ? 1 : 0;
    } else {
        directOutput = -1;
    }
    LxMergeLink* link = doc->GetDBMerge();
    const int count = link ? link->GetRecordCount() : 0;
    if (count > 0) {
        recordCount = count;
        recordSource = link;
        firstRecord = 1;
        // A span of 2 means that one label uses three records, hence a step of 3.
        recordStep = doc->GetRecordOffsetSpan() + 1;
    }
    if (sheet->media == kJobStampMedia) {
        rangeChoice = 1;
        return;
    }
    // Only a link with records can say what is marked; without one every label prints once.
    if (!recordSource)
        return;
    markedCount = recordSource->GetPrintRecordCount(_PRINT_RECORD_RANGE{0, 0, 0, 1});
    rangeChoice = markedCount != 0 ? 2 : 1;
}

void _PRINT_JOB::InitFromContent(CLxDoc* doc)
{
    if (!doc)
        return;
    CLxDoc::LayoutStatistics stats;
    doc->GetLayoutStatistics(stats, FALSE);
    if (stats.numberingObjects > 0) {
        numberingSteps = 1;
        resetNumbering = 0;
    }
    if (stats.mergeObjects == 0)
        recordSource = nullptr;
    firstPage = 0;
    CCutline* cutline = doc->GetCurrentCutline();
    cutline->Rebuild();
    lastPage = cutline->GetCutCount(TRUE);
}

_PRINT_RECORD_RANGE _PRINT_JOB::GetRecordRange() const
{
    // Indexed by rangeChoice: all gives 3, current 2, marked 0 and from .. to 1. Only mode 1
    // carries limits, turned from 1-based to 0-based, so 2 to 5 becomes 1 to 4.
    static constexpr int32_t kModes[4] = {3, 2, 0, 1};
    _PRINT_RECORD_RANGE range;
    range.mode = (rangeChoice >= 0 && rangeChoice < 4) ? kModes[rangeChoice] : 3;
    if (range.mode == 1) {
        range.first = rangeFrom - 1;
        range.last = rangeTo - 1;
        range.step = recordStep;
    }
    return range;
}

BOOL _PRINT_JOB::GetCounts(CLayoutPage* page, int& records, int& numbering, int& pages) const
{
    records = numbering = pages = 1;
    int merged = 0, numbered = 0, segments = 0;
    if (!page || !page->GetPrintCounts(merged, numbered, segments))
        return FALSE;
    BOOL ranged = FALSE;
    if (merged > 0 && recordSource) {
        records = recordSource->GetPrintRecordCount(GetRecordRange());
        ranged = TRUE;
    }
    if (numbered > 0)
        numbering = std::max(numberingSteps, 1);
    // The segments present cap the range, and the result is at least 1: firstPage 0 and lastPage 4
    // on a label of three segments give 3 pages.
    pages = std::max(1, std::min(std::abs(lastPage - firstPage) + 1, segments));
    return ranged;
}
