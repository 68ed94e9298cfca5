/*
 * Lets the runtime create the status value from its class record.
 */
#include "decor/ArrangeTxtStatus.h"

IMPLEMENT_DYNCREATE(CArrangeTxtStatus, CObject)
