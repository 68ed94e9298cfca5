// Two-dimensional and stacked symbols (QR Code, Micro QR, Data Matrix, PDF417, MaxiCode, GS1
// DataBar and the parts of GS1 Composite symbols) encoded in process over zint. The calls
// follow the order the barcode builders use: choose the symbol type and its options, give the
// input bytes, optionally a series count and a 1-based index, encode, then read the sizes and
// the modules of the current symbol.
//
// Output formats:
// - QR Code, Micro QR, Data Matrix, MaxiCode: one row after another, (width + 7) / 8 bytes per
//   row, module x in bit x % 8 (least significant first) of byte x / 8. PDF417: the same, one
//   row per PDF417 row.
// - GS1 DataBar: a cell list: the row count (separator rows included) as 16-bit little-endian,
//   two bytes 0, then per row its runs, one byte each (length, | 0x80 when dark), and 255 at
//   the row's end. Long runs are split so that no run byte is 255.
// - GS1 Composite: the linear part as a cell list, ended by a byte 0; the two-dimensional
//   part's row count and width (16-bit little-endian each) and its rows as for PDF417; then
//   the separator as a cell list.
// Output that would not fit the builders' buffers makes the encoding fail.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

struct zint_symbol;
template <class Answer>
class BcdSymbolCache;

class LxCode2D {
public:
    enum SymbolType {
        qrCode = 0,
        maxiCode = 15,
        pdf417 = 16,
        dataMatrix = 17,
        gs1Composite = 18,
        gs1DataBar = 19,
    };

    // The builders' buffers.
    static constexpr int maxPdf417Rows = 90;
    static constexpr int maxPdf417Width = 600;
    static constexpr int maxMatrixRows = 177;
    static constexpr int maxMatrixWidth = 184;
    static constexpr int maxCellBytes = 6750;

    LxCode2D() = default;

    // False for a type outside 0 and 15-19; encoding then fails.
    bool SetSymbolType(int type);
    // 1 model 1, 2 model 2, 3 Micro QR, 4 GS1 QR.
    void SetQrModel(int model) { m_qrModel = model; }
    // 0-3: 7, 15, 25, 30 % (Micro QR: up to 2).
    void SetQrLevel(int level) { m_qrLevel = level; }
    // 0 automatic; 1-40, M1-M4 as 1-4 for Micro QR.
    void SetQrVersion(int version) { m_qrVersion = version; }
    // Code page of the input bytes, 0 for the ANSI code page. In 932 QR Code puts double-byte
    // characters in Kanji mode; UTF-8 (65001) with a byte of 0x80 or above goes behind ECI 26
    // (UTF-8) in every symbol that has ECIs (not Micro QR), so that no reader takes it for
    // ISO-8859-1 or guesses Shift-JIS.
    void SetCodePage(int codePage) { m_codePage = codePage; }
    // 1 standard, 2 truncated, 3 micro.
    void SetPdf417Kind(int kind) { m_pdfKind = kind; }
    // 0 automatic, 1-9 levels 0-8.
    void SetPdf417Ecc(int setting) { m_pdfEcc = setting; }
    // 0 automatic.
    void SetPdf417Columns(int columns) { m_pdfColumns = columns; }
    void SetPdf417Rows(int rows) { m_pdfRows = rows; }
    // 1-4: modes 2-5.
    void SetMaxiCodeMode(int mode) { m_maxiMode = mode; }
    // 1 square, 2 the smallest rectangle that holds the data.
    void SetDataMatrixShape(int shape) { m_dmShape = shape; }
    // 1-25: the GS1 Composite kinds 0-24.
    void SetCompositeKind(int kind) { m_compositeKind = kind; }
    // 1-7: the GS1 DataBar kinds 0-6.
    void SetDataBarKind(int kind) { m_dataBarKind = kind; }
    // Segments per row of the expanded stacked kinds, 2-20.
    void SetSegmentsPerRow(int segments) { m_segments = segments; }

