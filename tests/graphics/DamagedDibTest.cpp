// Damaged packed DIBs through every entry point: named damages give no result and leave the
// caller's block as it was; a seeded sweep of mutations (truncations, flipped bytes, header
// fields set to boundary values) runs clean under the sanitizers and answers only blocks that
// check.
#include "DibTestSupport.h"
#include "resources/CnCommandIds.h"

#include "platform/ColorEffects.h"
#include "platform/DibHelpers.h"
#include "platform/MonoConversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <string>

using dibtest::Build;
using dibtest::FromValues;
using dibtest::Greys;

namespace {

// The name is also a key: the damages pick samples by the prefix "RLE" and by exact names such as
// "16 bits", so renaming a sample changes which damages it meets.
struct Sample {
    // Prefixes the trace of a failure too, so it should stay unique.
    std::string name;
    LxPackedDib dib;
};

std::vector<Sample> Samples()
{
    // Unsigned multiplication wraps modulo 2^32 and scatters the values; masked() then cuts them
    // to what one pixel of the wanted depth can hold, for example 0xF for 4 bits.
    std::vector<uint32_t> v;
    for (int i = 0; i < 7 * 5; ++i)
        v.push_back(uint32_t(i * 2654435761u));
    auto masked = [&v](uint32_t mask) {
        std::vector<uint32_t> out;
        for (uint32_t x : v)
            out.push_back(x & mask);
        return out;
    };
    // Both run strings end in 0 1, the end-of-picture mark, and the damage "unfinished runs" chops
    // exactly these two bytes. The strings hold zero bytes, so they must be passed on with sizeof;
    // a length found by searching for a terminator would stop early.
    const char rle8[] = {3, 1, 2, 2, 0, 0, 0, 3, 7, 8, 9, 0, 0, 2, 1, 1, 1, 4, 0, 1};
    const char rle4[] = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0x67, 0, 1};
    return {
        {"24 bits", FromValues(7, 5, 24, masked(0xFFFFFF))},
        {"8 bits", FromValues(7, 5, 8, masked(0xFF), Greys(256))},
        {"4 bits", FromValues(7, 5, 4, masked(0xF), Greys(16))},
        {"1 bit", FromValues(7, 5, 1, masked(1), Greys(2))},
        {"16 bits", FromValues(7, 5, 16, masked(0x7FFF))},
        {"32 bits", FromValues(7, 5, 32, masked(0xFFFFFF))},
        {"bit fields", Build({.width = 2, .height = 2, .bits = 16, .compression = BI_BITFIELDS,
                              .masks = {0xF800, 0x07E0, 0x001F}, .pixels = QByteArray::fromHex("00f8e007ffff4108")})},
        {"RLE8", Build({.width = 5, .height = 3, .bits = 8, .compression = BI_RLE8, .clrUsed = 16,
                        .table = Greys(16), .pixels = QByteArray(rle8, sizeof rle8)})},
        {"RLE4", Build({.width = 6, .height = 2, .bits = 4, .compression = BI_RLE4, .table = Greys(16),
                        .pixels = QByteArray(rle4, sizeof rle4)})},
    };
}

struct Results {
    int pixels = 0; // operations that read or made pixels
    int table = 0;  // operations that need only the headers and the colour table
};

// Every entry point on one block. Counts the results; each result must itself check, and an
// operation that answers nothing must leave the caller's bytes as they were.
Results ThroughEveryEntryPoint(const LxPackedDib& dib)
{
    // Taken before the first call, as the reference for the refused rvalue calls and for the last
    // check below.
    const QByteArray before = dib.Bytes();
    Results counted;
    int& results = counted.pixels;
    // A null block counts as a refusal, not as a failure; whether refusing was right is for the
    // calling test to decide from the counts.
    auto answered = [&](const LxPackedDib& out, const char* what) {
        if (out.IsNull())
            return;
        ++results;
        EXPECT_TRUE(out.Check()) << what << " answered a block that does not check";
    };
    answered(ConvertDib16To24(dib), "16 to 24");
    answered(ConvertCompressedDibTo24(dib), "to 24");
    for (int turns : {1, 2, 3}) {
        // A turn that succeeds consumes its input, so every round starts from a new copy.
        LxPackedDib input = dib;
        const LxPackedDib out = RotateDib(std::move(input), turns);
        answered(out, "rotate");
        if (out.IsNull()) {
            // Reading input after std::move is intended: a refused turn has to leave its argument
            // whole, and this is where that is checked.
            EXPECT_EQ(input.Bytes(), before);
        }
    }
    {
        LxPackedDib input = dib;
        const LxPackedDib out = ExpandCompressedDib(std::move(input));
        answered(out, "expand");
        if (out.IsNull()) {
            EXPECT_EQ(input.Bytes(), before);
        }
    }
    if (!BuildDibPalette(dib).empty())
        ++counted.table;
    {
        // The effect works in place, so a changed byte is the sign that it did something. At 24
        // bits the change is in the pixels; otherwise it counts as a change of the colour table.
        // The depth is read from the header just when something changed, so a refused header plays
        // no part in the count.
        LxPackedDib copy = dib;
        ApplyColorEffectToDib(copy, CnCmd::EffectSepia, 2.0, 20);
        if (copy.Bytes() != before)
            ++(dib.InfoHeader().biBitCount == 24 ? counted.pixels : counted.table);
    }
    _PHOTO_ENHANCE params;
    InitPhotoEnhanceParams(3, params);
    answered(PhotoEnhanceDib(dib, params), "photo enhance");
    for (int32_t op : {MONO_DITHER, MONO_ERRORDIFFUSION, MONO_EDGE, MONO_BINARY}) {
        _MONO_SETTINGS s;
        s.nOperation = op;
        // Ties the extra setting to the dither round, so that four rounds cover four operations
        // and this flag both on and off.
        s.bDitherEdge = op == MONO_DITHER;
        answered(ConvertDibToMonochrome(dib, s), "monochrome");
    }
    // Whatever was done to the copies above, the caller's block must still be the same byte for
    // byte.
    EXPECT_EQ(dib.Bytes(), before);
    return counted;
}

