// Field values of CDBCtl: reading a field of the current or a nearby row, field descriptions
// and column properties, and the raw and display texts of values.
#include "database/DBCtl.h"

#include "database/DBCtlShared.h"
#include "database/DBMergeField.h"
#include "platform/LxResourceStrings.h"
#include "platform/db/LxCatalog.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxRecordset.h"
#include "platform/db/LxValueText.h"

#include <QLocale>

#include <unicode/unum.h>

#include <cmath>
#include <cstdio>
#include <map>

namespace {

using DBCtlShared::kLocaleDecimals;

constexpr UINT IDS_BOOLEAN_WORDS = 17623;

// The user's number formats, built once per locale: plain decimal numbers with the
// locale's grouping, separators and minus sign.
class LocaleNumbers {
public:
    // Formatters are kept by locale name until the program ends. Neither the map nor a formatter
    // is locked, and Digits changes the shared formatter, so calls must not overlap between
    // threads.
    static LocaleNumbers& For(const QLocale& locale)
    {
        static std::map<QString, std::unique_ptr<LocaleNumbers>> cache;
        std::unique_ptr<LocaleNumbers>& entry = cache[locale.name()];
        // A locale whose formatter could not be opened is stored too, with a null m_format. It is
        // not tried again and keeps returning empty texts.
        if (!entry)
            entry.reset(new LocaleNumbers(locale.name()));
        return *entry;
    }
    ~LocaleNumbers()
    {
        if (m_format)
            unum_close(m_format);
    }
    // A copy would hold the same formatter, and the two destructors would close it twice.
    LocaleNumbers(const LocaleNumbers&) = delete;
    LocaleNumbers& operator=(const LocaleNumbers&) = delete;

    // Empty when the locale has no formatter.
    QString Integer(int64_t value) const
    {
        if (!m_format)
            return QString();
        // Integer and Real share one formatter, so the decimals have to be set anew on each call.
        // Without this, a 5 printed after a Real with two decimals would come out with two
        // decimals as well.
        Digits(0);
        UChar buffer[128];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = unum_formatInt64(m_format, value, buffer, 128, nullptr, &status);
        // UChar and QChar are both 16-bit units, which is what permits the cast. A result too long
        // for the buffer is reported as a failure and gives an empty text, upon which FormatValue
        // keeps its plain one.
        return U_SUCCESS(status) ? QString(reinterpret_cast<const QChar*>(buffer), n) : QString();
    }
    QString Real(double value, int digits) const
    {
        // Infinities and NaN give an empty text, which sends the caller to its own fallback.
        if (!m_format || !std::isfinite(value))
            return QString();
        Digits(digits);
        UChar buffer[512];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = unum_formatDouble(m_format, value, buffer, 512, nullptr, &status);
        return U_SUCCESS(status) ? QString(reinterpret_cast<const QChar*>(buffer), n) : QString();
    }

private:
    explicit LocaleNumbers(const QString& name)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_format = unum_open(UNUM_DECIMAL, nullptr, 0, name.toLatin1().constData(), nullptr, &status);
        // Warnings, such as falling back to a more general locale, do not count as failures, so
        // the formatter is kept for them.
        if (U_FAILURE(status) && m_format) {
            unum_close(m_format);
            m_format = nullptr;
        }
        // Ties go to the even digit: with two decimals 0.125 becomes 0.12 and 0.375 becomes 0.38.
        if (m_format)
            unum_setAttribute(m_format, UNUM_ROUNDING_MODE, UNUM_ROUND_HALFEVEN);
    }
    // Equal minimum and maximum fix the number of decimals: with 2, the value 1.5 is written with
    // both decimals, 50. Needs a non-null m_format, which Integer and Real check first.
    void Digits(int digits) const
    {
        unum_setAttribute(m_format, UNUM_MIN_FRACTION_DIGITS, digits);
        unum_setAttribute(m_format, UNUM_MAX_FRACTION_DIGITS, digits);
    }

    UNumberFormat* m_format = nullptr;
};

// The format must match the type of the argument, as nothing converts it on the way. The largest
// double needs 317 characters under "%f", so it fits the buffer.
QString Printf(const char* format, auto value)
{
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer);
}

} // namespace

