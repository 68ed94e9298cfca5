/*
 * Checks how a property set travels to and from its stream: the exact bytes written, what a set
 * holds once read back, which values a section refuses and how damaged streams end. Sets are
 * filled through a section's setters, turned into bytes by Write and parsed again by Read, both in
 * memory. SmallSet gives the short stream whose byte offsets the corruption table relies on. The
 * last test stands apart and covers the conversion of wide text to ANSI under a double-byte code
 * page.
 */
#include "layout/files/PropertySet.h"
#include "layout/files/SummaryInfo.h"
#include "platform/WideToAnsi.h"
#include "platform/LxCodePage.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cstring>

namespace {

// A failed write is reported but the caller still gets the bytes written so far: the ASSERT macros
// cannot be used in a function that returns a value.
QByteArray Write(CPropertySet& set)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    EXPECT_TRUE(set.WriteToStream(&buffer));
    return buffer.data();
}

// Hands on the reader's result unchecked, since many callers expect a failure.
bool Read(CPropertySet& set, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return set.ReadFromStream(&buffer);
}

// Writes the low byte first whatever the host's order, so 0x1000 becomes 00 10 00 00. The array
// must already reach to at + 3.
void PutDword(QByteArray& bytes, int at, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((v >> (8 * i)) & 0xFF);
}

// One section: property 2 = "ab" and the dictionary with one name.
QByteArray SmallSet()
{
    CPropertySet set;
    CPropertySection* s = set.AddSection(CSummaryInfo::FMTID_SummaryInformation);
    s->SetAnsiString(2, "ab");
    s->SetPropertyName(5, QStringLiteral("Name"));
    return Write(set);
}

}  // namespace

TEST(CPropertySet, WritesTheStreamLayoutByteForByte)
{
    // The header takes 28 bytes and the section table 20, so the section starts at 48 (0x30).
    // Offsets inside it count from there: 0x18 leads to the type of "ab" at 72, 0x24 to the
    // dictionary at 84. String lengths include the terminator, and the section's 64 bytes end the
    // stream at 112. The dictionary counts two entries, an empty name under id 0 and then "name",
    // set as "Name".
    const QByteArray expected = QByteArray::fromHex(
        "feff0000" "0a000200" "00000000000000000000000000000000" "01000000"  // header
        "e0859ff2f94f6810ab9108002b27b3d9" "30000000"                        // section table
        "40000000" "02000000" "02000000" "18000000" "00000000" "24000000"    // size, count, ids, offsets
        "1e000000" "03000000" "61620000"                                    // "ab", padded
        "02000000" "00000000" "01000000" "00" "05000000" "05000000" "6e616d6500" "0000");  // dictionary
    EXPECT_EQ(SmallSet().toHex(), expected.toHex());
}

TEST(CPropertySet, ANewSummaryReadsBackWithItsPropertiesAndTheDictionary)
{
    CSummaryInfo summary(QStringLiteral("Ann"));
    CPropertySet& set = summary.GetPropertySet();
    const QByteArray bytes = Write(set);
    CPropertySet back;
    ASSERT_TRUE(Read(back, bytes));
    const CPropertySection* s = back.GetSection(CSummaryInfo::FMTID_SummaryInformation);
    ASSERT_NE(s, nullptr);
    // The ids in stream order, which is not sorted: 13 precedes 12, and the dictionary, id 0,
    // comes last and counts as a property, which makes 19.
    const std::vector<DWORD> ids = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 12, 14, 15, 16, 18, 0x80000002, 0};
    ASSERT_EQ(s->GetProperties().size(), ids.size());
    EXPECT_EQ(s->GetCount(), 19u);
    const CPropertySection* original = set.GetSection(CSummaryInfo::FMTID_SummaryInformation);
    for (size_t i = 0; i < ids.size(); ++i) {
        const CProperty& p = *s->GetProperties()[i];
        EXPECT_EQ(p.GetID(), ids[i]);
        const CProperty* o = original->GetProperty(ids[i]);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(p.GetType(), o->GetType()) << ids[i];
        EXPECT_EQ(p.GetValue(), o->GetValue()) << ids[i];
    }
    EXPECT_EQ(s->GetInteger(CSummaryInfo::PID_CODEPAGE), 1252);
    EXPECT_EQ(s->GetAnsiString(CSummaryInfo::PID_AUTHOR), QByteArray("Ann"));
    EXPECT_EQ(Write(back), bytes);  // and writes the same stream again
}

