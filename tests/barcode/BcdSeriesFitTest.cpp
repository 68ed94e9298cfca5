// Series fitted to the label: the count chosen for QR Code and Data Matrix, and the encodings
// spent choosing it.
#include "barcode/SeriesLabel.h"

#include "barcode/AztecSeries.h"
#include "barcode/BcdObj.h"
#include "barcode/LxCode2D.h"
#include "layout/LxDoc.h"
#include "layout/LxPanelList.h"
#include "platform/LxWorkProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

// Builds QR Code and Data Matrix series whose symbol count is fitted to a label, and checks the
// resulting state and count against recorded rows. For each row a text is generated, a label
// document is fetched or made for the row's extent, and the row's settings are applied to a fresh
// barcode before its text is set; state and count are read straight after. Two tests cover the
// counts chosen, one for each code, and a third reads the encoder counters around each build to
// bound the work. Documents are shared between the rows of a test and outlive the barcodes that
// refer to them.
class BcdSeriesFitTest : public testing::Test {
protected:
    // Runs once after the suite's last test, when the documents local to each test are already
    // gone.
    static void TearDownTestSuite() { CLxPanelList::Instance().DeleteAll(); }
};

// Adds up two running counters, so a single reading means little: take one before a build and one
// after, and use the difference.
int64_t Encodings()
{
    return LxWorkProbe::Read("LxCode2D.EncoderRuns") + LxWorkProbe::Read("AztecSeries.EncoderRuns");
}

// `length` characters of a kind: d digits, u capitals, l small letters, m digits then small
// letters, b blocks of 12 of each in turn, e small letters with every third an e-acute, j
// ideographs, @ small letters behind an "@". `salt` shifts them, so that no other test has
// made the same symbols.
QString SeriesText(char kind, int length, int salt = 0)
{
    // Each ideograph is one UTF-16 unit, so an index picks a whole character. The array also holds
    // a terminating zero as its sixth element, which `k % 5` never reaches.
    static const char16_t ideographs[] = u"\u65E5\u672C\u8A9E\u6587\u5B57";
    // Both helpers need `k` to be zero or more: the remainder of a negative number is negative and
    // would give a character below '0' or 'a'.
    const auto digit = [](int k) { return QLatin1Char(char('0' + k % 10)); };
    const auto letter = [](int k) { return QLatin1Char(char('a' + k % 26)); };
    QString text;
    for (int i = 0; i < length; ++i) {
        // Only the choice of digit or letter follows the salted `k`; the pattern of a kind follows
        // `i`, so a salt changes the characters but not where the digits, accents or "@" stand.
        // Salt 18 makes small letters start at "s", and salt 25 makes digits start at 5.
        const int k = i + salt;
        switch (kind) {
        case 'd': text += digit(k); break;
        case 'u': text += QLatin1Char(char('A' + k % 26)); break;
        case 'l': text += letter(k); break;
        // The half is rounded down: length 3 gives one digit and two letters, "0bc".
        case 'm': text += i < length / 2 ? digit(k) : letter(k); break;
        // Letters come first, and the cycle runs on through the blocks: length 17 gives
        // "abcdefghijkl23456".
        case 'b': text += (i / 12) % 2 ? digit(k) : letter(k); break;
        // The accent stands at positions 1, 4, 7 and so on, so a text of length 1 has none and
        // length 3 gives an "a", the e-acute and a "c".
        case 'e': text += i % 3 == 1 ? QChar(0xE9) : letter(k); break;
        case 'j': text += QChar(ideographs[k % 5]); break;
        case '@': text += i == 0 ? QLatin1Char('@') : letter(k); break;
        // An unknown kind adds nothing and returns an empty text, so a mistyped letter in a table
        // shows up as an unexpected state or count.
        default: break;
        }
    }
    return text;
}

