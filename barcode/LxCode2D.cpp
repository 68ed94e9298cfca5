/*
 * Encodes matrix symbols, GS1 DataBar and GS1 Composite with zint and turns its module matrix into
 * packed rows or cell lists. Settings and input are stored first; Encode then writes them out as a
 * request, charges the layout's budget and takes the answer from the shared cache or builds it. To
 * build one, EncodeSymbol checks the series, cuts out this symbol's share of the input and hands
 * it to the type's encoder, which sets zint's options and calls RunZint. The outcome, including
 * the reason of a failure, is kept in m_result, so results are read after Encode.
 */
#include "LxCode2D.h"

#include "BcdSymbolCache.h"
#include "LxCellList.h"
#include "LxGs1ElementString.h"
#include "layout/files/LxSymbolBudget.h"
#include "platform/LxCodePage.h"
#include "platform/LxWorkProbe.h"

#include <QList>

#include <zint.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// A MaxiCode symbol's places: 33 rows of 30 hexagons.
constexpr qint64 kMaxiCodeModules = 33 * 30;

using Code2dZintPtr = std::unique_ptr<zint_symbol, void (*)(zint_symbol*)>;

// The pointer owns the zint symbol and deletes it on every way out of an encoder. It is null when
// zint could not allocate one, so callers test it before setting options.
Code2dZintPtr Code2dNewSymbol(int symbology)
{
    Code2dZintPtr symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (symbol)
        symbol->symbology = symbology;
    return symbol;
}

// zint packs eight modules to a byte, lowest bit first: column 10 is bit 2 of byte 1.
bool Code2dModule(const zint_symbol& symbol, int row, int x)
{
    return ((symbol.encoded_data[row][x >> 3] >> (x & 7)) & 1) != 0;
}

// Rows [first, last) and columns [from, to) of the symbol as a cell list.
QByteArray Code2dCellList(const zint_symbol& symbol, int first, int last, int from, int to)
{
    std::vector<LxCellList::Row> rows;
    for (int row = first; row < last; ++row) {
        // A range whose end lies before its start gives rows without modules instead of a negative
        // length turned into a huge size.
        LxCellList::Row& modules = rows.emplace_back(size_t(std::max(0, to - from)));
        for (int x = from; x < to; ++x)
            modules[size_t(x - from)] = Code2dModule(symbol, row, x);
    }
    return LxCellList::Make(rows);
}

// Rows [first, last) and columns [from, to) packed least significant bit first.
QByteArray Code2dPackedRows(const zint_symbol& symbol, int first, int last, int from, int to)
{
    // Each row starts on a fresh byte, so 21 columns take (21 + 7) / 8 = 3 bytes and the last bits
    // stay 0.
    const int stride = (to - from + 7) / 8;
    QByteArray out(qsizetype(last - first) * stride, '\0');
    for (int row = first; row < last; ++row)
        for (int x = from; x < to; ++x)
            if (Code2dModule(symbol, row, x))
                out[qsizetype(row - first) * stride + (x - from) / 8] |= char(1 << ((x - from) % 8));
    return out;
}

constexpr int kCode2dUtf8 = 65001;
constexpr int kCode2dEciUtf8 = 26;

// Length of the unit that starts at `pos`: a double-byte character, a UTF-8 sequence or an
// "@" mark stays whole.
int Code2dUnitLength(QByteArrayView data, qsizetype pos, int codePage)
{
    const auto byte = static_cast<unsigned char>(data[pos]);
    // The lead byte is followed by up to three continuation bytes (10xxxxxx). A sequence cut off
    // by the end of the data or by another byte counts as a shorter unit, so the walk over the
    // input still advances.
    if (codePage == kCode2dUtf8 && byte >= 0xC0) {
        qsizetype n = 1;
        while (pos + n < data.size() && (static_cast<unsigned char>(data[pos + n]) & 0xC0) == 0x80 && n < 4)
            ++n;
        return int(n);
    }
    // A lead byte or "@" that is the very last byte has no partner and falls through to length 1.
    if (pos + 1 < data.size() && (byte == '@' || LxCodePage::IsLeadByte(codePage, byte)))
        return 2;
    return 1;
}

// How many requests were encoded anew.
LxWorkProbe g_encoderRuns("LxCode2D.EncoderRuns");

}  // namespace

// The cache is built at first use and shared by all LxCode2D objects. With its bound of 16 MiB, an
// answer above 4 MiB is not kept, since Keep refuses more than a quarter.
BcdSymbolCache<LxCode2D::Result>& LxCode2D::KeptAnswers()
{
    // Far more than the symbols of any label, a small part of the memory a layout may take.
    constexpr qsizetype keptBytes = qsizetype(16) << 20;
    static BcdSymbolCache<Result> kept(keptBytes);
    return kept;
}

// An unknown type replaces the earlier one with -1, which EncodeSymbol refuses; the previous
// symbol type does not stay in force after a failed call.
bool LxCode2D::SetSymbolType(int type)
{
    const bool known = type == qrCode || (type >= maxiCode && type <= gs1DataBar);
    m_type = known ? type : -1;
    return known;
}

// The bytes are copied, so the caller's data need not outlive the call.
bool LxCode2D::SetInputBytes(QByteArrayView bytes)
{
    m_input = bytes.toByteArray();
    return true;
}

