// Symbol building: the dispatcher, the preparation of the data and the builders of the linear
// protocols, the postal customer barcode, GS1 DataBar and GS1 Composite.
#include "barcode/BcdDataTokens.h"
#include "barcode/BcdObj.h"
#include "barcode/BcdPanel.h"
#include "barcode/BuildCompositePart.h"
#include "barcode/CustomerBarcode.h"
#include "barcode/LxBarcodeEngine.h"
#include "barcode/LxCode2D.h"
#include "barcode/LxGs1ElementString.h"
#include "barcode/PostalLookup.h"
#include "barcode/PostalText.h"
#include "layout/drawing/HandleGeometry.h"
#include "layout/LxDoc.h"
#include "layout/files/LxSymbolBudget.h"
#include "platform/LxCodePage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Row 7 of the resolution table, the one building always uses.
constexpr int kBuildModuleWidth[4] = {2, 4, 4, 4};
constexpr int kBuildWidthWord[4] = {1, 0, 1, 2};
constexpr double kAlongScale = 4.0;
constexpr int kPostnetHeight = 100;
constexpr int kMinAcross = 18;
constexpr int kDefaultAcross = 72;
constexpr int kCustomerBarPitch = 32;
constexpr int kCustomerMargins = 112;
constexpr int kCustomerHeight = 228;
constexpr int kMergedPostalBytes = 99;
constexpr int kCompositeMaxKind = 24;

int BuildWidthIndex(int width)
{
    return width >= 0 && width <= 3 ? width : 1;
}

char CodabarStartStopLetter(int code)
{
    return code >= 1 && code <= 8 ? char('A' + (code - 1) % 4) : 0;
}

bool IsCodabarLetter(char c)
{
    return (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd');
}

// Non-zero (the id of the reason) when Codabar data lacks its start and stop letters or holds
// one between them; a leading 0xD5 and a trailing 0xD6 are passed over.
int CheckCodabarStartStop(QByteArrayView data)
{
    constexpr int kNoStartStop = 9523, kLetterInside = 9524;
    if (!data.isEmpty() && uchar(data.front()) == 0xD5)
        data = data.sliced(1);
    if (!data.isEmpty() && uchar(data.back()) == 0xD6)
        data.chop(1);
    const auto upper = [](char c) { return c >= 'A' && c <= 'D'; };
    if (data.size() < 2 || !upper(data.front()) || !upper(data.back()))
        return kNoStartStop;
    for (qsizetype i = 1; i + 1 < data.size(); ++i)
        if (upper(data[i]))
            return kLetterInside;
    return 0;
}

// The engine's check character of the protocol's human-readable text; 0 when it has none.
char EngineCheckCharacter(int protocol, const _BCDDATA& record)
{
    const int length = std::min<int>(record.textLength, _BCDDATA::TextSize);
    if (protocol >= LxBcd::UpcA && protocol <= LxBcd::Ean8)
        return length > 0 ? record.text[length - 1] : 0;
    if ((protocol == LxBcd::Isbn2 || protocol == LxBcd::Isbn5) && length > 12)
        return record.text[12];
    return 0;
}

// False when GS1 data carries a wrong check digit; data that is no element string is left to
// the engine, which refuses it.
bool Gs1CheckDigitsAgree(QByteArrayView data)
{
    LxGs1ElementString gs1;
    return !gs1.Parse(data, LxGs1ElementString::linearMark) || LxGs1ElementString::CheckDigitsAgree(gs1.Bracketed());
}

void WriteLinearRequest(_BCDDATA& record, const QByteArray& data)
{
    std::memset(record.data, 0, sizeof(record.data));
    std::memcpy(record.data, data.constData(), size_t(data.size()));
    record.dataLength = uint16_t(data.size());
}

// The longest start of the data, one byte at least, that the engine encodes. A start that
// fails has too many symbol characters, or a byte the symbol cannot hold, and so has every
// longer one: halving the lengths between finds it in a few encodings, where taking a byte off
// at a time encoded once for every byte too many.
QByteArray LongestEncodedStart(const LxBarcodeEngine& engine, _BCDDATA& record, const QByteArray& data)
{
    record.pass = 0;
    WriteLinearRequest(record, data);
    if (engine.GetBarcode(&record))
        return data;
    qsizetype encoded = 0, failed = data.size();
    while (failed - encoded > 1) {
        const qsizetype length = (encoded + failed) / 2;
        WriteLinearRequest(record, data.left(length));
        (engine.GetBarcode(&record) ? encoded : failed) = length;
    }
    return data.left(std::max<qsizetype>(encoded, 1));
}

// The width in modules of the first row of a cell list and the list's height in modules.
int CellListWidth(const QByteArray& cells, qsizetype end)
{
    int sum = 0;
    for (qsizetype i = 4; i < end && uchar(cells[i]) != 255; ++i)
        sum += uchar(cells[i]) & 0x7F;
    return sum;
}

int CellListHeight(const QByteArray& cells)
{
    if (cells.size() < 2)
        return 1;
    const int h = uchar(cells[0]) | (uchar(cells[1]) << 8);
    return h == 0 ? 1 : h;
}

int LittleEndianWord(const QByteArray& bytes, qsizetype at)
{
    return uchar(bytes[at]) | (uchar(bytes[at + 1]) << 8);
}

// What the human-readable text of a symbol costs the symbol budget when the symbol shows it.
qint64 ReadableTextCost(bool shown, qsizetype characters)
{
    return shown ? qint64(characters) * LxSymbolBudget::kGlyphCost : 0;
}

}  // namespace

