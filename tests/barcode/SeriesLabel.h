// A layout document for symbol series fitted to the label.
#pragma once

#include "layout/LxDoc.h"

#include <memory>

// A document whose label leaves `extent` along a series of symbols.
inline std::unique_ptr<CLxDoc> LabelOf(int extent)
{
    auto doc = std::make_unique<CLxDoc>();
    doc->InitNewDocument(FALSE);
    CLayoutSheet* sheet = doc->GetCurrentSheet();
    sheet->orientation = 0;
    sheet->autoLength = FALSE;
    sheet->width = extent;
    sheet->height = 1984;
    sheet->margins = RECT(0, 0, 0, 0);
    return doc;
}
