// The parameters of one kind of cable label. Every cable label and the cable defaults panel
// hold one record of each kind; a record knows its own profile entries, archive integers,
// package element and INI keys, each form in its own order and with its own defaults.
#pragma once

#include "layout/files/RecordField.h"
#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

class CArchive;
class CLayoutPackage;
struct LxProfileCounters;

class ICableData {
public:
    ICableData() = default;
    ICableData(const ICableData&) = default;
    ICableData& operator=(const ICableData&) = default;
    virtual ~ICableData() = default;

    virtual int GetFontSize() const { return FontSize; }
    virtual void SetFontSize(int size) { FontSize = size; }
    // Storing adds the element "cable:<name>" to `parent`; reading takes the first child of
    // that name and leaves the record as it is when there is none.
    virtual void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing) = 0;
    // The record's integers in the older archive, ending with a reserved 0.
    virtual void Serialize(CArchive& ar) = 0;
    // The record's keys of the object's INI export: FALSE without counters, without `write`
    // or when a write failed (the other keys are still written).
    virtual BOOL WriteProfile(BOOL write, const QString& iniFile, const QString& section,
                              LxProfileCounters* counters) = 0;

    int32_t FontSize = 0;
    // The object's frame as it was last used with this kind; never stored.
    RECT Frame{0, 0, 0, 0};

protected:
    static QString ProfileSection(const char* subKey);
    static QString Signed(int32_t value) { return RecordFields::Signed(value); }

    // The walks of the rows, one per form, under the cable's profile section and element.
    template <class R>
    static void LoadFields(R& record, const char* subKey, std::span<const RecordField<R>> rows)
    {
        RecordFields::LoadProfile(record, ProfileSection(subKey), rows);
    }
    template <class R>
    static void SaveFields(const R& record, const char* subKey, std::span<const RecordField<R>> rows)
    {
        RecordFields::SaveProfile(record, ProfileSection(subKey), rows);
    }
    // The integers of the fields with an attribute, in the order of the rows, then `more`, then
    // the reserved integer.
    template <class R>
    static void SerializeFields(CArchive& ar, R& record, std::span<const RecordField<R>> rows,
                                std::span<int32_t> more = {})
    {
        std::vector<int32_t*> fields;
        for (const RecordField<R>& row : rows) {
            if (row.xml.name)
                fields.push_back(&(record.*row.member));
        }
        if (!RecordFields::ExchangeInts(ar, fields, more))
            return;
        for (const RecordField<R>& row : rows) {
            if (row.xml.name && row.valid)
                record.*row.member = row.valid(record.*row.member);
        }
    }
    // The element "cable:<name>" under `parent` with an attribute per field, or null (the
    // record is left as it is when reading finds no element).
    template <class R>
    static LxXmlElement XmlFields(CLayoutPackage* package, LxXmlElement parent, bool storing, const QString& name,
                                  R& record, std::span<const RecordField<R>> rows)
    {
        LxXmlElement e = FieldElement(package, parent, storing, name);
        if (e)
            RecordFields::XmlAttributes(e, storing, record, rows);
        return e;
    }
    template <class R>
    static bool WriteIniFields(const R& record, const QString& iniFile, const QString& section,
                               std::span<const RecordField<R>> rows,
                               std::initializer_list<std::pair<const char*, QString>> extra = {})
    {
        return RecordFields::WriteIni(record, iniFile, section, rows, extra);
    }

private:
    static LxXmlElement FieldElement(CLayoutPackage* package, LxXmlElement parent, bool storing, const QString& name);
};
