// Stand-ins for the object classes of the families that are not built yet, so that every
// class the package format and the oldest format name can be created by name and read and
// written with the base record. Each family replaces its stand-in with its own class (and
// removes it from here); a stand-in carries nothing but the base fields and its content kind.
// From the oldest format a stand-in takes a record that holds the 24-byte base record alone.
#pragma once

#include "layout/LxObj.h"

#define LX_PLACEHOLDER_OBJECT(class_name, base_name)          \
    class class_name : public base_name {                     \
        DECLARE_SERIAL(class_name)                            \
    public:                                                   \
        class_name() = default;                               \
        explicit class_name(const RECT& rect) : base_name(rect) {} \
        LxObjPtr Clone() override;                            \
        int Query(int code, intptr_t param, void* out) override; \
        int ImportLegacy(QIODevice& file, int version, QByteArrayView header) override; \
    };

LX_PLACEHOLDER_OBJECT(CBcdObj, CLxObj)
LX_PLACEHOLDER_OBJECT(CMontageObj, CLxObj)

#undef LX_PLACEHOLDER_OBJECT

// Referenced by code that creates these classes by name only, so that the linker keeps them.
int LxPlaceholderObjectCount();

// An object of one of the stand-in classes above (the class itself, not a class derived from
// it). A stand-in keeps only the base record of what it read, so a layout holding one must not
// be written over.
bool IsPlaceholderObject(const CLxObj* obj);
