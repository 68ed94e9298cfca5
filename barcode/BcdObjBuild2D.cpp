// The builders of PDF417, QR Code, Data Matrix and MaxiCode (over the two-dimensional code
// layer) and of Aztec Code (over our own encoder), and the rebuilds after resizing.
#include "barcode/AztecSeries.h"
#include "barcode/BcdDataTokens.h"
#include "barcode/BcdObj.h"
#include "barcode/LxCode2D.h"
#include "layout/LxDoc.h"
#include "layout/files/LxSymbolBudget.h"
#include "platform/LxCodePage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kQrMaxMerged = 113424;
constexpr int kDataMatrixMaxMerged = 49856;
constexpr int kMaxiCodeMaxMerged = 56712;
constexpr int kAztecMaxMerged = 99632;
constexpr int kAztecMaxSeries = 26;
constexpr int kAztecMessageIdBytes = 24;
constexpr int kQuietModules = 4;
// The side of a QR Code of a version: 17 modules and 4 more a version.
constexpr int kQrSideBase = 17;
constexpr int kQrSideStep = 4;
constexpr int kMaxiCodeWidth = 800;
constexpr int kMaxiCodeHeight = 777;
constexpr int kMaxiCodePitch = 25;
constexpr int kMaxiCodeModules = 30;
constexpr double kMaxiCodeRowHeight = 733.3326;
constexpr int kMaxiCodeStackExtra = 44;

// Removal kinds of the two-dimensional records.
constexpr int kRemoveComma = 0x01, kRemovePeriod = 0x02, kRemoveBlank = 0x04, kRemoveHyphen = 0x08,
              kRemoveNewLine = 0x10, kRemoveUser = 0x20;

// Data cut to `limit` bytes, one less where the last would split a double-byte character.
void CutMergedBytes(QByteArray& data, int limit)
{
    if (data.size() > limit)
        data.truncate(GetDbcsPosition(data, limit - 1) == 2 ? limit - 1 : limit);
}

constexpr int kLatinOne = 28591;
constexpr int kUtf8 = 65001;
constexpr int kShiftJis = 932;

// The stored data of a two-dimensional symbol as the symbol takes it (BcdDataTokens.h), and
// the code page that tells the code layer which.
QByteArray SymbolData(QByteArrayView stored, int* codePage)
{
    bool utf8 = false;
    QByteArray bytes = SymbolBytes(TextOfStoredData(stored), &utf8);
    *codePage = utf8 ? kUtf8 : kLatinOne;
    return bytes;
}

// The current symbol's modules; false when the symbol is larger than a matrix symbol may be.
bool TakeMatrix(const LxCode2D& code, BcdModuleMatrix& matrix)
{
    const int width = code.Width(), height = code.Height();
    const int rowBytes = (width + 7) / 8;
    if (width < 1 || height < 1 || rowBytes > CBcdObj::kSymbolRowBytes ||
        height * CBcdObj::kSymbolRowBytes > CBcdObj::kSymbolBytes ||
        code.Output().size() < qsizetype(rowBytes) * height)
        return false;
    matrix = BcdModuleMatrix::FromBitRows(width, height, code.Output(), rowBytes);
    return true;
}

// The extent of a series of symbols in modules, with the quiet zone and the gaps.
int SeriesExtent(int modules, int count, int gap, bool withGaps)
{
    return modules + kQuietModules + (withGaps ? (count - 1) * gap : 0);
}

// The counts of a fit-to-label series tried one by one. One symbol of a count is cheap, the
// whole series is not: the first symbol tells whether a count is worth encoding whole, and the
// symbol that stopped the last count is tried first in the next, where it most likely stops
// again.
class SeriesFitSearch {
public:
    SeriesFitSearch(LxCode2D& code, const QByteArray& input, bool vertical, int cellSize, int available)
        : m_code(code), m_input(input), m_vertical(vertical), m_cellSize(cellSize), m_available(available)
    {
    }

    enum Outcome { failed, tooLarge, encoded, fits };

