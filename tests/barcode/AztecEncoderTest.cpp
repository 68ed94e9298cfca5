// Aztec symbols built by the encoder, read back with an independent decoder.
#include "AztecTestSupport.h"

#include "barcode/AztecSteps.h"
#include "platform/LxWorkProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <random>

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

std::string Repeat(const std::string& piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

std::string HighBytes(int count, int seed = 1)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += static_cast<char>(128 + (i * 37 + seed) % 128);
    return s;
}

// Encodes one symbol and expects it to read back as `expected` (the data when empty).
void ExpectRoundTrip(const AztecRequest& request, const std::string& expected = {})
{
    AztecTestSeries s = EncodeAztec(request);
    ASSERT_EQ(s.resultCode, 0);
    ASSERT_EQ(s.symbols.size(), 1u);
    ZXing::Result r = DecodeAztec(s.symbols[0]);
    ASSERT_TRUE(r.isValid()) << "side " << s.symbols[0].side;
    EXPECT_EQ(DecodedBytes(r), expected.empty() ? request.data : expected);
}

// Expects one symbol of this layer count and side that reads back as the data.
void ExpectSymbol(const AztecRequest& request, int layers, int side)
{
    AztecTestSeries s = EncodeAztec(request);
    ASSERT_EQ(s.symbols.size(), 1u);
    EXPECT_EQ(s.symbols[0].layers, layers);
    EXPECT_EQ(s.symbols[0].side, side);
    ZXing::Result r = DecodeAztec(s.symbols[0]);
    ASSERT_TRUE(r.isValid());
    EXPECT_EQ(DecodedBytes(r), request.data);
}

struct Path {
    std::string text;
    int bits = 0;
};

Path ModePath(const std::string& data)
{
    _AZTECPARAM param;
    param.data = reinterpret_cast<const unsigned char*>(data.data());
    param.dataLength = static_cast<int32_t>(data.size());
    auto work = std::make_unique<_AZTECWORK>();
    EXPECT_EQ(AztecChooseModes(param, *work, 100000, 0, false), 0);
    return {work->bestPath, work->pathBits};
}

TEST(AztecEncoder, EveryModeAndSwitchReadsBack)
{
    const std::string cases[] = {
        "HELLO WORLD",
        "hello world",
        Bytes({'@', '\\', '^', '_', '`', '|', '~', 1, 7, 13, 28, 31, 127}),
        "!\"#$%&'()*+,-./:;<=>?[]{}",
        "0123456789 9876543210,.",
        "a.b",
        "1. 2",
        "AB. C, D: E\r\nF",
        "abcDefGhi",    // upper shifts from lower
        "123A456B789",  // upper shifts from digits
        "a@b@c~d",      // mixed latches inside lower
        "Mixed Case, digits 12345 and symbols #$%!\r\nnext line: lower upper MIXED 42.",
        HighBytes(5),
        Bytes({0x80, 0xFF, 0x00, 0x41, 0xC3, 0xA9}),
        std::string(100, '\0'),    // all-zero codewords need stuffing
        std::string(100, '\xFF'),  // and all-one codewords
        "text " + HighBytes(31) + " text",
        "text " + HighBytes(32) + " text",
        "ABC" + HighBytes(300) + "def" + HighBytes(40, 5) + "123",
    };
    for (const std::string& data : cases) {
        SCOPED_TRACE(data);
        ExpectRoundTrip(AztecRequest(data));
    }
}

TEST(AztecEncoder, BinaryRunLongerThanTheLengthFieldIsSplit)
{
    // 2200 bytes fit a 32-layer symbol only with little error correction; the 11-bit length
    // field carries at most 2078 bytes.
    const std::string data = HighBytes(2200, 3);
    Path path = ModePath(data);
    EXPECT_NE(path.text.find("2078"), std::string::npos) << path.text;
    ExpectRoundTrip(AztecRequest(data, 0, 0, 1));
}

TEST(AztecEncoder, LongPaddingIsNotReadAsData)
{
    // 812 binary bytes take 6517 bits: 543 codewords of 12 bits and 1 bit, so 11 bits of
    // padding follow, which as ones alone would read as B/S and a length of 31.
    EXPECT_EQ(ModePath(HighBytes(812)).bits, 6517);
    ExpectRoundTrip(AztecRequest(HighBytes(812), 0, 0, 40));
}