// ---- The dispatcher --------------------------------------------------------------------------

void CBcdObj::BuildSymbol()
{
    // Each build counts, the object and then every symbol its encoder makes; past the budget
    // nothing is built or drawn.
    const LxSymbolBudget::Build build;
    if (!LxSymbolBudget::ChargeObject()) {
        RefuseOverBudget();
        return;
    }
    m_pCustomerCodes.reset();
    // No text until an encoder answers: a refusal leaves its reason there.
    m_pBcdData->textLength = 0;
    const RECT before = m_rect;
    QString wide;
    QByteArray narrow;
    if (!TakeSource(wide, narrow))
        return;
    QString preparedWide;
    QByteArray prepared;
    const bool ok = PrepareSource(wide, narrow, preparedWide, prepared);
    if ((m_nLinkStatus & 2) && m_pDocument)
        m_pDocument->UpdateLinkedObjects(this);
    int result = ok ? 1 : 0;
    if (ok && DefaultsPanel()->IsProtocolAvailable(Protocol()))
        result = RunBuilder(preparedWide, prepared);
    KeepAnchor(before);
    if (LxSymbolBudget::Exceeded())
        RefuseOverBudget();
    else if (result == 0)
        WriteFailedState(LxBcd::Invalid);
    else if (result == 2)
        m_pBcdData->protocol = LxBcd::WrongCheckDigit;
    else
        m_pBcdData->protocol = uint16_t(Protocol());
}

bool CBcdObj::BuildWithinBudget()
{
    BuildSymbol();
    return !LxSymbolBudget::Exceeded();
}

void CBcdObj::RefuseOverBudget()
{
    m_pCustomerCodes.reset();
    m_symbols.clear();
    m_pdfBlocks.clear();
    m_pBcdData->textLength = 0;
    WriteFailedState(LxBcd::Invalid);
}

bool CBcdObj::TakeSource(QString& wide, QByteArray& narrow)
{
    const bool isWide = LxBcd::IsWideProtocol(Protocol());
    if (m_pMergeField) {
        if (isWide ? m_strMergeW.isEmpty() : m_strMerge.isEmpty()) {
            m_pBcdData->protocol = LxBcd::Empty;
            m_pBcdData->pass = uint16_t(kBuildWidthWord[BuildWidthIndex(m_style.Width)]);
            if ((m_nLinkStatus & 2) && m_pDocument)
                m_pDocument->UpdateLinkedObjects(this);
            return false;
        }
        wide = m_strMergeW;
        narrow = m_strMerge;
    } else {
        wide = m_strTextW;
        narrow = m_strText;
    }
    return true;
}