    // The first symbol of a series of `count`: failed, tooLarge or fits.
    Outcome First(int count)
    {
        if (!EncodeSymbol(count, 1))
            return failed;
        return Fits(Across()) ? fits : tooLarge;
    }
    // A symbol of so many modules across the series, with the quiet zone, within the label.
    bool Fits(int modules) const
    {
        return m_available > 0 && int64_t(modules + kQuietModules) * 4 * m_cellSize <= m_available;
    }
    // The symbol First encoded holds nothing but the doubled header mark.
    bool HeaderOnly() const
    {
        const int start = m_code.ConsumedStart(), end = std::min(m_code.ConsumedEnd(), 8);
        return end > start && m_input.mid(start, end - start) == "@";
    }
    // Every symbol of a series of `count`, until one fails or, when `judging`, one is too large
    // (tooLarge); encoded when all encoded and one is too large.
    Outcome All(int count, bool judging)
    {
        // The symbol that stopped the last count, at the same place in this one, comes first.
        const int lead = count > 1 ? 1 + (m_stopped * (count - 1) + 500) / 1000 : 1;
        bool small = true;
        for (int step = 0; step < count; ++step) {
            const int index = step == 0 ? lead : (step < lead ? step : step + 1);
            if (!EncodeSymbol(count, index))
                return Stopped(count, index, failed);
            if (!Fits(Across())) {
                if (judging)
                    return Stopped(count, index, tooLarge);
                small = false;
            }
        }
        return small ? fits : encoded;
    }

private:
    int Across() const { return m_vertical ? m_code.Width() : m_code.Height(); }
    bool EncodeSymbol(int count, int index)
    {
        m_code.SetSeriesCount(count);
        m_code.SetSeriesIndex(index);
        m_code.Encode();
        return m_code.Width() != 0 && m_code.Height() != 0;
    }
    Outcome Stopped(int count, int index, Outcome outcome)
    {
        m_stopped = count > 1 ? (index - 1) * 1000 / (count - 1) : 0;
        return outcome;
    }

    LxCode2D& m_code;
    const QByteArray& m_input;
    bool m_vertical;
    int m_cellSize;
    int m_available;
    int m_stopped = 0;  // where the last stop was, in thousandths of the series
};

}  // namespace

int CBcdObj::AvailableLabelExtent() const
{
    if (!m_pDocument)
        return 0;
    RECT label;
    m_pDocument->GetSheetRects(nullptr, &label, FALSE);
    return m_pDocument->GetCurrentSheet()->orientation ? label.Width() : label.Height();
}