TEST(CPropertySection, SetRefusesUnknownTypesAndMalformedValues)
{
    CPropertySection s;
    EXPECT_FALSE(s.Set(2, VT_DISPATCH, QByteArray(4, '\0')));
    EXPECT_EQ(s.GetProperty(2), nullptr);
    EXPECT_FALSE(s.Set(2, VT_I4, QByteArray(3, '\0')));
    EXPECT_FALSE(s.Set(2, VT_LPSTR, QByteArray::fromHex("0500000061")));  // count beyond the bytes
    EXPECT_TRUE(s.SetI4(2, 7));
    EXPECT_FALSE(s.Set(2, VT_DISPATCH, QByteArray(4, '\0')));
    EXPECT_EQ(s.GetInteger(2), 7);  // a refused replacement leaves the old value
    // Two wide strings, each with its own character count: 2 for "x" and its terminator, 1 for a
    // lone terminator. The value starts at the vector's count, without the type, so its first byte
    // is 2.
    EXPECT_TRUE(s.Set(3, VT_VECTOR | VT_LPWSTR, QByteArray::fromHex("02000000" "0200000078000000" "0100000000 00")));
    EXPECT_EQ(s.Get(3)[0], 2);
}

TEST(CPropertySection, DictionaryNamesAreLowerCaseAndKeptOnce)
{
    CPropertySection s;
    EXPECT_TRUE(s.SetPropertyName(7, QStringLiteral("Colour")));
    // A spelling that differs only in case is the same name, refused even under another id; the
    // lookup below still finds 7.
    EXPECT_FALSE(s.SetPropertyName(8, QStringLiteral("COLOUR")));
    EXPECT_FALSE(s.SetPropertyName(9, QStringLiteral("colour")));
    ASSERT_EQ(s.GetNames().size(), 1u);
    EXPECT_EQ(s.GetNames()[0].first, QStringLiteral("colour"));
    EXPECT_EQ(s.GetPropertyId(QStringLiteral("cOlOuR")), 7u);
}

TEST(CPropertySet, WideTypesTravelAsAnsiAndComeBackWide)
{
    CPropertySet set;
    CPropertySection* s = set.AddSection(CSummaryInfo::FMTID_SummaryInformation);
    // VT_BSTR "Hi\u00e9" in memory: count with terminator, UTF-16.
    ASSERT_TRUE(s->Set(20, VT_BSTR, QByteArray::fromHex("04000000" "48006900e9000000")));
    ASSERT_TRUE(s->Set(21, VT_LPWSTR, QByteArray::fromHex("02000000" "41000000")));
    const QByteArray bytes = Write(set);
    // The type stays 8 (VT_BSTR) and the count stays 4, as each character, terminator included,
    // takes one ANSI byte here; e9 is the accented letter in Windows-1252.
    EXPECT_NE(bytes.indexOf(QByteArray::fromHex("08000000" "04000000" "4869e900")), -1);
    CPropertySet back;
    ASSERT_TRUE(Read(back, bytes));
    const CPropertySection* b = back.GetSections()[0].get();
    EXPECT_EQ(b->GetProperty(20)->GetValue().toHex(), "0400000048006900e9000000");
    EXPECT_EQ(b->GetProperty(21)->GetValue().toHex(), "0200000041000000");
}