// ---- Field values

LxRecordset* CDBCtl::ReadSource(BOOL printCopy)
{
    // Picks the recordset to read from and returns null when it has no current row. A print copy
    // that is asked for but not open falls through to the main recordset. The caller does not own
    // the result.
    if (printCopy && m_printCopyOpen && m_printCopy) {
        if (!m_connected || IsPrintBOF() || IsPrintEOF())
            return nullptr;
        return m_printCopy.get();
    }
    if (!m_recordsetOpen || !m_connected || IsBOF() || IsEOF())
        return nullptr;
    return m_recordset.get();
}

// Address is a field number or a field name. The value is cleared on entry and again on failure,
// so a caller that ignores the result does not see the value of an earlier row. Offset 0 reads the
// current row directly; another offset goes through a clone, so the recordset the user sees does
// not move.
template <class Address>
BOOL CDBCtl::ReadField(const Address& field, int offset, LxVariant& value, BOOL printCopy)
{
    value.Clear();
    const auto undo = [&] { value.Clear(); };
    return Guarded(OnError::Quiet, FALSE, undo, [&]() -> BOOL {
        if (offset == 0 && printCopy && m_printCopyOpen && m_printCopy) {
            // Read on every row of a job: a print copy without a current row throws on the
            // read, which fails it as quietly as looking first would.
            if (!m_connected)
                return FALSE;
            value = m_printCopy->Field(field).Value();
            return TRUE;
        }
        LxRecordset* source = ReadSource(printCopy);
        if (!source)
            return FALSE;
        if (offset == 0) {
            value = source->Field(field).Value();
            return TRUE;
        }
        // The clone shares the source's rows and filter, so it costs nothing to make.
        std::unique_ptr<LxRecordset> clone = source->Clone(adLockReadOnly);
        // Positions count from 1 while Move counts from the first row. At position 5 with offset
        // -2 the clone moves 5 - 1 - 2 = 2 rows on from the first and stands on row 3.
        const int position = source->AbsolutePosition();
        // The filter has to be in place before the moves, because the position was counted among
        // the rows the source shows.
        clone->SetFilter(source->Filter());
        clone->MoveFirst();
        clone->Move(position - 1 + offset);
        value = clone->Field(field).Value();
        return TRUE;
    });
}

// A field of the print copy by number is that number: the read checks it as a lookup would.
int CDBCtl::PrintCopyIndex(int field) const
{
    return field;
}

// Needs an open print copy, which ReadFieldText checks before calling. It also has to be called
// inside Guarded, since looking up a name can fail.
int CDBCtl::PrintCopyIndex(const QString& field) const
{
    return m_printCopy->Field(field).Index();
}

// Reads a field and turns it into text with FormatValue; text form 1 is the raw form. The current
// row of a print copy is read by index without going through ReadField. Other cases use ReadField,
// including a print copy with an offset.
template <class Address>
BOOL CDBCtl::ReadFieldText(const Address& field, int offset, int textForm, QString& text, BOOL printCopy)
{
    text.clear();
    if (offset == 0 && printCopy && m_printCopyOpen && m_printCopy) {
        return Guarded(OnError::Quiet, FALSE, [&]() -> BOOL {
            if (!m_connected)
                return FALSE;
            text = FormatValue(textForm, m_printCopy->CurrentValue(PrintCopyIndex(field)));
            return TRUE;
        });
    }
    LxVariant value;
    if (!ReadField(field, offset, value, printCopy))
        return FALSE;
    text = FormatValue(textForm, value);
    return TRUE;
}

BOOL CDBCtl::GetFieldText(int index, int offset, int textForm, QString& text, BOOL printCopy)
{
    return ReadFieldText(index, offset, textForm, text, printCopy);
}

BOOL CDBCtl::GetFieldTextByName(const QString& name, int offset, int textForm, QString& text, BOOL printCopy)
{
    return ReadFieldText(name, offset, textForm, text, printCopy);
}

BOOL CDBCtl::GetFieldValue(int index, int offset, LxVariant& value, BOOL printCopy)
{
    return ReadField(index, offset, value, printCopy);
}