// The incoming count is not read, so the buffer must hold the whole output; call with a null
// buffer first to learn its size. True means that a symbol exists, since a failed encoding leaves
// the width at 0.
bool LxCode2D::GetOutputBits(unsigned char* buffer, int& count) const
{
    count = int(m_result.output.size());
    if (buffer && count > 0)
        std::memcpy(buffer, m_result.output.constData(), size_t(count));
    return m_result.width > 0;
}

void LxCode2D::Encode()
{
    const QByteArray request = Request();
    const auto findOrEncode = [this, &request]() -> std::optional<qint64> {
        // Failures are kept like successes, so a request that was refused once brings back its
        // error without running zint again.
        if (const std::shared_ptr<const Result> kept = KeptAnswers().Find(request)) {
            m_result = *kept;
        } else {
            EncodeAnew();
            g_encoderRuns.Add();
            // An estimate of the answer's memory for the cache's bound; text and error are counted
            // at two bytes a character.
            const qsizetype bytes = qsizetype(sizeof(Result)) + m_result.output.size() +
                                    qsizetype(sizeof(QChar)) * (m_result.text.size() + m_result.error.size());
            KeptAnswers().Keep(request, std::make_shared<const Result>(m_result), bytes);
        }
        // A symbol answers its module count, a failed encoding nothing at all, which keeps the two
        // apart for the budget.
        return m_result.width > 0 ? std::optional<qint64>(Modules()) : std::nullopt;
    };
    // LeastModules comes from settings and input length alone, before anything is encoded, while
    // the callback delivers the real count. RefuseOverBudget changes this object's result but not
    // the cache, so the request can still be answered when there is budget again.
    if (!LxSymbolBudget::ChargeSymbol(request, LeastModules(), findOrEncode))
        RefuseOverBudget();
}

// The product is formed in 64 bits. A MaxiCode place counts kHexagonCost times, matching the
// estimate in LeastModules.
qint64 LxCode2D::Modules() const
{
    const qint64 modules = qint64(m_result.width) * m_result.height;
    return m_type == maxiCode ? modules * LxSymbolBudget::kHexagonCost : modules;
}

// Works out a lower estimate before the settings have been checked, hence the guard against a
// count of 0. For 1000 bytes in a series of two, the share is 3 * 1000 / 2 = 1500 modules.
qint64 LxCode2D::LeastModules() const
{
    // Each symbol of a series holds its share of the input, every input byte at least three
    // modules' worth (digits are the densest data of every symbology here).
    const qint64 share = 3 * m_input.size() / std::max(1, m_count);
    switch (m_type) {
    case qrCode: {
        // A chosen version fixes the side: version 7 gives 17 + 4 * 7 = 45, Micro QR version 4
        // gives 9 + 2 * 4 = 17. Automatic choice counts the smallest size, 21 or 11.
        const qint64 side = m_qrModel == 3 ? (m_qrVersion > 0 ? 9 + 2 * m_qrVersion : 11)
                                           : (m_qrVersion > 0 ? 17 + 4 * m_qrVersion : 21);
        return std::max(side * side, share);
    }
    case dataMatrix: return std::max<qint64>(100, share);
    // Ten rows of five columns count at least 10 * (17 * 5 + 35) = 1200 modules. MicroPDF417, or a
    // size left automatic in either direction, has only the data's share to go by.
    case pdf417:
        // Forced rows and columns make the symbol that size, whatever its data; a row has its
        // start and stop patterns (and row indicators unless truncated) beside the columns.
        if (m_pdfKind != 3 && m_pdfRows > 0 && m_pdfColumns > 0)
            return std::max<qint64>(qint64(m_pdfRows) * (17 * m_pdfColumns + 35), share);
        return share;
    case maxiCode: return qint64(kMaxiCodeModules) * LxSymbolBudget::kHexagonCost;
    // DataBar, composite and unknown types claim nothing beforehand; their size shows only in the
    // callback's answer.
    default: return 0;
    }
}

void LxCode2D::RefuseOverBudget()
{
    m_result = Result();
    m_result.error = QStringLiteral("the layout's barcode budget is spent");
}

// Every setting the encoders read has to be in this list, as one left out would let two different
// symbols share a kept answer. A new setting must be added here too. The fields have a fixed order
// and width, and the input carries its length.
QByteArray LxCode2D::Request() const
{
    // The ANSI code page stands in for code page 0.
    QByteArray request;
    for (const int field :
         {m_type, m_qrModel, m_qrLevel, m_qrVersion, m_codePage, LxCodePage::Ansi(), m_pdfKind, m_pdfEcc, m_pdfColumns,
          m_pdfRows, m_maxiMode, m_dmShape, m_compositeKind, m_dataBarKind, m_segments, m_count, m_index})
        BcdSymbolCache<Result>::Append(request, int32_t(field));
    BcdSymbolCache<Result>::Append(request, QByteArrayView(m_input));
    return request;
}

// Starts from a blank result so that nothing of an earlier symbol survives. A failure drops sizes,
// output and text but keeps the message, zint's answer and the check digit flag for the caller.
void LxCode2D::EncodeAnew()
{
    m_result = Result();
    if (!EncodeSymbol()) {
        m_result.width = 0;
        m_result.height = 0;
        m_result.output.clear();
        m_result.text.clear();
        // BuildCompositePart tells failure by a non-zero composite error, so a refusal made here,
        // before zint gave an answer, becomes 1.
        if (m_type == gs1Composite)
            m_result.compositeError = m_result.zintAnswer != 0 ? m_result.zintAnswer : 1;
    }
}

