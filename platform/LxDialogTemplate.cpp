/*
 * Finds a template's control by linear search.
 */
#include "platform/LxDialogTemplate.h"

const LxDialogTemplate::Control* LxDialogTemplate::Find(UINT controlId) const
{
    // Duplicate ids yield the first; growing controls may invalidate the pointer.
    for (const Control& c : controls)
        if (c.id == controlId)
            return &c;
    return nullptr;
}