bool CBcdObj::PrepareSource(const QString& wide, const QByteArray& narrow, QString& preparedWide, QByteArray& prepared)
{
    const int protocol = Protocol();
    if (LxBcd::IsWideProtocol(protocol))
        return CheckQrCodeData(wide, preparedWide, TRUE) && !preparedWide.isEmpty();
    const bool composite = protocol == LxBcd::Gs1Composite;
    const int kind = composite ? m_gs1Composite.Model : m_rss.Model;
    const BOOL add01 = composite ? m_gs1Composite.Auto01 : m_rss.Auto01;
    return PrepareData(protocol, narrow, prepared, 0, m_style.StartStop, kind, add01) && !prepared.isEmpty();
}

int CBcdObj::RunBuilder(const QString& preparedWide, const QByteArray& prepared)
{
    switch (Protocol()) {
    case LxBcd::DataBar: return BuildRss(prepared);
    case LxBcd::Customer: return BuildCustomerBarcode(prepared);
    case LxBcd::Pdf417: return BuildPdf417(prepared);
    case LxBcd::QrCode:
    case LxBcd::MicroQr: return BuildQrCode(preparedWide);
    case LxBcd::DataMatrix: return BuildDataMatrix(prepared);
    case LxBcd::MaxiCode: return BuildMaxiCode(prepared);
    case LxBcd::Gs1Composite: return BuildGs1Composite(prepared);
    case LxBcd::Aztec: return BuildAztecCode(prepared);
    default: return BuildLinear(prepared);
    }
}

void CBcdObj::KeepAnchor(const RECT& before)
{
    const int anchor = std::clamp(int(m_byAnchor), 1, 9);
    const POINT was = GetRectHandlePoint(before, anchor);
    const POINT now = GetRectHandlePoint(m_rect, anchor);
    m_rect.OffsetRect(was.x - now.x, was.y - now.y);
}

// NOLINTNEXTLINE(readability-make-member-function-const): it writes the owned engine record
void CBcdObj::WriteFailedState(int state)
{
    m_pBcdData->protocol = uint16_t(state);
    m_pBcdData->pass = uint16_t(kBuildWidthWord[BuildWidthIndex(m_style.Width)]);
}

int CBcdObj::AcrossExtent() const
{
    return m_nAngle == 90 || m_nAngle == 270 ? m_rect.Width() : m_rect.Height();
}

void CBcdObj::ResizeSymbol(int along, int across)
{
    if (m_nAngle == 90 || m_nAngle == 270)
        std::swap(along, across);
    m_rect.right = m_rect.left + along;
    m_rect.bottom = m_rect.top + across;
}

QByteArray CBcdObj::StateMessage() const
{
    const int state = DataState();
    if (state != LxBcd::Invalid && state != LxBcd::WrongCheckDigit)
        return {};
    return QByteArray(m_pBcdData->text, std::min<int>(m_pBcdData->textLength, _BCDDATA::TextSize));
}

// NOLINTNEXTLINE(readability-make-member-function-const): it writes the owned engine record
void CBcdObj::KeepStateMessage(const QString& message)
{
    const QByteArray bytes = message.toUtf8().left(_BCDDATA::TextSize);
    std::memcpy(m_pBcdData->text, bytes.constData(), size_t(bytes.size()));
    m_pBcdData->textLength = uint16_t(bytes.size());
}

// ---- Preparation -----------------------------------------------------------------------------

BOOL CBcdObj::PrepareData(int protocol, const QByteArray& data, QByteArray& prepared, int mode, int startStop, int kind,
                          BOOL add01)
{
    prepared.clear();
    switch (protocol) {
    case LxBcd::DataBar: return CheckRssData(data, prepared, kind, add01);
    case LxBcd::Pdf417: return CheckPdf417Data(data, prepared, TRUE);
    case LxBcd::QrCode: return FALSE;
    case LxBcd::DataMatrix: return CheckDataMatrixData(data, prepared, TRUE);
    case LxBcd::MaxiCode: prepared = data; return TRUE;
    case LxBcd::Gs1Composite: {
        const BOOL merged = m_pMergeField != nullptr;
        const auto linear = [this, mode, merged, startStop](int p, const QByteArray& d, QByteArray& out) {
            return PrepareLinearData(p, d, out, mode, DefaultsPanel()->m_bDoubleByte, merged, startStop);
        };
        return m_gs1Composite.CheckData(data, prepared, TRUE, kind, add01, linear);
    }
    case LxBcd::Aztec: return CheckAztecData(data, prepared, TRUE);
    default:
        return PrepareLinearData(protocol, data, prepared, mode, DefaultsPanel()->m_bDoubleByte,
                                 m_pMergeField != nullptr, startStop);
    }
}

