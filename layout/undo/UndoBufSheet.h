// A sheet record of an undo step: the current page's sheet settings and background (kind
// 3), or its background alone (kind 8).
#pragma once

#include "layout/undo/UndoBuf.h"

#include <memory>

class CLayoutSheet;
class CLxDoc;

class CUndoBufSheet : public CUndoBuf {
    DECLARE_SERIAL(CUndoBufSheet)
public:
    CUndoBufSheet();
    // Deletes the sheet copy and the background copy.
    ~CUndoBufSheet() override;

    // Only for the current page's sheet; FALSE otherwise or when a copy cannot be made.
    BOOL Capture(CLxDoc* document, CLayoutSheet* sheet, int kind);
    // Exchanges the page's sheet settings and background with the copies; TRUE.
    BOOL Toggle(CUndoManager* manager) override;

    std::unique_ptr<CLayoutSheet> sheetCopy;
    CLxDoc* document = nullptr;
};
