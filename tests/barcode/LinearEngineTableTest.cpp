// What the linear engine answers, table by table: run widths, module counts of the three
// measuring passes, the second pass, the add-on zone the drawing relies on, check characters,
// length limits and the data check.
#include "LinearEngineSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Widths of the runs of one colour, in engine modules.
std::set<int> RunWidths(const std::vector<bool>& modules)
{
    std::set<int> widths;
    // x jumps from run to run, so 110001 gives {1, 2, 3}. The set drops repeats and order: it
    // tells which widths occur, not where. An empty row gives an empty set.
    for (size_t x = 0; x < modules.size();) {
        size_t end = x + 1;
        while (end < modules.size() && modules[end] == modules[x])
            ++end;
        widths.insert(int(end - x));
        x = end;
    }
    return widths;
}

// Searches backwards from the module before end, which is itself excluded; -1 when that part holds
// no dark module.
int LastDark(const std::vector<bool>& modules, size_t end)
{
    // The test comes before the decrement, so the unsigned index reaches 0 and the body never sees
    // it wrap.
    for (size_t x = end; x-- > 0;)
        if (modules[x])
            return int(x);
    return -1;
}

// The GS1 check digit of the digits.
char GtinCheckDigit(const std::string& digits)
{
    int sum = 0;
    // Weights run 3, 1, 3 from the rightmost digit, so one loop serves 7, 11 and 12 digits. For
    // 1234567 the sum is 21+6+15+4+9+2+3 = 60.
    for (size_t i = 0; i < digits.size(); ++i)
        sum += (digits[digits.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten, as with the 60 of
    // 1234567, whose check digit is 0.
    return char('0' + (10 - sum % 10) % 10);
}

// Counterpart of LastDark: begin is included, and -1 means that no dark module follows it.
int FirstDark(const std::vector<bool>& modules, size_t begin)
{
    for (size_t x = begin; x < modules.size(); ++x)
        if (modules[x])
            return int(x);
    return -1;
}

}  // namespace

TEST(LinearEngineTable, NarrowAndWideRunsFollowVariantAndRatio)
{
    struct Row {
        int variant, ratio, narrow, wide;
    };
    // Narrow is variant + 2; wide is narrow times 3, 2.5 or 2 for ratio 0, 1 or 2. Variant 2 with
    // ratio 1 thus gives 4 and 10.
    const Row rows[] = {
        {0, 0, 2, 6},  {0, 1, 2, 5},  {0, 2, 2, 4},  //
        {1, 0, 3, 9},  {1, 1, 3, 8},  {1, 2, 3, 6},  // 7.5 rounds up to 8
        {2, 0, 4, 12}, {2, 1, 4, 10}, {2, 2, 4, 8},  //
    };
    const std::pair<int, std::string> symbols[] = {{0, "CODE39"}, {1, "123456"}, {6, "A0123456789B"}};
    for (const auto& [protocol, data] : symbols)
        for (const Row& r : rows) {
            SCOPED_TRACE(testing::Message()
                         << "protocol " << protocol << " variant " << r.variant << " ratio " << r.ratio);
            const EngineAnswer answer = AskEngine({protocol, data, r.variant, r.ratio});
            ASSERT_TRUE(answer.ok) << answer.text;
            // Equal sets mean that both widths occur and no third one does, which also holds the
            // gaps between characters to one of the two.
            EXPECT_EQ(RunWidths(answer.modules), (std::set<int>{r.narrow, r.wide}));
        }
}

TEST(LinearEngineTable, ModuleCountsOfTheMeasuringPasses)
{
    struct Row {
        int protocol;
        std::string data;
        int counts[3];  // passes 0, 1, 2
    };
    // The retail symbols are their X-dimensions times pass + 2: 95 for protocols 2 and 4, 51 for
    // 3, 67 for 5, so 67 gives 134, 201 and 268. Protocol 7 has 9 characters of 11 and a stop of
    // 13, 112 in all. Protocol 9 has 32 bars and 31 gaps, 63 in all.
    const std::vector<Row> rows = {
        // 34 narrow and 15 wide elements; the ratio is 1:3.
        {0, "AB1", {34 * 2 + 15 * 6, 34 * 3 + 15 * 9, 34 * 4 + 15 * 12}},
        {2, "01234567890", {190, 285, 380}},
        {3, "123456", {102, 153, 204}},
        {4, "123456789012", {190, 285, 380}},
        {5, "1234567", {134, 201, 268}},
        {7, "Cardeno", {2 * 112, 3 * 112, 4 * 112}},          // start, 7 characters, check, stop
        {11, "97801234567812", {2 * 122, 3 * 122, 4 * 122}},  // 95 + a gap of 7 + 20
        {12, "97801234567854321", {2 * 149, 3 * 149, 4 * 149}},
        {9, "12345", {63, 63, 63}},  // one module per bar and per gap, whatever the variant
    };
    for (const Row& r : rows)
        for (int pass = 0; pass <= 2; ++pass) {
            SCOPED_TRACE(testing::Message() << "protocol " << r.protocol << " pass " << pass);
            const EngineAnswer first = AskEngine({r.protocol, r.data, pass});
            // The last argument asks for the second pass. Its row must be as long as the first
            // one, or the two could not be laid over each other module by module.
            const EngineAnswer second = AskEngine({r.protocol, r.data, pass, 0, false, true});
            ASSERT_TRUE(first.ok && second.ok);
            EXPECT_EQ(int(first.modules.size()), r.counts[pass]);
            EXPECT_EQ(int(second.modules.size()), r.counts[pass]);
        }
}

TEST(LinearEngineTable, SecondPassHoldsTheBarsThatReachBelow)
{
    struct Row {
        int protocol;
        std::string data;
        std::string secondPass;  // at variant 0, two engine modules per X-dimension
    };
    // Doubles each character, because variant 0 draws an X-dimension as two modules. The patterns
    // below can then be written one character per X-dimension.
    auto widened = [](const std::string& modules) {
        std::string out;
        for (char c : modules)
            out += std::string(2, c);
        return out;
    };
    // Guards of 3, 5 and 3 around two halves of 42 make the 95 X-dimensions of the symbol; the
    // digits stay light in the second pass.
    const std::string ean13 = "101" + std::string(42, '0') + "01010" + std::string(42, '0') + "101";
    // In the protocol 2 row, 0001101 after the left guard is the digit 0 and 1001110 before the
    // right guard is the check digit 5: 10+35+5+35+10 is again 95. Protocol 0 has no bars that go
    // down, yet it still answers a full row, 34*2+15*6 = 158 light modules.
    const std::vector<Row> rows = {
        {4, "123456789012", widened(ean13)},
        // UPC-A: the first and last digit's bars go down with the guards.
        {2, "01234567890",
         widened("1010001101" + std::string(35, '0') + "01010" + std::string(35, '0') + "1001110101")},
        {3, "123456", widened("101" + std::string(42, '0') + "010101")},
        {5, "1234567", widened("101" + std::string(28, '0') + "01010" + std::string(28, '0') + "101")},
        {11, "97801234567812", widened(ean13 + std::string(27, '0'))},  // the add-on has no guards
        {0, "AB1", std::string(158, '0')},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "protocol " << r.protocol);
        const EngineAnswer first = AskEngine({r.protocol, r.data});
        const EngineAnswer second = AskEngine({r.protocol, r.data, 0, 0, false, true});
        ASSERT_TRUE(first.ok && second.ok);
        EXPECT_EQ(ModuleString(second.modules), r.secondPass);
        // Every bar of the second pass is a bar of the first.
        for (size_t x = 0; x < second.modules.size(); ++x)
            EXPECT_TRUE(!second.modules[x] || first.modules[x]) << x;
    }
}