BOOL CBcdObj::PrepareLinearData(int protocol, const QByteArray& data, QByteArray& prepared, int, BOOL,
                                BOOL hasMergeField, int startStop) const
{
    prepared.clear();
    // Text beyond Latin-1 is no linear data: kept as UTF-8, or in the ANSI string the bytes
    // 0x80-0x9F, which stand there for characters such as the euro sign, not for C1 controls.
    if (IsUtf8StoredData(data) ||
        std::any_of(data.cbegin(), data.cend(), [](char c) { return uchar(c) >= 0x80 && uchar(c) <= 0x9F; }))
        return FALSE;
    QByteArray input = data;
    const char letter = protocol == LxBcd::Codabar ? CodabarStartStopLetter(startStop) : 0;
    if (letter) {
        if (!hasMergeField)
            input.removeIf(IsCodabarLetter);
        input = letter + input + letter;
    }
    if (protocol == LxBcd::Customer) {
        prepared = input;
        return TRUE;
    }
    const LxBarcodeEngine* engine = Engine();
    if (!engine)
        return FALSE;
    BOOL accepted = engine->CheckData(protocol, input, &prepared) ? TRUE : FALSE;
    if (protocol == LxBcd::Postnet && prepared.size() > 4)
        accepted = TRUE;
    if (letter && prepared.size() >= 2)
        prepared = prepared.mid(1, prepared.size() - 2);
    return accepted;
}

// ---- Linear protocols ------------------------------------------------------------------------

int CBcdObj::GetSymbolLength(int modules, int moduleWidth, double scale) const
{
    const int p = Protocol();
    const bool guardText = m_style.Char && !m_style.SameLengthBar &&
                           (p == LxBcd::UpcA || p == LxBcd::UpcE || p == LxBcd::Ean13 || p == LxBcd::Ean8 ||
                            p == LxBcd::Isbn2 || p == LxBcd::Isbn5);
    const double allowance = (m_style.Margin || guardText) ? 92 : 2;
    const double bars = p == LxBcd::Postnet ? double(modules) * std::trunc(4 * scale) : double(modules) * moduleWidth;
    return int(std::trunc(bars + allowance * scale));
}

