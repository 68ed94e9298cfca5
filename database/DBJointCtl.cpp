#include "database/DBJointCtl.h"

IMPLEMENT_DYNCREATE(CDBJointCtl, CObject)

CDBJointFld* CDBJointCtl::AddField(const QString& text, int16_t joined, int32_t removeEmptyLine)
{
    fields.push_back(std::make_unique<CDBJointFld>(text, joined, removeEmptyLine));
    return fields.back().get();
}
