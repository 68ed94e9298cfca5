#include "platform/db/LxField.h"

#include "platform/db/LxDbError.h"
#include "platform/db/LxRecordset.h"

QString LxField::Name() const { return m_recordset->FieldInfo(m_index).name; }

int LxField::Type() const { return m_recordset->FieldInfo(m_index).adoType; }

int32_t LxField::DefinedSize() const { return m_recordset->FieldInfo(m_index).definedSize; }

int32_t LxField::Attributes() const { return m_recordset->FieldInfo(m_index).attributes; }

LxVariant LxField::Value() const { return m_recordset->ReadValue(m_index); }

void LxField::SetValue(const LxVariant& value) { m_recordset->SetFieldValue(m_index, value); }

LxVariant LxField::Property(const QString& name) const
{
    const LxFieldInfo& info = m_recordset->FieldInfo(m_index);
    if (name.compare(QLatin1String("BASETABLENAME"), Qt::CaseInsensitive) == 0)
        return LxVariant::Str(info.baseTable);
    if (name.compare(QLatin1String("BASECOLUMNNAME"), Qt::CaseInsensitive) == 0)
        return LxVariant::Str(info.baseColumn);
    if (name.compare(QLatin1String("ISAUTOINCREMENT"), Qt::CaseInsensitive) == 0)
        return LxVariant::Bool(info.autoIncrement);
    throw LxDbError(adErrItemNotFound,
                    QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                   "ordinal."));
}