int CBcdObj::BuildLinear(QByteArray data)
{
    const int protocol = Protocol();
    const LxBarcodeEngine* engine = Engine();
    if (!engine)
        return 0;
    const char letter = protocol == LxBcd::Codabar ? CodabarStartStopLetter(m_style.StartStop) : 0;
    if (letter)
        data = letter + data + letter;
    if (protocol == LxBcd::Ean128 && m_style.RemoveParenthesis && !KeepsGs1Parentheses(data))
        data = RemoveParentheses(data);

    char typedCheck = 0;
    if (m_style.LengthAuto) {
        int minimum = 0, maximum = 0;
        engine->GetProtocolLimit(protocol, &minimum, &maximum);
        if (data.size() < minimum)
            return 0;
        // GS1 data is never cut: a shortened element string is other data than the label
        // shows, so the engine refuses it whole.
        if (data.size() >= maximum && protocol != LxBcd::Ean128)
            data.truncate(maximum);
        else if (protocol == LxBcd::Postnet)
            data.truncate(data.size() >= 9 ? 9 : 5);
        else if (protocol == LxBcd::LaserBarcode && data.size() % 2 == 0)
            data.chop(1);
    } else {
        const int length = m_style.Length;
        if (data.size() < length) {
            // Nothing is padded beyond what the engine record can hold.
            if (!m_style.ZeroFill || length > _BCDDATA::MaxDataLength)
                return 0;
            const QByteArray zeros(length - data.size(), '0');
            data.insert(protocol == LxBcd::Codabar ? 1 : 0, zeros);
        } else if (data.size() > length) {
            if (!m_style.ErrCorrect)
                typedCheck = data[length];
            data.truncate(length);
        }
    }
    if (protocol == LxBcd::Codabar && CheckCodabarStartStop(data) != 0)
        return 0;
    if (data.isEmpty() || data.size() > _BCDDATA::MaxDataLength)
        return 0;

    if (protocol == LxBcd::Ean128 && !Gs1CheckDigitsAgree(data))
        return 2;

    _BCDDATA& record = *m_pBcdData;
    WriteLinearRequest(record, data);
    record.protocol = uint16_t(protocol);
    record.checkDigit = uint16_t(m_style.CheckDigit ? 1 : 0);
    record.ratio = uint16_t(m_style.Ratio);
    // Code 128's limit is in symbol characters, which no byte count gives: automatic length
    // keeps the longest start of the data that the engine encodes.
    if (m_style.LengthAuto && protocol == LxBcd::Code128) {
        data = LongestEncodedStart(*engine, record, data);
        WriteLinearRequest(record, data);
    }
    m_moduleCounts.assign(3, 0);
    for (int pass = 0; pass < 3; ++pass) {
        record.pass = uint16_t(pass);
        if (!engine->GetBarcode(&record))
            return 0;
        m_moduleCounts[size_t(pass)] = record.moduleCount;
    }
    const int index = BuildWidthIndex(m_style.Width);
    record.pass = uint16_t(kBuildWidthWord[index]);
    if (!engine->GetBarcode(&record))
        return 0;
    // Every drawing walks each module of the run and fills its bars, and draws each character
    // of the text under it: one charge, so that a refusal counts the whole symbol.
    const qsizetype characters = std::min<int>(record.textLength, _BCDDATA::TextSize);
    if (!LxSymbolBudget::Charge(record.moduleCount +
                                ReadableTextCost(m_style.Char && protocol != LxBcd::Postnet, characters)))
        return 0;

    if (typedCheck != 0 && typedCheck != ' ') {
        const char computed = EngineCheckCharacter(protocol, record);
        if (computed != 0 && computed != typedCheck)
            return 2;
    }
    const int along = GetSymbolLength(record.moduleCount, kBuildModuleWidth[index], kAlongScale);
    int across = AcrossExtent();
    if (protocol == LxBcd::Postnet)
        across = kPostnetHeight;
    else if (across < kMinAcross)
        across = kDefaultAcross;
    ResizeSymbol(along, across);
    return 1;
}

// NOLINTNEXTLINE(readability-make-member-function-const): it writes the owned engine record
void CBcdObj::StripHighCharsFromText()
{
    _BCDDATA& record = *m_pBcdData;
    const int length = std::min<int>(record.textLength, _BCDDATA::TextSize);
    int kept = 0;
    for (int i = 0; i < length; ++i)
        if (uchar(record.text[i]) < 127)
            record.text[kept++] = record.text[i];
    record.textLength = uint16_t(kept);
}

// ---- Postal customer barcode -----------------------------------------------------------------

