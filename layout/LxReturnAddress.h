// The user-information field of the objects that show text: the stored return address.
#pragma once

#include "platform/LxTypes.h"

class CLxObj;

// The body of InsertUserInfo of the objects that show text: a user-information field
// (CLxObj::IsUserInfoField) takes the return address stored in the profile through SetText
// and keeps the auto-content mark. Answers 0.
BOOL InsertReturnAddress(CLxObj& obj);
