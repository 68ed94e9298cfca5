// The text object as a user-information field: it shows the user's stored return address.
#include "text/TextObj.h"

#include "layout/LxReturnAddress.h"

BOOL CTextObj::InsertUserInfo()
{
    return InsertReturnAddress(*this);
}
