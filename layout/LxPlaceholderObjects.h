// Objects whose family does not write its own records yet, so that a layout holding one must
// not be written over: they keep only the base record of what they read.
#pragma once

#include "layout/LxObj.h"

// A cable label, whose stand-in the table family keeps on its table, or a barcode, which keeps
// only the base record in its files so far. Both live above this folder and are found by name.
bool IsPlaceholderObject(const CLxObj* obj);