BOOL CDBCtl::GetFieldValueByName(const QString& name, int offset, LxVariant& value, BOOL printCopy)
{
    return ReadField(name, offset, value, printCopy);
}

BOOL CDBCtl::GetFieldValueByBstr(const QString& name, int offset, LxVariant& value, BOOL printCopy)
{
    return ReadField(name, offset, value, printCopy);
}

// Needs an open field list but no current row. No recordset, an unknown name and an error all give
// -1.
int CDBCtl::GetFieldTypeByName(const QString& name)
{
    return Guarded(OnError::Quiet, -1, [&]() -> int { return m_recordset ? m_recordset->Field(name).Type() : -1; });
}

// Returns nothing, so the caller cannot tell a failure from the result: members not yet assigned
// at that point keep what they held.
void CDBCtl::GetFieldDescription(int index, CDBMergeField& field)
{
    Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        if (!m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        LxField f = m_recordset->Field(index);
        field.fieldName = f.Name();
        field.fieldType = uint16_t(f.Type());
        field.fieldAttributes = f.Attributes();
        field.fieldPosition = int16_t(index);
        field.fieldSize = f.DefinedSize();
        return TRUE;
    });
}

// The key is a property name in any case, or its number from 0 to 2. An unknown key, a column the
// catalogue does not list and an error all give an empty variant, so callers must test the type
// before using the value.
LxVariant CDBCtl::GetColumnProperty(const QString& table, int index, const LxVariant& key)
{
    return Guarded(OnError::Quiet, LxVariant(), [&]() -> LxVariant {
        if (!m_catalog || !m_recordset)
            return LxVariant();
        // The index belongs to the open recordset, whose fields need not be in the catalogue's
        // order. The name links the two.
        const QString column = m_recordset->FieldInfo(index).name;
        for (const LxCatalogColumn& c : m_catalog->Columns(table)) {
            if (c.name.compare(column, Qt::CaseInsensitive) != 0)
                continue;
            // The order of these names is the numbering of the switch below and of numeric keys;
            // the three have to change together.
            static const char* const kNames[] = {"AutoIncrement", "Default", "Nullable"};
            int which = -1;
            if (key.vt() == VT_BSTR) {
                for (int i = 0; i < 3; ++i) {
                    if (key.StringValue().compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0)
                        which = i;
                }
            } else if (const auto n = key.ToInt64()) {
                which = *n >= 0 && *n < 3 ? int(*n) : -1;
            }
            switch (which) {
            case 0: return LxVariant::Bool(c.autoIncrement);
            case 1: return c.defaultValue;
            case 2: return LxVariant::Bool(c.nullable);
            default: return LxVariant();
            }
        }
        return LxVariant();
    });
}

// Splits the resource into pairs of words, one to a line, from which FormatValue picks by index.
// With "a/b", a break and "c/d", the break at 3 stores "a/b" and sets start to 4; the last
// character, at 6, then stores "c/d". A resource shorter than two characters leaves the list
// empty.
void CDBCtl::LoadBooleanWords()
{
    m_booleanWords.clear();
    const QString words = LxResourceStrings::LoadString(IDS_BOOLEAN_WORDS);
    qsizetype start = 0;
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (i == words.size() - 1) {
            m_booleanWords << words.mid(start);
        } else if (words[i] == QLatin1Char('\n')) {
            m_booleanWords << words.mid(start, i - start);
            start = i + 1;
            i += 2;  // the two characters after a break are never breaks
            // The skip may land on the last character or beyond, where the loop ends without
            // storing the rest. A last pair of two characters, such as "c/", is therefore stored
            // here.
            if (i >= words.size() - 1 && start < words.size())
                m_booleanWords << words.mid(start);
        }
    }
}

