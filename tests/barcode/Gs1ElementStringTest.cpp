// GS1 element strings: raw and parenthesised input, predefined lengths, FNC1 marks and the
// position of a fault. Every accepted string is given to zint, which checks GS1 data itself.
#include "barcode/LxGs1ElementString.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Mark = LxGs1ElementString::FncMark;

// zint's answer for the bracketed string as GS1-128 data: 0 when it takes it without a
// warning.
int ZintGs1Answer(const QByteArray& bracketed, std::string& error)
{
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    symbol->symbology = BARCODE_GS1_128;
    symbol->input_mode = GS1_MODE;
    const int answer = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bracketed.constData()),
                                       int(bracketed.size()));
    error = symbol->errtxt;
    return answer;
}

}  // namespace

TEST(Gs1ElementString, AcceptedStringsInTheBracketedForm)
{
    struct Row {
        QByteArray data;
        Mark mark;
        QByteArray bracketed;
    };
    const std::vector<Row> rows = {
        {"(01)09501101530003(10)AB12", Mark::linearMark, "[01]09501101530003[10]AB12"},
        // Raw: the fixed length of 01 ends its field.
        {"010950110153000310AB12", Mark::linearMark, "[01]09501101530003[10]AB12"},
        // A variable field ends with FNC1: the byte 0xD1 in linear data, "@1" in two-dimensional.
        {"10AB12\xd1"
         "0109501101530003",
         Mark::linearMark, "[10]AB12[01]09501101530003"},
        {"10AB12@10109501101530003", Mark::twoDimensionalMark, "[10]AB12[01]09501101530003"},
        // A leading FNC1 and one after a fixed field are dropped.
        {"\xd1"
         "0109501101530003"
         "17251231",
         Mark::linearMark, "[01]09501101530003[17]251231"},
        {"@10109501101530003@117251231", Mark::twoDimensionalMark, "[01]09501101530003[17]251231"},
        // Four- and three-digit identifiers.
        {"310300015021XYZ", Mark::linearMark, "[3103]000150[21]XYZ"},
        {"(400)PO-4711/2(3103)000150", Mark::linearMark, "[400]PO-4711/2[3103]000150"},
        {"(00)106141411234567897(7003)2512311230", Mark::linearMark, "[00]106141411234567897[7003]2512311230"},
        {"21ABC\xd1", Mark::linearMark, "[21]ABC"},
        {"90X%y_1@1", Mark::twoDimensionalMark, "[90]X%y_1"},
    };
    for (const Row& r : rows) {
        const std::string label = r.data.toHex(' ').toStdString();
        LxGs1ElementString gs1;
        ASSERT_TRUE(gs1.Parse(r.data, r.mark)) << label << " fault at " << gs1.FaultPosition();
        EXPECT_EQ(gs1.Bracketed().toStdString(), r.bracketed.toStdString()) << label;
        EXPECT_EQ(gs1.FaultPosition(), -1) << label;
        std::string error;
        EXPECT_EQ(ZintGs1Answer(gs1.Bracketed(), error), 0) << label << ": " << error;
    }
    // zint does check: a wrong check digit draws a warning, an unknown identifier an error.
    std::string error;
    EXPECT_EQ(ZintGs1Answer("[01]09501101530004", error), ZINT_WARN_NONCOMPLIANT);
    EXPECT_GE(ZintGs1Answer("[38]ABC", error), ZINT_ERROR);
}

TEST(Gs1ElementString, RefusalsNameTheFault)
{
    struct Row {
        QByteArray data;
        Mark mark;
        qsizetype fault;
    };
    const std::vector<Row> rows = {
        {"", Mark::linearMark, 0},
        {"\xd1", Mark::linearMark, 1},
        {"(01)0950110153000", Mark::linearMark, 17},         // fixed data ends early
        {"(01)095011015300031(10)X", Mark::linearMark, 18},  // and runs on
        {"(01)09501101530003 (10)X", Mark::linearMark, 18},
        {"(0109501101530003", Mark::linearMark, 0},  // never closed
        {"(1)ABC", Mark::linearMark, 2},             // one digit
        {"(010)123", Mark::linearMark, 1},           // 01 has two digits
        {"(38)ABC", Mark::linearMark, 1},            // no such identifier
        {"(10)ABC(", Mark::linearMark, 8},
        {"0109501101530003X", Mark::linearMark, 16},  // no identifier after the field
        {"0109501101530A03", Mark::linearMark, 13},   // a letter in a numeric field
        {"10AB#C", Mark::linearMark, 4},              // outside the GS1 character set
        {"10", Mark::linearMark, 2},                  // no data
        {"10AB\xd1\xd1"
         "21X",
         Mark::linearMark, 5},  // two marks in a row
        {"31030001", Mark::linearMark, 8},
        {"310", Mark::linearMark, 3},             // 31nn has four digits
        {"10A@2B", Mark::twoDimensionalMark, 3},  // "@" is no mark but a character
        {"10A\xd1"
         "21X",
         Mark::twoDimensionalMark, 3},                       // the linear mark in two-dimensional data
        {"90" + QByteArray(91, 'A'), Mark::linearMark, 92},  // longer than any field
    };
    for (const Row& r : rows) {
        const std::string label = r.data.toHex(' ').toStdString();
        LxGs1ElementString gs1;
        EXPECT_FALSE(gs1.Parse(r.data, r.mark)) << label;
        EXPECT_EQ(gs1.FaultPosition(), r.fault) << label;
        EXPECT_TRUE(gs1.Bracketed().isEmpty()) << label;
    }
    // 90 characters are the most a field holds.
    LxGs1ElementString gs1;
    EXPECT_TRUE(gs1.Parse("90" + QByteArray(90, 'A'), Mark::linearMark));
}
