// The linear engine given records no build makes: every call answers, and none reads or writes
// outside the record or the data check's buffer (the test program runs under AddressSanitizer).
#include "LinearEngineSupport.h"

#include "barcode/BcdEngineAbi.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <random>

namespace {

// A valid request, then changed by the case.
std::unique_ptr<_BCDDATA> HardeningRecord(const std::function<void(_BCDDATA&)>& change)
{
    // A heap block of exactly the record's size lets AddressSanitizer report an access just past
    // its end.
    auto record = std::make_unique<_BCDDATA>();
    std::memset(record.get(), 0, sizeof(_BCDDATA));
    record->protocol = 0;
    // Seven bytes are the six characters and their zero; the length word counts the characters
    // only. A case that alters one of them has to keep the other in step, unless the mismatch is
    // what it tests.
    std::memcpy(record->data, "CODE39", 7);
    record->dataLength = 6;
    change(*record);
    return record;
}

void ExpectAnswerInBounds(const _BCDDATA& record, int answer)
{
    // The assertions here leave this function only, and the caller goes on. The two limits come
    // before the loops because those use moduleCount as an index into modules.
    ASSERT_TRUE(answer == 0 || answer == 1) << answer;
    ASSERT_LE(record.moduleCount, _BCDDATA::MaxModules);
    ASSERT_LE(record.textLength, _BCDDATA::TextSize);
    // For a refusal only the count has to be zero; the module bytes are not looked at.
    if (answer == 0) {
        EXPECT_EQ(record.moduleCount, 0);
        return;
    }
    EXPECT_GT(record.moduleCount, 0);
    // Nothing is set past the last module.
    for (int x = record.moduleCount; x < (record.moduleCount + 7) / 8 * 8; ++x)
        EXPECT_EQ((record.modules[x >> 3] >> (x & 7)) & 1, 0);
    // With 13 modules the loop above covers bits 13 to 15 of byte 1, and this one every byte from
    // 2 on. Records that start out random thereby prove that the engine clears old contents.
    for (int i = (record.moduleCount + 7) / 8; i < _BCDDATA::ModuleBytes; ++i)
        ASSERT_EQ(record.modules[i], 0) << i;
}

}  // namespace

TEST(LinearEngineHardening, RecordsOutsideTheContractAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(_BCDDATA&)> change;
    };
    // Text and length word are set separately so that they can contradict each other. A count of
    // DataSize fills the array and leaves no room for the zero.
    auto fill = [](_BCDDATA& r, int count, uint16_t length) {
        std::memset(r.data, 'A', size_t(count));
        if (count < _BCDDATA::DataSize)
            r.data[count] = 0;
        r.dataLength = length;
    };
    // Each case spoils the valid Code 39 record in the way its name says. The last one replaces
    // six characters with six others, so the length still fits and only the characters can be the
    // cause.
    const std::vector<Case> cases = {
        // 511 bytes are more than the library takes: a symbol is never cut shorter.
        {"Code 39 of 511 bytes", [&](_BCDDATA& r) { fill(r, 511, 511); }},
        {"Code 128 of 511 bytes", [&](_BCDDATA& r) { r.protocol = 7, fill(r, 511, 511); }},
        {"length word 512", [&](_BCDDATA& r) { fill(r, 511, 512); }},
        {"length word 65535", [&](_BCDDATA& r) { fill(r, 511, 65535); }},
        {"data without its zero", [&](_BCDDATA& r) { fill(r, 512, 511); }},
        {"a zero before the length word", [&](_BCDDATA& r) { fill(r, 3, 6); }},
        {"pass word 3", [](_BCDDATA& r) { r.pass = 3; }},
        {"pass word 0xFFFF", [](_BCDDATA& r) { r.pass = 0xFFFF; }},
        {"ratio word 3", [](_BCDDATA& r) { r.ratio = 3; }},
        {"protocol 10", [](_BCDDATA& r) { r.protocol = 10; }},
        {"protocol 785", [](_BCDDATA& r) { r.protocol = 785; }},
        {"protocol 0xFFFF", [](_BCDDATA& r) { r.protocol = 0xFFFF; }},
        {"characters zint refuses", [](_BCDDATA& r) { std::memcpy(r.data, "code@9", 7); }},
    };
    // The unchanged record must be built first; otherwise the refusals below could have a cause
    // other than the change.
    ASSERT_EQ(BuildEngine().GetBarcode(HardeningRecord([](_BCDDATA&) {}).get()), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = HardeningRecord(c.change);
        const int answer = BuildEngine().GetBarcode(record.get());
        EXPECT_EQ(answer, 0);
        ExpectAnswerInBounds(*record, answer);
        EXPECT_GT(record->textLength, 0);  // the reason
    }
    EXPECT_EQ(BuildEngine().GetBarcode(nullptr), 0);
}