int CBcdObj::BuildCustomerBarcode(QByteArray data)
{
    CPostalLookup lookup;
    lookup.Open();
    m_pCustomerCodes = std::make_unique<uint8_t[]>(kCustomerCodeBytes);
    m_nCustomerCount = 0;
    if (m_pMergeField) {
        if (data.size() > kMergedPostalBytes)
            data.truncate(GetDbcsPosition(data, kMergedPostalBytes - 1) == 2 ? kMergedPostalBytes - 1
                                                                             : kMergedPostalBytes);
        m_strLookupText.clear();
        m_nLookupState = 0;
    }
    QString request = AnsiToWideString(data);
    if (IsPostalCodeData(request)) {
        if (request.size() > 3 && request[3] == QLatin1Char('-'))
            request.remove(3, 1);
    } else {
        QString code = AnsiToWideString(m_strLookupText);
        int consumed = m_nLookupState;
        QString resolved;
        if (!lookup.ResolveAddress(request, code, consumed, resolved))
            return 0;
        m_strLookupText = WideToAnsiString(code);
        m_nLookupState = consumed;
        request = resolved;
    }
    _CUSTOMERBARCODE bars;
    bars.data = request;
    m_nCustomerCount = EncodeCustomerBarcode(&bars);
    // Each bar is drawn on its own.
    if (!LxSymbolBudget::Charge(m_nCustomerCount))
        return 0;
    std::memcpy(m_pCustomerCodes.get(), bars.bars, sizeof(bars.bars));
    ResizeSymbol(m_nCustomerCount * kCustomerBarPitch + kCustomerMargins, kCustomerHeight);
    lookup.Close();
    return 1;
}

// ---- GS1 DataBar -----------------------------------------------------------------------------

int CBcdObj::BuildRss(QByteArray data)
{
    LxCode2D code;
    code.SetSymbolType(LxCode2D::gs1DataBar);
    if (m_rss.Model >= 0 && m_rss.Model <= 6)
        code.SetDataBarKind(m_rss.Model + 1);
    if (m_rss.ExpColum >= 2 && m_rss.ExpColum <= 20)
        code.SetSegmentsPerRow(m_rss.ExpColum);
    // The expanded kinds take parenthesised element strings whole; the others are "01" and
    // its digits.
    const bool parenthesised = m_rss.Model >= 5 && KeepsGs1Parentheses(data);
    if (!parenthesised)
        data = RemoveParentheses(data);
    if (m_rss.Auto01)
        data = parenthesised ? "(01)" + data : PrefixAi01(data);
    const qsizetype marks = data.count('\xD1');
    data.replace('\xD1', "@1");

    // Kept parentheses are no data characters (parenthesised data has no marks).
    const auto isParenthesis = [](char c) { return c == '(' || c == ')'; };
    const qsizetype counted =
        data.size() - marks - (parenthesised ? std::count_if(data.begin(), data.end(), isParenthesis) : 0);
    // The byte that ends the first n data characters.
    const auto end = [&](int n) {
        if (!parenthesised)
            return qsizetype(n) + marks;
        qsizetype at = 0;
        for (; at < data.size() && n > 0; ++at)
            n -= isParenthesis(data[at]) ? 0 : 1;
        return at;
    };
    if (m_rss.LengthAuto) {
        // GS1 data is never cut: a shortened element string is other data than the label
        // shows. A GTIN may come with its check digit, which the encoder verifies.
        const int minimum = m_rss.Model < 5 ? 3 : 1, maximum = m_rss.Model < 5 ? 16 : 74;
        if (counted < minimum || counted > maximum)
            return 0;
    } else {
        if (counted < m_rss.Length)
            return 0;
        data.truncate(end(m_rss.Length));
    }
    code.SetInputBytes(data);
    code.Encode();
    if (code.Width() == 0) {
        KeepStateMessage(code.ErrorMessage());
        return code.WrongCheckDigit() ? 2 : 0;
    }
    if (code.Output().size() > LxCode2D::maxCellBytes ||
        !LxSymbolBudget::Charge(ReadableTextCost(m_rss.Char == 1, code.HumanReadableText().size())))
        return 0;

    m_rss.rowBytes = code.Output();
    const int modules = CellListWidth(m_rss.rowBytes, m_rss.rowBytes.size());
    m_moduleCounts.assign(1, uint32_t(modules));
    const int height = CellListHeight(m_rss.rowBytes);
    const int step = RssModuleStep(m_rss.Width);
    const int along = modules * 2 * step + 8 + (m_rss.Margin ? 360 : 0);
    const int across = std::max({AcrossExtent(), height * step * 4 / 2 + 8, kDefaultAcross});
    ResizeSymbol(along, across);
    m_rss.text = code.HumanReadableText();
    return 1;
}

// ---- GS1 Composite ---------------------------------------------------------------------------

