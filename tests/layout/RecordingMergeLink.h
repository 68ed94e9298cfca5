// A merge link that keeps one text as its data source and records what the layout files ask
// of it: its element in the package body, its stream in older layouts, its inline record.
// Given columns and rows it is also a data source of records, with an optional expression
// map, and records the bindings the document makes.
#pragma once

#include "ObjectTestSupport.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxArchiveLayout.h"

#include "platform/Archive.h"
#include "platform/LxStorage.h"
#include "platform/LxStream.h"

#include <QStringList>

#include <map>
#include <memory>
#include <utility>
#include <vector>

// The address book's expression map in insertion order, checking tokens against the link's
// columns and recording what it registers.
class RecordingExpressions : public LxMergeExpressions {
public:
    int GetExpressionCount() const override { return int(entries.size()); }
    // An index outside the entries gives a null string.
    QString GetExpressionName(int index) const override
    {
        return index >= 0 && index < int(entries.size()) ? entries[size_t(index)].first : QString();
    }
    // With duplicate names the first entry wins. An unknown name gives a null string, which
    // isEmpty() cannot tell from an entry with an empty expression.
    QString LookupExpression(const QString& name) const override
    {
        for (const auto& [key, expression] : entries) {
            if (key == name)
                return expression;
        }
        return QString();
    }
    // One known column in brackets is enough. With the columns Name and City, "[Name] [Other]"
    // passes although Other is unknown, while plain "Name" fails. The columns pointer must be set
    // beforehand, which GetExpressions() does.
    BOOL CheckExpressionFields(const QString& text, BOOL registerField) override
    {
        for (const QString& column : *columns) {
            if (text.contains(QLatin1Char('[') + column + QLatin1Char(']'))) {
                // The whole text is recorded, once per successful check, even if it names several
                // columns.
                if (registerField)
                    registered << text;
                return TRUE;
            }
        }
        return FALSE;
    }

    std::vector<std::pair<QString, QString>> entries;
    const QStringList* columns = nullptr;
    QStringList registered;
};

class RecordingMergeLink : public FakeMergeLink {
public:
    int GetLinkCount() const override { return linkCount; }
    // Takes the link out of use but keeps source, rows and bindings. GetRecordCount() then answers
    // -1 although rows may still be filled.
    void Clear() override
    {
        ++clears;
        linkCount = 0;
    }
    BOOL ExchangeXml(CLayoutPackage* package, LxXmlElement body, int mode) override
    {
        // Any non-zero mode writes the element, zero reads it back.
        if (mode) {
            SetStringAttribute(QStringLiteral("databasePath"), source,
                               package->CreateElement(QStringLiteral("database:database"), body));
        } else {
            ++xmlReads;
            // The source is overwritten even by an empty path, but linkCount is then left as it
            // was, so a cleared link stays out of use.
            source = GetStringAttribute(QStringLiteral("databasePath"),
                                        GetChildElement(QStringLiteral("database:database"), body, 0), QString());
            // A link read from a layout is in use, as a data-source link that read its list.
            if (!source.isEmpty())
                linkCount = 1;
        }
        return TRUE;
    }
    BOOL WriteStream(LxStorage* root) override
    {
        std::unique_ptr<LxStream> s = root->CreateStream(
            LxArchiveLayout::MergeStreamName, LxStorage::modeCreate | LxStorage::modeReadWrite | LxStorage::shareExclusive);
        // An empty source writes zero bytes and still succeeds, since only a negative count is an
        // error. The commit is reached only after a good write.
        return s && s->write(source.toUtf8()) >= 0 && s->Commit();
    }
    BOOL ReadStream(LxStorage* root) override
    {
        std::unique_ptr<LxStream> s =
            root->OpenStream(LxArchiveLayout::MergeStreamName, LxStorage::modeRead | LxStorage::shareExclusive);
        // Without the stream the earlier source stays. Unlike the XML read, a successful read here
        // changes neither linkCount nor xmlReads.
        if (!s)
            return FALSE;
        source = QString::fromUtf8(s->readAll());
        return TRUE;
    }
    bool ReadInlineRecord(CArchive& ar) override
    {
        // Takes exactly one DWORD from the archive, so whatever follows is read from the position
        // after it.
        ar >> inlineRecord;
        return true;
    }