// Returns false so that a check can record its reason and leave the encoder in one statement.
bool LxCode2D::Fail(const QString& message)
{
    m_result.error = message;
    return false;
}

// zint's number is kept beside its message because EncodeAnew passes it on as the composite error.
bool LxCode2D::FailFromZint(const zint_symbol& symbol, int answer)
{
    m_result.zintAnswer = answer;
    return Fail(QStringLiteral("zint %1: %2").arg(answer).arg(QString::fromUtf8(symbol.errtxt)));
}

// QR Code forms a series only as model 2; its other models, DataBar and composite symbols stand
// alone. EncodeSymbol refuses a larger count.
int LxCode2D::SeriesLimit() const
{
    switch (m_type) {
    case qrCode: return m_qrModel == 2 ? 16 : 1;
    case dataMatrix: return 16;
    case maxiCode: return 8;
    case pdf417: return 99;
    default: return 1;
    }
}

// Bytes at the input's start that speak for the whole series: a Data Matrix header mark, or
// MaxiCode's primary message up to the third comma.
int LxCode2D::LeadLength() const
{
    if (m_type == dataMatrix && m_input.size() >= 2 && m_input[0] == '@' && QByteArrayView("156@").contains(m_input[1]))
        return 2;
    // For "12345,840,001,HELLO" the third comma is at 13, so the lead is 14 bytes long. Fewer than
    // three commas give 0, which EncodeMaxiCode reports as a missing primary message.
    if (m_type == maxiCode && m_maxiMode >= 1 && m_maxiMode <= 2) {
        qsizetype comma = -1;
        // The search must stop at the first missing comma: going on from -1 would start again at
        // the front and count the same commas twice.
        for (int field = 0; field < 3 && (field == 0 || comma >= 0); ++field)
            comma = m_input.indexOf(',', comma + 1);
        return comma < 0 ? 0 : int(comma + 1);
    }
    return 0;
}

// Every position of the input where a part of a series may begin.
std::vector<int> LxCode2D::SeriesUnits() const
{
    const int codePage = m_codePage != 0 ? m_codePage : LxCodePage::Ansi();
    std::vector<int> units{0};
    // The lead and the unit after it stay in the first part.
    qsizetype pos = LeadLength();
    pos += pos < m_input.size() ? Code2dUnitLength(m_input, pos, codePage) : 0;
    // For the Data Matrix input "@1ABC" the units are 0, 3 and 4: the mark stays with "A", so the
    // first symbol has data of its own and at most three symbols are possible.
    for (; pos < m_input.size(); pos += Code2dUnitLength(m_input, pos, codePage))
        units.push_back(int(pos));
    return units;
}

// SplitSeries needs one unit for each symbol, so short data lowers the type's limit. Empty input
// still gives 1, as position 0 is in the list.
int LxCode2D::MostSeriesCount() const
{
    return std::min(SeriesLimit(), int(SeriesUnits().size()));
}

// Cuts the input into m_count parts of nearly equal length at unit boundaries; bounds gets
// m_count + 1 positions.
bool LxCode2D::SplitSeries(std::vector<int>& bounds) const
{
    const std::vector<int> units = SeriesUnits();
    if (int(units.size()) < m_count)
        return false;
    const int length = int(m_input.size());
    bounds.assign(1, 0);
    size_t next = 1;  // first unit a later part may start at
    for (int k = 1; k < m_count; ++k) {
        // The ideal cut is k parts of the length, rounded to the nearest byte: 10 bytes in three
        // parts aim at 3 and 7.
        const int ideal = int((qint64(length) * k + m_count / 2) / m_count);
        // Leave one unit for each part still to come.
        const size_t last = units.size() - size_t(m_count - k);
        // With five units and three parts, the first cut may use units 1 to 3, leaving unit 4 for
        // the second. On a tie the earlier unit stays, because a later one must be strictly
        // nearer.
        size_t best = next;
        for (size_t u = next; u <= last; ++u)
            if (std::abs(units[u] - ideal) < std::abs(units[best] - ideal))
                best = u;
        bounds.push_back(units[best]);
        // The next cut lies behind this one, so the positions rise and no part is empty.
        next = best + 1;
    }
    bounds.push_back(length);
    return true;
}