int CBcdObj::BuildGs1Composite(QByteArray data)
{
    CBcdGs1CompositeData& c = m_gs1Composite;
    const int kind = c.Model;
    if (kind < 0 || kind > kCompositeMaxKind)
        return 0;
    QByteArray linear, composite;
    if (!SplitCompositeData(data, linear, composite))
        return 0;
    // GS1-128 parts keep the parentheses that delimit their element strings.
    if (kind > 21 && c.RemoveParenthesis && !(KeepsGs1Parentheses(linear) && KeepsGs1Parentheses(composite))) {
        linear = RemoveParentheses(linear);
        composite = RemoveParentheses(composite);
    }
    if (kind >= 14 && c.ZeroFill && (!c.LengthAuto || kind <= 21) && linear.size() < c.Length)
        linear.prepend(QByteArray(c.Length - linear.size(), '0'));
    if (kind <= 13 && c.Auto01)
        linear = PrefixAi01(linear);

    QByteArray out;
    QString text;
    int offset = 0;
    QString error;
    bool wrongCheckDigit = false;
    if (!BuildCompositePart(linear, composite, kind, c.ExpColum, out, &text, &offset, &error, &wrongCheckDigit)) {
        KeepStateMessage(error);
        return wrongCheckDigit ? 2 : 0;
    }
    if (!LxSymbolBudget::Charge(ReadableTextCost(c.Char == 1, text.section(QLatin1Char('\n'), 0, 0).size())))
        return 0;
    // The linear part ends at the first 0 after its 4-byte header.
    const qsizetype end = out.indexOf('\0', 4);
    if (end < 0 || end + 5 > out.size())
        return 0;
    const int rows = LittleEndianWord(out, end + 1);
    const int width2 = LittleEndianWord(out, end + 3);
    const int rowBytes = (width2 + 7) / 8;
    const qsizetype blockEnd = end + 5 + qsizetype(rows) * rowBytes;
    if (rows < 1 || rows > _PDFCELL::MaxRows || width2 < 1 || rowBytes > _PDFCELL::RowBytes || blockEnd > out.size())
        return 0;

    CBcdRssData& first = c.parts[0];
    first.Model = kind <= 13 ? kind / 2 : 0;
    first.Margin = c.Margin;
    first.Width = c.Width;
    first.Char = c.Char;
    first.Align = c.Align;
    first.text = text.section(QLatin1Char('\n'), 0, 0);
    first.rowBytes = out.left(end + 1);
    const int m = CellListWidth(first.rowBytes, end);

    m_nPdfSeriesHeight = rows;
    m_nPdfSeriesWidth = width2;
    _PDFCELL block;
    block.rows = rows;
    block.width = width2;
    for (int r = 0; r < rows; ++r)
        std::memcpy(block.bits + r * _PDFCELL::RowBytes, out.constData() + end + 5 + qsizetype(r) * rowBytes,
                    size_t(rowBytes));
    m_pdfBlocks.clear();
    m_pdfBlocks.push_back(block);

    CBcdRssData& second = c.parts[1];
    second.Model = 2;
    second.Margin = c.Margin;
    second.Width = c.Width;
    second.Char = 0;
    second.rowBytes = out.mid(blockEnd);

    m_moduleCounts.assign(1, uint32_t(m));
    // The modules before the linear part and before the two-dimensional part are where the
    // encoder put them: a part shifted by one module makes no valid symbol.
    c.work[0] = width2;
    c.work[1] = offset < 0 ? -offset : 0;
    c.work[2] = offset < 0 ? 0 : offset;

    const int along = c.GetSymbolExtent(m, c.Width, kAlongScale);
    const int b = (rows * c.Aspect + 4) * CompositeRowStep(c.Width);
    int across = 0;
    if (!first.rowBytes.isEmpty()) {
        const int linearHeight = CellListHeight(first.rowBytes);
        across = std::max({AcrossExtent(), linearHeight * RssModuleStep(c.Width) * 4 / 2 + 8 + b, b + kDefaultAcross});
    } else {
        across = std::max(AcrossExtent(), b + kDefaultAcross);
    }
    ResizeSymbol(along, across);
    return 1;
}
