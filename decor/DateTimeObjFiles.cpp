// The stored forms of the date/time object: the archive record of older layouts (record
// version 289), the package's XML elements, the INI export and the oldest binary record.
#include "decor/DateTimeObj.h"

#include "layout/LxProfileCounters.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxTextBudget.h"
#include "platform/Archive.h"
#include "platform/ArchiveException.h"
#include "platform/LxFormat.h"
#include "platform/LxFormatVersion.h"
#include "platform/LxIniFile.h"
#include "platform/LxResourceStrings.h"

#include <QFileDevice>
#include <QIODevice>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

// Archives below the Unicode version hold unit ids lower by this amount: SerializeStore subtracts
// it and SerializeLoad adds it back. Both must test the same archive version, or a period changes
// its unit on the way through.
constexpr int kUnitsOffsetBefore80 = 5592;
// Closes the tagged list at the end of the oldest record. It stands alone, with no length after
// it, unlike the other tags.
constexpr DWORD kLegacyTagEnd = 0x80000002u;
constexpr int kLegacyHeaderSize = 8;
// In these lists the position of a name is the value it stands for, so DATE is 0 like kModeDate
// and TIME is 1 like kModeTime. Reordering a list changes the meaning of files already written.
constexpr const char16_t* kDateTimeModeNames = u"DATE,TIME";
constexpr const char16_t* kDateTimeHAlignNames = u"LEFT,CENTER,RIGHT,JUSTIFY,EQUALLEN";
constexpr const char16_t* kDateTimeVAlignNames = u"TOP,CENTER,BOTTOM";
// The position here is added to CDateTimeDraw::kMinutes, so the unit ids have to be consecutive
// and in this order: DAYS, at position 2, becomes kMinutes + 2.
constexpr const char16_t* kDateTimeUnitNames = u"MINUTES,HOURS,DAYS,WEEKS,MONTHS,YEARS";

// The loaded text is dropped; only whether the id exists counts. The XML read uses this to turn
// down a format number for which there is no string.
bool HasFormatString(int id)
{
    QString text;
    return LxResourceStrings::LoadString(UINT(id), text);
}

// The pattern part of a format string ("name\npattern").
QString FormatPattern(int id)
{
    QString text;
    if (!LxResourceStrings::LoadString(UINT(id), text))
        return {};
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    // A string without a line feed has no pattern part and gives an empty result, the same as an
    // id that cannot be loaded.
    return lf < 0 ? QString() : text.mid(lf + 1);
}

}  // namespace

// ---- Archive numbering ---------------------------------------------------------------------------

int CDateTimeObj::FormatToArchive(int mode, int format, int formatVersion)
{
    // Date ids fall into three blocks, each with its own offset: 18710 becomes 13000, 18717
    // becomes 13020 and 18734 becomes 13070. The thresholds in FormatFromArchive are the first
    // stored number of each block, so the two functions must be changed together.
    if (mode == kModeDate) {
        if (format >= 18734)
            return format - 5664;
        if (format >= 18717)
            return format - 5697;
        return format - 5710;
    }
    if (mode == kModeTime) {
        // Older layouts know no time format from 18906 on: they show the system's time.
        if (formatVersion < LxFormatVersion::Unicode && format >= 18906)
            return 13119;
        // Two blocks again: 18900 becomes 13120 and 18903 becomes 13130.
        return format >= 18903 ? format - 5773 : format - 5780;
    }
    // Calendar formats have the same number in memory and in the archive.
    return format;
}

// Undoes FormatToArchive by comparing with the stored block starts: 13020 gives 18717, while 13006
// lies below that block and gives 18716. The substitute 13119 comes back as 18899, so a time
// format replaced for an older layout is not recovered.
int CDateTimeObj::FormatFromArchive(int mode, int stored)
{
    if (mode == kModeDate)
        return stored >= 13070 ? stored + 5664 : stored >= 13020 ? stored + 5697 : stored + 5710;
    if (mode == kModeTime)
        return stored >= 13130 ? stored + 5773 : stored + 5780;
    return stored;
}

