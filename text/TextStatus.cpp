/*
 * Supplies the definitions that let a CTextStatus be created at run time.
 */
#include "text/TextStatus.h"

IMPLEMENT_DYNCREATE(CTextStatus, CObject)