TEST(CPropertySet, TruncatedAndCorruptedStreamsFailCleanly)
{
    const QByteArray good = SmallSet();
    CPropertySet set;
    ASSERT_TRUE(Read(set, good));
    // Even a cut inside the last two bytes, mere padding, must fail: the section claims 64 bytes
    // from 48, so all 112 are needed.
    for (int n = 0; n < good.size(); ++n)
        EXPECT_FALSE(Read(set, good.left(n))) << "cut at " << n;

    struct Patch {
        int at;
        DWORD value;
        const char* what;
    };
    // The positions are those of SmallSet's stream and move if its contents change. Offset 62 puts
    // the type at 48 + 62 = 110, with two bytes left where four are needed. Read as a vector, the
    // 3 at 76 becomes the element count and "ab" with its padding, 0x6261 or 25185, the first
    // string's length.
    const Patch patches[] = {
        {0, 0xFFFFFEFF, "byte order"},
        {24, 0xFFFFFFFF, "section count"},
        {44, 0xFFFFFF00, "section offset"},
        {48, 0xFFFFFFFF, "section size"},
        {48, 4, "section size below its header"},
        {52, 0x7FFFFFFF, "property count"},
        {60, 0x1000, "property offset"},
        {60, 62, "property offset at the very end"},
        {72, VT_DISPATCH, "refused type"},
        {76, 0xFFFFFFFF, "string length"},
        {72, VT_VECTOR | VT_LPSTR, "vector count as string length"},
        {84, 0xFFFFFFFF, "dictionary count"},
        {92, 0xFFFFFFF0, "dictionary name length"},
    };
    for (const Patch& p : patches) {
        QByteArray bad = good;
        PutDword(bad, p.at, p.value);
        EXPECT_FALSE(Read(set, bad)) << p.what;
    }
    // A vector of empty values with the largest count holds nothing to walk through.
    QByteArray vector = good;
    PutDword(vector, 72, DWORD(VT_VECTOR) | VT_EMPTY);
    PutDword(vector, 76, 0xFFFFFFFF);
    // The same set has just refused each patch above; those failures must not spoil a later read.
    EXPECT_TRUE(Read(set, vector));
}

TEST(CPropertySet, RandomDamageNeverCrashes)
{
    CSummaryInfo summary(QStringLiteral("Fuzz"));
    summary.SetTitle(QStringLiteral("A title long enough to matter"));
    summary.GetSummarySection()->SetPropertyName(2, QStringLiteral("Title"));
    const QByteArray good = Write(summary.GetPropertySet());
    uint32_t state = 12345;
    // The fixed seed and 32-bit wraparound repeat the same damage on each run. The lowest two bits
    // of the state recur every four steps, so the low byte is shifted out before the small
    // remainders and masks are taken.
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray bad = good;
        const int edits = 1 + int(next() % 4);
        for (int e = 0; e < edits; ++e) {
            const int at = int(next() % uint32_t(bad.size()));
            // Mostly small changes, sometimes a byte that makes a length or count enormous.
            bad[at] = (next() & 3) ? char(bad[at] ^ char(1 << (next() % 8))) : char(0xFF);
        }
        // Cutting comes after the edits, so they have a full stream to index; the cut may leave
        // nothing at all.
        if (next() % 8 == 0)
            bad.truncate(int(next() % uint32_t(bad.size())));
        CPropertySet set;
        if (Read(set, bad))
            ++accepted;
    }
    // Damage in text bytes and padding is harmless; damage in the structure is refused.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, 20000);
}

TEST(WideToAnsi, CutsOnCharacterBoundariesAndAnswersSizeQueries)
{
    // The code page is shared by the whole process, so it is put back at the end; the checks
    // between are EXPECTs, which do not leave the test early.
    const int saved = LxCodePage::Ansi();
    LxCodePage::SetAnsi(932);
    const QString text(600, QChar(0x3042));  // two bytes each in code page 932
    // 511 characters fill 1022 bytes and a 512th would need 1024, so the odd byte stays unused;
    // with a one-byte "a" in front, 1 + 1022 fills the limit exactly.
    const QByteArray cut = WideToAnsiLimited(text, 1023);
    EXPECT_EQ(cut.size(), 1022);
    EXPECT_EQ(LxCodePage::ToUnicode(cut), QString(511, QChar(0x3042)));
    EXPECT_EQ(WideToAnsiLimited(QStringLiteral("a") + text, 1023).size(), 1023);

    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    // Without a buffer the answer is the size needed, 3 * 2 + 1 = 7. With a buffer of size 0 it is
    // 0, and the fill shows that nothing was written.
    EXPECT_EQ(WideToAnsiBuffer(nullptr, text.left(3), 0), 7);
    EXPECT_EQ(WideToAnsiBuffer(buffer, text.left(3), 0), 0);
    EXPECT_EQ(buffer[0], 'z');
    EXPECT_EQ(WideToAnsiBuffer(buffer, text.left(3), 6), 5);  // two characters and the terminator
    EXPECT_EQ(QByteArray(buffer), LxCodePage::FromUnicode(text.left(2)));
    LxCodePage::SetAnsi(saved);
}