// Writes at a byte offset counted from the start of the file header, in the little-endian order of
// BMP files on any host. The caller must see that offset + sizeof(T) lies inside the array, as
// there is no check here. The non-const data() detaches a shared QByteArray, so the sample a copy
// came from is not altered.
template <typename T>
void PutAt(QByteArray& bytes, int offset, T value)
{
    qToLittleEndian<T>(value, bytes.data() + offset);
}

// Offsets into the whole block: the info header starts at 14, after the file header, so biWidth is
// at 14 + 4 = 18 and biClrUsed at 14 + 32 = 46.
constexpr int kBfOffBits = 10, kWidth = 18, kHeight = 22, kBitCount = 28, kCompression = 30, kClrUsed = 46;

TEST(DamagedDib, NamedDamagesGiveNoResult)
{
    struct Damage {
        // Doubles as a key: two of these texts are compared in the loop below, so a change here
        // has to be made there as well.
        std::string what;
        // Says whether the damage makes sense for a sample, judged by the sample's name alone.
        std::function<bool(const std::string& sample)> applies;
        std::function<void(QByteArray&)> apply;
    };
    auto any = [](const std::string&) { return true; };
    auto runLength = [](const std::string& s) { return s.rfind("RLE", 0) == 0; };
    auto uncompressed = [](const std::string& s) { return s.rfind("RLE", 0) != 0; };
    const Damage damages[] = {
        {"truncated bits", uncompressed, [](QByteArray& b) { b.chop(1); }},
        {"unfinished runs", runLength, [](QByteArray& b) { b.chop(2); }},
        // Run-length rows cannot be measured against the block; only the size limit holds them.
        {"width x height beyond the block", uncompressed, [](QByteArray& b) { PutAt<int32_t>(b, kHeight, 100000); }},
        {"rows out of proportion to the runs", runLength, [](QByteArray& b) { PutAt<int32_t>(b, kHeight, 400000); }},
        {"width beyond the block", any, [](QByteArray& b) { PutAt<int32_t>(b, kWidth, 0x7FFFFFFF); }},
        {"width x height past 64 bits", any,
         [](QByteArray& b) {
             // The product of these two is about 3.2e18 and still fits 64 bits; times 8 bits per
             // pixel it is about 2.6e19, beyond the 1.8e19 an unsigned 64-bit number holds. A size
             // that wrapped around could look small enough for the block.
             PutAt<int32_t>(b, kWidth, 0x76460013);
             PutAt<int32_t>(b, kHeight, 0x60B00004);
         }},
        {"width 0", any, [](QByteArray& b) { PutAt<int32_t>(b, kWidth, 0); }},
        {"negative width", any, [](QByteArray& b) { PutAt<int32_t>(b, kWidth, -7); }},
        {"height 0", any, [](QByteArray& b) { PutAt<int32_t>(b, kHeight, 0); }},
        {"most negative height", any, [](QByteArray& b) { PutAt<int32_t>(b, kHeight, INT_MIN); }},
        {"negative height of runs", runLength, [](QByteArray& b) { PutAt<int32_t>(b, kHeight, -2); }},
        {"colour count 70000", any, [](QByteArray& b) { PutAt<uint32_t>(b, kClrUsed, 70000); }},
        {"colour count 257", any, [](QByteArray& b) { PutAt<uint32_t>(b, kClrUsed, 257); }},
        {"bfOffBits past the end", any, [](QByteArray& b) { PutAt<uint32_t>(b, kBfOffBits, uint32_t(b.size()) + 1); }},
        {"bfOffBits inside the colour table", any, [](QByteArray& b) { PutAt<uint32_t>(b, kBfOffBits, 54); }},
        {"bit count 7", any, [](QByteArray& b) { PutAt<uint16_t>(b, kBitCount, 7); }},
        {"compression 9", any, [](QByteArray& b) { PutAt<uint32_t>(b, kCompression, 9); }},
        {"info header of 12 bytes", any, [](QByteArray& b) { PutAt<uint32_t>(b, 14, 12); }},
        {"not BM", any, [](QByteArray& b) { b[0] = 'X'; }},
        {"headers cut short", any, [](QByteArray& b) { b.truncate(53); }},
    };
    for (const Sample& sample : Samples()) {
        for (const Damage& d : damages) {
            if (!d.applies(sample.name))
                continue;
            // Deeper pictures have no colour table for bfOffBits to fall inside.
            const bool noTable = sample.name == "24 bits" || sample.name == "16 bits" || sample.name == "32 bits";
            // Without a table the pixels start at 14 + 40 = 54, so writing 54 would damage nothing
            // and the sample would rightly give results. The sample "bit fields" is not exempt:
            // its three masks take bytes 54 to 65.
            if (noTable && d.what == "bfOffBits inside the colour table")
                continue;
            SCOPED_TRACE(sample.name + ": " + d.what);
            QByteArray bytes = sample.dib.Bytes();
            d.apply(bytes);
            const Results r = ThroughEveryEntryPoint(LxPackedDib(bytes));
            // Pixel results must be absent after every damage, while the table count below has one
            // exception.
            EXPECT_EQ(r.pixels, 0);
            // Unfinished runs leave the colour table whole: only decoding has to fail.
            if (d.what != "unfinished runs") {
                EXPECT_EQ(r.table, 0);
            }
        }
    }
}

