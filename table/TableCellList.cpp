#include "table/TableCellList.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "table/TableCell.h"

#include <memory>

void CTableCellList::XmlSerialize(CLayoutPackage* package, LxXmlElement element, bool storing)
{
    if (storing) {
        LxXmlElement cells = package ? package->CreateElement(QStringLiteral("table:cells"), element) : LxXmlElement();
        if (!cells)
            return;
        for (CTableCell* cell : *this)
            cell->XmlSerialize(package, cells, true);
        return;
    }
    LxXmlElement cells = GetChildElement(QStringLiteral("table:cells"), element, 0);
    for (LxXmlElement child = cells.FirstChildElement(); child; child = child.NextSiblingElement()) {
        push_back(std::make_unique<CTableCell>().release());
        back()->XmlSerialize(package, child, false);
    }
}
