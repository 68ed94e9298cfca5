#include "database/DBJointFld.h"

IMPLEMENT_DYNCREATE(CDBJointFld, CObject)
