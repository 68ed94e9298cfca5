/*
 * Gives a merge link its fallbacks: the extended text calls reduce to GetMergeFieldText and ignore
 * their format arguments, and the value calls answer an empty variant.
 */
#include "layout/LxMergeLink.h"

#include "platform/LxCodePage.h"
#include "platform/db/LxVariant.h"

QString LxMergeLink::GetMergeFieldTextEx(LxMergeField* field, int recordOffset, int, BOOL, BOOL)
{
    return GetMergeFieldText(field, recordOffset);
}

QByteArray LxMergeLink::GetMergeFieldTextA(LxMergeField* field, int recordOffset, int, BOOL, int, BOOL, BOOL)
{
    return LxCodePage::FromUnicode(GetMergeFieldText(field, recordOffset), LxCodePage::CP_ACP);
}

LxVariant LxMergeLink::GetFieldValue(LxMergeField*, int)
{
    return LxVariant();
}

LxVariant LxMergeLink::GetFieldValueByIndex(int, int)
{
    return LxVariant();
}

BOOL AcceptsFieldType(UINT mask, int adoType)
{
    UINT required = 0;
    switch (adoType) {
    case 2: case 3: case 4: case 5: case 14: case 16: case 17: case 18: case 19: case 20: case 21: case 131:
    case 139:
        required = 0x4006E;
        break;
    case 6: case 7: case 8: case 11: case 129: case 130: case 133: case 134: case 135: case 200: case 202:
        required = 0x402FF;
        break;
    case 128: case 205:
        required = 0x400;
        break;
    case 201: case 203:
        required = 0x40AFF;
        break;
    default:
        break;
    }
    // All required bits must be present: a mask of 0x400 takes types 128 and 205 but not 201,
    // which needs 0x40AFF. A type without a case requires nothing and passes with any mask.
    return (mask & required) == required;
}