TEST(AztecEncoder, ModeSearchPicksTheCheapestPath)
{
    struct Case {
        std::string data;
        std::string path;
        int bits;
    };
    const Case cases[] = {
        {"ABC", "3", 15},
        {"a.b", "L1p1", 25},                  // a shift to punctuation for the full stop
        {"1. 2", "D3", 21},                   // ". " as two digit codes
        {"AB. C", "2p1", 25},                 // ". " after letters as one punctuation code
        {"abCd", "L2u1", 30},                 // upper shift from lower
        {HighBytes(31), "B31", 10 + 31 * 8},  // 5-bit length
        {HighBytes(32), "B32", 21 + 32 * 8},  // 5 zero bits and an 11-bit length
        {Bytes({0x1B, '0'}), "p", 13},        // FLG(0): P/S, code 0, count 0
        {Bytes({0x1B, '2', '2', '6'}), "p", 21},
        {"\r\n", "p", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        Path path = ModePath(c.data);
        EXPECT_EQ(path.text, c.path);
        EXPECT_EQ(path.bits, c.bits);
    }
}

TEST(AztecEncoder, EscapeSequences)
{
    // ESC ESC is one ESC; ESC and a digit is FLG(n), FLG(0) reading back as GS.
    ExpectRoundTrip(AztecRequest(Bytes({'A', 'B', 0x1B, 0x1B, 'C'})), Bytes({'A', 'B', 0x1B, 'C'}));
    ExpectRoundTrip(AztecRequest(Bytes({'A', 'B', 0x1B, '0', 'C', 'D'})), Bytes({'A', 'B', 0x1D, 'C', 'D'}));
    // FLG(2) with the digits 2 and 6 selects UTF-8 (ECI 26); FLG(0) first marks GS1 data.
    AztecTestSeries eci =
        EncodeAztec(AztecRequest("\x1b"
                                 "226caf\xc3\xa9"));
    ASSERT_EQ(eci.symbols.size(), 1u);
    ZXing::Result r = DecodeAztec(eci.symbols[0]);
    ASSERT_TRUE(r.isValid());
    EXPECT_EQ(DecodedBytes(r), "caf\xc3\xa9");
    EXPECT_EQ(r.text(), "caf\xc3\xa9");
    AztecTestSeries gs1 =
        EncodeAztec(AztecRequest("\x1b"
                                 "001"));
    ASSERT_EQ(gs1.symbols.size(), 1u);
    r = DecodeAztec(gs1.symbols[0]);
    ASSERT_TRUE(r.isValid());
    EXPECT_EQ(r.symbologyIdentifier(), "]z1");
    EXPECT_EQ(DecodedBytes(r), "01");
    // A FLG without its digits is an ordinary ESC.
    ExpectRoundTrip(AztecRequest(Bytes({'A', 0x1B, '3', '1'})));
}

TEST(AztecEncoder, SmallestSymbolOfEachType)
{
    ExpectSymbol(AztecRequest("HELLO", 1), 1, 15);
    ExpectSymbol(AztecRequest("HELLO", 0), 4, 31);
    // Growing data takes the next layer count.
    ExpectSymbol(AztecRequest(std::string(20, 'A'), 1), 2, 19);
}

TEST(AztecEncoder, SidesAndCodewordsFollowTheLayerCount)
{
    EXPECT_EQ(AztecSide(false, 1), 15);
    EXPECT_EQ(AztecSide(false, 4), 27);
    EXPECT_EQ(AztecSide(true, 1), 19);
    EXPECT_EQ(AztecSide(true, 4), 31);
    EXPECT_EQ(AztecSide(true, 5), 37);
    EXPECT_EQ(AztecSide(true, 32), 151);
    EXPECT_EQ(AztecTotalCodewords(false, 1) * 6, 102);
    EXPECT_EQ(AztecTotalCodewords(false, 4) * 8, 608);
    EXPECT_EQ(AztecTotalCodewords(true, 1) * 6, 126);
    EXPECT_EQ(AztecTotalCodewords(true, 32) * 12, 19968);
    // 17 codewords: the default leaves 10 data codewords, 50 % leaves 9.
    EXPECT_EQ(AztecDataCodewords(false, 1, 0, false), 10);
    EXPECT_EQ(AztecDataCodewords(false, 1, 50, false), 9);
    // A fixed layer count keeps one check codeword; compact symbols carry at most 64.
    EXPECT_EQ(AztecDataCodewords(false, 1, 1, true), 16);
    EXPECT_EQ(AztecDataCodewords(false, 4, 1, true), 64);
}

TEST(AztecEncoder, FixedLayerCounts)
{
    // One compact layer at default error correction holds 10 codewords of 6 bits: twelve
    // upper-case letters.
    ExpectRoundTrip(AztecRequest(std::string(12, 'A'), 1, 1));
    EXPECT_EQ(EncodeAztec(AztecRequest(std::string(13, 'A'), 1, 1)).resultCode, kAztecDataTooLong);

    // A fixed count larger than needed is kept.
    ExpectSymbol(AztecRequest("HELLO", 0, 12), 12, 67);

    for (int layers : {1, 2, 3, 8, 9, 22, 23}) {
        SCOPED_TRACE(layers);
        ExpectRoundTrip(AztecRequest("Layer test 123", 0, layers));
    }
}

TEST(AztecEncoder, ErrorCorrectionPercent)
{
    const std::string data = Repeat("Error correction sizing, 0123456789. ", 4);
    std::vector<int> layers;
    for (int percent : {0, 10, 50, 90}) {
        SCOPED_TRACE(percent);
        AztecTestSeries s = EncodeAztec(AztecRequest(data, 0, 0, percent));
        ASSERT_EQ(s.symbols.size(), 1u);
        ZXing::Result r = DecodeAztec(s.symbols[0]);
        ASSERT_TRUE(r.isValid());
        EXPECT_EQ(DecodedBytes(r), data);
        layers.push_back(s.symbols[0].layers);
    }
    EXPECT_LE(layers[1], layers[0]);
    EXPECT_LT(layers[0], layers[2]);
    EXPECT_LT(layers[2], layers[3]);
    // 50 % on one compact layer leaves 9 codewords (54 bits): ten letters, not eleven.
    ExpectRoundTrip(AztecRequest(std::string(10, 'A'), 1, 1, 50));
    EXPECT_EQ(EncodeAztec(AztecRequest(std::string(11, 'A'), 1, 1, 50)).resultCode, kAztecDataTooLong);
}

TEST(AztecEncoder, CapacityLimit)
{
    // Compact: 56 data codewords of 8 bits (448 bits) hold 89 upper-case letters.
    AztecTestSeries compact = EncodeAztec(AztecRequest(std::string(89, 'A'), 1));
    ASSERT_EQ(compact.symbols.size(), 1u);
    EXPECT_EQ(compact.symbols[0].layers, 4);
    ZXing::Result r = DecodeAztec(compact.symbols[0]);
    ASSERT_TRUE(r.isValid());
    EXPECT_EQ(DecodedBytes(r), std::string(89, 'A'));
    EXPECT_EQ(EncodeAztec(AztecRequest(std::string(90, 'A'), 1)).resultCode, kAztecDataTooLong);
    // With little error correction the compact mode message's 64 data codewords are the limit.
    ExpectRoundTrip(AztecRequest(std::string(102, 'A'), 1, 0, 1));
    EXPECT_EQ(EncodeAztec(AztecRequest(std::string(103, 'A'), 1, 0, 1)).resultCode, kAztecDataTooLong);

    // Full range: 1278 codewords of 12 bits (15336 bits) hold a digit latch and 3832 digits.
    std::string digits;
    for (int i = 0; i < 3833; ++i)
        digits += static_cast<char>('0' + i % 10);
    const std::string largest = digits.substr(0, 3832);
    AztecTestSeries full = EncodeAztec(AztecRequest(largest, 0));
    ASSERT_EQ(full.symbols.size(), 1u);
    EXPECT_EQ(full.symbols[0].side, 151);
    r = DecodeAztec(full.symbols[0]);
    ASSERT_TRUE(r.isValid());
    EXPECT_EQ(DecodedBytes(r), largest);
    EXPECT_EQ(EncodeAztec(AztecRequest(digits, 0)).resultCode, kAztecDataTooLong);
}

// The finder, the orientation marks, the mode message's counts and the first data codeword of
// "HELLO" as a one-layer compact symbol, worked out by hand: H E L L O in upper-case mode are
// 01001 00110 01101 01101 10000, which make the 6-bit codewords 010010 011001 101011 011000
// and 0 padded with ones (011111): five data codewords.
TEST(AztecEncoder, CompactSymbolModulesByHand)
{
    AztecTestSeries s = EncodeAztec(AztecRequest("HELLO", 1));
    ASSERT_EQ(s.symbols.size(), 1u);
    const AztecTestSymbol& m = s.symbols[0];
    ASSERT_EQ(m.side, 15);
    const int c = 7;
    for (int y = -4; y <= 4; ++y)
        for (int x = -4; x <= 4; ++x)
            EXPECT_EQ(m.Dark(c + x, c + y), std::max(std::abs(x), std::abs(y)) % 2 == 0) << x << "," << y;
    // Orientation: three dark modules top left, two top right, one bottom right, none bottom left.
    EXPECT_TRUE(m.Dark(2, 2) && m.Dark(3, 2) && m.Dark(2, 3));
    EXPECT_TRUE(m.Dark(12, 2) && m.Dark(12, 3));
    EXPECT_TRUE(m.Dark(12, 11) && !m.Dark(11, 12) && !m.Dark(12, 12));
    EXPECT_TRUE(!m.Dark(2, 12) && !m.Dark(3, 12) && !m.Dark(2, 11));
    // Mode message, top side left to right: 2 bits layers - 1 (0), 6 bits data codewords - 1 (4).
    const int mode[8] = {0, 0, 0, 0, 0, 1, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(m.Dark(4 + i, 2), mode[i] == 1) << i;
    EXPECT_EQ(m.Dark(12, 4), mode[7] == 1);  // the right side continues downwards
    // 104 bits in the layer, 102 used: the first two stay light, then the first codeword runs
    // down the left edge two modules at a time.
    EXPECT_FALSE(m.Dark(0, 0));
    EXPECT_FALSE(m.Dark(1, 0));
    const int first[6] = {0, 1, 0, 0, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m.Dark(i % 2, 1 + i / 2), first[i] == 1) << i;
}

// A Reed-Solomon codeword with generator roots alpha^1 to alpha^n vanishes at each root; the
// reader would correct a few wrong check words silently, so this is checked here directly.
bool SyndromesVanish(const std::vector<int>& words, int checks, int fieldSize, int polynomial)
{
    std::vector<int> exp(fieldSize), log(fieldSize);
    for (int i = 0, x = 1; i < fieldSize - 1; ++i) {
        exp[i] = x;
        log[x] = i;
        x = (x << 1) & fieldSize ? (x << 1) ^ polynomial : x << 1;
    }
    for (int root = 1; root <= checks; ++root) {
        int sum = 0;
        for (int word : words)  // Horner's rule at alpha^root
            sum = (sum ? exp[(log[sum] + root) % (fieldSize - 1)] : 0) ^ word;
        if (sum != 0)
            return false;
    }
    return true;
}

TEST(AztecEncoder, CheckWordsOfEveryField)
{
    struct Case {
        int type, layers, fieldSize, polynomial;
    };
    const Case cases[] = {{1, 1, 64, 67},   {0, 2, 64, 67},     {0, 3, 256, 301},
                          {1, 4, 256, 301}, {0, 9, 1024, 1033}, {0, 23, 4096, 4201}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layers);
        const std::string data = "Ab1" + HighBytes(1);  // every field takes it
        _AZTECPARAM param;
        auto work = std::make_unique<_AZTECWORK>();
        param.symbolType = static_cast<int16_t>(c.type);
        param.layers = static_cast<int16_t>(c.layers);
        param.data = reinterpret_cast<const unsigned char*>(data.data());
        param.dataLength = static_cast<int32_t>(data.size());
        param.work = work.get();
        uint16_t* matrix = EncodeAztecSymbol(&param);
        ASSERT_NE(matrix, nullptr);
        const int side = matrix[0];
        auto dark = [&](int x, int y) { return matrix[1 + y * side + x] != 0; };

        EXPECT_EQ(work->fieldSize, c.fieldSize);
        EXPECT_EQ(work->codewordCount + work->checkCodewords, work->totalCodewords);
        const std::vector<int> words(work->codewords, work->codewords + work->totalCodewords);
        EXPECT_TRUE(SyndromesVanish(words, work->checkCodewords, c.fieldSize, c.polynomial));

        // The mode message read clockwise around the finder, in nibbles over GF(16).
        const bool full = c.type == 0;
        const int mid = side / 2, r = full ? 7 : 5, perSide = full ? 10 : 7;
        std::vector<int> bits;
        auto along = [&](int i) { return full ? mid - 5 + i + i / 5 : mid - 3 + i; };
        for (int i = 0; i < perSide; ++i)
            bits.push_back(dark(along(i), mid - r));
        for (int i = 0; i < perSide; ++i)
            bits.push_back(dark(mid + r, along(i)));
        for (int i = 0; i < perSide; ++i)
            bits.push_back(dark(2 * mid - along(i), mid + r));
        for (int i = 0; i < perSide; ++i)
            bits.push_back(dark(mid - r, 2 * mid - along(i)));
        std::vector<int> nibbles;
        for (size_t i = 0; i < bits.size(); i += 4)
            nibbles.push_back(bits[i] << 3 | bits[i + 1] << 2 | bits[i + 2] << 1 | bits[i + 3]);
        EXPECT_TRUE(SyndromesVanish(nibbles, full ? 6 : 5, 16, 19));
        const int counts =
            full ? nibbles[0] << 12 | nibbles[1] << 8 | nibbles[2] << 4 | nibbles[3] : nibbles[0] << 4 | nibbles[1];
        EXPECT_EQ(counts >> (full ? 11 : 6), c.layers - 1);
        EXPECT_EQ(counts & (full ? 2047 : 63), work->codewordCount - 1);
        std::free(matrix);
    }
}

TEST(AztecEncoder, FullRangeReferenceGrid)
{
    AztecTestSeries s = EncodeAztec(AztecRequest("GRID", 0, 5));
    ASSERT_EQ(s.symbols.size(), 1u);
    const AztecTestSymbol& m = s.symbols[0];
    ASSERT_EQ(m.side, 37);
    const int c = 18;
    // Grid lines through the centre and 16 modules out, dark on even offsets from the centre.
    for (int line : {c - 16, c, c + 16})
        for (int k = 0; k < m.side; ++k) {
            if (std::abs(k - c) <= 7)
                continue;  // finder and mode message
            EXPECT_EQ(m.Dark(line, k), (k - c) % 2 == 0) << line << "," << k;
            EXPECT_EQ(m.Dark(k, line), (k - c) % 2 == 0) << k << "," << line;
        }
}

struct SeriesRead {
    std::string content;
    std::vector<ZXing::Result> results;
};

SeriesRead ReadSeries(const AztecTestSeries& series)
{
    SeriesRead read;
    for (const AztecTestSymbol& symbol : series.symbols) {
        ZXing::Result r = DecodeAztec(symbol);
        EXPECT_TRUE(r.isValid());
        read.content += DecodedBytes(r);
        read.results.push_back(r);
    }
    return read;
}

TEST(AztecEncoder, StructuredAppendAsManyAsNeeded)
{
    std::string data;
    for (int i = 0; i < 40; ++i)
        data += "Item " + std::to_string(i) + ": some text. ";
    AztecRequest request(data, 1, 3);
    request.appendMode = 1;
    request.messageId = "ID7";
    AztecTestSeries s = EncodeAztec(request);
    ASSERT_EQ(s.resultCode, 0);
    ASSERT_GT(s.symbolCount, 2);
    ASSERT_EQ(static_cast<int>(s.symbols.size()), s.symbolCount);
    SeriesRead read = ReadSeries(s);
    EXPECT_EQ(read.content, data);
    for (int i = 0; i < s.symbolCount; ++i) {
        EXPECT_EQ(read.results[i].sequenceIndex(), i);
        EXPECT_EQ(read.results[i].sequenceSize(), s.symbolCount);
        EXPECT_EQ(read.results[i].sequenceId(), "ID7");
        EXPECT_EQ(s.symbols[i].layers, 3);
    }

    // Automatic sizes: all but the last symbol are the largest of the type, the last is sized
    // to its rest.
    AztecRequest automatic(data, 1);
    automatic.appendMode = 1;
    AztecTestSeries a = EncodeAztec(automatic);
    ASSERT_EQ(a.resultCode, 0);
    ASSERT_GT(a.symbolCount, 1);
    for (int i = 0; i + 1 < a.symbolCount; ++i)
        EXPECT_EQ(a.symbols[i].layers, 4);
    SeriesRead autoRead = ReadSeries(a);
    EXPECT_EQ(autoRead.content, data);
    EXPECT_EQ(autoRead.results.back().sequenceIndex(), a.symbolCount - 1);
    EXPECT_EQ(autoRead.results.back().sequenceId(), "");
}

TEST(AztecEncoder, StructuredAppendWithinAMaximum)
{
    const std::string data = Repeat("structured append, mode two 0123456789 ", 20) + HighBytes(100);
    AztecRequest request(data, 0);
    request.appendMode = 2;
    request.maxSymbols = 3;
    AztecTestSeries s = EncodeAztec(request);
    ASSERT_EQ(s.resultCode, 0);
    ASSERT_GE(s.symbolCount, 2);
    ASSERT_LE(s.symbolCount, 3);
    // The smallest layer count whose series keeps within the maximum, the same for all.
    for (const AztecTestSymbol& symbol : s.symbols)
        EXPECT_EQ(symbol.layers, s.symbols[0].layers);
    SeriesRead read = ReadSeries(s);
    EXPECT_EQ(read.content, data);
    EXPECT_EQ(read.results[0].sequenceSize(), s.symbolCount);

    // One layer fewer would have needed more symbols.
    AztecRequest smaller(data, 0, s.symbols[0].layers - 1);
    smaller.appendMode = 2;
    smaller.maxSymbols = 3;
    EXPECT_EQ(EncodeAztec(smaller).resultCode, kAztecAboveMaximum);

    // More than the largest symbols can hold.
    AztecRequest tooMuch(Repeat(HighBytes(1000), 5), 1);
    tooMuch.appendMode = 2;
    tooMuch.maxSymbols = 2;
    EXPECT_EQ(EncodeAztec(tooMuch).resultCode, kAztecAboveMaximum);
}

TEST(AztecEncoder, StructuredAppendLimits)
{
    // One compact layer holds the header latches, the two letters and eight more letters:
    // 26 symbols, letters A to Z, are the most.
    AztecRequest most(std::string(26 * 8, 'A'), 1, 1);
    most.appendMode = 1;
    AztecTestSeries s = EncodeAztec(most);
    ASSERT_EQ(s.resultCode, 0);
    ASSERT_EQ(s.symbolCount, 26);
    SeriesRead read = ReadSeries(s);
    EXPECT_EQ(read.content, most.data);
    EXPECT_EQ(read.results.back().sequenceIndex(), 25);
    EXPECT_EQ(read.results.back().sequenceSize(), 26);

    AztecRequest request(std::string(26 * 8 + 1, 'A'), 1, 1);
    request.appendMode = 1;
    EXPECT_EQ(EncodeAztec(request).resultCode, kAztecTooManySymbols);
    request.appendMode = 2;
    request.maxSymbols = 30;  // the letters still end at Z
    EXPECT_EQ(EncodeAztec(request).resultCode, kAztecAboveMaximum);

    // A message identifier too long for one symbol leaves it no room for data.
    AztecRequest crowded("DATA", 1, 1);
    crowded.appendMode = 1;
    crowded.messageId = "IDENTIFIER";
    EXPECT_EQ(EncodeAztec(crowded).resultCode, kAztecTooManySymbols);

    // A series that fits one symbol drops structured append.
    AztecRequest one("SHORT", 1);
    one.appendMode = 1;
    one.messageId = "ID7";
    AztecTestSeries single = EncodeAztec(one);
    ASSERT_EQ(single.symbols.size(), 1u);
    EXPECT_EQ(single.appendMode, 0);
    ZXing::Result r = DecodeAztec(single.symbols[0]);
    ASSERT_TRUE(r.isValid());
    EXPECT_EQ(DecodedBytes(r), "SHORT");
    EXPECT_FALSE(r.isPartOfSequence());
}

TEST(AztecEncoder, StructuredAppendHeaders)
{
    // A three-symbol series has the headers " ID7 AC", " ID7 BC" and " ID7 CC".
    _AZTECPARAM param;
    auto work = std::make_unique<_AZTECWORK>();
    const std::string data(50, 'A');
    param.symbolType = 1;
    param.layers = 2;
    param.appendMode = 1;
    param.messageId = "ID7";
    param.data = reinterpret_cast<const unsigned char*>(data.data());
    param.dataLength = static_cast<int32_t>(data.size());
    param.work = work.get();
    std::vector<std::string> headers;
    while (uint16_t* m = EncodeAztecSymbol(&param)) {
        headers.push_back(work->appendHeader);
        std::free(m);
    }
    EXPECT_EQ(param.resultCode, kAztecSeriesEnded);
    EXPECT_EQ(param.symbolCount, 3);
    EXPECT_EQ(headers, (std::vector<std::string>{" ID7 AC", " ID7 BC", " ID7 CC"}));
}

TEST(AztecEncoder, BadRequests)
{
    struct Case {
        const char* what;
        int symbolType, eccPercent, layers, appendMode, maxSymbols;
        bool nullData;
        int length;
        int result;
    };
    const Case cases[] = {
        {"null data", 0, 0, 0, 0, 0, true, 5, kAztecTooManySymbols},
        {"empty data", 0, 0, 0, 0, 0, false, 0, kAztecTooManySymbols},
        {"negative length", 0, 0, 0, 0, 0, false, -1, kAztecTooManySymbols},
        {"symbol type", 2, 0, 0, 0, 0, false, 5, kAztecDataTooLong},
        {"compact layers", 1, 0, 5, 0, 0, false, 5, kAztecDataTooLong},
        {"full-range layers", 0, 0, 33, 0, 0, false, 5, kAztecDataTooLong},
        {"negative layers", 0, 0, -1, 0, 0, false, 5, kAztecDataTooLong},
        {"percent 100", 0, 100, 0, 0, 0, false, 5, kAztecDataTooLong},
        {"negative percent", 0, -1, 0, 0, 0, false, 5, kAztecDataTooLong},
        {"append mode", 0, 0, 0, 3, 0, false, 5, kAztecTooManySymbols},
        {"maximum of none", 0, 0, 0, 2, 0, false, 5, kAztecAboveMaximum},
    };
    const char data[] = "HELLO";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _AZTECPARAM param;
        auto work = std::make_unique<_AZTECWORK>();
        param.symbolType = static_cast<int16_t>(c.symbolType);
        param.eccPercent = static_cast<int16_t>(c.eccPercent);
        param.layers = static_cast<int16_t>(c.layers);
        param.appendMode = static_cast<int16_t>(c.appendMode);
        param.maxSymbols = static_cast<int16_t>(c.maxSymbols);
        param.data = c.nullData ? nullptr : reinterpret_cast<const unsigned char*>(data);
        param.dataLength = c.length;
        param.work = work.get();
        EXPECT_EQ(EncodeAztecSymbol(&param), nullptr);
        EXPECT_EQ(param.resultCode, c.result);
    }

    // A call after the last symbol.
    _AZTECPARAM param;
    auto work = std::make_unique<_AZTECWORK>();
    param.data = reinterpret_cast<const unsigned char*>(data);
    param.dataLength = 5;
    param.work = work.get();
    uint16_t* m = EncodeAztecSymbol(&param);
    ASSERT_NE(m, nullptr);
    std::free(m);
    EXPECT_EQ(param.symbolCount, 1);
    EXPECT_EQ(param.symbolIndex, 1);
    EXPECT_EQ(EncodeAztecSymbol(&param), nullptr);
    EXPECT_EQ(param.resultCode, kAztecSeriesEnded);
}

