#include "layout/LxMergeLink.h"

#include "platform/db/LxVariant.h"

LxVariant LxMergeLink::GetFieldValue(LxMergeField*, int)
{
    return LxVariant();
}

LxVariant LxMergeLink::GetFieldValueByIndex(int, int)
{
    return LxVariant();
}
