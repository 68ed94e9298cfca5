// The barcode's section of an INI export: its protocol, its settings and its data, in the
// keys and values the program that reads the file expects.
#include "barcode/BcdObj.h"

#include "barcode/BcdDataEscape.h"
#include "barcode/BcdDataTokens.h"
#include "platform/LxCodePage.h"
#include "platform/LxFormat.h"
#include "platform/LxIniFile.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Indexed by a width setting through ProfileWidth, which clamps the index first, so index 2 gives
// 12 and an index past either end takes the nearest entry.
constexpr int kProfileWidths[4] = {6, 8, 12, 16};
// The reader's alignment codes for centre, left, right and justified.
constexpr int kProfileAlignCodes[4] = {1, 0, 2, 4};
// Subtracted from a two-dimensional protocol number to get the code the reader expects. Micro QR
// does not follow this rule and is written with the fixed code 783 - 772 = 11.
constexpr int kProfileTwoDimensionalBase = 772;
constexpr int kProfileQrAsProtocol = 783 - kProfileTwoDimensionalBase;
// Together these limits sort the composite models: up to 13 the data may get an "01" prefix, from
// 14 it may be zero-filled, and from 14 to 21 the fill applies even when the length is automatic.
constexpr int kProfileFirstCompositeFill = 14;
constexpr int kProfileLastCompositeFixed = 21;
constexpr int kProfileLastCompositeDataBar = 13;
constexpr int kProfilePrimaryCommas = 3;
constexpr int kProfileMaxiCodeLastPrimaryMode = 1;

// Indexes of the character range strings.
enum ProfileRangeClass : size_t { kProfileDigit = 0, kProfileUpper = 2, kProfileLower = 4 };

using ProfileRanges = std::vector<std::pair<int, int>>;

int ProfileWidth(int index)
{
    return kProfileWidths[std::clamp(index, 0, 3)];
}

// Builds the two-part value "shown,alignment". A shown text with align 3 gives "1,4", a hidden one
// with align 0 gives "0,1". Any nonzero readable counts as 1, and align is clamped before it
// indexes the table.
QString ProfileUnderChar(int readable, int align)
{
    return LxFormat::Sprintf(u"%d,%d", {readable ? 1 : 0, kProfileAlignCodes[std::clamp(align, 0, 3)]});
}

QString ProfileNumber(int value)
{
    return LxFormat::Sprintf(u"%d", {value});
}

QString ProfileFlag(int value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Writes keys in order and remembers whether every write succeeded.
class ProfileWriter {
public:
    ProfileWriter(const QString& file, const QString& section) : m_file(file), m_section(section) {}
    void operator()(const char* key, const QString& value)
    {
        // The write stands before "&& m_ok" so that a failed key does not stop the later ones from
        // being written. One failure still keeps m_ok false for good.
        m_ok = LxIniFile::WritePrivateProfileString(m_section, QString::fromLatin1(key), value, m_file) && m_ok;
    }
    BOOL Result() const { return m_ok ? TRUE : FALSE; }

private:
    // Both members are references, so the strings given to the constructor must outlive the
    // writer. The callers pass their own parameters, which do.
    const QString& m_file;
    const QString& m_section;
    bool m_ok = true;
};

// The ranges that lie inside the text, in text order, none overlapping the one before.
ProfileRanges ProfileUsableRanges(ProfileRanges ranges, int length)
{
    // Sorting by begin is what lets one pass find overlaps. For a length of 10, {5,8}, {2,6},
    // {9,20} becomes {2,6}, {5,8}, {9,20}: the first is kept, the second begins before 6 and the
    // third ends past 10, so both are dropped.
    std::sort(ranges.begin(), ranges.end());
    ProfileRanges usable;
    // Starting at 0 also drops ranges with a negative begin, which FormatProfileData produces when
    // it cuts a primary message off the front of the data.
    int previousEnd = 0;
    for (const auto& [begin, end] : ranges) {
        if (begin < previousEnd || begin >= end || end > length)
            continue;
        usable.emplace_back(begin, end);
        previousEnd = end;
    }
    return usable;
}

void ProfileShiftRanges(ProfileRanges& ranges, int by)
{
    for (auto& [begin, end] : ranges) {
        begin += by;
        end += by;
    }
}

template <class Text>
Text ProfileEscapeBraces(Text piece)
{
    // Literal double braces are put in quotes so that they differ from the "{{Num,...}}" fields
    // that FormatProfileData writes around numbered parts.
    piece.replace("{{", "'{{'");
    piece.replace("}}", "'}}'");
    return piece;
}

bool ProfileBetween(QByteArrayView c, const QByteArray& low, const QByteArray& high)
{
    // The sizes are checked first, so a class whose range strings are empty or single-byte matches
    // no pair. The comparison is bytewise, the first byte deciding before the second.
    return c.size() == 2 && low.size() == 2 && high.size() == 2 && QByteArrayView(low) <= c &&
           c <= QByteArrayView(high);
}

}  // namespace

