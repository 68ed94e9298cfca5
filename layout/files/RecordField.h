// One field of a settings record with its keys in every form the record is kept in: the
// profile, the older archive, the package element and the object's INI export. A record
// describes its fields as a table of rows, and each form walks the rows.
#pragma once

#include "platform/LxXmlElement.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

class CArchive;

// A field's entry in the profile: its key, its default and its place among the entries
// written (from 1; no key: not kept there). Entries are read in the order of the rows.
struct ProfileKey {
    const char* key = nullptr;
    int def = 0;
    int at = 0;
};

// How a field stands as an attribute. `BarWidthIndex` holds a bar-width index 0-3 written as
// tenths of a point; `BarWidth` the same index written as its width (6, 8, 12, 16 in 1/720
// inch). Both read a missing attribute as 0.8 points and any width they do not know as the
// default. `String` is the kind of a string field.
enum class FieldAttr { Int, Bool, Length, Enum, String, BarWidthIndex, BarWidth };

// A field's attribute: its name, form, default and the names of an enumeration's values.
struct XmlKey {
    const char* name = nullptr;
    FieldAttr kind = FieldAttr::Int;
    int def = 0;
    const QString* names = nullptr;
};

// A field's key in the object's INI export: its place among the keys (from 1; no key: not
// exported) and whether it is written unsigned.
struct IniKey {
    const char* key = nullptr;
    int at = 0;
    bool isUnsigned = false;
};

// A field's place among the values of the older archive (from 1; 0: not there).
struct ArchiveKey {
    int at = 0;
};

// Values outside lo..hi take the default when the record holds its fields in range; lo above
// hi: no range.
struct FieldRange {
    int lo = 0;
    int hi = -1;
    int def = 0;
};

// `member` is the field, or `text` for a string field. `valid` holds what any form reads; the
// `range` is held by KeepInRange, which records that read some fields by hand call once a form
// is read, so that one field's default may follow another's value as read. An attribute or INI
// key with a `xmlWhen` or `iniWhen` condition is written (and the attribute read) only when the
// condition holds for the record as it stands; one with `xmlWriteWhen` is written only when it
// holds and always read.
template <class R>
struct RecordField {
    int32_t R::*member = nullptr;
    ProfileKey profile{};
    XmlKey xml{};
    IniKey ini{};
    int32_t (*valid)(int32_t) = nullptr;
    bool (*xmlWhen)(const R&) = nullptr;
    bool (*iniWhen)(const R&) = nullptr;
    QString R::*text = nullptr;
    ArchiveKey archive{};
    FieldRange range{};
    bool (*xmlWriteWhen)(const R&) = nullptr;
};

// The walks of a record's rows, one per form.
class RecordFields {
public:
    // The bar width in 1/720 inch of the index 0-3 (6, 8, 12, 16).
    static int BarWidthUnits(int index) { return index == 0 ? 6 : index * 4 + 4; }

    template <class R>
    static void LoadProfile(R& record, const QString& section, std::span<const RecordField<R>> rows)
    {
        for (const RecordField<R>& row : rows) {
            if (!row.profile.key)
                continue;
            if (row.text)
                record.*row.text = ReadProfileString(section, row.profile.key);
            else
                record.*row.member = Valid(row, ReadProfileInt(section, row.profile.key, row.profile.def));
        }
    }
    template <class R>
    static void SaveProfile(const R& record, const QString& section, std::span<const RecordField<R>> rows)
    {
        for (const RecordField<R>* row : InOrder(rows, &RecordField<R>::profile)) {
            if (row->text)
                WriteProfileString(section, row->profile.key, record.*row->text);
            else
                WriteProfileInt(section, row->profile.key, record.*row->member);
        }
    }

    // The values with an archive place from `from` to `to`, in the order of their places: 32-bit
    // integers and ANSI strings. What is read is checked once all of them are read.
    template <class R>
    static void Serialize(CArchive& ar, R& record, std::span<const RecordField<R>> rows, int from = 1,
                          int to = INT32_MAX)
    {
        std::vector<const RecordField<R>*> places;
        for (const RecordField<R>& row : rows) {
            if (row.archive.at >= from && row.archive.at <= to)
                places.push_back(&row);
        }
        std::stable_sort(places.begin(), places.end(), [](const RecordField<R>* a, const RecordField<R>* b) {
            return a->archive.at < b->archive.at;
        });
        for (const RecordField<R>* row : places) {
            if (row->text)
                ExchangeString(ar, record.*row->text);
            else
                ExchangeInt(ar, record.*row->member);
        }
        if (!IsLoading(ar))
            return;
        for (const RecordField<R>* row : places) {
            if (!row->text)
                record.*row->member = Valid(*row, record.*row->member);
        }
    }
    // The integers of the fields in turn, 32 bits each, then `more`, then a reserved 0; true
    // when loading. The caller holds what is read.
    static bool ExchangeInts(CArchive& ar, const std::vector<int32_t*>& fields, std::span<int32_t> more);

