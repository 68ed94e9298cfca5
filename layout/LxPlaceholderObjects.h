// Objects whose family does not write its own records yet, so that a layout holding one must
// not be written over: they keep only the base record of what they read.
#pragma once

#include "layout/LxObj.h"

// A barcode, which keeps only the base record in its files so far. It lives above this folder
// and is found by name.
bool IsPlaceholderObject(const CLxObj* obj);