// Random byte strings read back exactly, as single symbols of every size and error
// correction, and as structured-append series of fixed layer counts. ESC is left out (ESC
// sequences are commands, not bytes), and so is GS, which the reader takes for FNC1 at the
// start of a message.
TEST(AztecEncoder, RandomDataReadsBack)
{
    std::mt19937 rng(20261212);
    int tooLong = 0;
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:;!?@#\r\n\t-_~";
    for (int round = 0; round < 160; ++round) {
        SCOPED_TRACE(round);
        const int kind = round % 4;  // long text, digits and punctuation, short text, bytes
        const int length = 1 + static_cast<int>(rng() % (kind == 0 ? 1200 : 150));
        std::string data;
        for (int i = 0; i < length; ++i) {
            if (kind == 1) {
                data += "0123456789. ,"[rng() % 13];
            } else if (kind != 3) {
                data += text[rng() % text.size()];
            } else {
                const char byte = static_cast<char>(rng() % 256);
                data += byte == 0x1B || byte == 0x1D ? 'x' : byte;
            }
        }
        AztecRequest request(data, rng() % 3 == 0 && length <= 30 ? 1 : 0, 0, static_cast<int>(rng() % 4) * 15);
        const bool series = round % 5 == 4;
        if (series) {
            request.appendMode = 1;
            request.layers = request.symbolType ? 1 + static_cast<int>(rng() % 4) : 4 + static_cast<int>(rng() % 10);
            request.messageId = round % 2 ? "R" + std::to_string(round) : "";
        }
        AztecTestSeries s = EncodeAztec(request);
        if (s.resultCode == (series ? kAztecTooManySymbols : kAztecDataTooLong)) {
            ++tooLong;  // too much for a compact symbol or for 26 small ones
            continue;
        }
        ASSERT_EQ(s.resultCode, 0);
        ASSERT_EQ(static_cast<int>(s.symbols.size()), s.symbolCount);
        std::string content;
        for (const AztecTestSymbol& symbol : s.symbols) {
            ZXing::Result r = DecodeAztec(symbol);
            ASSERT_TRUE(r.isValid());
            content += DecodedBytes(r);
        }
        EXPECT_EQ(content, data);
    }
    EXPECT_LT(tooLong, 20);
}

}  // namespace

