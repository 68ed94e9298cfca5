// Stored layouts keep printing the same symbols: barcodes of every protocol with Latin-1 data,
// as layouts saved before keep them, build modules whose digests were taken from the builders
// those layouts were made with. Only GS1 data whose parenthesised variable-length elements
// were run together changed: it now carries its separators.
#include "barcode/BcdObj.h"
#include "barcode/BcdPanel.h"
#include "layout/LxPanelList.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Rebuilds one barcode for each stored case and compares a short digest of the result with a
// recorded one. A case's settings are applied to a fresh object before its text is set, and then
// the built state, frame, modules and rows are fed to one hash in a fixed order. That order, the
// width of each value and the set of fields are part of the recorded digests, so changing any of
// them in the hashing invalidates the whole table even when the symbols are the same.
class BcdStoredSymbolTest : public testing::Test {
protected:
    static void TearDownTestSuite() { CLxPanelList::Instance().DeleteAll(); }
};

// Everything the drawing takes of a built symbol, hashed: the state, the frame, the module
// counts, the engine's modules and text, the module buffer of the series, the PDF417 blocks,
// the Aztec matrices and the GS1 DataBar and composite rows.
std::string SymbolDigest(const CBcdObj& obj)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Takes raw bytes without any length or separator; where sizes vary, the counts added beside
    // the data are what keep different shapes apart.
    const auto add = [&](const void* data, size_t size) {
        hash.addData(QByteArrayView(static_cast<const char*>(data), qsizetype(size)));
    };
    // Hashes the int as it lies in memory, so the digests depend on its size and byte order.
    const auto addInt = [&](int value) { add(&value, sizeof value); };
    addInt(obj.DataState());
    for (int v : {obj.m_rect.left, obj.m_rect.top, obj.m_rect.right, obj.m_rect.bottom})
        addInt(v);
    for (uint32_t count : obj.m_moduleCounts)
        addInt(int(count));
    const _BCDDATA& r = obj.EngineRecord();
    // The engine's record counts only for protocols up to 12; for the others it is left out, so
    // its contents can't affect their digests.
    if (r.protocol <= 12) {
        // Modules are packed eight to a byte and the count is rounded up: 95 modules take (95 + 7)
        // / 8 = 12 bytes. The limit keeps the read inside the array.
        add(r.modules, size_t((std::min<int>(r.moduleCount, _BCDDATA::MaxModules) + 7) / 8));
        add(r.text, std::min<size_t>(r.textLength, _BCDDATA::TextSize));
    }
    // The count goes in as it is, while the loop below stops at `kMaxSeries`. Each symbol adds its
    // whole buffer, blank modules included, one int a module.
    addInt(obj.m_nSymbolCount);
    for (int i = 0; i < std::min(obj.m_nSymbolCount, int(CBcdObj::kMaxSeries)); ++i)
        for (int y = 0; y < CBcdObj::kSymbolBytes / CBcdObj::kSymbolRowBytes; ++y)
            for (int x = 0; x < CBcdObj::kSymbolRowBytes * 8; ++x)
                addInt(obj.ModuleAt(i, x, y));
    // Rows and width precede the modules, so a block of 2 by 3 and one of 3 by 2 with the same
    // sequence of modules hash differently.
    for (const _PDFCELL& block : obj.m_pdfBlocks) {
        addInt(block.rows);
        addInt(block.width);
        for (int y = 0; y < block.rows; ++y)
            for (int x = 0; x < block.width; ++x)
                addInt(block.Dark(x, y));
    }
    addInt(obj.m_nAztecCount);
    // The Aztec matrices as the encoder gave them: the side, then a 16-bit word a module.
    const bool aztec = obj.Protocol() == LxBcd::Aztec && obj.m_nAztecCount > 0;
    // The condition is tested first because `at(0)` needs a symbol to exist; other protocols add a
    // 0 here.
    addInt(aztec ? obj.m_symbols.at(0).Width() : 0);
    for (int i = 0; aztec && i < obj.m_nAztecCount; ++i) {
        const BcdModuleMatrix& symbol = obj.m_symbols.at(size_t(i));
        for (int y = 0; y < symbol.Height(); ++y)
            for (int x = 0; x < symbol.Width(); ++x) {
                const uint16_t module = symbol.Get(x, y) ? 1 : 0;
                add(&module, sizeof module);
            }
    }
    hash.addData(obj.m_rss.rowBytes);
    for (const CBcdRssData& part : obj.m_gs1Composite.parts)
        hash.addData(part.rowBytes);
    // Keeps 16 hexadecimal digits, the first 8 of SHA-1's 20 bytes, which is the length of the
    // digests in the table.
    return hash.result().toHex().left(16).toStdString();
}