    // ---- Records ----
    int GetFieldCount() override { return int(columns.size()); }
    QString GetFieldName(int index) override
    {
        // Without columns the base class names the fields. With them, an index out of range gives
        // an empty name.
        return columns.isEmpty() ? FakeMergeLink::GetFieldName(index) : columns.value(index);
    }
    int GetFieldType(const QString& name) override
    {
        // Looked up with find, so asking for an unknown name does not add it to the map.
        const auto it = types.find(name);
        return it == types.end() ? 202 : it->second;
    }
    // -1 (no data source) while the link is not in use.
    int GetRecordCount() override { return linkCount > 0 ? int(rows.size()) : -1; }
    // One-based, while current counts from zero.
    int GetPosition() override { return current + 1; }
    // The column's value in the record; a joined field's template with its tokens replaced.
    QString GetMergeFieldText(LxMergeField* field, int recordOffset) override
    {
        if (columns.isEmpty())
            return FakeMergeLink::GetMergeFieldText(field, recordOffset);
        // A negative sum turns into a huge unsigned value, so the single comparison below catches
        // both ends. With current 0 and offset -1 the row is empty and every column reads as empty
        // text.
        const size_t r = size_t(current + recordOffset);
        const QStringList row = r < rows.size() ? rows[r] : QStringList();
        QString text = field->GetSourceText();
        // A text that is exactly a column name gives that column's value; anything else is a
        // template. With First and Last holding Ann and Lee, "[Last], [First]" becomes "Lee, Ann".
        // Columns are replaced in list order, and bracketed text without a matching column stays.
        if (!columns.contains(text)) {
            for (int c = 0; c < columns.size(); ++c)
                text.replace(QLatin1Char('[') + columns[c] + QLatin1Char(']'), row.value(c));
            return text;
        }
        return row.value(int(columns.indexOf(text)));
    }
    // The barcode forms record their arguments after the field's source text and answer as
    // a link without them does.
    QString GetMergeFieldTextEx(LxMergeField* field, int recordOffset, int formatMode, BOOL trim,
                                BOOL dropRightToLeft) override
    {
        // The flags appear as numbers: field Name at offset 0, mode 2, trimmed, without dropping
        // right-to-left, is logged as "Ex Name 0 2 1 0".
        textCalls << QStringLiteral("Ex %1 %2 %3 %4 %5")
                         .arg(field->GetSourceText())
                         .arg(recordOffset)
                         .arg(formatMode)
                         .arg(trim)
                         .arg(dropRightToLeft);
        return FakeMergeLink::GetMergeFieldTextEx(field, recordOffset, formatMode, trim, dropRightToLeft);
    }
    QByteArray GetMergeFieldTextA(LxMergeField* field, int recordOffset, int formatMode, BOOL trim, int escapeMode,
                                  BOOL allowSubstitutes, BOOL dropRightToLeft) override
    {
        // Here the escape mode and the substitutes flag stand between trim and the right-to-left
        // flag, in parameter order.
        textCalls << QStringLiteral("A %1 %2 %3 %4 %5 %6 %7")
                         .arg(field->GetSourceText())
                         .arg(recordOffset)
                         .arg(formatMode)
                         .arg(trim)
                         .arg(escapeMode)
                         .arg(allowSubstitutes)
                         .arg(dropRightToLeft);
        return FakeMergeLink::GetMergeFieldTextA(field, recordOffset, formatMode, trim, escapeMode, allowSubstitutes,
                                                 dropRightToLeft);
    }
    // A null document is never linked, even while linkedDocument is null as well.
    BOOL IsLinkedTo(CDocument* document) override { return document && document == linkedDocument; }
    BOOL BindObjectField(CLxObj* object, const QString& fieldName, int type, BOOL joined) override
    {
        // The object itself says which kinds it takes. A joined field is tested as type 203
        // whatever type was passed, and a refusal leaves no trace in bound or binds.
        const UINT mask = UINT(object->Query(LxQuery::MergeKinds, 0, nullptr));
        if (!AcceptsFieldType(mask, joined ? 203 : type))
            return FALSE;
        // The link owns the field and the object gets a plain pointer. Each field has its own
        // allocation, so the pointer stays good while the vector grows.
        bound.push_back(std::make_unique<FakeMergeField>(fieldName));
        object->SetMergeField(bound.back().get(), mask);
        binds << (joined ? QStringLiteral("joined:") : QStringLiteral("field:")) + fieldName;
        return TRUE;
    }
    // Handles removal only: a non-null field is refused. The record offset is reset with the
    // field, which itself stays in bound.
    BOOL SetObjectField(CLxObj* object, LxMergeField* field) override
    {
        if (field)
            return FALSE;
        object->SetMergeField(nullptr, 0);
        object->m_nRecordOffset = 0;
        binds << QStringLiteral("removed");
        return TRUE;
    }
    void AttachJoinedFields() override { ++attaches; }
    LxMergeExpressions* GetExpressions() override
    {
        // An empty map is reported as no map at all.
        if (expressions.entries.empty())
            return nullptr;
        // Set on each request, so checks work on the link's present columns.
        expressions.columns = &columns;
        return &expressions;
    }
    // Accepts "[City]" as well as "City". Each call for a known column makes a new field, even for
    // a repeated name, and nothing goes into binds.
    LxMergeField* AddColumnField(const QString& name) override
    {
        QString column = name;
        if (column.startsWith(QLatin1Char('[')) && column.endsWith(QLatin1Char(']')))
            column = column.mid(1, column.size() - 2);
        if (!columns.contains(column))
            return nullptr;
        bound.push_back(std::make_unique<FakeMergeField>(column));
        return bound.back().get();
    }

    QStringList columns;
    std::map<QString, int> types;  // 202 (text) unless given
    // Values stand in the order of columns; a row that is too short reads as empty at its end.
    std::vector<QStringList> rows;
    int current = 0;
    CDocument* linkedDocument = nullptr;
    RecordingExpressions expressions;
    std::vector<std::unique_ptr<FakeMergeField>> bound;
    QStringList binds;
    QStringList textCalls;
    int attaches = 0;

    // In use from the start; Clear() sets it to 0 and reading a non-empty path from XML sets it to
    // 1.
    int linkCount = 1;
    int clears = 0;
    int xmlReads = 0;
    QString source = QStringLiteral("contacts.csv");
    DWORD inlineRecord = 0;
};