// Writes the linear protocols itself and hands the others to a writer of their own. The base class
// is called even when flag is false, but the result is then FALSE and no barcode key is written.
BOOL CBcdObj::WriteProfile(BOOL flag, const QString& file, const QString& section, LxProfileCounters* counters)
{
    const BOOL base = CLxObj::WriteProfile(flag, file, section, counters);
    if (!flag)
        return FALSE;
    const int protocol = Protocol();
    switch (protocol) {
    // The call stands before "&& base" so that the barcode keys are written even if the base class
    // reported a failure. The same holds for the cases below.
    case LxBcd::DataBar: return WriteProfileRss(flag, file, section, counters) && base;
    case LxBcd::Gs1Composite: return WriteProfileGs1Composite(flag, file, section, counters) && base;
    case LxBcd::Pdf417:
    case LxBcd::QrCode:
    case LxBcd::DataMatrix:
    case LxBcd::MicroQr:
    case LxBcd::MaxiCode:
    case LxBcd::Aztec: return WriteProfile2D(flag, file, section, counters) && base;
    default: break;
    }

    ProfileWriter write(file, section);
    // The test relies on the linear protocols being numbered without a break from Code39 to Isbn5.
    // Their number is written in upper-case hexadecimal, so 26 would appear as "1A". A protocol
    // outside the range still gets the keys below, but no Protocol key.
    const bool linear = protocol >= LxBcd::Code39 && protocol <= LxBcd::Isbn5;
    if (linear)
        write("Protocol", QString::number(protocol, 16).toUpper());
    write("Width", ProfileNumber(ProfileWidth(m_style.Width)));
    write("Ratio", ProfileNumber(m_style.Ratio));
    write("CheckDigit", ProfileFlag(m_style.CheckDigit));
    if (protocol != LxBcd::Postnet)
        write("UnderChar", ProfileUnderChar(m_style.Char, m_style.Align));
    write("Margin", ProfileFlag(m_style.Margin));
    if (protocol == LxBcd::Itf25)
        write("BearerBar", ProfileFlag(m_style.BearerBar));
    if ((protocol >= LxBcd::UpcA && protocol <= LxBcd::Ean8) || protocol == LxBcd::Isbn2 || protocol == LxBcd::Isbn5)
        write("EqualLengthBar", ProfileFlag(m_style.SameLengthBar));
    if (protocol == LxBcd::Ean128)
        write("RemoveParentheses", ProfileFlag(m_style.RemoveParenthesis));
    write("Rotate", ProfileNumber(m_nAngle));
    // The value is enclosed in quotes because Windows profile functions trim blanks around an
    // unquoted value and take one enclosing pair of quotes off when reading.
    QString data;
    FormatProfileData(data, FALSE);
    write("Data", QLatin1Char('"') + data + QLatin1Char('"'));
    // Only the linear protocols have a place in the reader's list.
    return linear && write.Result() && base ? TRUE : FALSE;
}

