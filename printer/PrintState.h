// Process-wide print state that layout code reads.
#pragma once

#include "platform/LxTypes.h"

// Set by the view's print preparation while a print preview of a page with monochrome
// display runs; the page sheet's print band size reads it.
void SetPrintPreviewBand(BOOL on);
BOOL GetPrintPreviewBand();