    bool SetInputBytes(QByteArrayView bytes);
    // Structured append: the number of symbols and the 1-based symbol the next encode makes.
    void SetSeriesCount(int count) { m_count = count; }
    void SetSeriesIndex(int index) { m_index = index; }
    // The most symbols a series of the input can have: each holds one character at least,
    // within the symbol type's limit.
    int MostSeriesCount() const;

    // Encodes the current symbol; Width() is 0 when that failed. A request made before (the
    // same symbol type, options, input and place in the series) is answered as it was then,
    // without encoding again. A request charges the symbol budget (LxSymbolBudget) with the
    // symbol's modules, once in each build of a barcode, and fails when the budget refuses
    // them.
    void Encode();

    int Width() const { return m_result.width; }
    int Height() const { return m_result.height; }
    // The current symbol's output; with no buffer only its length is given.
    bool GetOutputBits(unsigned char* buffer, int& count) const;
    const QByteArray& Output() const { return m_result.output; }
    QString HumanReadableText() const { return m_result.text; }
    // 0 after a GS1 Composite symbol was encoded; else zint's error code when zint refused the
    // data, 1 when the data did not reach zint.
    int CompositeError() const { return m_result.compositeError; }
    // Where zint put the two-dimensional part of the last GS1 Composite symbol: its first
    // column less the linear part's first (negative when the linear part starts further in).
    int CompositeOffset() const { return m_result.compositeOffset; }
    // The input bytes the current symbol holds: [ConsumedStart, ConsumedEnd).
    int ConsumedStart() const { return m_result.consumedStart; }
    int ConsumedEnd() const { return m_result.consumedEnd; }
    // Why the last encode failed (zint's words where zint refused).
    const QString& ErrorMessage() const { return m_result.error; }
    // The last encode failed because a GS1 element carries a wrong check digit.
    bool WrongCheckDigit() const { return m_result.wrongCheckDigit; }

private:
    struct Result;
    static BcdSymbolCache<Result>& KeptAnswers();
    // Everything an answer depends on, as one key.
    QByteArray Request() const;
    void EncodeAnew();
    // What the current symbol costs to draw, and what the request's symbol costs at least.
    qint64 Modules() const;
    qint64 LeastModules() const;
    void RefuseOverBudget();
    bool EncodeSymbol();
    bool Fail(const QString& message);
    bool FailFromZint(const zint_symbol& symbol, int answer);
    bool EncodeQr(QByteArrayView part);
    bool EncodeDataMatrix(QByteArrayView part);
    bool EncodePdf417(QByteArrayView part);
    bool EncodeMaxiCode(QByteArrayView part);
    bool EncodeDataBar(QByteArrayView part);
    bool EncodeComposite(QByteArrayView part);
    bool RunZint(zint_symbol& symbol, QByteArrayView data);
    bool CheckGs1Digits(QByteArrayView bracketed);
    bool TextFits(QByteArrayView bracketed);
    // The ECI of the bytes in the current code page: 26 for UTF-8 beyond ASCII, else none.
    int EciOf(QByteArrayView data) const;
    bool TakeMatrix(const zint_symbol& symbol, int maxRows, int maxWidth);
    int SeriesLimit() const;
    int LeadLength() const;
    std::vector<int> SeriesUnits() const;
    bool SplitSeries(std::vector<int>& bounds) const;

    int m_type = -1;
    int m_qrModel = 2;
    int m_qrLevel = 1;
    int m_qrVersion = 0;
    int m_codePage = 0;
    int m_pdfKind = 1;
    int m_pdfEcc = 0;
    int m_pdfColumns = 0;
    int m_pdfRows = 0;
    int m_maxiMode = 3;
    int m_dmShape = 1;
    int m_compositeKind = 1;
    int m_dataBarKind = 1;
    int m_segments = 0;
    int m_count = 1;
    int m_index = 1;
    QByteArray m_input;

    // What the last encoding gave; a request made before is answered with what it gave then.
    struct Result {
        int width = 0;
        int height = 0;
        QByteArray output;
        QString text;
        int compositeError = 0;
        int compositeOffset = 0;
        int zintAnswer = 0;
        int consumedStart = 0;
        int consumedEnd = 0;
        QString error;
        bool wrongCheckDigit = false;
    };
    Result m_result;
};