TEST(LinearEngineHardening, SeededRandomRecordsAllAnswerInBounds)
{
    // The fixed seed repeats the same records on every run, so a failing round can be reproduced
    // from its number.
    std::mt19937 random(6402);
    auto below = [&](int n) { return int(random() % unsigned(n)); };
    const int protocols[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 785};
    const char pool[] = "0123456789ABCDabcd-$:/.+()% *\xD1\xE9\x01";
    int built = 0;
    for (int round = 0; round < 3000; ++round) {
        auto record = std::make_unique<_BCDDATA>();
        auto* bytes = reinterpret_cast<uint8_t*>(record.get());
        // Random bytes also fill the output fields, so a count or text length the engine fails to
        // set is likely to break the bounds check.
        for (size_t i = 0; i < sizeof(_BCDDATA); ++i)
            bytes[i] = uint8_t(random());
        // Mostly plausible requests, so that many get as far as zint.
        if (below(8) != 0) {
            record->protocol = uint16_t(protocols[below(int(std::size(protocols)))] | (below(4) == 0 ? 0x80 : 0));
            // One record in ten gets an arbitrary 16-bit word; the others stay within 0 to 2, the
            // accepted range.
            record->pass = uint16_t(below(10) == 0 ? random() : unsigned(below(3)));
            record->ratio = uint16_t(below(10) == 0 ? random() : unsigned(below(3)));
            // A quarter of the lengths run up to 599, beyond the data array. The copy stops at
            // DataSize, but the length word below can still claim the full number.
            const int length = below(4) == 0 ? below(600) : below(20);
            for (int i = 0; i < std::min(length, _BCDDATA::DataSize); ++i)
                record->data[i] = pool[below(int(sizeof pool) - 1)];
            // One time in ten the terminating zero is left out, and whatever random byte was there
            // follows the text.
            if (length < _BCDDATA::DataSize && below(10) != 0)
                record->data[length] = 0;
            record->dataLength = uint16_t(below(10) == 0 ? random() : unsigned(length));
        }
        const int answer = BuildEngine().GetBarcode(record.get());
        SCOPED_TRACE(testing::Message() << "round " << round);
        ExpectAnswerInBounds(*record, answer);
        // The answer was just held to 0 or 1, so the sum counts the symbols built.
        built += answer;
    }
    EXPECT_GT(built, 100);  // the run reached zint and the widening, not only the guards
}

TEST(LinearEngineHardening, DataCheckWritesNoMoreThanTheDatasLength)
{
    // The entry point itself, with a buffer of exactly the size the program gives.
    const QByteArray path =
        QFile::encodeName(QDir(QStringLiteral(LXBCD_ENGINE_DIR)).filePath(LxBarcodeEngine::FileName()));
    // RTLD_NOW resolves the library's symbols at once, so an unresolved one shows up as a null
    // handle here and not in the middle of the rounds.
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    auto checkData = reinterpret_cast<BcdCheckDataFn>(dlsym(handle, BcdEngineAbi::CheckData));
    ASSERT_NE(checkData, nullptr);
    std::mt19937 random(6403);
    const char pool[] = "0123456789ABCDabcd-$:/.+()% *\xD1\xE9\x01";
    for (int round = 0; round < 3000; ++round) {
        const int length = int(random() % 40);
        std::string data;
        for (int i = 0; i < length; ++i)
            data += pool[random() % (sizeof pool - 1)];
        const int protocol = int(random() % 14);
        // The pool has no zero byte, so length is also what strlen finds in the data. The buffer
        // has room for that and the terminator, and one byte more is an overflow AddressSanitizer
        // reports. It starts zeroed, so an answer that writes nothing reads as empty text.
        auto out = std::make_unique<char[]>(size_t(length) + 1);
        const int answer = checkData(protocol, data.c_str(), out.get(), 0, 0);
        ASSERT_TRUE(answer == 0 || answer == 1);
        EXPECT_LE(std::strlen(out.get()), size_t(length));
    }
    EXPECT_EQ(checkData(0, nullptr, nullptr, 0, 0), 0);
    // Closing comes last because checkData points into the library.
    dlclose(handle);
}