TEST(LinearEngineTable, AddOnThresholdOfTheDrawingLiesBetweenSymbolAndAddOn)
{
    // The drawing lowers the bars of the bytes past floor(floor(n / 8) / k) * 12, with k 14 for
    // the 2-digit and 17 for the 5-digit add-on.
    const std::pair<int, std::string> symbols[] = {{11, "97801234567812"}, {12, "97801234567854321"}};
    for (const auto& [protocol, data] : symbols)
        for (int variant = 0; variant <= 2; ++variant) {
            SCOPED_TRACE(testing::Message() << "protocol " << protocol << " variant " << variant);
            const EngineAnswer answer = AskEngine({protocol, data, variant});
            ASSERT_TRUE(answer.ok);
            const int n = int(answer.modules.size());
            // The integer divisions must run in this order. Protocol 11 at variant 0 has 244
            // modules: 244/8 = 30, 30/14 = 2, times 12 is 24. Multiplying first would give 25,
            // which is already the byte of the first add-on bar.
            const int threshold = n / 8 / (protocol == 11 ? 14 : 17) * 12;
            // The main symbol is 95 X-dimensions of variant + 2 modules, so at variant 0 it ends
            // before module 190.
            const size_t mainEnd = size_t(95) * size_t(variant + 2);
            // At variant 0 the last guard bar ends at module 189, in byte 23, and so keeps its
            // full height under the threshold of 24.
            EXPECT_LE(LastDark(answer.modules, mainEnd) / 8, threshold);
            // With a gap of 7 the add-on begins at module 204, in byte 25. A symbol without an
            // add-on fails here too, since -1 / 8 is 0.
            EXPECT_GT(FirstDark(answer.modules, mainEnd) / 8, threshold);
        }
}