// The order of the checks matters: SplitSeries needs a count of at least 1, and the 1-based index
// must lie within the count before it picks its two bounds.
bool LxCode2D::EncodeSymbol()
{
    if (m_type < 0)
        return Fail(QStringLiteral("no symbol type"));
    if (m_input.isEmpty())
        return Fail(QStringLiteral("no input data"));
    if (m_count < 1 || m_count > SeriesLimit())
        return Fail(QStringLiteral("series of %1 symbols, at most %2").arg(m_count).arg(SeriesLimit()));
    if (m_index < 1 || m_index > m_count)
        return Fail(QStringLiteral("symbol %1 of a series of %2").arg(m_index).arg(m_count));
    std::vector<int> bounds;
    if (!SplitSeries(bounds))
        return Fail(QStringLiteral("%1 bytes cannot make %2 symbols").arg(m_input.size()).arg(m_count));
    // These positions count from the start of the whole input. They are set before the encoders
    // run because Data Matrix and MaxiCode recognise the first part by a start of 0.
    m_result.consumedStart = bounds[size_t(m_index - 1)];
    m_result.consumedEnd = bounds[size_t(m_index)];
    const QByteArrayView part =
        QByteArrayView(m_input).sliced(m_result.consumedStart, m_result.consumedEnd - m_result.consumedStart);
    switch (m_type) {
    case qrCode: return EncodeQr(part);
    case dataMatrix: return EncodeDataMatrix(part);
    case pdf417: return EncodePdf417(part);
    case maxiCode: return EncodeMaxiCode(part);
    case gs1DataBar: return EncodeDataBar(part);
    case gs1Composite: return EncodeComposite(part);
    default: return Fail(QStringLiteral("no symbol type"));
    }
}