BOOL CBcdObj::WriteProfileRss(BOOL flag, const QString& file, const QString& section, LxProfileCounters* counters)
{
    // A failure of the base class ends the export here, before any barcode key is written.
    if (!CLxObj::WriteProfile(flag, file, section, counters))
        return FALSE;
    ProfileWriter write(file, section);
    write("Protocol", QStringLiteral("12"));
    write("Model", ProfileNumber(m_rss.Model));
    write("Width", ProfileNumber(ProfileWidth(m_rss.Width)));
    write("UnderChar", ProfileUnderChar(m_rss.Char, m_rss.Align));
    write("Margin", ProfileFlag(m_rss.Margin));
    write("ExpColum", ProfileNumber(m_rss.ExpColum));
    write("Rotate", ProfileNumber(m_nAngle));
    QString data;
    FormatProfileData(data, FALSE);
    write("Data", QLatin1Char('"') + data + QLatin1Char('"'));
    return write.Result();
}

BOOL CBcdObj::WriteProfileGs1Composite(BOOL flag, const QString& file, const QString& section,
                                       LxProfileCounters* counters)
{
    if (!CLxObj::WriteProfile(flag, file, section, counters))
        return FALSE;
    const CBcdGs1CompositeData& r = m_gs1Composite;
    ProfileWriter write(file, section);
    write("Protocol", QStringLiteral("16"));
    write("Model", ProfileNumber(r.Model));
    write("Margin", ProfileFlag(r.Margin));
    write("RemoveParentheses", ProfileFlag(r.RemoveParenthesis));
    write("Width", ProfileNumber(ProfileWidth(r.Width)));
    write("UnderChar", ProfileUnderChar(r.Char, r.Align));
    write("ExpColum", ProfileNumber(r.ExpColum));
    write("2DAspect", ProfileNumber(r.Aspect));
    write("Rotate", ProfileNumber(m_nAngle));
    QString data;
    FormatProfileData(data, FALSE);
    write("Data", QLatin1Char('"') + data + QLatin1Char('"'));
    return write.Result();
}

