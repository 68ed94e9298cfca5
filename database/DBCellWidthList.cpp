/*
 * Moves the column widths between memory and either the binary archive or the layout XML. Both
 * forms carry the widths, but the path and table are only picked up from the parent XML element on
 * reading and are not stored here.
 */
#include "database/DBCellWidthList.h"

#include "database/DBArchive.h"
#include "layout/files/LayoutXml.h"

#include <QStringList>

void CDBCellWidthList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteUnicodeString(QString());
        ar.WriteUnicodeString(QString());
        ar << DWORD(widths.size());
        for (int32_t width : widths)
            ar << DWORD(width);
        return;
    }
    static_cast<void>(ar.ReadString());
    static_cast<void>(ar.ReadString());
    tableName.clear();
    databasePath.clear();
    DWORD count = 0;
    ar >> count;
    // Each width takes 4 bytes, so a count of 10 needs 40 bytes left; where the remaining size is
    // known, a damaged count fails before the loop.
    CheckStoredCount(ar, count, 4);
    widths.clear();
    for (DWORD i = 0; i < count; ++i) {
        DWORD width = 0;
        ar >> width;
        widths.push_back(int32_t(width));
    }
}

void CDBCellWidthList::ExchangeXml(LxXmlElement element, bool store)
{
    if (store) {
        QStringList texts;
        for (int32_t width : widths)
            texts << QString::number(width);
        SetStringAttribute(QStringLiteral("cellWidths"), texts.join(QLatin1Char(' ')), element);
        return;
    }
    const LxXmlElement parent = GetParentElement(element);
    databasePath = GetStringAttribute(QStringLiteral("databasePath"), parent, QString());
    tableName = GetStringAttribute(QStringLiteral("databaseLinkTable"), parent, QString());
    widths.clear();
    const QString text = GetStringAttribute(QStringLiteral("cellWidths"), element, QString());
    // Extra spaces yield no entry, and a piece that is not a number becomes 0.
    for (const QString& piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widths.push_back(piece.toInt());
}