// A QR Code or Data Matrix whose series is fitted to the document's label (no document: no
// label), built from the text.
std::unique_ptr<CBcdObj> FittedSeries(int protocol, CLxDoc* doc, const std::function<void(CBcdObj&)>& settings,
                                      const QString& text)
{
    auto obj = std::make_unique<CBcdObj>(RECT(0, 0, 0, 0));
    obj->m_style.Protocol = protocol;
    obj->m_style.Margin = 1;
    if (doc)
        obj->SetDocument(doc);
    // Both records are switched to a joined series with an automatic count, so the same helper
    // serves protocols 783 and 784.
    obj->m_qrCode.JointFlag = obj->m_dataMatrix.JointFlag = 1;
    obj->m_qrCode.JointAuto = obj->m_dataMatrix.JointAuto = 1;
    // Settings come after the defaults above and may override them. The test for an empty function
    // matters, as calling one throws.
    if (settings)
        settings(*obj);
    // The text goes in last because callers read the state and the count right after this function
    // returns: the document and all settings have to be in place by then.
    obj->SetText(text, 0);
    return obj;
}

// The label's extent 0 stands for no document.
class Labels {
public:
    // Returns a document that this object keeps owning. Rows with the same extent get the same
    // document, so a barcode must not change it in a way that later rows would notice.
    CLxDoc* Of(int extent)
    {
        if (extent == 0)
            return nullptr;
        // `operator[]` inserts an empty pointer for a new extent, and the reference stays valid
        // because map entries don't move; filling it below stores the document for later calls.
        std::unique_ptr<CLxDoc>& doc = m_docs[extent];
        if (!doc)
            doc = LabelOf(extent);
        return doc.get();
    }

private:
    // Owns the documents whose plain pointers the barcodes receive, so a `Labels` has to be
    // declared before the barcodes and outlive them.
    std::map<int, std::unique_ptr<CLxDoc>> m_docs;
};

}  // namespace

