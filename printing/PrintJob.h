// One print request: where its records come from and which print, copies, numbering steps,
// label segments and output path, plus what the print loop writes while it runs. It lives on
// the stack of the print command; the print dialog edits a copy of it.
#pragma once

#include "layout/LxMergeLink.h"
#include "platform/LxTypes.h"

class CLxDoc;
class CLayoutPage;

namespace LxPageFlag {
constexpr DWORD Segmented = 0x80000000;  // the job prints several segments of a label
constexpr DWORD First = 1;
constexpr DWORD Last = 2;
}  // namespace LxPageFlag

struct _PRINT_JOB {
    LxMergeLink* recordSource = nullptr;  // the document's merge link; null without records
    int32_t firstRecord = 0;
    int32_t recordCount = 0;
    int32_t recordStep = 0;               // records per label
    int32_t markedCount = 0;
    int32_t rangeChoice = 0;              // 0 all, 1 current, 2 marked, 3 from .. to
    int32_t rangeFrom = 0;                // 1-based
    int32_t rangeTo = 0;
    int32_t copies = 0;                   // 0 counts as 1
    int32_t numberingSteps = 0;           // 0: numbering objects do not step
    int32_t restartNumbering = 0;
    int32_t resetNumbering = 0;
    int32_t firstPage = 0;                // label segments, 0-based
    int32_t lastPage = 0;
    DWORD pageFlags = 0;                  // LxPageFlag, written by the print loop
    BYTE monochrome = 0;
    BYTE testPrint = 0;
    int32_t directOutput = 0;             // -1 the profile decides, 0 bands, 1 directly
    RECT segmentRect;                     // paper rectangle of the segment being printed
    int32_t bandCounter = 0;
    int32_t totalPages = 0;
    int32_t printLength = 0;              // 1/720 inch

    void InitFromDocument(CLxDoc* doc);
    void InitFromContent(CLxDoc* doc);
    // Records, numbering steps and pages of one sheet; TRUE when a record range applies.
    BOOL GetCounts(CLayoutPage* page, int& records, int& numbering, int& pages) const;
    // The merge link's range for the range choice.
    _PRINT_RECORD_RANGE GetRecordRange() const;
    int Copies() const { return copies > 0 ? copies : 1; }
};