// ---- Archive record -----------------------------------------------------------------------------

void CDateTimeObj::Serialize(CArchive& ar)
{
    // The base part comes first in both directions; the fields of this class follow it directly in
    // the stream.
    CFontObj::Serialize(ar);
    if (ar.IsStoring())
        SerializeStore(ar);
    else
        SerializeLoad(ar);
}

// Fields are stored as unsigned 32-bit values and turned back into signed ones here, so a negative
// number survives: -3 is written as 0xFFFFFFFD and read as -3.
int CDateTimeObj::ReadArchiveField(CArchive& ar)
{
    DWORD v = 0;
    ar >> v;
    return int(v);
}

// The order is the file format: ReadSheetFields takes the same fields in the same sequence. The
// two mark arrays are written without a count, so changing the size of either would shift whatever
// follows it.
void CDateTimeObj::AppendSheetFields(std::vector<int>& fields, const CDateTimeDraw& e, int storedFormat)
{
    fields.insert(fields.end(), {e.mode, storedFormat, e.atPrint, e.vertical, e.month, e.year, e.holyCircle,
                                 int(e.festColor), int(e.holiColor)});
    fields.insert(fields.end(), std::begin(e.weekHolyday), std::end(e.weekHolyday));
    fields.insert(fields.end(), std::begin(e.monthHolyday), std::end(e.monthHolyday));
}

// Leaves the format as the archive numbers it. The caller converts it afterwards, because the
// conversion depends on the mode read just before it.
void CDateTimeObj::ReadSheetFields(CArchive& ar, CDateTimeDraw& e)
{
    e.mode = ReadArchiveField(ar);
    e.format = ReadArchiveField(ar);
    e.atPrint = ReadArchiveField(ar);
    e.vertical = ReadArchiveField(ar);
    e.month = ReadArchiveField(ar);
    e.year = ReadArchiveField(ar);
    e.holyCircle = ReadArchiveField(ar);
    e.festColor = COLORREF(ReadArchiveField(ar));
    e.holiColor = COLORREF(ReadArchiveField(ar));
    for (int& mark : e.weekHolyday)
        mark = ReadArchiveField(ar);
    for (int& mark : e.monthHolyday)
        mark = ReadArchiveField(ar);
}

void CDateTimeObj::SerializeStore(CArchive& ar)
{
    const int version = ar.GetFormatVersion();
    const CDateTimeDraw& e = engine;
    // Only the stored number is shifted; the engine's own unit stays as it is, since storing must
    // not alter the object.
    const int units = version < LxFormatVersion::Unicode ? e.units - kUnitsOffsetBefore80 : e.units;
    std::vector<int> fields{kRecordVersion};
    AppendSheetFields(fields, e, FormatToArchive(e.mode, e.format, version));
    // The closing 0 is the length of a variable block that SerializeLoad reads and skips. This
    // writer leaves the block empty, but the length itself must be there.
    fields.insert(fields.end(), {e.calendarPeriod, e.calendarRow, e.calendarAlign, e.day, e.hour, e.minute, e.addition,
                                 units, e.addPeriod, 0});
    // These fields depend on the archive's version, not on the record version, which is the same
    // for older and newer archives. The load tests the same condition.
    if (version >= LxFormatVersion::Unicode)
        fields.insert(fields.end(), {fontInfo.orgSize, e.aspectNormal, e.fixedFrame, e.horizontalAlignment,
                                     e.verticalAlignment, e.charSpace});
    for (int f : fields)
        ar << DWORD(f);
}

