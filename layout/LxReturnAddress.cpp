#include "layout/LxReturnAddress.h"

#include "layout/LxObj.h"
#include "platform/LxProfile.h"

BOOL InsertReturnAddress(CLxObj& obj)
{
    if (!obj.IsUserInfoField())
        return 0;
    obj.SetText(LxProfile::Instance().GetProfileString(QStringLiteral("Settings\\ReturnAddress"),
                                                       QStringLiteral("TextData"), QString()),
                0);
    // Setting the text cleared the mark; the return address stays automatic content, so the
    // next change of the user information replaces it again.
    obj.SetMark(1);
    return 0;
}