// `settings` may be null, which leaves the barcode as the test's common settings make it.
struct StoredCase {
    const char* name;
    int protocol;
    std::function<void(CBcdObj&)> settings;
    QString text;
    const char* digest;
};

}  // namespace

TEST_F(BcdStoredSymbolTest, LatinOneDataBuildsTheSymbolsItAlwaysBuilt)
{
    // The inner function captures `model` by value, as it is called long after the outer one has
    // returned.
    const auto dataBar = [](int model) { return [model](CBcdObj& o) { o.m_rss.Model = model, o.m_rss.Auto01 = 0; }; };
    const auto composite = [](int model) { return [model](CBcdObj& o) { o.m_gs1Composite.Model = model; }; };
    const StoredCase cases[] = {
        {"code39", 0, nullptr, "CARDENO-39", "5d3880885dab873a"},
        {"itf", 1, nullptr, "12345678", "ca3f4c46b9c9e06c"},
        {"upc-a", 2, nullptr, "03600029145", "b0f84c32f53c88ce"},
        {"upc-e", 3, nullptr, "123456", "525df3fa861c8bb4"},
        {"ean-13", 4, nullptr, "123456789012", "246f092178738cf3"},
        {"ean-8", 5, nullptr, "1234567", "e5eb1c251e392431"},
        {"codabar", 6, nullptr, "A123B", "af246f6a746a6b84"},
        {"code128 latin-1", 7, nullptr, QStringLiteral(u"Caf\u00E9 \u00FF 128"), "4f7a6edd9fe36340"},
        {"gs1-128 fixed elements", 8, nullptr, "(01)09501101530003(17)250101", "64a654602a477659"},
        {"gs1-128 one variable element last", 8, nullptr, "(01)09501101530003(10)AB12", "322f0acc9dcaaeda"},
        {"gs1-128 raw with fnc1", 8, nullptr, QStringLiteral(u"010950110153000310AB12\u00D121XYZ"), "2cfad259f4017b5a"},
        {"postnet", 9, nullptr, "123456789", "6a7e710ab5bde5fc"},
        {"isbn-5", 12, nullptr, "97801234567854321", "aad8dc91b21bcb4e"},
        {"databar omni", 18, dataBar(0), "0109501101530003", "b535902dcc53353e"},
        {"databar expanded one element", 18, dataBar(5), "(01)09501101530003", "c0b74c7028eb36c1"},
        {"databar expanded raw", 18, dataBar(5), "010950110153000310ABC", "6e3852435178b6f5"},
        {"pdf417 latin-1", 782, nullptr, QStringLiteral(u"PDF417 Stra\u00DFe \u00A9"), "68bb3dfa5097c5b1"},
        {"qr latin-1", 783, nullptr, QStringLiteral(u"QR caf\u00E9 \u00C5\u00E6\u00F8"), "2ea9e1ad0e802c1b"},
        {"qr series", 783, [](CBcdObj& o) { o.m_qrCode.JointFlag = 1, o.m_qrCode.JointData = 3; },
         QStringLiteral(u"A series of three QR Code symbols, M\u00FCller"), "63ace4b7028d49b7"},
        {"data matrix latin-1", 784, nullptr, QStringLiteral(u"DM001 \u00E9t\u00E9"), "a95381698c872a79"},
        {"data matrix gs1", 784, [](CBcdObj& o) { o.m_dataMatrix.Fnc = 1; }, "(01)09501101530003(17)250101",
         "353373a7a86fe5e3"},
        {"micro qr", 785, nullptr, "12345", "0b13a07eaf00c156"},
        {"maxicode latin-1", 787, nullptr, QStringLiteral(u"MaxiCode \u00E0 la carte"), "b9078128a45445c5"},
        {"composite databar", 788, composite(0), "09501101530003\r\n(17)250101", "52a40184e36f8cd6"},
        {"composite gs1-128 fixed", 788, composite(22), "(01)09501101530003\r\n(17)250101", "70e84e556127502a"},
        {"aztec latin-1", 789, nullptr, QStringLiteral(u"Aztec \u00C6gir \u00BD"), "c3f212ff222b526b"},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBcdObj obj(RECT(0, 0, 0, 0));
        obj.m_style.Protocol = c.protocol;
        obj.m_style.LengthAuto = 1;
        obj.m_style.Width = 2;
        // Applied after the common style values, so a case can override them, and before the text,
        // which has to come last.
        if (c.settings)
            c.settings(obj);
        obj.SetText(c.text, 0);
        // A state other than the protocol number means the symbol wasn't built. It is also part of
        // the digest, but checking it separately tells a failed build from a changed symbol.
        EXPECT_EQ(obj.DataState(), c.protocol);
        EXPECT_EQ(SymbolDigest(obj), c.digest);
    }
}