// The counts below were chosen by walking every count from 1 up and encoding each series
// whole; choosing them with fewer encodings must come to the same, also where larger counts
// do not always make smaller symbols (an automatic version, mixed or multi-byte text).
TEST_F(BcdSeriesFitTest, QrCodeChoosesTheCountsOfTheWalkOverEveryCount)
{
    struct Case {
        char text;
        int length;
        int version;  // 0 automatic
        int level;
        // The rows with model 0 expect state 255 and count 0, whatever their length and label.
        int model;  // 1 model 2; model 1 symbols make no series
        int cellSize;
        int extent;
        // The protocol number, 783, where a series was built, and 255 where none could be. A
        // version 1 symbol holds at most 25 capitals, so 16 of them hold 400 and the row of 600
        // capitals at version 1 expects 255.
        int state;
        // Is 0 exactly in the rows with state 255, otherwise from 1 to 16. With extent 0 there is
        // nothing to fit, and the built rows expect as many symbols as the text allows: 3 digits
        // give 3, 17 digits give 16.
        int count;
    };
    // One row a case, as recorded.
    // clang-format off
    const Case cases[] = {
        {'b', 17, 1, 3, 1, 5, 4000, 783, 4},
        {'b', 40, 10, 0, 1, 2, 1984, 783, 1},
        {'b', 40, 1, 3, 1, 2, 300, 783, 8},
        {'b', 40, 10, 0, 1, 5, 1000, 783, 16},
        {'b', 250, 0, 0, 1, 5, 1000, 783, 2},
        {'b', 250, 0, 0, 1, 2, 300, 783, 3},
        {'b', 250, 0, 3, 1, 5, 680, 783, 10},
        {'b', 600, 1, 3, 1, 2, 1000, 255, 0},
        {'b', 600, 10, 3, 1, 2, 1000, 783, 5},
        {'b', 600, 0, 0, 1, 2, 300, 783, 7},
        {'b', 1500, 10, 0, 1, 2, 1000, 783, 6},
        {'b', 1500, 10, 3, 1, 2, 1984, 783, 12},
        {'b', 4000, 0, 3, 1, 5, 1984, 783, 11},
        {'b', 4000, 10, 0, 1, 2, 1984, 783, 14},
        {'d', 3, 10, 3, 1, 2, 1984, 783, 1},
        {'d', 3, 40, 3, 1, 2, 0, 783, 3},
        {'d', 17, 0, 0, 1, 5, 0, 783, 16},
        {'d', 40, 1, 3, 1, 5, 680, 783, 4},
        {'d', 100, 1, 3, 1, 5, 1984, 783, 10},
        {'d', 250, 1, 0, 1, 2, 680, 783, 8},
        {'d', 600, 0, 3, 1, 5, 680, 783, 12},
        {'d', 1500, 10, 3, 1, 2, 1984, 783, 6},
        {'d', 1500, 0, 0, 1, 2, 300, 783, 9},
        {'d', 1500, 0, 3, 1, 5, 1000, 783, 11},
        {'d', 4000, 0, 0, 0, 2, 1000, 255, 0},
        {'d', 4000, 0, 3, 1, 2, 4000, 783, 2},
        {'d', 4000, 0, 3, 1, 5, 1984, 783, 5},
        {'d', 4000, 0, 3, 1, 2, 680, 783, 7},
        {'d', 4000, 10, 3, 1, 2, 1000, 783, 15},
        {'e', 17, 1, 3, 1, 2, 4000, 783, 4},
        {'e', 40, 1, 3, 1, 2, 300, 783, 8},
        {'e', 100, 1, 0, 1, 5, 1000, 783, 7},
        {'e', 250, 40, 0, 1, 5, 4000, 783, 1},
        {'e', 250, 10, 3, 1, 2, 680, 783, 3},
        {'e', 600, 0, 0, 1, 5, 680, 783, 12},
        {'e', 600, 40, 0, 1, 5, 150, 783, 16},
        {'e', 1500, 0, 3, 1, 2, 4000, 783, 2},
        {'e', 1500, 0, 3, 1, 5, 1984, 783, 5},
        {'e', 1500, 10, 0, 1, 2, 4000, 783, 6},
        {'e', 1500, 0, 0, 1, 5, 1000, 783, 10},
        {'e', 1500, 10, 3, 1, 2, 680, 783, 13},
        {'e', 4000, 10, 3, 1, 5, 1984, 255, 0},
        {'e', 4000, 10, 0, 1, 2, 1984, 783, 15},
        {'j', 3, 1, 3, 1, 5, 1000, 783, 3},
        {'j', 40, 1, 0, 1, 2, 1000, 783, 10},
        {'j', 100, 40, 3, 1, 5, 4000, 783, 1},
        {'j', 100, 10, 0, 1, 5, 4000, 783, 2},
        {'j', 100, 0, 0, 1, 2, 300, 783, 5},
        {'j', 100, 0, 0, 1, 5, 680, 783, 7},
        {'j', 100, 0, 3, 1, 5, 0, 783, 16},
        {'j', 250, 0, 0, 1, 2, 300, 783, 11},
        {'j', 250, 0, 3, 1, 5, 1000, 783, 13},
        {'j', 600, 1, 3, 1, 2, 0, 255, 0},
        {'j', 600, 0, 0, 1, 5, 1000, 783, 12},
        {'j', 1500, 0, 3, 1, 2, 4000, 783, 4},
        {'j', 1500, 0, 0, 1, 5, 1984, 783, 6},
        {'j', 1500, 0, 0, 1, 2, 680, 783, 8},
        {'j', 1500, 0, 3, 1, 5, 1984, 783, 14},
        {'j', 4000, 0, 0, 1, 2, 1000, 783, 9},
        {'l', 3, 40, 3, 1, 2, 150, 783, 3},
        {'l', 17, 1, 3, 1, 5, 1984, 783, 4},
        {'l', 40, 0, 0, 0, 2, 4000, 255, 0},
        {'l', 40, 1, 3, 1, 5, 4000, 783, 8},
        {'l', 100, 0, 0, 1, 5, 680, 783, 2},
        {'l', 100, 1, 0, 1, 2, 680, 783, 7},
        {'l', 250, 0, 0, 1, 5, 680, 783, 5},
        {'l', 250, 0, 3, 1, 5, 680, 783, 12},
        {'l', 600, 0, 3, 1, 2, 1984, 783, 1},
        {'l', 600, 10, 3, 1, 2, 4000, 783, 6},
        {'l', 600, 0, 3, 1, 5, 1000, 783, 10},
        {'l', 1500, 10, 3, 1, 2, 4000, 783, 13},
        {'l', 1500, 10, 3, 1, 2, 150, 783, 16},
        {'l', 4000, 10, 0, 1, 2, 680, 783, 15},
        {'m', 3, 10, 3, 1, 5, 1000, 783, 3},
        {'m', 40, 0, 0, 0, 2, 4000, 255, 0},
        {'m', 40, 0, 0, 1, 5, 4000, 783, 1},
        {'m', 40, 1, 3, 1, 5, 4000, 783, 8},
        {'m', 100, 1, 0, 1, 5, 1984, 783, 7},
        {'m', 250, 0, 0, 1, 5, 680, 783, 5},
        {'m', 600, 0, 0, 1, 5, 1000, 783, 4},
        {'m', 1500, 0, 0, 1, 5, 1984, 783, 2},
        {'m', 1500, 10, 0, 1, 2, 680, 783, 6},
        {'m', 1500, 0, 0, 1, 5, 1000, 783, 10},
        {'m', 1500, 10, 3, 1, 2, 1984, 783, 13},
        {'m', 1500, 10, 0, 1, 5, 0, 783, 16},
        {'m', 4000, 0, 3, 1, 5, 1984, 783, 12},
        {'m', 4000, 10, 0, 1, 5, 1984, 783, 15},
        {'u', 3, 1, 3, 1, 5, 300, 783, 3},
        {'u', 40, 1, 3, 1, 5, 680, 783, 6},
        {'u', 100, 1, 0, 1, 2, 1000, 783, 5},
        {'u', 100, 1, 3, 1, 2, 1984, 783, 15},
        {'u', 250, 0, 0, 1, 5, 680, 783, 4},
        {'u', 250, 1, 0, 1, 5, 4000, 783, 12},
        {'u', 250, 10, 3, 1, 5, 0, 783, 16},
        {'u', 600, 1, 0, 1, 2, 150, 255, 0},
        {'u', 600, 0, 3, 1, 5, 1000, 783, 7},
        {'u', 1500, 40, 0, 1, 5, 4000, 783, 1},
        {'u', 1500, 0, 0, 1, 2, 680, 783, 2},
        {'u', 1500, 10, 3, 1, 2, 4000, 783, 9},
        {'u', 1500, 0, 0, 1, 2, 300, 783, 14},
        {'u', 4000, 10, 0, 1, 2, 1984, 783, 11},
    };
    // clang-format on
    Labels labels;
    // The labels live outside the loop, so each extent's document is made once for the whole
    // table, while every row gets a barcode of its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.length << " version " << c.version << " level " << c.level
                                        << " model " << c.model << " cell " << c.cellSize << " extent " << c.extent);
        const auto qr = FittedSeries(
            783, labels.Of(c.extent),
            [&](CBcdObj& o) {
                // The table's 0 is no QR Code version, as these run from 1 to 40; it turns the
                // automatic choice on and leaves a valid 1 in `Version`.
                o.m_qrCode.VersionAuto = c.version == 0;
                o.m_qrCode.Version = c.version == 0 ? 1 : c.version;
                o.m_qrCode.Level = c.level;
                o.m_qrCode.Model = c.model;
                o.m_qrCode.CellSize = c.cellSize;
            },
            SeriesText(c.text, c.length));
        // Neither check stops the loop, so one run reports each row that differs, named by the
        // trace above.
        EXPECT_EQ(qr->DataState(), c.state);
        EXPECT_EQ(qr->m_nSymbolCount, c.count);
    }
}