void CDateTimeObj::SerializeLoad(CArchive& ar)
{
    // Read into a copy: a record that ends early leaves the object as it was.
    CDateTimeDraw e = engine;
    // Kept apart from fontInfo for the same reason as the copy of the engine: it is assigned only
    // after the last read has succeeded.
    int orgSize = fontInfo.orgSize;
    const int recordVersion = ReadArchiveField(ar);
    ReadSheetFields(ar, e);
    // Must follow ReadSheetFields, since e.mode selects the numbering. Stored 13020 becomes 18717
    // in date mode but 18800 in time mode.
    e.format = FormatFromArchive(e.mode, e.format);
    const bool current = ar.GetFormatVersion() >= LxFormatVersion::Unicode;
    // Records grew at their end: those below 16 stop after the day marks, and those from 16 to 287
    // lack the date, time and addition. Fields that are not read keep the values the object had.
    if (recordVersion >= 16) {
        e.calendarPeriod = ReadArchiveField(ar);
        e.calendarRow = ReadArchiveField(ar);
        e.calendarAlign = ReadArchiveField(ar);
        if (recordVersion >= 288) {
            e.day = ReadArchiveField(ar);
            e.hour = ReadArchiveField(ar);
            e.minute = ReadArchiveField(ar);
            e.addition = ReadArchiveField(ar);
            e.units = ReadArchiveField(ar) + (current ? 0 : kUnitsOffsetBefore80);
            e.addPeriod = ReadArchiveField(ar);
        }
        // The block's content is not used, but its bytes have to be consumed, or the fields after
        // it would be read from the wrong place.
        const DWORD block = DWORD(ReadArchiveField(ar));
        QByteArray skipped;
        ar.ReadBytes(skipped, block);
        if (current) {
            orgSize = ReadArchiveField(ar);
            e.aspectNormal = ReadArchiveField(ar);
            e.fixedFrame = ReadArchiveField(ar);
            e.horizontalAlignment = ReadArchiveField(ar);
            e.verticalAlignment = ReadArchiveField(ar);
            e.charSpace = ReadArchiveField(ar);
        }
    }
    // A stored count must not make the calendar grid loop run for ever.
    e.calendarPeriod = std::clamp(e.calendarPeriod, 1, 120);
    // Older archives do not hold these settings, so they get fixed values instead of whatever the
    // object had: no outline, a frame that is not fixed, and centred text in both directions.
    if (!current) {
        m_pen.lopnStyle = PS_NULL;
        e.aspectNormal = 0;
        e.fixedFrame = 0;
        e.horizontalAlignment = 1;
        e.verticalAlignment = 1;
        e.charSpace = 0;
    }
    engine = e;
    fontInfo.orgSize = orgSize;
    // Measures the text through the engine and fontInfo members, so both have to be assigned
    // first.
    ChargeDrawnText();
}

// ---- XML ---------------------------------------------------------------------------------------

void CDateTimeObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CFontObj::XmlSerialize(package, element, loading);
    if (!package || !element)
        return;
    const QString modes = QString::fromUtf16(kDateTimeModeNames), hNames = QString::fromUtf16(kDateTimeHAlignNames),
                  vNames = QString::fromUtf16(kDateTimeVAlignNames), unitNames = QString::fromUtf16(kDateTimeUnitNames);
    CDateTimeDraw& e = engine;
    if (!loading) {
        LxXmlElement style = package->CreateElement(QStringLiteral("text:dateTimeStyle"), element);
        SetEnumAttribute(QStringLiteral("mode"), e.mode, style, modes);
        // The format is written relative to the first id of its mode, which keeps resource numbers
        // out of the file. Loading adds the same base back, and so has to know the mode before it
        // reads the format.
        SetIntAttribute(QStringLiteral("format"),
                        e.format - (e.mode == kModeDate ? CDateTimeDraw::kDateFirst : CDateTimeDraw::kTimeFirst),
                        style);
        SetEnumAttribute(QStringLiteral("horizontalAlignment"), e.horizontalAlignment, style, hNames);
        SetEnumAttribute(QStringLiteral("verticalAlignment"), e.verticalAlignment, style, vNames);
        SetBoolAttribute(QStringLiteral("fixedFrame"), e.fixedFrame, style);
        SetBoolAttribute(QStringLiteral("aspectNormal"), e.aspectNormal, style);
        SetIntAttribute(QStringLiteral("charSpace"), e.charSpace, style);
        SetStringAttribute(QStringLiteral("orgSize"), FormatLength(fontInfo.orgSize), style);
        SetBoolAttribute(QStringLiteral("atPrint"), e.atPrint, style);
        SetBoolAttribute(QStringLiteral("vertical"), e.vertical, style);
        // The loading branch looks the attribute up by exactly this spelling; a change on one side
        // alone would lose the setting.
        SetBoolAttribute(QStringLiteral("addtion"), e.addition, style);
        SetEnumAttribute(QStringLiteral("units"), e.units - CDateTimeDraw::kMinutes, style, unitNames);
        SetIntAttribute(QStringLiteral("addPeriod"), e.addPeriod, style);
        LxXmlElement when = package->CreateElement(QStringLiteral("text:dateAndTime"), element);
        SetStringAttribute(QStringLiteral("date"), LxFormat::Sprintf(u"%04d-%02d-%02d", {e.year, e.month, e.day}),
                           when);
        SetIntAttribute(QStringLiteral("hour"), e.hour, when);
        SetIntAttribute(QStringLiteral("minute"), e.minute, when);
        return;
    }
    const LxXmlElement style = GetChildElement(QStringLiteral("text:dateTimeStyle"), element, 0);
    // From here on the engine is written directly, and an attribute that is absent gives the
    // default named in its call, not the object's earlier value.
    e.mode = GetEnumAttribute(QStringLiteral("mode"), style, modes, 0);
    if (e.mode == kModeDate) {
        // Bounded before it is added: a damaged file may hold any number.
        e.format = CDateTimeDraw::kDateFirst
                   + std::clamp(GetIntAttribute(QStringLiteral("format"), style, 26), -1, 1000);
        // A number within the bounds can still fall into a gap between the formats. The id is then
        // replaced by one of the system's formats, so that drawing has a format to work with.
        if (!HasFormatString(e.format))
            e.format = CDateTimeDraw::kDateLongOS;
    } else {
        e.format = CDateTimeDraw::kTimeFirst + std::clamp(GetIntAttribute(QStringLiteral("format"), style, 0), -1, 1000);
        if (!HasFormatString(e.format))
            e.format = CDateTimeDraw::kTimeOS;
    }
    e.horizontalAlignment = GetEnumAttribute(QStringLiteral("horizontalAlignment"), style, hNames, 0);
    e.verticalAlignment = GetEnumAttribute(QStringLiteral("verticalAlignment"), style, vNames, 1);
    e.fixedFrame = GetBoolAttribute(QStringLiteral("fixedFrame"), style, TRUE);
    e.aspectNormal = GetBoolAttribute(QStringLiteral("aspectNormal"), style, TRUE);
    e.charSpace = GetIntAttribute(QStringLiteral("charSpace"), style, 0);
    fontInfo.orgSize = ParseLength(GetStringAttribute(QStringLiteral("orgSize"), style, QStringLiteral("11pt")));
    e.atPrint = GetBoolAttribute(QStringLiteral("atPrint"), style, TRUE);
    e.vertical = GetBoolAttribute(QStringLiteral("vertical"), style, FALSE);
    e.addition = GetBoolAttribute(QStringLiteral("addtion"), style, FALSE);
    // The reverse of the subtraction when saving; a missing unit means minutes.
    e.units = CDateTimeDraw::kMinutes + GetEnumAttribute(QStringLiteral("units"), style, unitNames, 0);
    e.addPeriod = GetIntAttribute(QStringLiteral("addPeriod"), style, 0);
    const LxXmlElement when = GetChildElement(QStringLiteral("text:dateAndTime"), element, 0);
    const QStringList parts =
        GetStringAttribute(QStringLiteral("date"), when, QStringLiteral("2007-01-01")).split(QLatin1Char('-'));
    // A part that is missing or is not a number counts as 1. From "2024-xx" this gives year 2024,
    // month 1 because "xx" does not convert, and day 1 because there is no third part.
    const auto part = [&parts](int i) {
        bool ok = false;
        const int v = i < parts.size() ? parts.at(i).toInt(&ok) : 1;
        return ok || i >= parts.size() ? v : 1;
    };
    e.year = part(0), e.month = part(1), e.day = part(2);
    e.hour = GetIntAttribute(QStringLiteral("hour"), when, 0);
    e.minute = GetIntAttribute(QStringLiteral("minute"), when, 0);
    ChargeDrawnText();
}

