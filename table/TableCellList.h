// The cells of a table in list order. The list does not delete its cells; the table does.
#pragma once

#include "platform/LxXmlElement.h"

#include <vector>

class CLayoutPackage;
class CTableCell;

class CTableCellList : public std::vector<CTableCell*> {
public:
    // The cells element of `element`: written from the cells, read into new cells appended
    // to the list.
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, bool storing);
};
