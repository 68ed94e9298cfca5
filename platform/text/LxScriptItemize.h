// Script itemisation and visual order, in place of the platform's script processor: the text
// is cut into items of one bidirectional level and one script (common and inherited
// characters join their neighbours), digits take the user locale's native forms where its
// rule says so, and the items' levels give their visual order.
#pragma once

#include "platform/text/LxTextTypes.h"

#include <QString>

// Items of `text` with the base level of state->uBidiLevel; `items` receives them followed
// by one terminating entry whose iCharPos is `length`, so it needs room for the items + 1
// (length + 1 always suffices). E_INVALIDARG for an empty text or maxItems < 2,
// E_OUTOFMEMORY when the items do not fit.
HRESULT LxScriptItemize(const WCHAR* text, int length, int maxItems, const SCRIPT_CONTROL* control,
                        const SCRIPT_STATE* state, SCRIPT_ITEM* items, int* itemCount);

// Visual order of `runs` runs from their bidirectional levels: visualToLogical[v] is the run
// shown at visual position v, logicalToVisual[l] the visual position of run l (either may be
// null).
HRESULT LxScriptLayout(int runs, const BYTE* levels, int* visualToLogical, int* logicalToVisual);

// The user locale's digit rule: no substitution for locales that write European digits,
// native digits by context (after letters of the digits' script) for Arabic-script locales,
// native digits everywhere for the others.
HRESULT LxScriptRecordDigitSubstitution(const QString& locale, SCRIPT_DIGITSUBSTITUTE* sds);
// Puts a recorded rule into the control and state that itemisation takes.
HRESULT LxScriptApplyDigitSubstitution(const SCRIPT_DIGITSUBSTITUTE* sds, SCRIPT_CONTROL* control, SCRIPT_STATE* state);
// The user locale whose digit rule applies (the application's default locale). The name is
// the thread's own; a later call may change it.
const QString& LxUserLocaleName();
