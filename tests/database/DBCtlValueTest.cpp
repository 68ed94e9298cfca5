// Field values as text, in the display and the raw form, under two locales; field
// descriptions and catalogue properties.
#include "CtlFixture.h"
#include "common/LocaleScope.h"

#include "database/DBMergeField.h"

namespace {

using DBCtlValueTest = CtlFixture;

} // namespace

// The expected texts depend on three things: the format number set on the control, the form
// argument and the current locale. Two bytes of the format are read separately: 0x01000000 has
// number mode 1 and boolean pair 0, while 0x00020000 has mode 0 and the pair True/False, so a
// changed mask or shift shows up here as the wrong words or wrong grouping.
TEST(DBCtlFormatValue, DisplayAndRawFormsUnderTwoLocales)
{
    struct Case {
        int32_t dbFormat;
        int form;  // 1 raw, else display
        LxVariant value;
        const char* us;
        const char* de;
    };
    const LxVariant yes = LxVariant::Bool(true);
    const LxVariant no = LxVariant::Bool(false);
    // Currency is stored in ten-thousandths, so 12345678 is 1234.5678 and prints rounded as
    // 1,234.57. Dates count days with the time as fraction: 45413 is 1 May 2024, and the .75 in
    // 45413.75 is 18 hours, hence 6:00:00 PM. The boolean words and the raw numbers lose their
    // grouping or stay English in both columns, but the decimal sign still follows the locale: raw
    // 1234.5 is 1234,5 in German.
    const Case cases[] = {
        {0, 0, LxVariant(), "", ""},
        {0, 1, LxVariant::Null(), "", ""},
        // Boolean words by the second byte; past the list, the default pair.
        {0, 0, yes, "Yes", "Yes"},
        {0, 0, no, "No", "No"},
        {0x00010000, 0, yes, "On", "On"},
        {0x00020000, 0, no, "False", "False"},
        {0x00030000, 0, yes, "Yes", "Yes"},
        {0x00FF0000, 0, no, "No", "No"},
        {0x00020000, 1, yes, "TRUE", "TRUE"},
        {0, 1, no, "FALSE", "FALSE"},
        // Number modes: 0 plain, 1 locale with the significant decimals, 2 the locale's.
        {0, 0, LxVariant::I4(123456), "123456", "123456"},
        {0x01000000, 0, LxVariant::I4(123456), "123,456", "123.456"},
        {0x01000000, 0, LxVariant::I2(-1234), "-1,234", "-1.234"},
        {0x01000000, 1, LxVariant::I4(123456), "123456", "123456"},
        {0, 0, LxVariant::R8(123.5), "123.5", "123,5"},
        {0x01000000, 0, LxVariant::R8(123.5), "123.5", "123,5"},
        {0x01000000, 0, LxVariant::R8(123.0), "123", "123"},
        {0x01000000, 0, LxVariant::R8(-4567.125), "-4,567.125", "-4.567,125"},
        {0x02000000, 0, LxVariant::R8(123.5), "123.50", "123,50"},
        {0x02000000, 0, LxVariant::R8(1234567.0), "1,234,567.00", "1.234.567,00"},
        {0x02000000, 1, LxVariant::R8(1234.5), "1234.5", "1234,5"},
        {0x01000000, 1, LxVariant::R4(0.1f), "0.1", "0,1"},
        // Bytes print with two digits, whatever the form.
        {0, 0, LxVariant::UI1(5), "05", "05"},
        {0x01000000, 1, LxVariant::I1(7), "07", "07"},
        // Arrays: a byte array has no name, other arrays their element type's.
        {0, 0, LxVariant::Bytes(QByteArray("\x01\x02", 2)), "", ""},
        {0, 0, LxVariant::Array(VT_I4, {LxVariant::I4(1)}), "VT_I4", "VT_I4"},
        // Currency in the locale's format in both forms.
        {0, 0, LxVariant::Cy(12345678), "$1,234.57", "1.234,57\u00a0\u20ac"},
        {0, 1, LxVariant::Cy(-50000), "($5.00)", "-5,00\u00a0\u20ac"},
        // Dates: midnight gives the date alone, day 0 the time alone.
        {0, 0, LxVariant::Date(45413.0), "5/1/2024", "01.05.2024"},
        {0, 1, LxVariant::Date(45413.75), "5/1/2024 6:00:00 PM", "01.05.2024 18:00:00"},
        {0, 0, LxVariant::Date(0.5), "12:00:00 PM", "12:00:00"},
        {0, 0, LxVariant::Date(1e12), "Invalid DateTime", "Invalid DateTime"},
        // Unsigned values stay unsigned.
        {0, 0, LxVariant::UI4(3000000000u), "3000000000", "3000000000"},
        {0, 1, LxVariant::UInt(4294967295u), "4294967295", "4294967295"},
        {0, 0, LxVariant::UI8(18446744073709551615ull), "18446744073709551615", "18446744073709551615"},
        {0, 0, LxVariant::Int(-2), "-2", "-2"},
        {0, 0, LxVariant::Str(QStringLiteral("a/b")), "a/b", "a/b"},
    };
    // One control serves all cases, and it keeps its format between calls, so SetDBFormat has to
    // come before each FormatValue.
    CDBCtl ctl(nullptr);
    for (const char* locale : {"en_US", "de_DE"}) {
        LocaleScope scope(locale);
        const bool us = locale[0] == 'e';
        for (const Case& c : cases) {
            ctl.SetDBFormat(c.dbFormat);
            // The expected texts are decoded as UTF-8 because the German amounts hold a no-break
            // space and a euro sign, which take several bytes each.
            EXPECT_EQ(ctl.FormatValue(c.form, c.value), QString::fromUtf8(us ? c.us : c.de))
                << locale << " vt " << c.value.vt() << " format " << std::hex << c.dbFormat << " form " << c.form;
        }
    }
}

