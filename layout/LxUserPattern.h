// What the page background needs of the user-pattern object (repeated text or a repeated
// picture), which lives in a higher folder: the background creates it by class name
// ("CUserPatternObj") and reaches it through the object base and this interface.
#pragma once

#include "layout/LxObj.h"
#include "platform/LxTypes.h"

class LxUserPattern {
public:
    virtual ~LxUserPattern() = default;
    // The pattern identifier ("userPatternId").
    virtual int GetPatternId() const = 0;
    virtual void SetPatternId(int id) = 0;
    // 1 repeated text, 0 repeated picture.
    virtual BOOL GetTextFlag() const = 0;
    virtual void SetTextFlag(BOOL text) = 0;
    // Takes the pattern of another pattern object.
    virtual void CopyPatternFrom(const CLxObj* other) = 0;
};

// Whether the user-pattern class is built into this program.
bool IsUserPatternAvailable();
// A new user-pattern object, or none without the class.
LxObjPtr CreateUserPatternObject();
// The pattern interface of an object, or none.
LxUserPattern* AsUserPattern(CLxObj* obj);
