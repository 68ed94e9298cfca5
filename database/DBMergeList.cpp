/*
 * Owns a list of merge fields together with the source they belong to, and loads or stores it as
 * an archive record, XML or a drag block. Both loading paths empty the list first and append
 * through AddField with alwaysAdd, so order and duplicates survive. The drag block is Serialize
 * run over a memory buffer. The document pointer is not stored, so it is null after a load.
 */
#include "database/DBMergeList.h"

#include "database/DBArchive.h"
#include "database/DBDoc.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Exception.h"

#include <QBuffer>

void CDBMergeList::RemoveAll()
{
    fields.clear();
    databasePath.clear();
    mergeTable.clear();
    document = nullptr;
}

// The list holds pointers, so the returned address stays valid while later additions grow the
// vector; it dies with the field, for example in RemoveAll. A joined field without a jointField
// matches nothing and is appended.
CDBMergeField* CDBMergeList::AddField(const CDBMergeField& field, BOOL alwaysAdd)
{
    if (!alwaysAdd) {
        for (auto& f : fields) {
            const bool same = field.joined ? field.jointField && f->jointField == field.jointField
                                           : f->fieldName == field.fieldName;
            if (same) {
                ++f->useCount;
                return f.get();
            }
        }
    }
    auto copy = std::make_unique<CDBMergeField>();
    copy->CopyFrom(field);
    ++copy->useCount;
    fields.push_back(std::move(copy));
    return fields.back().get();
}

// Existing fields stay, and use counts are copied as they are, unlike in AddField.
void CDBMergeList::CopyFrom(const CDBMergeList& other)
{
    for (const auto& f : other.fields) {
        auto copy = std::make_unique<CDBMergeField>();
        copy->CopyFrom(*f);
        fields.push_back(std::move(copy));
    }
    document = other.document;
    databasePath = other.databasePath;
    mergeTable = other.mergeTable;
}

void CDBMergeList::TakeOver(CDBMergeList& other)
{
    // Without this check RemoveAll would destroy the fields about to be moved.
    if (&other == this)
        return;
    RemoveAll();
    databasePath = other.databasePath;
    mergeTable = other.mergeTable;
    document = other.document;
    for (auto& f : other.fields)
        fields.push_back(std::move(f));
    // Moving leaves null pointers behind, which the loops over fields would dereference.
    other.fields.clear();
}

BOOL CDBMergeList::SetFromDocument(CDBDoc* doc)
{
    if (!doc)
        return FALSE;
    RemoveAll();
    databasePath = doc->GetPath();
    mergeTable = doc->GetTable();
    document = doc;
    return TRUE;
}

void CDBMergeList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteVersionedString(ar, databasePath);
        WriteVersionedString(ar, mergeTable);
        ar << WORD(fields.size());
        for (const auto& field : fields)
            field->Serialize(ar);
        return;
    }
    RemoveAll();
    databasePath = ar.ReadString();
    mergeTable = ar.ReadString();
    WORD count = 0;
    ar >> count;
    // The numbers take 20 bytes before the texts and 16 after, the flags 8, and seven strings at
    // least one byte each: 51.
    CheckStoredCount(ar, count, 51);  // seven empty strings and the numbers of a field
    for (WORD i = 0; i < count; ++i) {
        CDBMergeField field;
        field.Serialize(ar);
        AddField(field, TRUE);
    }
}

// The package is used only for storing, which creates the child elements but does not set the path
// and table attributes that loading reads.
void CDBMergeList::ExchangeXml(CLayoutPackage* package, LxXmlElement element, BOOL store)
{
    const QString fieldName = QStringLiteral("database:dbMergeFieldStyle");
    if (store) {
        for (const auto& field : fields)
            field->ExchangeXml(package->CreateElement(fieldName, element), TRUE);
        return;
    }
    RemoveAll();
    databasePath = GetStringAttribute(QStringLiteral("databasePath"), element, QString());
    mergeTable = GetStringAttribute(QStringLiteral("mergeTable"), element, QString());
    for (LxXmlElement e = GetChildElement(fieldName, element, 0); e; e = e.NextOfSameName()) {
        CDBMergeField field;
        field.ExchangeXml(e, FALSE);
        AddField(field, TRUE);
    }
}

QByteArray CDBMergeList::WriteDragBlock()
{
    QByteArray block;
    QBuffer buffer(&block);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar.SetFormatVersion(LxFormatVersion::Archive);
    Serialize(ar);
    // Closing hands over what the archive still buffers, so it must come before block is returned.
    ar.Close();
    return block;
}

BOOL CDBMergeList::ReadDragBlock(const QByteArray& block)
{
    QBuffer buffer;
    buffer.setData(block);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    ar.SetFormatVersion(LxFormatVersion::Archive);
    try {
        Serialize(ar);
        return TRUE;
    } catch (const CException&) {
        // A failure midway leaves the fields read so far, so they are dropped with the source.
        RemoveAll();
        return FALSE;
    }
}
