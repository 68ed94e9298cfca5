// A colour table of a label-printer driver: the driver's colour indexes of inks and tapes with
// their colours, names and labels. The file is an INI file whose sections are "Ink****",
// "Ink**FF" (a model family) and "InkMMFF" (a model and its family), the same with "Paper";
// keys are colour indexes. A value lists red, green, blue (decimal), the kind (hexadecimal),
// two fields skipped, the name and one field skipped, separated by commas, blanks or tabs;
// the text between the first two ';' is the label.
#pragma once

#include "platform/LxTypes.h"

#include <QHash>
#include <QString>

#include <array>

// One colour entry.
struct _MEDIA_COLOR_ITEM {
    BYTE index = 0;          // the driver's colour index
    COLORREF color = 0;
    DWORD kind = 0;          // only kinds 0 and 1 take part in look-ups by colour
    std::array<WCHAR, 33> name{};
    std::array<WCHAR, 33> label{};

    QString Name() const;
    QString Label() const;
};

class LxColorTable {
public:
    // Reads every section and key of the file with a value of at most 260 characters; false
    // when the file cannot be read.
    bool Load(const QString& path);
    bool IsEmpty() const { return m_values.isEmpty(); }
    void Clear() { m_values.clear(); }

    // The section names of a model code (low byte the family character, next the model
    // character): level 0 the general section, 1 the family's, 2 the model's.
    static QString SectionName(bool ink, int level, DWORD modelCode);

    // The entry of the index; only an entry with a label counts.
    bool FindByIndex(const QString& section, int index, _MEDIA_COLOR_ITEM& item) const;
    // The first entry of kind 0 or 1 (indexes 0 to 255) with exactly the item's colour.
    bool FindByColor(const QString& section, _MEDIA_COLOR_ITEM& item) const;
    // The entry of kind 0 or 1 nearest to the item's colour (smallest squared distance of
    // red, green and blue; the first of equals).
    bool FindNearest(const QString& section, _MEDIA_COLOR_ITEM& item) const;

    // Parses one value; false when it is malformed or a number is out of range.
    static bool ParseEntry(const QString& value, _MEDIA_COLOR_ITEM& item);

    // The program's own table, read from the colour table shipped beside the printer
    // descriptions when first needed (and again while it is empty).
    static const LxColorTable& BuiltIn();
    // The file name of the built-in table.
    static QString BuiltInFileName();

private:
    static QString Key(const QString& section, const QString& key);
    bool Entry(const QString& section, int index, _MEDIA_COLOR_ITEM& item) const;

    QHash<QString, QString> m_values;  // "section|key" (folded) -> value
};