TEST(DamagedDib, GoodSamplesGiveResults)
{
    // The sweep below is only as good as its samples: each must go through somewhere.
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.name);
        EXPECT_TRUE(sample.dib.Check());
        EXPECT_GT(ThroughEveryEntryPoint(sample.dib).pixels, 0);
    }
}

TEST(DamagedDib, MutationSweepRunsClean)
{
    // One generator serves all samples in turn, so adding or reordering samples changes the
    // mutants of those that follow. The trace names the mutation, which is enough to rebuild a
    // failing block without replaying the sequence.
    std::mt19937 rng(0xD1B5);
    const uint32_t boundaries[] = {0, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 1, 256, 0x10000};
    for (const Sample& sample : Samples()) {
        const QByteArray good = sample.dib.Bytes();
        // The upper end is size - 1, so a truncation drops at least one byte, and a draw of 0
        // gives an empty block.
        std::uniform_int_distribution<int> offset(0, int(good.size()) - 1);
        std::vector<std::pair<std::string, QByteArray>> mutants;
        for (int i = 0; i < 40; ++i) {
            const int at = offset(rng);
            mutants.push_back({"truncated to " + std::to_string(at), good.left(at)});
        }
        for (int i = 0; i < 150; ++i) {
            // Mostly the headers, where the damage matters.
            const int at = i % 3 ? int(rng() % 58) : offset(rng);
            // The range is 1 to 255; a zero would leave the byte as it was and waste the mutant.
            const char value = char(rng() % 255 + 1);
            QByteArray b = good;
            b[at] = char(b[at] ^ value);
            mutants.push_back({"byte " + std::to_string(at) + " xor " + std::to_string(uint8_t(value)), b});
        }
        // These are the 32-bit fields at fixed places in the headers; the 16-bit bit count has its
        // own loop below. Eight fields with seven values give 56 mutants, so a sample gets 40 +
        // 150 + 56 + 5 = 251.
        for (int field : {2, kBfOffBits, 14, kWidth, kHeight, 34, kClrUsed, 50}) {
            for (uint32_t v : boundaries) {
                QByteArray b = good;
                PutAt<uint32_t>(b, field, v);
                mutants.push_back({"field " + std::to_string(field) + " = " + std::to_string(v), b});
            }
        }
        for (uint16_t bits : {0, 2, 9, 48, 0xFFFF}) {
            QByteArray b = good;
            PutAt<uint16_t>(b, kBitCount, bits);
            mutants.push_back({"bit count " + std::to_string(bits), b});
        }
        for (const auto& [what, bytes] : mutants) {
            SCOPED_TRACE(sample.name + ": " + what);
            // The counts are ignored, because a mutant may still be a good picture, for instance
            // when only a pixel byte was flipped. What judges it are the checks inside the call
            // and the sanitizers.
            ThroughEveryEntryPoint(LxPackedDib(bytes));
        }
    }
}

} // namespace
