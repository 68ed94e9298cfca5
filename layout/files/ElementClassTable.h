// The element-to-class table of the package format: which element (prefix, namespace, local
// name) stands for which object class. Objects of a package are created through it and name
// their elements through it.
#pragma once

#include "layout/LxObj.h"
#include "platform/LxXmlElement.h"

#include <QString>

#include <span>


struct _ELEMENTCLASS {
    const char16_t* prefix;
    const char16_t* nsWord;  // last path word of the namespace URI
    const char16_t* element;
    const char* className;
};

namespace ElementClassTable {
// The 18 rows; look-ups take the first matching row.
std::span<const _ELEMENTCLASS> Rows();
QString RowNamespaceURI(const _ELEMENTCLASS& row);

// A new object of the class of the first row whose element name and namespace URI equal the
// element's; null when no row matches or the class cannot be created.
LxObjPtr CreateObject(LxXmlElement element);
// "prefix:element" of the first row whose class the object is a kind of (a cable-label object
// matches only its own row); empty when none.
QString QualifiedName(const CLxObj* obj);
QString NamespaceURI(const CLxObj* obj);
}  // namespace ElementClassTable