TEST_F(BcdSeriesFitTest, DataMatrixChoosesTheCountsOfTheWalkOverEveryCount)
{
    struct Case {
        char text;
        int length;
        // The largest rectangle of the original Data Matrix sizes, 16 by 48, holds 49 data
        // codewords, so 16 of them hold 784. Letters take at least two codewords for three, about
        // 2000 for 3000 letters, which is why the rectangular rows of that length expect 255.
        int shape;   // 0 square, 1 rectangular
        // The rows with header 1 expect state 255 and count 0 at each length listed; the other
        // values also occur in rows that build a series.
        int header;  // 0 none, 1 FNC1, 2 macro 05, 3 macro 06, 4 every "@" removed
        bool vertical;
        int cellSize;
        int extent;
        int state;
        // As for QR Code, rows with extent 0 expect one symbol a character up to 16: 9 digits give
        // 9, 100 mixed characters give 16.
        int count;
    };
    // One row a case, as recorded.
    // clang-format off
    const Case cases[] = {
        {'@', 2, 0, 4, true, 5, 300, 784, 1},
        {'@', 3, 1, 1, true, 2, 4000, 255, 0},
        {'@', 9, 0, 2, false, 5, 150, 784, 8},
        {'@', 100, 1, 4, false, 5, 4000, 784, 2},
        {'@', 100, 0, 3, true, 5, 680, 784, 3},
        {'@', 100, 1, 3, false, 2, 150, 784, 10},
        {'@', 400, 0, 4, false, 2, 300, 784, 5},
        {'@', 400, 0, 3, false, 2, 300, 784, 6},
        {'@', 400, 1, 0, true, 2, 1984, 784, 7},
        {'@', 400, 1, 0, true, 5, 1000, 784, 11},
        {'@', 1500, 0, 4, true, 5, 300, 784, 16},
        {'@', 3000, 0, 3, true, 5, 1984, 784, 4},
        {'@', 3000, 0, 4, false, 5, 1000, 784, 15},
        {'d', 1, 1, 4, true, 2, 1000, 784, 1},
        {'d', 9, 0, 3, false, 2, 0, 784, 9},
        {'d', 100, 1, 1, false, 2, 1984, 255, 0},
        {'d', 100, 1, 4, true, 2, 1000, 784, 2},
        {'d', 100, 0, 0, true, 2, 150, 784, 13},
        {'d', 400, 1, 0, true, 2, 4000, 784, 5},
        {'d', 400, 1, 3, true, 2, 1984, 784, 6},
        {'d', 400, 0, 3, false, 5, 680, 784, 7},
        {'d', 400, 1, 4, true, 5, 1000, 784, 8},
        {'d', 1500, 0, 2, true, 2, 300, 784, 16},
        {'d', 3000, 0, 3, false, 5, 1984, 784, 3},
        {'d', 3000, 0, 4, false, 2, 680, 784, 4},
        {'d', 3000, 0, 4, true, 5, 1000, 784, 11},
        {'d', 3000, 0, 2, true, 5, 1000, 784, 12},
        {'e', 1, 0, 2, false, 2, 0, 784, 1},
        {'e', 2, 1, 4, true, 5, 0, 784, 2},
        {'e', 3, 1, 3, true, 2, 150, 784, 3},
        {'e', 9, 1, 3, false, 5, 300, 784, 9},
        {'e', 100, 1, 3, false, 2, 150, 784, 13},
        {'e', 400, 0, 2, true, 5, 1000, 784, 4},
        {'e', 400, 0, 0, false, 2, 300, 784, 8},
        {'e', 400, 1, 4, false, 2, 4000, 784, 10},
        {'e', 400, 0, 0, true, 5, 680, 784, 11},
        {'e', 400, 0, 3, true, 5, 680, 784, 14},
        {'e', 400, 1, 3, true, 2, 300, 784, 16},
        {'e', 1500, 0, 2, true, 5, 1000, 784, 12},
        {'e', 3000, 1, 4, false, 2, 680, 255, 0},
        {'e', 3000, 0, 0, true, 5, 1984, 784, 6},
        {'e', 3000, 0, 4, false, 2, 680, 784, 7},
        {'l', 1, 1, 2, true, 5, 4000, 784, 1},
        {'l', 3, 1, 3, false, 5, 0, 784, 3},
        {'l', 9, 0, 0, false, 2, 0, 784, 9},
        {'l', 100, 1, 3, false, 2, 680, 784, 2},
        {'l', 400, 0, 4, true, 2, 300, 784, 5},
        {'l', 400, 0, 3, true, 2, 300, 784, 6},
        {'l', 400, 1, 0, true, 5, 4000, 784, 7},
        {'l', 400, 1, 2, true, 2, 1984, 784, 8},
        {'l', 400, 0, 2, true, 5, 680, 784, 10},
        {'l', 1500, 0, 0, true, 2, 0, 784, 16},
        {'l', 3000, 1, 2, false, 5, 680, 255, 0},
        {'l', 3000, 0, 3, true, 5, 1984, 784, 4},
        {'l', 3000, 0, 0, true, 5, 1000, 784, 15},
        {'m', 2, 1, 3, false, 5, 0, 784, 2},
        {'m', 9, 1, 4, true, 5, 680, 784, 9},
        {'m', 30, 0, 3, false, 2, 4000, 784, 1},
        {'m', 100, 1, 3, true, 2, 0, 784, 16},
        {'m', 400, 0, 1, true, 5, 680, 255, 0},
        {'m', 400, 0, 3, false, 2, 300, 784, 6},
        {'m', 400, 1, 0, false, 5, 1984, 784, 7},
        {'m', 400, 1, 3, false, 5, 1984, 784, 8},
        {'m', 400, 0, 3, true, 5, 680, 784, 10},
        {'m', 1500, 0, 4, false, 2, 680, 784, 3},
        {'m', 3000, 0, 0, false, 5, 1984, 784, 4},
        {'m', 3000, 0, 4, false, 2, 680, 784, 5},
        {'m', 3000, 0, 0, true, 5, 1000, 784, 15},
        // Stacked, rectangles 18, 32 and 26 modules wide: a larger count may make wider symbols.
        {'l', 30, 1, 0, true, 5, 680, 784, 2},
        {'l', 100, 1, 0, true, 5, 680, 784, 7},
    };
    // clang-format on
    Labels labels;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.length << " shape " << c.shape << " header " << c.header
                                        << " vertical " << c.vertical << " cell " << c.cellSize << " extent "
                                        << c.extent);
        const auto dm = FittedSeries(
            784, labels.Of(c.extent),
            [&](CBcdObj& o) {
                CBcdDataMatrixData& r = o.m_dataMatrix;
                r.Model = c.shape;
                r.CellSize = c.cellSize;
                r.JointVert = c.vertical;
                r.Fnc = c.header == 1;
                // Header 2 becomes 1 and header 3 becomes 2; the rest give 0. A row therefore
                // never combines a macro with FNC1 or with the removal of "@".
                r.Macro = c.header == 2 ? 1 : c.header == 3 ? 2 : 0;
                // Other rows keep the barcode's own separator settings. For kind '@' and length 2
                // the text is "@b", so only "b" is left to encode and the row expects 1 symbol.
                if (c.header == 4) {
                    r.SeparateFlag = 1;
                    r.SeparateKind = 0x20;
                    r.SeparateChar = QStringLiteral("@");
                }
            },
            SeriesText(c.text, c.length));
        EXPECT_EQ(dm->DataState(), c.state);
        EXPECT_EQ(dm->m_nSymbolCount, c.count);
    }
}

