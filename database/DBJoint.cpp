/*
 * Keeps the joined-field tables of a link and carries them to and from an archive or a layout's
 * XML. Storing passes over tables of other files when a document is set; loading first empties the
 * list, then hands each stored table to a new CDBJointCtl. FindTable and Append lend pointers that
 * hold until the table is removed.
 */
#include "database/DBJoint.h"

#include "database/DBArchive.h"
#include "database/DBDoc.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"

IMPLEMENT_DYNCREATE(CDBJoint, CObject)

void CDBJoint::RemoveAll()
{
    tables.clear();
    empty = 1;
}

// Every table takes the path, whichever file it named before, so a look-up by a different path
// finds nothing afterwards.
void CDBJoint::SetFilePath(const QString& path)
{
    for (auto& table : tables)
        table->filePath = path;
}

CDBJointCtl* CDBJoint::FindTable(const QString& path, const QString& table) const
{
    for (const auto& t : tables) {
        if (t->filePath == path && t->tableName == table)
            return t.get();
    }
    return nullptr;
}

CDBJointCtl* CDBJoint::Append(std::unique_ptr<CDBJointCtl> table)
{
    tables.push_back(std::move(table));
    return tables.back().get();
}

void CDBJoint::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        std::vector<CDBJointCtl*> written;
        for (const auto& table : tables) {
            if (!document || table->filePath == document->GetPath())
                written.push_back(table.get());
        }
        // The flag speaks for the tables being written, not for the whole list: with only tables
        // of another file it is 1 and no count follows, which is where loading stops too.
        ar << DWORD(written.empty() ? 1 : 0);
        if (written.empty())
            return;
        ar << WORD(written.size());
        for (CDBJointCtl* table : written)
            table->Serialize(ar);
        return;
    }
    RemoveAll();
    DWORD isEmpty = 0;
    ar >> isEmpty;
    empty = int32_t(isEmpty);
    if (isEmpty)
        return;
    WORD count = 0;
    ar >> count;
    CheckStoredCount(ar, count, 4);  // two empty ANSI strings and a WORD
    for (WORD i = 0; i < count; ++i) {
        auto table = std::make_unique<CDBJointCtl>();
        table->Serialize(ar);
        // Added only once read whole: should reading throw, the unfinished table is freed and
        // never joins the list.
        tables.push_back(std::move(table));
    }
}

void CDBJoint::ExchangeXml(CLayoutPackage* package, LxXmlElement element, BOOL store)
{
    const QString tableName = QStringLiteral("database:dbTable");
    if (store) {
        // Without a document every table is written, as the archive record does: a layout
        // saved while its source is closed keeps its templates.
        for (const auto& table : tables) {
            if (!document || table->filePath == document->GetPath())
                table->ExchangeXml(package, package->CreateElement(tableName, element), TRUE);
        }
        return;
    }
    RemoveAll();
    for (LxXmlElement e = GetChildElement(tableName, element, 0); e; e = e.NextOfSameName()) {
        auto table = std::make_unique<CDBJointCtl>();
        table->ExchangeXml(package, e, FALSE);
        tables.push_back(std::move(table));
    }
}