void CDateTimeObj::ChargeDrawnText() const
{
    // A calendar-mode object charges nothing: the calendar it becomes charges its sheets.
    // A refused charge marks the operation's scope, which refuses the read as it ends.
    if (engine.mode == kModeCalendar)
        return;
    // Counts the letters of the text as it is displayed, so mode, format, date and addition have
    // to be in place before the call.
    const qint64 letters = GetDisplayText().size();
    // An effect drawn as outlines costs more for each character, which is charged on top of the
    // run. The second charge is skipped when ChargeRun returns false.
    if (LxTextBudget::ChargeRun(letters) && CDateTimeDraw::EffectDrawsOutlines(fontInfo.effect))
        LxTextBudget::Charge(letters * CDateTimeDraw::kEffectCharacterCost);
}

// ---- INI export ----------------------------------------------------------------------------------

QString CDateTimeObj::GetAdditionSuffix(UINT exportOptions) const
{
    if (!engine.addition)
        return {};
    // Case carries meaning: M is minutes and m is months. Any unit not listed counts as days.
    const char16_t* unit = engine.units == CDateTimeDraw::kMinutes  ? u",M"
                           : engine.units == CDateTimeDraw::kHours  ? u",H"
                           : engine.units == CDateTimeDraw::kWeeks  ? u",w"
                           : engine.units == CDateTimeDraw::kMonths ? u",m"
                           : engine.units == CDateTimeDraw::kYears  ? u",Y"
                                                                    : u",d";
    int amount = engine.addPeriod;
    // Without the 0x100 option a negative period is written as zero: minus 2 days becomes ",d0",
    // but ",d-2" with the option. Three months give ",m3" either way.
    if (amount < 0 && !(exportOptions & 0x100))
        amount = 0;
    return LxFormat::Sprintf(u"%s%d", {QString::fromUtf16(unit), amount});
}

QString CDateTimeObj::GetProfileText(UINT exportOptions) const
{
    if (engine.mode == kModeCalendar)
        return {};
    // A stored date is exported as finished text. One that follows the clock is exported as a
    // field holding the pattern and the addition, for the reader of the file to fill in.
    if (!engine.atPrint) {
        QString text = GetDisplayText();
        if (fontInfo.GetMultiByteCharsetKind() == 2)
            ToFullWidthDigits(text);
        EscapeProfileText(text);
        return text;
    }
    int format = engine.format;
    if (engine.mode == kModeDate) {
        // Six formats collapse into two, and the export option decides which pair is used. For
        // example, 18714 is written as 18711 with 0x100 and as 18718 without it, while 18712
        // becomes 18710 or 18717.
        if (format >= 18710 && format <= 18715) {
            const bool second = format == 18711 || format == 18714 || format == 18715;
            format = (exportOptions & 0x100) ? (second ? 18711 : 18710) : (second ? 18718 : 18717);
        }
        QString pattern;
        // Tests only that the string exists; FormatPattern loads it again and cuts out the
        // pattern. An unknown format exports an empty text rather than a field without a pattern.
        if (!LxResourceStrings::LoadString(UINT(format), pattern))
            return {};
        return LxFormat::Sprintf(u"{{Date,%s%s}}", {FormatPattern(format), GetAdditionSuffix(exportOptions)});
    }
    // The first two time formats borrow the patterns of 18903 and 18904. This has to happen before
    // the string is looked up.
    if (format == 18900)
        format = 18903;
    else if (format == 18901)
        format = 18904;
    QString probe;
    if (!LxResourceStrings::LoadString(UINT(format), probe))
        return {};
    QString pattern = FormatPattern(format);
    // For this one format the exported marker is the capital %P in place of the %p in the resource
    // string.
    if (format == 18906)
        pattern.replace(QStringLiteral("%p"), QStringLiteral("%P"));
    return LxFormat::Sprintf(u"{{Time,%s%s}}", {pattern, GetAdditionSuffix(exportOptions)});
}