TEST(LinearEngineTable, TextAndCheckCharacterPositions)
{
    struct Row {
        int protocol;
        std::string data;
        bool check;
        std::string text;
        int checkPosition;         // 1-based; 0 none
        std::string checked = {};  // the digits the check digit covers, when not those before it
    };
    // The check argument matters for protocols 0, 1 and 6; the retail rows and protocol 9 get
    // their check digit without it. Codabar puts it before the stop character: A, 1, 2, 3, B count
    // 16+1+2+3+17 = 39, and 9 fills up to 48. UPC-E 123456 ends in 6 and so expands to
    // 01234500006, whose weighted sum of 45 gives 5.
    const std::vector<Row> rows = {
        {0, "AB1", true, "AB1M", 0},  // no asterisks
        {0, "AB1", false, "AB1", 0},
        {1, "123", true, "1236", 0},
        {6, "a123d", false, "A123D", 0},
        {6, "A123B", true, "A1239B", 0},
        {7, "A\x01\xE9", false, "A\x01\xE9", 0},  // the bytes as they are
        {8, "(01)09501101530003(10)AB12", false, "(01)09501101530003(10)AB12", 0},
        {8, "010950110153000310AB12", false, "(01)09501101530003(10)AB12", 0},
        {9, "12345", false, "123455", 0},
        {2, "01234567890", false, "012345678905", 12},
        {3, "123456", false, "01234565", 8, "01234500006"},  // UPC-E checks its UPC-A form
        {4, "123456789012", false, "1234567890128", 13},
        {5, "1234567", false, "12345670", 8},
        {11, "97801234567812", false, "978012345678612", 13},
        {12, "97801234567854321", false, "978012345678654321", 13},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "protocol " << r.protocol << " " << r.data);
        const EngineAnswer answer = AskEngine({r.protocol, r.data, 0, 0, r.check});
        if (r.text.empty()) {
            EXPECT_FALSE(answer.ok);
            continue;
        }
        ASSERT_TRUE(answer.ok) << answer.text;
        EXPECT_EQ(answer.text, r.text);
        if (r.checkPosition > 0) {
            // For position 13 this is index 12, which is also the number of digits before the
            // check digit, so substr(0, at) yields just those it covers.
            const size_t at = size_t(r.checkPosition - 1);
            // Computes the digit anew instead of trusting the expected text, so a wrong digit
            // typed into the table fails as well.
            EXPECT_EQ(answer.text[at], GtinCheckDigit(r.checked.empty() ? r.text.substr(0, at) : r.checked));
        }
    }
}

