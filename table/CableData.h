// The parameters of one kind of cable label. Every cable label and the cable defaults panel
// hold one record of each kind; a record knows its own profile entries, archive integers,
// package element and INI keys, each form in its own order and with its own defaults.
#pragma once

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

// A field's entry in the profile: its key, its default and its place among the entries
// written (from 1; no key: not kept there).
struct CableProfileKey {
    const char* key = nullptr;
    int def = 0;
    int at = 0;
};

// How a field stands as an attribute of the record's element.
enum class CableAttr { Int, Bool, Length, Enum };

// A field's attribute: its name, form, default and the names of an enumeration's values. The
// attributes are also the archive's integers, in the same order (no name: in neither).
struct CableXmlKey {
    const char* name = nullptr;
    CableAttr kind = CableAttr::Int;
    int def = 0;
    const QString* names = nullptr;
};

// A field's key in the object's INI export: its place among the keys (from 1; no key: not
// exported) and whether it is written unsigned.
struct CableIniKey {
    const char* key = nullptr;
    int at = 0;
    bool isUnsigned = false;
};

// One field of a cable record with its keys in every form; each form walks the record's rows.
// `valid` holds what any form reads; an attribute or INI key with a condition is written (and
// the attribute read) only when the condition holds for the record as it stands.
template <class R>
struct CableField {
    int32_t R::*member = nullptr;
    CableProfileKey profile{};
    CableXmlKey xml{};
    CableIniKey ini{};
    int32_t (*valid)(int32_t) = nullptr;
    bool (*xmlWhen)(const R&) = nullptr;
    bool (*iniWhen)(const R&) = nullptr;
};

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
    static int ReadProfileInt(const char* subKey, const char* entry, int def);
    static void WriteProfileInt(const char* subKey, const char* entry, int value);
    static bool WriteIniKeys(const QString& iniFile, const QString& section,
                             std::initializer_list<std::pair<const char*, QString>> keys);
    static QString Unsigned(int32_t value) { return QString::number(uint32_t(value)); }

    // The walks of the rows, one per form.
    template <class R>
    static void LoadFields(R& record, const char* subKey, std::span<const CableField<R>> rows)
    {
        for (const CableField<R>& row : rows) {
            if (row.profile.key)
                record.*row.member = Valid(row, ReadProfileInt(subKey, row.profile.key, row.profile.def));
        }
    }
    template <class R>
    static void SaveFields(const R& record, const char* subKey, std::span<const CableField<R>> rows)
    {
        for (const CableField<R>* row : InOrder(rows, &CableField<R>::profile))
            WriteProfileInt(subKey, row->profile.key, record.*row->member);
    }
    // The integers of the fields with an attribute, then `more`, then the reserved integer.
    template <class R>
    static void SerializeFields(CArchive& ar, R& record, std::span<const CableField<R>> rows,
                                std::span<int32_t> more = {})
    {
        std::vector<int32_t*> fields;
        for (const CableField<R>& row : rows) {
            if (row.xml.name)
                fields.push_back(&(record.*row.member));
        }
        if (!ExchangeFieldInts(ar, fields, more))
            return;
        for (const CableField<R>& row : rows) {
            if (row.xml.name)
                record.*row.member = Valid(row, record.*row.member);
        }
    }
    // The element "cable:<name>" under `parent` with an attribute per field, or null (the
    // record is left as it is when reading finds no element).
    template <class R>
    static LxXmlElement XmlFields(CLayoutPackage* package, LxXmlElement parent, bool storing, const QString& name,
                                  R& record, std::span<const CableField<R>> rows)
    {
        LxXmlElement e = FieldElement(package, parent, storing, name);
        if (!e)
            return e;
        for (const CableField<R>& row : rows) {
            if (!row.xml.name || (row.xmlWhen && !row.xmlWhen(record)))
                continue;
            if (storing)
                WriteAttribute(e, row.xml, record.*row.member);
            else
                record.*row.member = Valid(row, ReadAttribute(e, row.xml));
        }
        return e;
    }
    // The INI keys of the fields in their order, then `extra`.
    template <class R>
    static bool WriteIniFields(const R& record, const QString& iniFile, const QString& section,
                               std::span<const CableField<R>> rows,
                               std::initializer_list<std::pair<const char*, QString>> extra = {})
    {
        bool all = true;
        for (const CableField<R>* row : InOrder(rows, &CableField<R>::ini)) {
            if (row->iniWhen && !row->iniWhen(record))
                continue;
            const int32_t value = record.*row->member;
            if (!WriteIniKeys(iniFile, section,
                              {{row->ini.key, row->ini.isUnsigned ? Unsigned(value) : Signed(value)}}))
                all = false;
        }
        return WriteIniKeys(iniFile, section, extra) && all;
    }

    static QString Signed(int32_t value) { return QString::number(value); }
    static int ReadLengthAttribute(const char* name, LxXmlElement element, int def);

private:
    template <class R>
    static int32_t Valid(const CableField<R>& row, int32_t value)
    {
        return row.valid ? row.valid(value) : value;
    }
    // The rows that have the form's key, by their place in it.
    template <class R, class Key>
    static std::vector<const CableField<R>*> InOrder(std::span<const CableField<R>> rows, Key CableField<R>::*form)
    {
        std::vector<const CableField<R>*> ordered;
        for (int at = 1; at <= int(rows.size()); ++at) {
            for (const CableField<R>& row : rows) {
                if ((row.*form).key && (row.*form).at == at)
                    ordered.push_back(&row);
            }
        }
        return ordered;
    }
    // Each integer in turn, 32 bits, then the reserved one; true when loading.
    static bool ExchangeFieldInts(CArchive& ar, const std::vector<int32_t*>& fields, std::span<int32_t> more);
    static LxXmlElement FieldElement(CLayoutPackage* package, LxXmlElement parent, bool storing, const QString& name);
    static void WriteAttribute(LxXmlElement element, const CableXmlKey& key, int32_t value);
    static int32_t ReadAttribute(LxXmlElement element, const CableXmlKey& key);
};