BOOL CDateTimeObj::WriteProfile(BOOL flag, const QString& file, const QString& section, LxProfileCounters* counters)
{
    // The base entries are written even when flag is FALSE; the call then returns FALSE without
    // adding the entries below.
    if (!CFontObj::WriteProfile(flag, file, section, counters) || !flag)
        return FALSE;
    const UINT exportOptions = counters ? counters->exportMode : 0;
    const LOGFONTW& lf = fontInfo.logFont;
    // An effect outside 0 to 7 is exported as 0, that is, as no number the other entries would not
    // use.
    const int effect = fontInfo.effect >= 0 && fontInfo.effect <= 7 ? fontInfo.effect : 0;
    const std::array<std::pair<const char*, QString>, 8> entries{{
        {"Text", GetProfileText(exportOptions)},
        {"Font", LxFormat::Sprintf(u"%s,%d,%d,%d,%d,%d,%d,%d",
                                   {fontInfo.FaceName(), engine.vertical ? 1 : 0, lf.lfWeight >= 500 ? 1 : 0,
                                    lf.lfItalic ? 1 : 0, 0, 0, fontInfo.size, effect})},
        {"Alignment", QString::number(engine.horizontalAlignment)},
        {"VerticalAlignment", QString::number(engine.verticalAlignment)},
        {"TextControl2", engine.fixedFrame ? QStringLiteral("0") : QStringLiteral("4")},
        {"CharInterval", QString::number(engine.charSpace)},
        {"LineInterval", QStringLiteral("0")},
        {"Rotate", QString::number(m_nAngle)},
    }};
    // Stops at the first entry that cannot be written. Entries written before it stay in the file.
    for (const auto& [key, value] : entries) {
        if (!LxIniFile::WritePrivateProfileString(section, QString::fromLatin1(key), value, file))
            return FALSE;
    }
    return TRUE;
}

// ---- Oldest binary record ---------------------------------------------------------------------------