namespace {

// Bytes 00 and FF make nearly every codeword a stuffed one, which the mode search does not
// count: with little error correction a series symbol must still leave room for its check
// codewords, and the series read back whole, in the number of symbols it announced.
TEST(AztecEncoder, SeriesOfStuffedCodewordsReadsBack)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const std::string data(1 + static_cast<int>(rng() % 3000), round % 2 ? '\xff' : '\0');
        AztecRequest request(data, 0, 0, 1 + static_cast<int>(rng() % 15));
        request.appendMode = 1 + round % 2;
        request.maxSymbols = 26;
        if (round % 4 < 2)
            request.layers = 4 + static_cast<int>(rng() % 29);
        AztecTestSeries s = EncodeAztec(request);
        if (s.resultCode == kAztecTooManySymbols || s.resultCode == kAztecAboveMaximum)
            continue;  // too much for 26 symbols of that size
        ASSERT_EQ(s.resultCode, 0);
        ASSERT_EQ(static_cast<int>(s.symbols.size()), s.symbolCount);
        EXPECT_EQ(ReadSeries(s).content, data);
    }
}

}  // namespace

namespace {

// The request of each case: varied data in every append mode, symbol type, layer setting and
// error correction, lengths from one byte to several symbols.
AztecRequest VariedRequest(int index)
{
    std::mt19937 rng(static_cast<uint32_t>(index) * 7919u + 13u);
    static const std::string kText =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:;!?@#$\r\n\t-_~\\|";
    const int kind = index % 6;  // text, digits and punctuation, bytes, escapes, stuffing, words
    const int longest = index % 5 == 4 ? 9000 : index % 5 == 3 ? 2500 : 300;
    const int length = 1 + static_cast<int>(rng() % static_cast<uint32_t>(longest));
    std::string data;
    while (static_cast<int>(data.size()) < length) {
        switch (kind) {
        case 0: data += kText[rng() % kText.size()]; break;
        case 1: data += "0123456789. ,"[rng() % 13]; break;
        case 2: data += static_cast<char>(rng() % 256 == 0x1B ? 'x' : rng() % 256); break;
        case 3:
            data += rng() % 8 == 0 ? std::string("\x1B") + static_cast<char>('0' + rng() % 8) + "1234567"
                                   : std::string(1, kText[rng() % kText.size()]);
            break;
        case 4: data += rng() % 16 == 0 ? 'A' : (index % 2 ? '\xff' : '\0'); break;
        default: data += rng() % 3 == 0 ? ". " : rng() % 2 ? "Label " : "tape\r\n"; break;
        }
    }
    const int type = rng() % 4 == 0 ? 1 : 0;
    data.resize(static_cast<size_t>(type ? std::min(length, 60) : length));
    AztecRequest request(data, type, 0, static_cast<int>(rng() % 3) * 23);
    request.appendMode = static_cast<int>(rng() % 3);
    if (request.appendMode == 2)
        request.maxSymbols = 1 + static_cast<int>(rng() % 26);
    if (rng() % 3 == 0)
        request.layers = request.symbolType ? 1 + static_cast<int>(rng() % 4) : 6 + static_cast<int>(rng() % 27);
    if (request.appendMode && rng() % 2)
        request.messageId = rng() % 2 ? "ID7" : "A MESSAGE ID OF 24 BYTES";
    return request;
}

// The series as a 64-bit FNV-1a digest of its result code, counts, layers and modules.
uint64_t SeriesDigest(const AztecTestSeries& series)
{
    uint64_t h = 14695981039346656037ull;
    const auto add = [&h](int64_t value) {
        for (int i = 0; i < 8; ++i, value >>= 8)
            h = (h ^ static_cast<uint8_t>(value)) * 1099511628211ull;
    };
    add(series.resultCode);
    add(series.symbolCount);
    add(series.appendMode);
    for (const AztecTestSymbol& symbol : series.symbols) {
        add(symbol.layers);
        add(symbol.side);
        for (const uint16_t module : symbol.modules)
            add(module);
    }
    return h;
}

// The first symbol of a series of at most `most` symbols, as the builder's fitting search asks
// for it: one call, with the plan of the whole series behind it.
bool FirstSymbolBuilt(const std::string& data, int most)
{
    auto work = std::make_unique<_AZTECWORK>();
    _AZTECPARAM param;
    param.appendMode = 2;
    param.maxSymbols = static_cast<int16_t>(most);
    param.data = reinterpret_cast<const unsigned char*>(data.data());
    param.dataLength = static_cast<int32_t>(data.size());
    param.work = work.get();
    struct MatrixFree {
        void operator()(uint16_t* p) const { std::free(p); }  // NOLINT(cppcoreguidelines-owning-memory)
    };
    const std::unique_ptr<uint16_t, MatrixFree> matrix(EncodeAztecSymbol(&param));
    return matrix != nullptr;
}

// The series that the encoder made before its mode search and series plan were reworked,
// case by case: the rework changed how much work they take, not one module.
TEST(AztecEncoder, VariedSeriesStayAsTheyWere)
{
    static constexpr uint64_t kDigests[] = {
        0x0afb9abb8487c675ull, 0xc3a356e09522c63aull, 0x8eb5a1360205e4a8ull, 0x55edea787e247b6cull,
        0x662aa2c8e8b196a3ull, 0x1bf6b694e2e449c4ull, 0x0b5dd13711559e1full, 0xfe4ad118eb361671ull,
        0x57cc71c0c4972284ull, 0x062bb92c54c846fbull, 0x3fb964fb455f6743ull, 0x4532b2f1256399c3ull,
        0x98f19243665d5100ull, 0x62e1d96a73be6ef1ull, 0x2602d6113c6dcfc8ull, 0x6176883084d4e62bull,
        0x7e486f45e7e554a0ull, 0x84dcbaa6fc7bdde5ull, 0x8b089c1b60b7785eull, 0xb72c8108847b089bull,
        0x2dbb126b48ed86cfull, 0x03eb9282610a49ffull, 0x7dbfc42b0930f5f3ull, 0xb0f266d152bf9354ull,
        0xa32ad3a7f820be71ull, 0x0a040b95f30d0c48ull, 0xb09291b515523c65ull, 0x5e4388dc2c32fb3full,
        0x28a48ab7d52bcee3ull, 0xde62db8b4a3c4ca6ull, 0x38b45d3ba76bde7dull, 0x59b4c116506b7896ull,
        0x6f7bcb6a4c4763ffull, 0x28a48ab7d52bcee3ull, 0x28a48ab7d52bcee3ull, 0xd911f9cfeda41aa5ull,
        0x5fe8119d4905bedfull, 0xb0ef93fce8c1689eull, 0x5abde03ccaf124c3ull, 0xdd77a8c698eef4c0ull,
        0x9cc68beb1dad44d3ull, 0x5148e8d9c129c73cull, 0x4aa01bbafba729eeull, 0x92b972048ca1d3cbull,
        0x28a48ab7d52bcee3ull, 0xf0207fb03cebb8ffull, 0x52605e221972696full, 0x9b14d06bb2e29c7bull,
        0x0c72724c36f59f19ull, 0xb3f402d137243ae1ull, 0xaccfc75b1d4677a5ull, 0x132ea4db27c44e4aull,
        0x452be72fc585cbfeull, 0x6ca59c1e75b5f9bbull, 0x2fc4f2a75a75893dull, 0x8c00edc969411dbbull,
        0xfd6cc3fd74865b45ull, 0xd20bd2dbceaa4e56ull, 0xa9eb4aca338a777eull, 0xef319e19c6dd425dull,
    };
    for (int i = 0; i < static_cast<int>(std::size(kDigests)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SeriesDigest(EncodeAztec(VariedRequest(i))), kDigests[i]);
    }
}

// The mode choice reads the data a few times however long it is: a series of the smallest
// symbols that hold it in 26, and the builder's fitting search, which asks for the first symbol
// of a series of at most 1, 2, ... symbols until one is built and then takes the whole series.
// Counting a series at every layer count up to the one that holds the data grew with the
// square of the data.
TEST(AztecEncoder, ModeChoiceStepsFollowTheData)
{
    struct Case {
        int digits;
        bool fitting;
        int64_t mostStepsPerDigit;
    };
    for (const Case c : {Case{25000, false, 5}, Case{99502, false, 5}, Case{25000, true, 24}, Case{99502, true, 24}}) {
        SCOPED_TRACE(c.digits);
        std::string data;
        for (int i = 0; i < c.digits; ++i)
            data += static_cast<char>('0' + i % 10);
        const int64_t before = LxWorkProbe::Read("AztecModes.SearchSteps");
        for (int most = 1; c.fitting && !FirstSymbolBuilt(data, most); ++most)
            ASSERT_LT(most, 26);
        AztecRequest request(data);
        request.appendMode = 2;
        request.maxSymbols = 26;
        const AztecTestSeries s = EncodeAztec(request);
        ASSERT_EQ(s.resultCode, 0);
        EXPECT_EQ(static_cast<int>(s.symbols.size()), s.symbolCount);
        EXPECT_LE(LxWorkProbe::Read("AztecModes.SearchSteps") - before, c.mostStepsPerDigit * c.digits);
    }
}

}  // namespace