// Unlike the DataBar and composite writers, this one does not call the base class: WriteProfile
// has already done so and combines both results.
BOOL CBcdObj::WriteProfile2D(BOOL flag, const QString& file, const QString& section, LxProfileCounters*)
{
    if (!flag)
        return FALSE;
    const int protocol = Protocol();
    ProfileWriter write(file, section);
    const int code = protocol == LxBcd::MicroQr ? kProfileQrAsProtocol : protocol - kProfileTwoDimensionalBase;
    write("Protocol", ProfileNumber(code));

    // The defaults matter for protocols that set only some of these: PDF417 and MaxiCode leave
    // jointAuto at 0, so a joined series of 3 is written as JointNum 3. With jointFlag 0 the count
    // is 1.
    int jointFlag = 0, jointData = 0, jointAuto = 0, jointSpace = 0, jointVert = 0;
    switch (protocol) {
    case LxBcd::Pdf417: {
        const CBcdPdf417Data& r = m_pdf417;
        write("Model", ProfileNumber(r.Truncate));
        write("Size", ProfileNumber(r.Width));
        write("ECC", ProfileNumber(r.Eccl));
        // Row and column counts of 0 stand for automatic ones, so a stored count is ignored while
        // its automatic flag is set. Version and SymbolSize below follow the same rule.
        write("Row", ProfileNumber(r.RowAuto ? 0 : r.Row));
        write("Column", ProfileNumber(r.ColAuto ? 0 : r.Col));
        jointFlag = r.JointFlag, jointData = r.JointData, jointSpace = r.JointSpace, jointVert = r.JointVert;
        break;
    }
    case LxBcd::QrCode:
    case LxBcd::MicroQr: {
        const CBcdQrCodeData& r = m_qrCode;
        write("Model", ProfileNumber(r.Model));
        // The size goes out as four times the cell size, so a cell size of 3 is written as 12.
        // Data Matrix and Aztec use the same factor.
        write("Size", ProfileNumber(r.CellSize * 4));
        write("ECC", ProfileNumber(r.Level));
        write("Version", ProfileNumber(r.VersionAuto ? 0 : r.Version));
        jointFlag = r.JointFlag, jointData = r.JointData, jointAuto = r.JointAuto, jointSpace = r.JointSpace,
        jointVert = r.JointVert;
        break;
    }
    case LxBcd::DataMatrix: {
        const CBcdDataMatrixData& r = m_dataMatrix;
        write("Model", ProfileNumber(r.Model));
        write("Size", ProfileNumber(r.CellSize * 4));
        // One key carries two settings. Fnc wins and gives 1; otherwise Macro 1 becomes 2 and
        // Macro 2 becomes 3, leaving 1 free for Fnc; with neither set the value is 0.
        write("Macro", ProfileNumber(r.Fnc ? 1 : r.Macro > 0 ? r.Macro + 1 : 0));
        jointFlag = r.JointFlag, jointData = r.JointData, jointAuto = r.JointAuto, jointSpace = r.JointSpace,
        jointVert = r.JointVert;
        break;
    }
    case LxBcd::MaxiCode: {
        const CBcdMaxiCodeData& r = m_maxiCode;
        write("Model", ProfileNumber(r.Model));
        jointFlag = r.JointFlag, jointData = r.JointData, jointSpace = r.JointSpace, jointVert = r.JointVert;
        break;
    }
    // WriteProfile sends six protocols here and five have their own case, so this branch is Aztec.
    default: {
        const CBcdAztecData& r = m_aztec;
        write("Model", ProfileNumber(r.Model));
        write("Size", ProfileNumber(r.CellSize * 4));
        write("ECC", ProfileNumber(r.EccPercent));
        write("SymbolSize", ProfileNumber(r.SymbolSizeAutoMinimize ? 0 : r.SymbolSize));
        // An empty value still writes the key: a null one would delete it.
        write("MessageID", r.Append && !r.MessageID.isNull() ? r.MessageID : QStringLiteral(""));
        jointFlag = r.Append, jointData = r.AppendBlocks, jointAuto = r.AppendBlocksAuto, jointSpace = r.AppendSpace,
        jointVert = r.AppendVert;
        break;
    }
    }
    // A joined series whose count is found automatically tells the reader 0.
    write("JointNum", ProfileNumber(!jointFlag ? 1 : jointAuto ? 0 : jointData));
    write("JointInterval", ProfileNumber(jointSpace));
    write("JointVertical", ProfileNumber(jointVert));
    write("Rotate", ProfileNumber(m_nAngle));
    QString data;
    FormatProfileData(
        data, protocol == LxBcd::MaxiCode && m_maxiCode.Model <= kProfileMaxiCodeLastPrimaryMode ? TRUE : FALSE);
    write("Data", QLatin1Char('"') + data + QLatin1Char('"'));
    return write.Result();
}