TEST(LinearEngineTable, ProtocolsAndLimits)
{
    struct Row {
        int protocol;
        bool reported;
        int minimum, maximum;
    };
    const Row rows[] = {
        {0, true, 1, 85},  {1, true, 1, 90},   {2, true, 11, 11},  {3, true, 6, 7},     {4, true, 12, 12},
        {5, true, 7, 7},   {6, true, 1, 60},   {7, true, 1, 120},  {8, true, 1, 127},   {9, true, 5, 11},
        {10, false, 0, 0}, {11, true, 14, 14}, {12, true, 17, 17}, {785, true, 1, 511}, {13, false, 0, 0},
        {18, false, 0, 0}, {783, false, 0, 0}, {-1, false, 0, 0},
    };
    const LxBarcodeEngine& engine = BuildEngine();
    ASSERT_EQ(engine.GetVersion(), 220);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "protocol " << r.protocol);
        EXPECT_EQ(engine.CheckProtocol(r.protocol), r.reported);
        // Preset to -1 so that the zeros expected for an unreported protocol prove that the engine
        // wrote them.
        int minimum = -1;
        int maximum = -1;
        EXPECT_EQ(engine.GetProtocolLimit(r.protocol, &minimum, &maximum), r.reported);
        EXPECT_EQ(minimum, r.minimum);
        EXPECT_EQ(maximum, r.maximum);
    }
    // Micro QR Code is offered but built elsewhere; protocol 10 is defined nowhere.
    EXPECT_FALSE(AskEngine({785, "12345"}).ok);
    EXPECT_FALSE(AskEngine({10, "12345"}).ok);
    // Lengths outside the limits are refused, never cut or padded.
    EXPECT_FALSE(AskEngine({4, "1234567890123"}).ok);
    EXPECT_FALSE(AskEngine({4, "12345678901"}).ok);
    // Protocol 9 takes 5 to 11 digits, so 4 and 12 are the nearest lengths on either side.
    EXPECT_FALSE(AskEngine({9, "1234"}).ok);
    EXPECT_FALSE(AskEngine({9, "123456789012"}).ok);
}