TEST_F(DBCtlValueTest, DescriptionsAndColumnProperties)
{
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl));
    CDBMergeField field;
    // Field indexes start at 0 and the key column comes first, so index 1 is Name; the description
    // reports the same index as its position.
    ctl.GetFieldDescription(1, field);
    EXPECT_EQ(field.fieldName, QStringLiteral("Name"));
    EXPECT_EQ(field.fieldType, 202);
    EXPECT_EQ(field.fieldSize, 50);
    EXPECT_EQ(field.fieldPosition, 1);
    EXPECT_TRUE(field.fieldAttributes & 0x4);  // updatable
    EXPECT_TRUE(m_messages.messages.empty());
    // An index past the last field raises one message and leaves the descriptor as it was, so it
    // still names the field read before.
    ctl.GetFieldDescription(17, field);
    EXPECT_EQ(m_messages.messages.size(), 1u);
    EXPECT_EQ(field.fieldName, QStringLiteral("Name"));

    const QString table = QStringLiteral("People");
    // A property can be asked for by name, whatever its case, or by number. A property that exists
    // and is off gives Bool(false), while one that is not found gives an empty value, so callers
    // can tell the two apart.
    EXPECT_EQ(ctl.GetColumnProperty(table, 0, LxVariant::Str(QStringLiteral("AutoIncrement"))), LxVariant::Bool(true));
    EXPECT_EQ(ctl.GetColumnProperty(table, 1, LxVariant::Str(QStringLiteral("autoincrement"))), LxVariant::Bool(false));
    EXPECT_EQ(ctl.GetColumnProperty(table, 1, LxVariant::I4(2)), LxVariant::Bool(true));
    EXPECT_TRUE(ctl.GetColumnProperty(table, 1, LxVariant::Str(QStringLiteral("Nope"))).IsEmpty());
    EXPECT_TRUE(ctl.GetColumnProperty(QStringLiteral("Missing"), 1, LxVariant::I4(0)).IsEmpty());
    EXPECT_TRUE(ctl.GetColumnProperty(table, 40, LxVariant::I4(0)).IsEmpty());
    // Unknown properties, tables and columns are silent: the single message is still the one from
    // the bad field index above.
    EXPECT_EQ(m_messages.messages.size(), 1u);
}

TEST_F(DBCtlValueTest, FieldValuesFormatAsStored)
{
    LocaleScope scope("en_US");
    CDBCtl ctl(&m_owner);
    ASSERT_TRUE(OpenPeople(ctl));
    // The top byte 1 selects locale numbers and the second byte 1 the On/Off pair, which is why
    // the boolean field reads "On" below. A field without a value gives an empty text.
    ctl.SetDBFormat(0x01010000);
    QStringList texts;
    for (int i = 0; i < ctl.GetFieldCount(); ++i) {
        LxVariant v;
        ctl.GetFieldValue(i, 0, v, FALSE);
        texts << ctl.FormatValue(0, v);
    }
    EXPECT_EQ(texts, QStringList({"1", "Smith", "Leeds", "40", "On", ""}));
}
