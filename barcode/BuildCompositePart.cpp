/*
 * Turns the two texts of a composite symbol into one byte array by driving an LxCode2D object.
 * Settings and the joined input go in first, then Encode runs, and results are read only after it.
 * The output has to show the two-dimensional part's sizes before it replaces the caller's array,
 * which stays empty on failure.
 */
#include "BuildCompositePart.h"

#include "BcdDataTokens.h"
#include "LxCode2D.h"

namespace {

quint16 CompositeWord(const QByteArray& bytes, qsizetype at)
{
    return quint16(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

}  // namespace

bool BuildCompositePart(const QByteArray& linear, const QByteArray& composite, int kind, int segments,
                        QByteArray& modules, QString* text, int* offset, QString* error, bool* wrongCheckDigit)
{
    modules.clear();
    if (wrongCheckDigit)
        *wrongCheckDigit = false;
    LxCode2D code;
    code.SetSymbolType(LxCode2D::gs1Composite);
    if (kind <= 24)
        code.SetCompositeKind(kind + 1);
    if (segments >= 2 && segments <= 20)
        code.SetSegmentsPerRow(segments);
    // "[FNC1]" becomes the mark "@1" and a literal "@" is doubled, as the layer reads them.
    constexpr int kCompositeProtocol = 788;
    // The composite encoder splits its input at the first CR, so the linear text must not contain
    // one.
    code.SetInputBytes(ConvertControlTokens(linear + "\r\n" + composite, kCompositeProtocol));
    code.Encode();
    if (code.CompositeError() != 0) {
        if (error)
            *error = code.ErrorMessage();
        if (wrongCheckDigit)
            *wrongCheckDigit = code.WrongCheckDigit();
        return false;
    }
    int count = 0;
    // Without a buffer the call only tells the size; the second call fills an array of that size.
    code.GetOutputBits(nullptr, count);
    QByteArray out(count, '\0');
    code.GetOutputBits(reinterpret_cast<unsigned char*>(out.data()), count);
    // The two-dimensional part's sizes follow the linear part's end mark.
    const qsizetype end = out.indexOf('\0', 4);
    // The mark is sought from byte 4 because the row count before it holds zeros too. Rows stand
    // at end + 1, columns at end + 3.
    if (code.Width() == 0 || end < 0 || end + 4 >= out.size() || CompositeWord(out, end + 1) == 0 ||
        CompositeWord(out, end + 3) == 0)
        return false;
    modules = std::move(out);
    if (text)
        *text = code.HumanReadableText();
    if (offset)
        *offset = code.CompositeOffset();
    return true;
}
