// Integer arithmetic helpers with the platform's exact results.
#pragma once

#include <cstdint>

// (a * b) / c with a 64-bit product, rounded half away from zero; -1 when c is 0 or the
// result does not fit 32 bits. Many stored layout formulas depend on these exact results.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