TEST_F(BcdSeriesFitTest, ChoosingTheCountEncodesFewSymbols)
{
    // Counting encodings needs symbols no other test made: the texts are salted.
    struct Case {
        const char* what;
        char text;
        int length;
        int version;  // 0 automatic
        int cellSize;
        int extent;
        int count;
        // For the automatic version, 11 first symbols and the other 10 of the chosen series make
        // 21, so encoding even one of them again breaks the bound. For version 40 the series
        // itself takes 16 of the 20, which leaves 4 for trials.
        int most;  // encodings at most; walking every count whole took 1 + 2 + ... + count
    };
    // clang-format off
    const Case cases[] = {
        // Version 40 on a 24 mm tape (512 less the margins): no count fits, so the series is
        // the largest that encodes, 16 symbols of 2 letters (the walk: 136 encodings).
        {"version 40 on a tape", 'l', 32, 40, 4, 512, 16, 20},
        // The first symbol of each count, then the series that fits (the walk: 66).
        {"automatic version", 'd', 4000, 0, 5, 1000, 11, 21},
    };
    // clang-format on
    Labels labels;
    // Raised by 7 before each use, so the two rows get 18 and 25. A multiple of 10 would leave a
    // digit text as it is unsalted, and a multiple of 26 a letter text, so check this when adding
    // rows: the seventh would get 60.
    int salt = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Nothing else that encodes may come between this reading and the one after the build, or
        // it would be charged to the row.
        const int64_t before = Encodings();
        const auto qr = FittedSeries(
            783, labels.Of(c.extent),
            [&](CBcdObj& o) {
                o.m_qrCode.VersionAuto = c.version == 0;
                o.m_qrCode.Version = c.version == 0 ? 1 : c.version;
                o.m_qrCode.Level = 0;
                o.m_qrCode.CellSize = c.cellSize;
            },
            SeriesText(c.text, c.length, salt += 7));
        const int64_t encodings = Encodings() - before;
        // Stops the test here, since a build that gave up early could spend few encodings and pass
        // the bound below without having chosen a count.
        ASSERT_EQ(qr->DataState(), 783);
        EXPECT_EQ(qr->m_nSymbolCount, c.count);
        EXPECT_LE(encodings, c.most);
    }
}
