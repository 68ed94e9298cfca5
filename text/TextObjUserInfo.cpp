// The text object as a user-information field: it shows the user's stored return address.
#include "text/TextObj.h"

#include "platform/LxProfile.h"

BOOL CTextObj::InsertUserInfo()
{
    if (!IsUserInfoField())
        return 0;
    const QString text = LxProfile::Instance().GetProfileString(QStringLiteral("Settings\\ReturnAddress"),
                                                                QStringLiteral("TextData"), QString());
    SetText(text, 0);
    // Setting the text cleared the mark; the return address stays automatic content, so the
    // next change of the user information replaces it again.
    SetMark(1);
    return 0;
}
