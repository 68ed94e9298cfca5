/*
 * Provides the runtime class data for creating CFontStatus objects dynamically.
 */
#include "text/FontStatus.h"

IMPLEMENT_DYNCREATE(CFontStatus, CObject)