int CDateTimeObj::ImportLegacy(QIODevice& file, int version, QByteArrayView header)
{
    // The result is the number of bytes consumed, counted from here, and 0 means failure. The file
    // position is not put back on failure.
    const qint64 start = file.pos();
    // Lengths found in the file are compared with this before anything is read by them, so a
    // damaged length cannot ask for more than the file holds.
    const auto left = [&file] { return file.size() - file.pos(); };
    char skipped[kLegacyHeaderSize];
    if (file.read(skipped, kLegacyHeaderSize) != kLegacyHeaderSize)
        return 0;
    BYTE base[24];
    if (ReadLegacyRecord(file, header, base) <= 0)
        return 0;
    const bool shortRecord = version == 0 || version == 1;
    // The long record has 6 more bytes ahead of the mode, so each later field lies 6 bytes further
    // on: mode at 12 or 18, format index at 14 or 20, font at 18 or 24.
    const int size = shortRecord ? 204 : 210;
    const QByteArray record = file.read(size);
    if (record.size() != size)
        return 0;
    const auto* r = reinterpret_cast<const uchar*>(record.constData());
    const auto word = [r](int at) { return int(qFromLittleEndian<uint16_t>(r + at)); };
    CDateTimeDraw e = engine;
    // The short record has no vertical flag: its first field is the mode.
    e.vertical = shortRecord ? 0 : (word(12) != 0 ? 1 : 0);
    e.mode = word(shortRecord ? 12 : 18);
    const int index = word(shortRecord ? 14 : 20);
    // The stored flag has the opposite sense: a nonzero word means a fixed date, and zero means
    // the moment of drawing.
    e.atPrint = word(shortRecord ? 16 : 22) ? 0 : 1;
    if (!ImportLegacyFont(QByteArrayView(record).sliced(shortRecord ? 18 : 24, kLegacyFontSize)))
        return 0;
    std::fill(std::begin(e.weekHolyday), std::end(e.weekHolyday), 0);
    std::fill(std::begin(e.monthHolyday), std::end(e.monthHolyday), 0);
    // Vertical text takes a quarter turn off the stored angle. Adding 270 instead of subtracting
    // 90 keeps the result from going negative: 90 becomes 0 and 0 becomes 270.
    if (e.vertical)
        m_nAngle = (m_nAngle + 270) % 360;
    if (e.mode == kModeDate) {
        static constexpr int kDateOrder[] = {0, 1, 5, 6, 7, 8, 9, 10, 11, 12, 2, 3, 4};
        // The old list had another order, so the index is first mapped to a position and then to
        // an id, leaving out 18715 and 18716. Index 2 gives position 5 and id 18717; index 10
        // gives position 2 and id 18712. An index outside the table gives 18710.
        const int x = index >= 0 && index < int(std::size(kDateOrder)) ? kDateOrder[index] : 0;
        e.format = x < 5 ? 18710 + x : 18712 + x;
    } else if (e.mode == kModeTime) {
        // Leaves out 18902: index 1 gives 18901 and index 2 gives 18903. The calendar formats
        // below jump in the same way, from 13141 to 13150.
        e.format = index < 2 ? 18900 + index : 18901 + index;
    } else {
        e.format = index < 2 ? 13140 + index : 13148 + index;
    }
    // Cleared after ImportLegacyFont, so anything the imported font set for these two is dropped.
    fontInfo.underline = 0;
    fontInfo.strikeout = 0;
    fontInfo.Resolve();

    uchar second[8];
    if (file.read(reinterpret_cast<char*>(second), 8) != 8)
        return 0;
    // Only the last four of the eight bytes are used, as the length of the block that follows.
    // Holding the unsigned value in 64 bits keeps large lengths from turning negative.
    const qint64 blockLength = qFromLittleEndian<uint32_t>(second + 4);
    if (blockLength > left())
        return 0;
    const QByteArray block = file.read(blockLength);
    if (e.mode == kModeCalendar) {
        if (block.size() < 18)
            return 0;
        e.year = qFromLittleEndian<uint16_t>(block.constData());
        e.month = qFromLittleEndian<uint16_t>(block.constData() + 2);
    } else if (!e.atPrint) {
        // For a fixed date, the moment is taken from the file: its creation time, or else its last
        // modification. A device that is not a file on disk, such as a memory buffer, has neither
        // and gets the current time.
        QDateTime created;
        if (const auto* onDisk = qobject_cast<const QFileDevice*>(&file)) {
            created = onDisk->fileTime(QFileDevice::FileBirthTime);
            if (!created.isValid())
                created = onDisk->fileTime(QFileDevice::FileModificationTime);
        }
        if (!created.isValid())
            created = CDateTimeDraw::Now();
        // The engine's fields are filled with local time, so the conversion has to come before the
        // date is split; near midnight the day itself can differ.
        created = created.toLocalTime();
        e.year = created.date().year(), e.month = created.date().month(), e.day = created.date().day();
        e.hour = created.time().hour(), e.minute = created.time().minute();
    }
    // Skips tagged pieces without looking into them, until the end tag. Each round consumes at
    // least eight bytes or returns, so the loop ends with the file at the latest.
    for (;;) {
        uchar tag[4];
        if (file.read(reinterpret_cast<char*>(tag), 4) != 4)
            return 0;
        if (qFromLittleEndian<uint32_t>(tag) == kLegacyTagEnd)
            break;
        uchar length[4];
        if (file.read(reinterpret_cast<char*>(length), 4) != 4)
            return 0;
        const qint64 n = qFromLittleEndian<uint32_t>(length);
        if (n > left() || file.read(n).size() != n)
            return 0;
    }
    // The engine is replaced only once the end tag has been found, so a record cut short leaves
    // its settings alone. The angle and fontInfo are changed earlier, while the record is being
    // read.
    engine = e;
    return int(file.pos() - start);
}