    // An attribute of `element` per row with an attribute, in the order of the rows.
    template <class R>
    static void XmlAttributes(LxXmlElement element, bool storing, R& record, std::span<const RecordField<R>> rows)
    {
        for (const RecordField<R>& row : rows) {
            if (!row.xml.name || (row.xmlWhen && !row.xmlWhen(record)))
                continue;
            if (storing) {
                if (row.xmlWriteWhen && !row.xmlWriteWhen(record))
                    continue;
                if (row.text)
                    WriteAttribute(element, row.xml, record.*row.text);
                else
                    WriteAttribute(element, row.xml, record.*row.member);
            } else if (row.text) {
                record.*row.text = ReadTextAttribute(element, row.xml);
            } else {
                record.*row.member = Valid(row, ReadAttribute(element, row.xml));
            }
        }
    }

    // The INI keys of the fields in their order, then `extra`; false when a write failed (the
    // other keys are still written).
    template <class R>
    static bool WriteIni(const R& record, const QString& iniFile, const QString& section,
                         std::span<const RecordField<R>> rows,
                         std::initializer_list<std::pair<const char*, QString>> extra = {})
    {
        bool all = true;
        for (const RecordField<R>* row : InOrder(rows, &RecordField<R>::ini)) {
            if (row->iniWhen && !row->iniWhen(record))
                continue;
            const int32_t value = record.*row->member;
            if (!WriteIniKeys(iniFile, section,
                              {{row->ini.key, row->ini.isUnsigned ? Unsigned(value) : Signed(value)}}))
                all = false;
        }
        return WriteIniKeys(iniFile, section, extra) && all;
    }
    static bool WriteIniKeys(const QString& iniFile, const QString& section,
                             std::initializer_list<std::pair<const char*, QString>> keys);

    // Every field's range, then its check, applied to the record as it stands.
    template <class R>
    static void KeepInRange(R& record, std::span<const RecordField<R>> rows)
    {
        for (const RecordField<R>& row : rows) {
            if (row.member)
                record.*row.member = Kept(row, record.*row.member);
        }
    }

    static QString Signed(int32_t value) { return QString::number(value); }
    static QString Unsigned(int32_t value) { return QString::number(uint32_t(value)); }
    // A length attribute; the default when it is missing or empty.
    static int ReadLengthAttribute(const char* name, LxXmlElement element, int def);

private:
    template <class R>
    static int32_t Valid(const RecordField<R>& row, int32_t value)
    {
        return row.valid ? row.valid(value) : value;
    }
    template <class R>
    static int32_t Kept(const RecordField<R>& row, int32_t value)
    {
        if (row.range.lo <= row.range.hi && (value < row.range.lo || value > row.range.hi))
            value = row.range.def;
        return row.valid ? row.valid(value) : value;
    }
    // The rows that have the form's key, by their place in it.
    template <class R, class Key>
    static std::vector<const RecordField<R>*> InOrder(std::span<const RecordField<R>> rows, Key RecordField<R>::*form)
    {
        std::vector<const RecordField<R>*> ordered;
        for (int at = 1; at <= int(rows.size()); ++at) {
            for (const RecordField<R>& row : rows) {
                if ((row.*form).key && (row.*form).at == at)
                    ordered.push_back(&row);
            }
        }
        return ordered;
    }

    static int ReadProfileInt(const QString& section, const char* entry, int def);
    static void WriteProfileInt(const QString& section, const char* entry, int value);
    static QString ReadProfileString(const QString& section, const char* entry);
    static void WriteProfileString(const QString& section, const char* entry, const QString& value);
    static bool IsLoading(const CArchive& ar);
    static void ExchangeInt(CArchive& ar, int32_t& value);
    static void ExchangeString(CArchive& ar, QString& text);
    static void WriteAttribute(LxXmlElement element, const XmlKey& key, int32_t value);
    static void WriteAttribute(LxXmlElement element, const XmlKey& key, const QString& text);
    static int32_t ReadAttribute(LxXmlElement element, const XmlKey& key);
    static QString ReadTextAttribute(LxXmlElement element, const XmlKey& key);
};