// Splits the data at its numbered ranges. Text outside them is escaped, and each range becomes
// "{{Num,lowest,highest,current,1}}", where lowest and highest are the range with each digit or
// letter replaced by the end of its class. With primaryMessage set, the leading comma-separated
// fields stay as they are.
void CBcdObj::FormatProfileData(QString& text, BOOL primaryMessage) const
{
    const int protocol = Protocol();
    ProfileRanges ranges;
    // The count is clamped so that a bad m_nRangeCount cannot index past m_ranges.
    for (int i = 0; i < std::clamp(m_nRangeCount, 0, kNumberingRanges); ++i)
        ranges.emplace_back(m_ranges[size_t(i)][0], m_ranges[size_t(i)][1]);

    const auto& classes = m_characterRanges;
    if (LxBcd::IsWideProtocol(protocol)) {
        std::array<QString, 6> wideClasses;
        // Just the six digit and letter strings are converted. The seventh, the blank, has no part
        // in the masks.
        for (size_t i = 0; i < wideClasses.size(); ++i)
            wideClasses[i] = AnsiToWideString(classes[i]);
        // Every digit or letter becomes the lowest or highest of its class.
        const auto mask = [&](const QString& piece, size_t high) {
            QString out;
            for (const QChar c : piece) {
                const char16_t u = c.unicode();
                // The array's size serves as "no class". Otherwise kind + high picks the string:
                // with high = 1 a "7" gives index 0 + 1 and a "q" gives 4 + 1.
                const size_t kind = u >= u'0' && u <= u'9'   ? kProfileDigit
                                    : u >= u'A' && u <= u'Z' ? kProfileUpper
                                    : u >= u'a' && u <= u'z' ? kProfileLower
                                                             : wideClasses.size();
                if (kind < wideClasses.size()) {
                    out += wideClasses[kind + high];
                    continue;
                }
                // Characters outside the ASCII classes are tried against the loaded ranges, where
                // both ends are a single code unit. The flag stops a second output if the ranges
                // overlap.
                bool replaced = false;
                for (size_t k : {kProfileDigit, kProfileUpper, kProfileLower}) {
                    const QString& low = wideClasses[k];
                    const QString& top = wideClasses[k + 1];
                    if (!replaced && low.size() == 1 && top.size() == 1 && low[0] <= c && c <= top[0]) {
                        out += wideClasses[k + high];
                        replaced = true;
                    }
                }
                if (!replaced)
                    out += c;
            }
            return out;
        };
        const auto escape = [](const QString& piece) {
            // The comma's backslash is added last, so EscapeBcdDataW does not see it. The commas
            // that separate the fields of a Num are added outside this lambda and stay bare.
            return EscapeBcdDataW(ProfileEscapeBraces(piece)).replace(QLatin1Char(','), QLatin1String("\\,"));
        };
        const QString& data = m_strTextW;
        text.clear();
        int at = 0;
        // With the data "AB12-9" and the range {2,4}, the loop writes "AB", then a Num field whose
        // current value is "12", and leaves at = 4. The remaining "-9" is added after the loop.
        for (const auto& [begin, end] : ProfileUsableRanges(ranges, int(data.size()))) {
            const QString inside = data.mid(begin, end - begin);
            text += escape(data.mid(at, begin - at));
            text += QStringLiteral("{{Num,") + escape(mask(inside, 0)) + QLatin1Char(',') + escape(mask(inside, 1)) +
                    QLatin1Char(',') + escape(inside) + QStringLiteral(",1}}");
            at = end;
        }
        text += escape(data.mid(at));
        return;
    }

    // Fills and prefixes go into a copy, so exporting leaves the object's data as it was. Each
    // change at the front must be matched by a shift of the ranges.
    QByteArray data = m_strText;
    const bool linear = protocol >= LxBcd::Code39 && protocol <= LxBcd::Isbn5;
    // "123" with a length of 5 becomes "00123", and the range {0,3} moves to {2,5}. CODABAR takes
    // the zeros after its start character, so "A12B" with a length of 6 becomes "A0012B".
    if (linear && !m_style.LengthAuto && m_style.ZeroFill && data.size() < m_style.Length) {
        const int fill = m_style.Length - int(data.size());
        data.insert(protocol == LxBcd::Codabar ? std::min<qsizetype>(1, data.size()) : 0, QByteArray(fill, '0'));
        ProfileShiftRanges(ranges, fill);
    }
    const CBcdGs1CompositeData& composite = m_gs1Composite;
    if (protocol == LxBcd::Gs1Composite && composite.Model >= kProfileFirstCompositeFill && composite.ZeroFill &&
        (!composite.LengthAuto || composite.Model <= kProfileLastCompositeFixed)) {
        // Only the part before the first carriage return counts toward the length and is filled:
        // "123\rXY" with a length of 5 becomes "00123\rXY". Without a carriage return the whole
        // data is that part.
        const qsizetype cr = data.indexOf('\r');
        const int part = int(cr < 0 ? data.size() : cr);
        if (part < composite.Length) {
            data.prepend(QByteArray(composite.Length - part, '0'));
            ProfileShiftRanges(ranges, composite.Length - part);
        }
    }
    if ((protocol == LxBcd::DataBar && m_rss.Auto01) ||
        (protocol == LxBcd::Gs1Composite && composite.Model <= kProfileLastCompositeDataBar && composite.Auto01)) {
        // Data filled above does not come here as well, because filling needs a composite model of
        // at least 14 and this prefix one of at most 13.
        data.prepend("01");
        ProfileShiftRanges(ranges, 2);
    }
    QByteArray primary;
    if (primaryMessage) {
        // Looks for the third comma and gives up as soon as one is missing. "a,b,c,d" is split
        // into the primary "a,b,c," and the data "d"; with fewer commas nothing is split off.
        qsizetype comma = -1;
        for (int i = 0; i < kProfilePrimaryCommas && (i == 0 || comma >= 0); ++i)
            comma = data.indexOf(',', comma + 1);
        if (comma >= 0) {
            primary = data.left(comma + 1);
            data.remove(0, comma + 1);
            // The negative shift puts ranges that began in the primary message below 0, and
            // ProfileUsableRanges then drops them.
            ProfileShiftRanges(ranges, -int(primary.size()));
        }
    }

    const bool twoDimensional = (protocol & LxBcd::TwoDimensionalBit) != 0;
    const auto mask = [&](const QByteArray& piece, size_t high) {
        QByteArray out;
        for (qsizetype i = 0; i < piece.size(); ++i) {
            const char c = piece[i];
            // Position 2 is taken as the first byte of a double-byte character, as 3 marks the
            // second in StepCharacter. Both bytes are tested as one unit, so that a second byte
            // that looks like an ASCII letter is not masked alone.
            if (twoDimensional && GetDbcsPosition(piece, i) == 2) {
                const QByteArrayView pair = QByteArrayView(piece).sliced(i, 2);
                bool replaced = false;
                for (size_t k : {kProfileDigit, kProfileUpper, kProfileLower}) {
                    if (!replaced && ProfileBetween(pair, classes[k], classes[k + 1])) {
                        out += classes[k + high];
                        replaced = true;
                    }
                }
                if (!replaced)
                    out += pair;
                // Steps over the second byte, which has already been written with its pair.
                ++i;
            } else if (c >= '0' && c <= '9') {
                out += classes[kProfileDigit + high];
            } else if (c >= 'A' && c <= 'Z') {
                out += classes[kProfileUpper + high];
            } else if (c >= 'a' && c <= 'z') {
                out += classes[kProfileLower + high];
            } else {
                out += c;
            }
        }
        return out;
    };
    const bool linearEscape = !twoDimensional;
    const auto escape = [linearEscape](const QByteArray& piece) {
        return EscapeBcdData(ProfileEscapeBraces(piece), linearEscape).replace(",", "\\,");
    };
    // The primary message goes in unescaped, because its commas are separators and must stay bare.
    QByteArray out = primary;
    int at = 0;
    for (const auto& [begin, end] : ProfileUsableRanges(ranges, int(data.size()))) {
        const QByteArray inside = data.mid(begin, end - begin);
        out += escape(data.mid(at, begin - at));
        out += "{{Num," + escape(mask(inside, 0)) + ',' + escape(mask(inside, 1)) + ',' + escape(inside) + ",1}}";
        at = end;
    }
    out += escape(data.mid(at));
    // The conversion comes last because ranges and positions count bytes up to this point, and a
    // double-byte character would otherwise shift them.
    text = AnsiToWideString(out);
}