// The one way to zint for all encoders, which set symbology, options and input mode beforehand. On
// true the symbol holds a matrix that fits zint's own arrays; on false m_result has the reason.
bool LxCode2D::RunZint(zint_symbol& symbol, QByteArrayView data)
{
    if (data.isEmpty())
        return Fail(QStringLiteral("no data for the symbol"));
    if (data.size() > ZINT_MAX_DATA_LEN)
        return Fail(QStringLiteral("%1 bytes are too many for the symbol").arg(data.size()));
    // A single symbol leaves the series fields untouched, as a count would ask zint for structured
    // append.
    if (m_count > 1) {
        symbol.structapp.count = m_count;
        symbol.structapp.index = m_index;
    }
    // Only bracketed data can be tested here. Encoders that pass plain digits, or a linear part in
    // `primary`, make this check themselves.
    if (symbol.input_mode == GS1_MODE && !CheckGs1Digits(data))
        return false;
    const int answer = ZBarcode_Encode(&symbol, reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    // Answers below ZINT_ERROR are warnings that come with a finished symbol; apart from the GS1
    // case below they are accepted.
    if (answer >= ZINT_ERROR)
        return FailFromZint(symbol, answer);
    // zint gives every other fault of GS1 data (a date that does not exist, a wrong length)
    // this warning and builds the symbol anyway, with other data than was meant.
    if (answer == ZINT_WARN_NONCOMPLIANT && symbol.input_mode == GS1_MODE)
        return FailFromZint(symbol, answer);
    // zint 2.11 writes a human-readable text longer than its 127 bytes over rows, width and
    // the pattern and still reports success: nothing of such a symbol is trusted.
    constexpr int zintRows = int(sizeof zint_symbol::encoded_data / sizeof zint_symbol::encoded_data[0]);
    constexpr int zintWidth = int(sizeof zint_symbol::encoded_data[0]) * 8;
    // A text without a closing zero shows that zint wrote past its end. The sizes are compared
    // with the dimensions of zint's matrix so that reading the modules stays inside it.
    if (std::memchr(symbol.text, 0, sizeof symbol.text) == nullptr || symbol.rows > zintRows ||
        symbol.width > zintWidth)
        return Fail(QStringLiteral("zint made no usable symbol of the data"));
    if (symbol.width <= 0 || symbol.rows <= 0)
        return Fail(QStringLiteral("zint made an empty symbol"));
    return true;
}

// Expects the form "[01]..." with the identifiers in brackets. The flag set here lets
// BuildCompositePart's caller tell a wrong check digit from other faults.
bool LxCode2D::CheckGs1Digits(QByteArrayView bracketed)
{
    if (LxGs1ElementString::CheckDigitsAgree(bracketed))
        return true;
    m_result.wrongCheckDigit = true;
    return Fail(QStringLiteral("a GS1 element carries a wrong check digit"));
}

// zint shows GS1 element strings under the bars in parentheses, as long as the bracketed form,
// in a text of at most 127 bytes.
bool LxCode2D::TextFits(QByteArrayView bracketed)
{
    constexpr qsizetype zintText = qsizetype(sizeof zint_symbol::text) - 1;
    if (bracketed.size() <= zintText)
        return true;
    return Fail(QStringLiteral("the human-readable text would be longer than %1 bytes").arg(zintText));
}

// Answers 26, the ECI number of UTF-8, when the code page is UTF-8 and a byte is above 127.
// Otherwise the answer is 0, which adds no ECI: plain ASCII reads the same without it.
int LxCode2D::EciOf(QByteArrayView data) const
{
    const bool high = std::any_of(data.begin(), data.end(), [](char c) { return (c & 0x80) != 0; });
    return m_codePage == kCode2dUtf8 && high ? kCode2dEciUtf8 : 0;
}

// The limits are those of the caller's kind of symbol. Output and sizes are written together after
// the check, so an oversized symbol leaves no partial result.
bool LxCode2D::TakeMatrix(const zint_symbol& symbol, int maxRows, int maxWidth)
{
    if (symbol.rows > maxRows || symbol.width > maxWidth)
        return Fail(QStringLiteral("%1 x %2 modules are more than %3 x %4")
                        .arg(symbol.width)
                        .arg(symbol.rows)
                        .arg(maxWidth)
                        .arg(maxRows));
    m_result.output = Code2dPackedRows(symbol, 0, symbol.rows, 0, symbol.width);
    m_result.width = symbol.width;
    m_result.height = symbol.rows;
    return true;
}

bool LxCode2D::EncodeQr(QByteArrayView part)
{
    if (m_qrModel == 1)
        return Fail(QStringLiteral("QR Code model 1 cannot be encoded"));
    if (m_qrModel < 1 || m_qrModel > 4)
        return Fail(QStringLiteral("QR Code model %1 is unknown").arg(m_qrModel));
    const bool micro = m_qrModel == 3;
    // Micro QR Code has no highest level (H), so its range ends one earlier.
    if (m_qrLevel < 0 || m_qrLevel > (micro ? 2 : 3))
        return Fail(QStringLiteral("error-correction level %1 is not available").arg(m_qrLevel));
    if (m_qrVersion < 0 || m_qrVersion > (micro ? 4 : 40))
        return Fail(QStringLiteral("version %1 is not available").arg(m_qrVersion));
    Code2dZintPtr symbol = Code2dNewSymbol(micro ? BARCODE_MICROQR : BARCODE_QRCODE);
    if (!symbol)
        return Fail(QStringLiteral("out of memory"));
    // zint counts levels from 1 where the setting counts from 0. The version passes unchanged, 0
    // leaving the choice to zint.
    symbol->option_1 = m_qrLevel + 1;
    symbol->option_2 = m_qrVersion;
    // With Shift JIS, zint may then pack double-byte characters in Kanji mode instead of as single
    // bytes.
    if ((m_codePage == 0 ? LxCodePage::Ansi() : m_codePage) == 932)
        symbol->option_3 = ZINT_FULL_MULTIBYTE;
    QByteArray data = part.toByteArray();
    if (m_qrModel == 4) {
        LxGs1ElementString gs1;
        if (!gs1.Parse(part, LxGs1ElementString::twoDimensionalMark))
            return Fail(QStringLiteral("no GS1 element string (byte %1)").arg(gs1.FaultPosition()));
        // In GS1 mode zint wants identifiers in brackets, so the parsed form replaces the marked
        // one.
        data = gs1.Bracketed();
        symbol->input_mode = GS1_MODE;
    } else if (!micro) {
        symbol->eci = EciOf(data);
    }
    if (m_count > 1) {
        // The parity of a series is taken over the whole message, not over one symbol's part.
        unsigned parity = 0;
        for (const char byte : m_input)
            parity ^= static_cast<unsigned char>(byte);
        // zint takes the parity as decimal text, here 0 to 255: the input "AB" gives 0x41 ^ 0x42 =
        // 3. Symbols encoded separately get the same value because each reads the whole input.
        const QByteArray id = QByteArray::number(parity);
        std::memcpy(symbol->structapp.id, id.constData(), size_t(id.size()) + 1);
    }
    return RunZint(*symbol, data) && TakeMatrix(*symbol, maxMatrixRows, maxMatrixWidth);
}

bool LxCode2D::EncodeDataMatrix(QByteArrayView part)
{
    if (m_dmShape != 1 && m_dmShape != 2)
        return Fail(QStringLiteral("Data Matrix shape %1 is unknown").arg(m_dmShape));
    Code2dZintPtr symbol = Code2dNewSymbol(BARCODE_DATAMATRIX);
    if (!symbol)
        return Fail(QStringLiteral("out of memory"));
    // The header of the whole input applies to every symbol of a series.
    const QByteArrayView head = QByteArrayView(m_input).first(std::min<qsizetype>(2, m_input.size()));
    // The mark stands in the first part alone, so it is cut off there and nowhere else. Later
    // parts learn the format from `head`, which is read from the whole input.
    const bool first = m_result.consumedStart == 0;
    const bool marked = head.size() == 2 && head[0] == '@' && QByteArrayView("156@").contains(head[1]);
    if (marked && first)
        part = part.sliced(2);
    QByteArray data;
    // "@1" selects GS1 data and "@5" or "@6" the envelope with format 05 or 06. "@@" stands for a
    // literal "@".
    if (marked && head[1] == '1') {
        LxGs1ElementString gs1;
        if (!gs1.Parse(part, LxGs1ElementString::twoDimensionalMark))
            return Fail(QStringLiteral("no GS1 element string (byte %1)").arg(gs1.FaultPosition()));
        data = gs1.Bracketed();
        symbol->input_mode = GS1_MODE;
    } else if (marked && head[1] != '@') {
        // zint turns this envelope into the macro codeword.
        data = QByteArray("[)>\x1e") + '0' + head[1] + '\x1d' + part.toByteArray() + QByteArray("\x1e\x04");
    } else {
        // "@@A" goes to zint as "@A": both bytes were cut off above and one is put back. Later
        // parts have lost nothing and pass unchanged.
        data = marked && first ? '@' + part.toByteArray() : part.toByteArray();
        symbol->eci = EciOf(data);
    }
    // Without DM_SQUARE zint could choose a rectangular size by itself.
    if (m_dmShape == 1) {
        symbol->option_3 = DM_SQUARE;
        return RunZint(*symbol, data) && TakeMatrix(*symbol, maxMatrixRows, maxMatrixWidth);
    }
    // Rectangular sizes 8x18 to 16x48, smallest first.
    constexpr int firstRectangle = 25;
    constexpr int lastRectangle = 30;
    for (int size = firstRectangle; size <= lastRectangle; ++size) {
        // Clears what the failed attempt left in the symbol before the next size is tried; the
        // data stays the same.
        ZBarcode_Clear(symbol.get());
        symbol->option_2 = size;
        // The first size that takes the data wins, which is the smallest because the sizes are
        // tried in order.
        if (RunZint(*symbol, data))
            return TakeMatrix(*symbol, maxMatrixRows, maxMatrixWidth);
    }
    // No rectangle took the data; the message left in m_result is that of the largest one.
    return false;
}

bool LxCode2D::EncodePdf417(QByteArrayView part)
{
    static constexpr int symbologies[] = {BARCODE_PDF417, BARCODE_PDF417COMP, BARCODE_MICROPDF417};
    if (m_pdfKind < 1 || m_pdfKind > 3)
        return Fail(QStringLiteral("PDF417 kind %1 is unknown").arg(m_pdfKind));
    const bool micro = m_pdfKind == 3;
    if (m_pdfEcc < 0 || m_pdfEcc > 9)
        return Fail(QStringLiteral("error-correction setting %1 is unknown").arg(m_pdfEcc));
    if (m_pdfColumns < 0 || m_pdfColumns > (micro ? 4 : 30))
        return Fail(QStringLiteral("%1 columns are not available").arg(m_pdfColumns));
    if (m_pdfRows != 0 && (m_pdfRows < 3 || m_pdfRows > 90))
        return Fail(QStringLiteral("%1 rows are not available").arg(m_pdfRows));
    Code2dZintPtr symbol = Code2dNewSymbol(symbologies[m_pdfKind - 1]);
    if (!symbol)
        return Fail(QStringLiteral("out of memory"));
    if (!micro) {
        // Setting 0 leaves the level to zint (-1), while 1 to 9 mean levels 0 to 8. MicroPDF417
        // gets neither level nor rows, as its sizes fix the error correction.
        symbol->option_1 = m_pdfEcc == 0 ? -1 : m_pdfEcc - 1;
        symbol->option_3 = m_pdfRows;
    }
    symbol->option_2 = m_pdfColumns;
    symbol->eci = EciOf(part);
    return RunZint(*symbol, part) && TakeMatrix(*symbol, maxPdf417Rows, maxPdf417Width);
}

bool LxCode2D::EncodeMaxiCode(QByteArrayView part)
{
    if (m_maxiMode < 1 || m_maxiMode > 4)
        return Fail(QStringLiteral("MaxiCode mode setting %1 is unknown").arg(m_maxiMode));
    // Settings 1 to 4 are MaxiCode modes 2 to 5. The first two, modes 2 and 3, carry the
    // structured primary message.
    const int mode = m_maxiMode + 1;
    Code2dZintPtr symbol = Code2dNewSymbol(BARCODE_MAXICODE);
    if (!symbol)
        return Fail(QStringLiteral("out of memory"));
    symbol->option_1 = mode;
    QByteArrayView secondary = part;
    if (mode <= 3) {
        // Postcode, country and service class, separated by commas, before the message; every
        // symbol of a series carries them.
        const int lead = LeadLength();
        if (lead == 0)
            return Fail(QStringLiteral("the primary message needs postcode, country and service"));
        // The third comma is left out, so the lead splits into exactly three fields.
        const QList<QByteArray> fields = m_input.first(lead - 1).split(',');
        const auto digits = [](const QByteArray& field) {
            return !field.isEmpty() && field.size() <= 3 &&
                   std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        if (fields.size() != 3 || fields[0].isEmpty() || fields[0].size() > 9 || !digits(fields[1]) ||
            !digits(fields[2]))
            return Fail(QStringLiteral("malformed primary message"));
        // Country and service are filled with zeros to three digits: "12345,840,1," becomes
        // "12345840001". The fields were checked above, so neither padding length is negative and
        // the text has at most 15 characters.
        QByteArray primary = fields[0];
        primary += QByteArray(3 - fields[1].size(), '0') + fields[1];
        primary += QByteArray(3 - fields[2].size(), '0') + fields[2];
        std::memcpy(symbol->primary, primary.constData(), size_t(primary.size()) + 1);
        // A later part begins with message text and has no lead to cut off.
        if (m_result.consumedStart == 0)
            secondary = part.sliced(lead);
    }
    // zint takes no empty message; a primary message alone gets a blank one.
    if (secondary.isEmpty())
        secondary = " ";
    symbol->eci = EciOf(secondary);
    return RunZint(*symbol, secondary) && TakeMatrix(*symbol, maxMatrixRows, maxMatrixWidth);
}

bool LxCode2D::EncodeDataBar(QByteArrayView part)
{
    // The first two kinds share a symbology because truncated DataBar has the modules of the full
    // one and differs in height.
    static constexpr int symbologies[] = {BARCODE_DBAR_OMN, BARCODE_DBAR_OMN, BARCODE_DBAR_STK,   BARCODE_DBAR_OMNSTK,
                                          BARCODE_DBAR_LTD, BARCODE_DBAR_EXP, BARCODE_DBAR_EXPSTK};
    if (m_dataBarKind < 1 || m_dataBarKind > 7)
        return Fail(QStringLiteral("GS1 DataBar kind %1 is unknown").arg(m_dataBarKind));
    const int kind = m_dataBarKind - 1;
    Code2dZintPtr symbol = Code2dNewSymbol(symbologies[kind]);
    if (!symbol)
        return Fail(QStringLiteral("out of memory"));
    QByteArray data;
    // The first five kinds hold a single GTIN, written as "01" and its digits; the two expanded
    // kinds take any element string.
    if (kind <= 4) {
        if (!part.startsWith("01"))
            return Fail(QStringLiteral("the data does not begin with 01"));
        data = part.sliced(2).toByteArray();
        // zint gets the digits without GS1 mode, in which case RunZint makes no check digit test,
        // so it is done here with the identifier put back in brackets.
        if (!CheckGs1Digits(QByteArray("[01]").append(data)))
            return false;
    } else {
        LxGs1ElementString gs1;
        if (!gs1.Parse(part, LxGs1ElementString::twoDimensionalMark))
            return Fail(QStringLiteral("no GS1 element string (byte %1)").arg(gs1.FaultPosition()));
        data = gs1.Bracketed();
        if (!TextFits(data))
            return false;
        symbol->input_mode = GS1_MODE;
        // zint counts columns of two segments: 8 segments give 2 * 4, so 4 is passed, and an odd 7
        // is rounded down to 3. A setting outside 2 to 20 counts as 4 segments.
        if (kind == 6)
            symbol->option_2 = std::max(1, (m_segments >= 2 && m_segments <= 20 ? m_segments : 4) / 2);
    }
    if (!RunZint(*symbol, data))
        return false;
    // The rows of a stacked symbol include zint's separator rows, which go into the list like the
    // others.
    QByteArray cells = Code2dCellList(*symbol, 0, symbol->rows, 0, symbol->width);
    if (cells.size() > maxCellBytes)
        return Fail(QStringLiteral("%1 bytes of cells are more than %2").arg(cells.size()).arg(maxCellBytes));
    m_result.output = std::move(cells);
    m_result.width = symbol->width;
    m_result.height = symbol->rows;
    m_result.text = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    return true;
}

// The linear part CR LF the two-dimensional part. zint's matrix holds the two-dimensional rows
// on top, then the separator rows, then the linear rows; each part is cut out at its own
// columns.
bool LxCode2D::EncodeComposite(QByteArrayView part)
{
    if (m_compositeKind < 1 || m_compositeKind > 25)
        return Fail(QStringLiteral("GS1 Composite kind %1 is unknown").arg(m_compositeKind));
    const int kind = m_compositeKind - 1;
    const qsizetype cr = part.indexOf('\r');
    // Both parts must have at least one byte, and the CR must be followed directly by LF.
    if (cr <= 0 || cr + 2 >= part.size() || part[cr + 1] != '\n')
        return Fail(QStringLiteral("the data needs a linear part, CR LF and a two-dimensional part"));
    const QByteArrayView linear = part.first(cr);
    const QByteArrayView twoDimensional = part.sliced(cr + 2);

    QByteArray primary;
    // Kinds 0 to 9 are DataBar with one GTIN, passed without its "01"; 14 to 21 are EAN/UPC with
    // plain digits. The rest, DataBar Expanded and GS1-128, take element strings.
    if (kind <= 9 || (kind >= 14 && kind <= 21)) {
        const QByteArrayView digits = kind <= 9 && linear.startsWith("01") ? linear.sliced(2) : linear;
        if (kind <= 9 && !linear.startsWith("01"))
            return Fail(QStringLiteral("the linear part does not begin with 01"));
        primary = digits.toByteArray();
    } else {
        LxGs1ElementString gs1;
        if (!gs1.Parse(linear, LxGs1ElementString::twoDimensionalMark))
            return Fail(QStringLiteral("the linear part is no GS1 element string (byte %1)").arg(gs1.FaultPosition()));
        primary = gs1.Bracketed();
    }
    // The length must stay below the size of zint's field to leave room for the closing zero
    // copied with it later.
    if (primary.isEmpty() || primary.size() >= qsizetype(sizeof zint_symbol::primary))
        return Fail(QStringLiteral("%1 bytes do not make a linear part").arg(primary.size()));
    // The GTIN of a DataBar linear part; GS1-128 and DataBar Expanded parts are element strings.
    if (!TextFits(primary) || !CheckGs1Digits(kind <= 9 ? QByteArray("[01]").append(primary) : primary))
        return false;
    LxGs1ElementString gs1;
    // The reported position counts from the start of the joined input, so the linear part and CR
    // LF are added to the parser's own.
    if (!gs1.Parse(twoDimensional, LxGs1ElementString::twoDimensionalMark))
        return Fail(QStringLiteral("the two-dimensional part is no GS1 element string (byte %1)")
                        .arg(cr + 2 + gs1.FaultPosition()));

    static constexpr int symbologies[] = {
        BARCODE_DBAR_OMN_CC, BARCODE_DBAR_STK_CC,    BARCODE_DBAR_OMNSTK_CC, BARCODE_DBAR_LTD_CC,
        BARCODE_DBAR_EXP_CC, BARCODE_DBAR_EXPSTK_CC, BARCODE_EANX_CC,        BARCODE_EANX_CC,
        BARCODE_UPCA_CC,     BARCODE_UPCE_CC,        BARCODE_GS1_128_CC,     BARCODE_GS1_128_CC,
    };
    // Kinds come in pairs (CC-A, CC-B); truncated DataBar shares the modules of the full one.
    const int pair = kind / 2;
    // Kinds 0 to 3 use entry 0; from there each pair moves on by one, so kind 4 gives pair 2 and
    // entry 1. Kind 24 stands alone as pair 12 and gets entry 11.
    const int symbology = symbologies[pair <= 1 ? 0 : std::min(pair - 1, 11)];
    const bool eanUpc = kind >= 14 && kind <= 21;
    Code2dZintPtr symbol = Code2dNewSymbol(symbology);
    if (!symbol)
        return Fail(QStringLiteral("out of memory"));
    symbol->input_mode = GS1_MODE;
    // Even kinds below 22 ask for CC-A (1) and odd ones for CC-B (2). Kinds 22 to 24 run through
    // 1, 2 and 3, as CC-C exists over GS1-128 alone.
    symbol->option_1 = kind >= 22 ? kind - 21 : kind % 2 + 1;
    if (symbology == BARCODE_DBAR_EXPSTK_CC)
        symbol->option_2 = std::max(1, (m_segments >= 2 && m_segments <= 20 ? m_segments : 4) / 2);
    std::memcpy(symbol->primary, primary.constData(), size_t(primary.size()) + 1);
    if (!RunZint(*symbol, gs1.Bracketed()))
        return false;

    // The separator: three rows of guard marks under EAN/UPC, else the one row of height 1.
    const int rows = symbol->rows;
    int separatorRows = 1;
    int ccRows = 0;
    if (eanUpc) {
        separatorRows = 3;
        // The last row is the linear part and the three above it are the separator, so 12 rows
        // leave 8 for the two-dimensional part.
        ccRows = rows - 4;
    } else {
        // Two-dimensional rows are at least two modules high, so the first row of height 1 marks
        // the separator.
        while (ccRows < rows && symbol->row_height[ccRows] > 1.5f)
            ++ccRows;
    }
    // Each of the three parts needs at least one row, or the cuts below would give empty or wrong
    // ranges.
    if (ccRows <= 0 || ccRows + separatorRows >= rows)
        return Fail(QStringLiteral("zint's composite matrix has no recognisable parts"));
    // The two-dimensional rows begin and end with a bar.
    int ccFrom = symbol->width;
    // The limits start crossed over, so a part without a dark module leaves them that way and is
    // refused below.
    int ccTo = 0;
    for (int row = 0; row < ccRows; ++row)
        for (int x = 0; x < symbol->width; ++x)
            if (Code2dModule(*symbol, row, x)) {
                ccFrom = std::min(ccFrom, x);
                ccTo = std::max(ccTo, x + 1);
            }
    if (ccFrom >= ccTo)
        return Fail(QStringLiteral("zint's composite matrix has no two-dimensional part"));
    // The linear part starts at the left edge unless the two-dimensional part does; its first
    // module is light except in GS1-128.
    int linearFrom = 0;
    if (ccFrom == 0) {
        const int last = rows - 1;
        // The bottom row belongs to the linear part, so its first dark module shows where that
        // part begins.
        while (linearFrom < symbol->width && !Code2dModule(*symbol, last, linearFrom))
            ++linearFrom;
        // One step back takes in the light module before the first bar: a first bar at column 12
        // gives 11.
        if (kind < 22)
            linearFrom = std::max(0, linearFrom - 1);
    }
    const int ccWidth = ccTo - ccFrom;
    if (ccRows > maxPdf417Rows || ccWidth > maxPdf417Width)
        return Fail(QStringLiteral("%1 x %2 modules are more than %3 x %4")
                        .arg(ccWidth)
                        .arg(ccRows)
                        .arg(maxPdf417Width)
                        .arg(maxPdf417Rows));
    // The order is fixed: linear cells, a zero, rows and columns of the two-dimensional part as
    // 16-bit values with the low byte first, its packed rows, then the separator cells. As no run
    // byte is 0, the first zero after the four header bytes is the end mark BuildCompositePart
    // looks for.
    QByteArray out = Code2dCellList(*symbol, ccRows + separatorRows, rows, linearFrom, symbol->width);
    out.append('\0');
    out.append(char(ccRows & 0xFF));
    out.append(char(ccRows >> 8));
    out.append(char(ccWidth & 0xFF));
    out.append(char(ccWidth >> 8));
    out += Code2dPackedRows(*symbol, 0, ccRows, ccFrom, ccTo);
    // The separator is cut at the linear part's columns so that the two line up.
    out += Code2dCellList(*symbol, ccRows, ccRows + separatorRows, linearFrom, symbol->width);
    if (out.size() > maxCellBytes)
        return Fail(QStringLiteral("%1 bytes of output are more than %2").arg(out.size()).arg(maxCellBytes));
    m_result.output = std::move(out);
    // Negative when the linear part begins further right: columns 0 and 11 give -11.
    m_result.compositeOffset = ccFrom - linearFrom;
    // Width and height are those of zint's whole matrix; the two-dimensional part's own sizes are
    // inside the output.
    m_result.width = symbol->width;
    m_result.height = rows;
    m_result.text = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    return true;
}