void CBcdObj::RemoveCharacters(QByteArray& bytes, int from, int kinds, const QString& chars)
{
    const QByteArray user = (kinds & kRemoveUser) ? WideToAnsiString(chars) : QByteArray();
    const int codePage = LxCodePage::Ansi();
    QByteArray out = bytes.left(from);
    for (qsizetype i = from; i < bytes.size();) {
        const char c = bytes[i];
        if (LxCodePage::IsLeadByte(codePage, uchar(c)) && i + 1 < bytes.size()) {
            out += bytes.mid(i, 2);
            i += 2;
        } else if (!user.isEmpty() && QByteArrayView(bytes).sliced(i).startsWith(user)) {
            i += user.size();
        } else if (c == '\r' && (kinds & kRemoveNewLine) && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            i += 2;
        } else if ((c == ',' && (kinds & kRemoveComma)) || (c == '.' && (kinds & kRemovePeriod)) ||
                   (c == ' ' && (kinds & kRemoveBlank)) || (c == '-' && (kinds & kRemoveHyphen))) {
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    bytes = out;
}

bool CBcdObj::TakeMatrixSeries(LxCode2D& code, int count)
{
    m_symbols.assign(size_t(count), BcdModuleMatrix());
    code.SetSeriesCount(count);
    for (int i = 0; i < count; ++i) {
        code.SetSeriesIndex(i + 1);
        code.Encode();
        if (code.Width() == 0 || code.Height() == 0 || code.Output().size() > kSymbolBytes * 2)
            return false;
        if (!TakeMatrix(code, m_symbols[size_t(i)]))
            return false;
    }
    return true;
}

// The count of a fit-to-label series: the first from `start` on, at most 16, whose largest
// symbol with the quiet zone fits the label; else the largest count whose symbols all encode, 0
// when none does. A count whose first symbol fails or is too large is not encoded whole, and
// where the record forces a version too large for the label, no count is tried but the series
// taken.
int CBcdObj::FitSeriesCount(LxCode2D& code, int start, bool vertical, int cellSize, bool dataMatrix,
                            const QByteArray& input)
{
    SeriesFitSearch search(code, input, vertical, cellSize, AvailableLabelExtent());
    const int last = std::min(kMaxSeries, code.MostSeriesCount());
    std::vector<int> candidates;  // counts whose first symbol encoded, in order
    // Version 0 leaves the choice to the encoder.
    const int forcedVersion = dataMatrix || m_qrCode.VersionAuto ? 0 : m_qrCode.Version;
    const bool forcedTooLarge = forcedVersion > 0 && !search.Fits(kQrSideBase + kQrSideStep * forcedVersion);
    if (forcedTooLarge) {
        for (int count = start; count <= last; ++count)
            candidates.push_back(count);
    }
    for (int count = start; count <= last && !forcedTooLarge; ++count) {
        const SeriesFitSearch::Outcome first = search.First(count);
        if (first == SeriesFitSearch::failed)
            continue;
        // A first symbol that holds nothing but the doubled header mark cannot start a series.
        if (dataMatrix && search.HeaderOnly())
            break;
        candidates.push_back(count);
        if (first == SeriesFitSearch::fits && search.All(count, true) == SeriesFitSearch::fits)
            return count;
    }
    for (auto count = candidates.rbegin(); count != candidates.rend(); ++count)
        if (search.All(*count, false) != SeriesFitSearch::failed)
            return *count;
    return 0;
}

// ---- PDF417 ----------------------------------------------------------------------------------

int CBcdObj::BuildPdf417(const QByteArray& data)
{
    const CBcdPdf417Data& r = m_pdf417;
    LxCode2D code;
    code.SetSymbolType(LxCode2D::pdf417);
    if (r.Truncate >= 0 && r.Truncate <= 2)
        code.SetPdf417Kind(r.Truncate + 1);
    if (r.Eccl >= 0 && r.Eccl <= 9)
        code.SetPdf417Ecc(r.Eccl);
    if (!(r.RowAuto && r.ColAuto)) {
        if (r.Truncate == 2 || r.RowAuto)
            code.SetPdf417Rows(0);
        else if (r.Row == 0 || (r.Row >= 3 && r.Row <= _PDFCELL::MaxRows))
            code.SetPdf417Rows(r.Row);
        if (r.ColAuto)
            code.SetPdf417Columns(0);
        else if (r.Col >= 0 && r.Col <= 30)
            code.SetPdf417Columns(r.Col);
    }
    const int count = r.JointFlag ? r.JointData : 1;
    int codePage = 0;
    const QByteArray input = ConvertControlTokens(SymbolData(data, &codePage), LxBcd::Pdf417);
    if (input.isEmpty() || count < 1)
        return 0;
    code.SetCodePage(codePage);
    code.SetInputBytes(input);
    code.SetSeriesCount(count);
    for (int index : {1, count}) {
        code.SetSeriesIndex(index);
        code.Encode();
        if (code.Width() == 0)
            return 0;
    }
    m_pdfBlocks.clear();
    m_nPdfSeriesWidth = m_nPdfSeriesHeight = 0;
    for (int i = 1; i <= count; ++i) {
        code.SetSeriesIndex(i);
        code.Encode();
        const int height = code.Height(), width = code.Width();
        const int rowBytes = (width + 7) / 8;
        if (height == 0 || height > _PDFCELL::MaxRows || rowBytes > _PDFCELL::RowBytes ||
            code.Output().size() < qsizetype(rowBytes) * height)
            return 0;
        if (r.JointVert) {
            m_nPdfSeriesWidth = std::max(m_nPdfSeriesWidth, width);
            m_nPdfSeriesHeight += height;
        } else {
            m_nPdfSeriesWidth += width;
            m_nPdfSeriesHeight = std::max(m_nPdfSeriesHeight, height);
        }
        _PDFCELL& block = m_pdfBlocks.emplace_back();
        block.rows = height;
        block.width = width;
        for (int row = 0; row < height; ++row)
            std::memcpy(block.bits + row * _PDFCELL::RowBytes, code.Output().constData() + qsizetype(row) * rowBytes,
                        size_t(rowBytes));
    }
    m_nSymbolCount = count;
    m_nSeriesWidth = m_nPdfSeriesWidth;
    m_nSeriesHeight = m_nPdfSeriesHeight;
    const int w = r.Width, a = r.Aspect, g = r.JointSpace;
    const int x = SeriesExtent(m_nPdfSeriesWidth, count, g, !r.JointVert) * w;
    const int y = r.JointVert ? (a * m_nPdfSeriesHeight + kQuietModules + (count - 1) * g) * w
                              : (a * m_nPdfSeriesHeight + kQuietModules) * w;
    ResizeSymbol(x, y);
    return 1;
}

// ---- QR Code ---------------------------------------------------------------------------------

int CBcdObj::BuildQrCode(QString data)
{
    CBcdQrCodeData& r = m_qrCode;
    const bool micro = Protocol() == LxBcd::MicroQr;
    const int model = micro ? 2 : r.Model;
    LxCode2D code;
    code.SetSymbolType(LxCode2D::qrCode);
    if (m_pMergeField) {
        data.truncate(kQrMaxMerged);
        m_nSymbolCount = 0;
    }
    if (model >= 0 && model <= 3)
        code.SetQrModel(model + 1);
    if (r.Level >= 0 && r.Level <= 3)
        code.SetQrLevel(r.Level);
    code.SetQrVersion(r.VersionAuto ? 0 : r.Version);
    if (r.SeparateFlag) {
        if ((r.SeparateKind & kRemoveUser) && !r.SeparateChar.isEmpty())
            data.remove(r.SeparateChar);
        const struct {
            int kind;
            const char* text;
        } removals[] = {{kRemoveComma, ","},
                        {kRemovePeriod, "."},
                        {kRemoveBlank, " "},
                        {kRemoveHyphen, "-"},
                        {kRemoveNewLine, "\r\n"}};
        for (const auto& removal : removals)
            if (r.SeparateKind & removal.kind)
                data.remove(QLatin1StringView(removal.text));
    }
    // The automatic code page never loses a character: Latin-1 as ever, else UTF-8 (ECI 26),
    // or for Micro QR, which has no ECI, Shift-JIS in Kanji mode.
    int codePage = int(uint16_t(r.Mbcs));
    QByteArray bytes;
    if (codePage == 0) {
        bool utf8 = false;
        bytes = SymbolBytes(data, &utf8);
        codePage = utf8 ? kUtf8 : kLatinOne;
        if (utf8 && micro) {
            bool lost = false;
            bytes = LxCodePage::FromUnicode(data, kShiftJis, &lost);
            if (lost || LxCodePage::ToUnicode(bytes, kShiftJis) != data)
                return 0;
            codePage = kShiftJis;
        }
    } else {
        bytes = WideToMultiByte(data, nullptr, r.Mbcs);
    }
    code.SetCodePage(codePage);
    const QByteArray input = ConvertControlTokens(bytes, LxBcd::QrCode);
    if (input.isEmpty())
        return 0;
    code.SetInputBytes(input);

    if (const int taken = TakeJoinedSeries(code, input, r.JointFlag && model < 2, r.JointAuto != 0, r.JointData,
                                           r.JointVert != 0, r.CellSize, false);
        taken != 1)
        return taken;
    if (r.VersionAuto) {
        const int size = m_symbols[0].Height();
        if (micro || model == 2)
            r.Version = size >= 11 && size <= 17 ? (size - 9) / 2 : r.Version;
        else if (size >= 21 && size <= (model == 0 ? 73 : 177))
            r.Version = (size - 17) / 4;
    }
    ResizeToSeries(m_nSeriesWidth, m_nSeriesHeight, r.JointVert != 0, r.CellSize, r.JointSpace);
    return 1;
}

int CBcdObj::TakeJoinedSeries(LxCode2D& code, const QByteArray& input, bool joined, bool fitted, int joinedCount,
                              bool vertical, int cellSize, bool dataMatrix)
{
    int count = m_nSymbolCount;
    const bool chosen = count == 0;
    if (chosen) {
        count = 1;
        if (joined && !fitted)
            count = joinedCount;
    }
    if (count < 1 || count > kMaxSeries)
        return 0;
    if (chosen && joined && fitted) {
        count = FitSeriesCount(code, count, vertical, cellSize, dataMatrix, input);
        if (count == 0)
            return 0;
    }
    if (!TakeMatrixSeries(code, count)) {
        KeepStateMessage(code.ErrorMessage());
        return code.WrongCheckDigit() ? 2 : 0;
    }
    m_nSymbolCount = count;
    return 1;
}

// ---- Data Matrix -----------------------------------------------------------------------------

int CBcdObj::BuildDataMatrix(QByteArray data)
{
    const CBcdDataMatrixData& r = m_dataMatrix;
    LxCode2D code;
    code.SetSymbolType(LxCode2D::dataMatrix);
    int codePage = 0;
    data = SymbolData(data, &codePage);
    code.SetCodePage(codePage);
    if (m_pMergeField) {
        CutMergedBytes(data, kDataMatrixMaxMerged);
        m_nSymbolCount = 0;
    }
    if (r.Model == 0 || r.Model == 1)
        code.SetDataMatrixShape(r.Model + 1);
    // The header: FNC1 or a macro, else a leading "@" is doubled so it is not read as one.
    int header = 0;
    if (r.Fnc) {
        data.prepend("@1");
        header = 2;
    } else if (r.Macro == 1 || r.Macro == 2) {
        data.prepend(r.Macro == 1 ? "@5" : "@6");
        header = 2;
    } else if (data.startsWith('@') &&
               !(r.SeparateFlag && (r.SeparateKind & kRemoveUser) && r.SeparateChar == QLatin1String("@"))) {
        data.prepend('@');
        header = 1;
    }
    QByteArray input = ConvertControlTokens(data, LxBcd::DataMatrix);
    if (r.SeparateFlag)
        RemoveCharacters(input, header, r.SeparateKind, r.SeparateChar);
    if (input.isEmpty())
        return 0;
    code.SetInputBytes(input);

    if (const int taken = TakeJoinedSeries(code, input, r.JointFlag != 0, r.JointAuto != 0, r.JointData,
                                           r.JointVert != 0, r.CellSize, true);
        taken != 1)
        return taken;
    ResizeToSeries(m_nSeriesWidth, m_nSeriesHeight, r.JointVert != 0, r.CellSize, r.JointSpace);
    return 1;
}

void CBcdObj::ResizeToSeries(int32_t& seriesWidth, int32_t& seriesHeight, bool vertical, int cellSize, int gap)
{
    int widest = 0, tallest = 0, width = 0, height = 0;
    for (const BcdModuleMatrix& symbol : m_symbols) {
        widest = std::max(widest, symbol.Width());
        tallest = std::max(tallest, symbol.Height());
        width += symbol.Width();
        height += symbol.Height();
    }
    seriesWidth = vertical ? widest : width;
    seriesHeight = vertical ? height : tallest;
    const int count = int(m_symbols.size());
    const int module = 4 * cellSize;
    ResizeSymbol(SeriesExtent(seriesWidth, count, gap, !vertical) * module,
                 SeriesExtent(seriesHeight, count, gap, vertical) * module);
}

// ---- MaxiCode --------------------------------------------------------------------------------

int CBcdObj::BuildMaxiCode(QByteArray data)
{
    const CBcdMaxiCodeData& r = m_maxiCode;
    LxCode2D code;
    code.SetSymbolType(LxCode2D::maxiCode);
    if (m_pMergeField) {
        CutMergedBytes(data, kMaxiCodeMaxMerged);
        m_nSymbolCount = 0;
    }
    if (r.Model >= 0 && r.Model <= 3)
        code.SetMaxiCodeMode(r.Model + 1);
    const int count = r.JointFlag ? r.JointData : 1;
    int codePage = 0;
    const QByteArray input = ConvertControlTokens(SymbolData(data, &codePage), LxBcd::MaxiCode);
    code.SetCodePage(codePage);
    if (count < 1 || count > kMaxSeries || input.size() < count)
        return 0;
    code.SetInputBytes(input);
    if (!TakeMatrixSeries(code, count)) {
        KeepStateMessage(code.ErrorMessage());
        return code.WrongCheckDigit() ? 2 : 0;
    }
    m_nSymbolCount = count;
    const int g = r.JointSpace;
    if (r.JointVert) {
        ResizeSymbol(kMaxiCodeWidth, int(std::trunc(count * kMaxiCodeRowHeight + kMaxiCodeStackExtra +
                                                    (count - 1) * g * kMaxiCodePitch)));
    } else {
        ResizeSymbol(((count - 1) * g + count * kMaxiCodeModules + 2) * kMaxiCodePitch, kMaxiCodeHeight);
    }
    return 1;
}

// ---- Aztec Code ------------------------------------------------------------------------------

int CBcdObj::BuildAztecCode(QByteArray data)
{
    CBcdAztecData& r = m_aztec;
    if (m_pMergeField && data.size() > kAztecMaxMerged) {
        data.truncate(kAztecMaxMerged);
        m_nAztecCount = 0;
    } else if (m_pMergeField) {
        m_nAztecCount = 0;
    }
    int codePage = 0;
    QByteArray input = ConvertControlTokens(SymbolData(data, &codePage), LxBcd::Aztec);
    if (r.SeparateFlag)
        RemoveCharacters(input, 0, r.SeparateKind, r.SeparateChar);
    if (input.isEmpty())
        return 0;
    // UTF-8 goes behind ECI 26: FLG(2) and its digits (data escapes are doubled by now).
    if (codePage == kUtf8)
        input.prepend(
            "\x1B"
            "226");

    int count = m_nAztecCount;
    int available = 0;
    if (count == 0) {
        count = 1;
        if (r.Append) {
            if (r.AppendBlocksAuto && r.SymbolSizeAutoMinimize)
                available = AvailableLabelExtent();
            else
                count = r.AppendBlocks;
        }
    }
    const QByteArray messageId = r.Append ? WideToAnsiString(r.MessageID).left(kAztecMessageIdBytes) : QByteArray();
    const int minimize = r.SymbolSizeAutoMinimize;
    const int appendMode = !r.Append ? 0 : (r.AppendBlocksAuto ? 1 : 2);

    // One series of symbols (all of them, or only the first while fitting).
    const auto series = [&](int type, int mode, int maxSymbols, bool firstOnly) {
        AztecSeries::Request request;
        request.symbolType = type;
        request.eccPercent = r.EccPercent;
        request.layers = minimize ? 0 : r.SymbolSize;
        request.appendMode = mode;
        request.maxSymbols = maxSymbols;
        request.firstOnly = firstOnly;
        request.messageId = messageId;
        request.data = input;
        return AztecSeries::Encode(request);
    };
    // The symbol types to try: compact first for the automatic type.
    std::vector<int> types;
    if (r.Model == 1)
        types = {1};
    else if (r.Model == 2)
        types = {1, 0};
    else
        types = {0};
    const int module = 4 * r.CellSize;

    if (available > 0) {
        for (int n = count; n <= kAztecMaxSeries; ++n) {
            bool fits = false;
            for (int type : types) {
                const std::shared_ptr<const AztecSeries> first = series(type, 2, n, true);
                if (!first->built)
                    continue;
                const int layers = first->layersUsed;
                const bool layersOk = type == 1 ? layers >= 1 && layers <= 4 : layers >= 4 && layers <= 32;
                fits = layersOk && (first->side + kQuietModules) * module <= available;
                break;
            }
            count = n;
            if (fits)
                break;
        }
    }
    std::shared_ptr<const AztecSeries> built;
    for (int type : types) {
        const int mode = available > 0 ? 2 : appendMode;
        if (std::shared_ptr<const AztecSeries> made = series(type, mode, r.Append ? count : 2, false); made->built) {
            built = std::move(made);
            break;
        }
    }
    if (!built || built->side < 1)
        return 0;

    m_symbols = built->symbols;
    m_nAztecCount = int(built->symbols.size());
    r.SymbolSize = built->layersUsed;
    ResizeToSeries(m_nAztecSeriesWidth, m_nAztecSeriesHeight, r.AppendVert != 0, r.CellSize, r.AppendSpace);
    return 1;
}

// ---- Rebuilds after resizing -----------------------------------------------------------------

int CBcdObj::RebuildSymbol()
{
    const LxSymbolBudget::Build build;
    const RECT before = m_rect;
    QString wide;
    QByteArray narrow;
    if (!TakeSource(wide, narrow))
        return 0;
    QString preparedWide;
    QByteArray prepared;
    const int result = PrepareSource(wide, narrow, preparedWide, prepared) ? RunBuilder(preparedWide, prepared) : 0;
    KeepAnchor(before);
    if (result)
        m_pBcdData->protocol = uint16_t(Protocol());
    else
        WriteFailedState(LxBcd::RebuildFailed);
    return result;
}
