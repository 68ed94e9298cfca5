/*
 * Keeps one process-wide flag, storing any nonzero value as TRUE.
 */
#include "printer/PrintState.h"

namespace {
BOOL g_printPreviewBand = FALSE;
}

void SetPrintPreviewBand(BOOL on) { g_printPreviewBand = on ? TRUE : FALSE; }
BOOL GetPrintPreviewBand() { return g_printPreviewBand; }