// The raw form ignores m_dbFormat. The display form takes the number mode from its top byte and
// the index of the boolean words from the byte below: 0x02010000 means mode 2 and pair 1.
QString CDBCtl::FormatValue(int textForm, const LxVariant& value) const
{
    const bool raw = textForm == 1;
    const VARTYPE vt = value.vt();
    // Texts are the same in both forms; exports and merges read mostly texts.
    if (vt == VT_BSTR)
        return value.StringValue();
    // Mode 0 writes plain numbers and mode 1 the locale's form with as many decimals as the value
    // shows. Other modes use the locale's form with kLocaleDecimals.
    const int mode = (uint32_t(m_dbFormat) >> 24) & 0xFF;
    const QLocale locale;
    QString text;
    // Array and by-reference types have high bits set and pass over the switch; their text is made
    // at the end. Other types above 72 get an empty text.
    if (vt <= 72) {
        switch (vt) {
        case VT_I2:
        case VT_I4:
            text = QString::number(value.IntValue());
            if (!raw && mode != 0) {
                const QString local = LocaleNumbers::For(locale).Integer(value.IntValue());
                if (!local.isEmpty())
                    text = local;
            }
            break;
        case VT_R4:
        case VT_R8:
        case VT_DECIMAL:
            if (raw || mode == 0) {
                // The display form takes a single as a double first; the raw form keeps it.
                text = LxValueText::DoubleText(value.RealValue(), raw && vt == VT_R4 ? 7 : 15);
            } else {
                const double d = value.RealValue();
                const QString plain = Printf("%f", d);
                int digits = kLocaleDecimals;
                if (mode == 1) {
                    // Counts the decimals left once trailing zeros are dropped. 2.5 prints as
                    // "2.500000": point is 1, end goes back from 8 to 3, and 3 - 1 - 1 gives 1. A
                    // 3 gives 0. "%f" writes six decimals, so no more than six are kept.
                    const qsizetype point = plain.indexOf(QLatin1Char('.'));
                    digits = 0;
                    if (point >= 0) {
                        qsizetype end = plain.size();
                        while (end > point + 1 && plain[end - 1] == QLatin1Char('0'))
                            --end;
                        digits = int(end - point - 1);
                    }
                }
                text = LocaleNumbers::For(locale).Real(d, digits);
                // Empty for a locale without a formatter and for infinities and NaN; the "%f" text
                // stands in.
                if (text.isEmpty())
                    text = plain;
            }
            break;
        case VT_BOOL:
            if (raw) {
                text = value.BoolValue() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else {
                // An index past the list takes the default pair.
                int index = int((uint32_t(m_dbFormat) >> 16) & 0xFF);
                if (index >= m_booleanWords.size())
                    index = 0;
                // value() gives an empty string when the list itself is empty, where an indexed
                // access would be out of range.
                const QString pair = m_booleanWords.value(index);
                const qsizetype slash = pair.indexOf(QLatin1Char('/'));
                // For "Yes/No" the slash is at 3: true takes the three characters before it, false
                // what follows from 4 on. A pair without a slash is the word for true, and false
                // is then empty.
                text = value.BoolValue() ? pair.left(slash < 0 ? pair.size() : slash)
                                         : (slash < 0 ? QString() : pair.mid(slash + 1));
            }
            break;
        case VT_I1:
        case VT_UI1:
            // Pads to two digits: 5 becomes "05".
            text = Printf("%02d", int(value.IntValue()));
            break;
        case VT_UI2:
        case VT_INT:
            text = QString::number(int32_t(value.IntValue()));
            break;
        // Unsigned values print unsigned, large ones included.
        case VT_UI4:
        case VT_UINT:
            text = QString::number(uint32_t(value.IntValue()));
            break;
        case VT_I8:
            text = QString::number(value.IntValue());
            break;
        case VT_UI8:
            text = QString::number(uint64_t(value.IntValue()));
            break;
        default:
            // Strings, currency, dates, nothing and the named types: one text for both forms.
            text = LxValueText::RawText(value);
            break;
        }
    }
    VARTYPE base = vt;
    bool flag = false;
    // Both bits may be set together, so each is taken off in turn: 0x6008 loses 0x2000, then
    // 0x4000, and leaves 8. Such a value is shown by the name of its base type instead of its
    // contents.
    for (VARTYPE f : {VARTYPE(VT_ARRAY), VARTYPE(VT_BYREF)}) {
        if (base & f) {
            base = VARTYPE(base & ~f);
            flag = true;
        }
    }
    if (flag)
        text = LxValueText::TypeName(base);
    return text;
}