TEST(LinearEngineTable, TheLimitsAreTheLibrarysOwn)
{
    // Code 128 counts symbol characters: two digits make one, a letter one.
    const std::string digits(120, '7');
    struct Row {
        const char* what;
        int protocol;
        std::string data;
        bool check;
        bool ok;
    };
    // The check character comes on top of the limit: 85, 90 and 60 characters still pass with it.
    // For Code 128 the limit is 60 symbol characters. 120 digits make 60 pairs, but 119 make 59
    // pairs, a change of code set and a single digit, 61 in all, so the shorter data is refused.
    const Row rows[] = {
        {"code39 85", 0, std::string(85, 'A'), false, true},
        {"code39 85 with its check character", 0, std::string(85, 'A'), true, true},
        {"code39 86", 0, std::string(86, 'A'), false, false},
        {"itf 90", 1, std::string(90, '1'), true, true},
        {"itf 91", 1, std::string(91, '1'), false, false},
        {"codabar 60", 6, "A" + std::string(58, '1') + "A", true, true},
        {"codabar 61", 6, "A" + std::string(59, '1') + "A", false, false},
        {"code128 60 letters", 7, std::string(60, 'a'), false, true},
        {"code128 61 letters", 7, std::string(61, 'a'), false, false},
        {"code128 120 digits", 7, digits, false, true},
        {"code128 119 digits", 7, digits.substr(1), false, false},
        {"code128 121 digits", 7, digits + "7", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EngineRequest request{r.protocol, r.data};
        request.check = r.check;
        const EngineAnswer answer = AskEngine(request);
        EXPECT_EQ(answer.ok, r.ok) << answer.text;
        if (!r.ok) {
            EXPECT_FALSE(answer.text.empty());
        }
    }
}

TEST(LinearEngineTable, Gs1DataIsRefusedWithTheLibrarysReason)
{
    // Thirteen dates and a batch: 114 digits whose human-readable text passes the 127 bytes
    // zint keeps it in. zint 2.11 reports success and writes the text over the symbol.
    std::string dates;
    // Each round adds the identifier 11 and a six-digit date. Thirteen make 104 digits, but 130
    // bytes of text once the parentheses are in.
    for (int i = 0; i < 13; ++i)
        dates += "11991231";
    struct Row {
        const char* what;
        std::string data;
        bool ok;
        std::string reason;  // a part of the refusal's text
    };
    // Twelve times ten bytes are 120; (10)ABC brings the text to exactly 127, and one more letter
    // passes the limit.
    std::string text127;
    for (int i = 0; i < 12; ++i)
        text127 += "(11)991231";
    // The digits 0491234512345 have the weighted sum 91, so 9 is the right check digit and 0 the
    // wrong one. In the 13th month row the check digit is right, which leaves the date 991331
    // after identifier 17 as the only cause.
    const Row rows[] = {
        {"114 digits", dates + "1012345678", false, "127 bytes"},
        {"thirteen dates", dates, false, "127 bytes"},
        {"text of 127 bytes", text127 + "(10)ABC", true, ""},
        {"text of 128 bytes", text127 + "(10)ABCD", false, "127 bytes"},
        {"wrong check digit", "0104912345123450", false, "Warning 261"},
        {"no 13th month", "010491234512345917991331", false, "Warning 261"},
        {"right check digit", "0104912345123459", true, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const EngineAnswer answer = AskEngine({8, r.data});
        EXPECT_EQ(answer.ok, r.ok) << answer.text;
        if (!r.ok) {
            // Only a part of the message is compared, so its other wording may change without
            // breaking the test.
            EXPECT_NE(answer.text.find(r.reason), std::string::npos) << answer.text;
        }
    }
}

TEST(LinearEngineTable, DataCheckAcceptsTheSymbologysCharactersOnly)
{
    struct Row {
        int protocol;
        QByteArray data;
        bool accepted;
        QByteArray out;
    };
    // Protocol 6 takes a to d at the ends in either case and answers capitals; protocol 9 drops
    // hyphens and spaces and refuses data with nothing left. An octal escape ends after three
    // digits, so the 0 after \321 is data. Without that FNC1 the batch number runs to the end:
    // AB12 and 16 digits just fill the 20 characters identifier 10 allows.
    const std::vector<Row> rows = {
        {6, "a123d", true, "A123D"},
        {6, "b-$:/.+c", true, "B-$:/.+C"},
        {6, "e123e", false, ""},
        {9, "12345-6789", true, "123456789"},
        {9, "123 45", true, "12345"},
        {9, "12a45", false, ""},
        {9, "- ", false, ""},
        {8, "(01)09501101530003(10)AB12", true, "(01)09501101530003(10)AB12"},
        {8, "10AB12\3210109501101530003", true, "10AB12\3210109501101530003"},  // 0xD1 is FNC1
        {8, "10AB120109501101530003", true, "10AB120109501101530003"},          // one long batch number
        {8, "(01)0950110153000", false, ""},                                    // 01 is 14 digits
        {8, "10AB(12)", false, ""},  // GS1 counts parentheses as characters; we never encode them
        {7, "caf\xE9\x01\xFF", true, "caf\xE9\x01\xFF"},
        {0, "CODE-39 $/+%.", true, "CODE-39 $/+%."},
        {0, "code39", false, ""},
        {1, "0123456789", true, "0123456789"},
        {1, "12 34", false, ""},
        {4, "12345678901a", false, ""},
        {10, "12345", false, ""},
        {785, "12345", false, ""},
        {7, "", false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "protocol " << r.protocol << " " << r.data.constData());
        // Fresh for each row, so a refused row shows that the check left no partly converted data
        // behind.
        QByteArray out;
        EXPECT_EQ(BuildEngine().CheckData(r.protocol, r.data, &out), r.accepted);
        EXPECT_EQ(out, r.out);
    }
}
