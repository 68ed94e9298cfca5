/*
 * Builds and converts the 1-bit images used for blits and brushes. CreateMono supplies the blank
 * image that ToMono and StretchToMono fill, so both inherit its size limit and its black and white
 * colour table. Colorize goes the other way, and the two cell functions draw fixed 8 x 8 patterns.
 * Failure is reported as a null image, which callers have to check.
 */
#include "platform/LxBitmap.h"

#include "platform/LxColor.h"

namespace {

// Bitmaps above this many pixels are refused rather than risking an allocation failure
// deep inside drawing code.
constexpr qint64 MaxPixels = qint64(1) << 28;

bool SizeOk(int width, int height)
{
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass, but here
    // it exceeds 2^28 and is refused.
    return width > 0 && height > 0 && qint64(width) * height <= MaxPixels;
}

void SetMonoColorTable(QImage& image)
{
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
}

}  // namespace

QImage LxBitmap::CreateMono(int width, int height)
{
    if (!SizeOk(width, height))
        return {};
    QImage image(width, height, QImage::Format_Mono);
    if (image.isNull())
        return {};
    SetMonoColorTable(image);
    // A new QImage has uninitialised pixels, so the zero bits have to be written.
    image.fill(0);
    return image;
}

bool LxBitmap::IsMono(const QImage& image)
{
    return image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
}

QImage LxBitmap::ToMono(const QImage& source, COLORREF background)
{
    if (source.isNull())
        return {};
    if (IsMono(source))
        return source;
    QImage mono = CreateMono(source.width(), source.height());
    if (mono.isNull())
        return {};
    // One 32-bit layout lets every colour source be compared a row at a time. The top byte is
    // masked off on both sides, so only red, green and blue count, and they must match exactly.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    const QRgb bk = LxColor::ToQRgb(background) & 0xFFFFFF;
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == bk)
                mono.setPixel(x, y, 1);
        }
    }
    return mono;
}

QImage LxBitmap::StretchToMono(const QImage& source, const QRect& sourceRect, const QSize& size, COLORREF background)
{
    if (source.isNull() || !SizeOk(size.width(), size.height()) || sourceRect.width() <= 0 || sourceRect.height() <= 0)
        return {};
    const QImage mono = ToMono(source, background);
    if (mono.isNull())
        return {};
    QImage out = CreateMono(size.width(), size.height());
    if (out.isNull())
        return {};
    for (int y = 0; y < size.height(); ++y) {
        // Multiplying before dividing keeps the steps even: 10 source columns stretched to 4 read
        // columns 0, 2, 5 and 7. The 64-bit product cannot overflow.
        const qint64 sy = sourceRect.top() + qint64(y) * sourceRect.height() / size.height();
        for (int x = 0; x < size.width(); ++x) {
            const qint64 sx = sourceRect.left() + qint64(x) * sourceRect.width() / size.width();
            const bool inside = sx >= 0 && sy >= 0 && sx < mono.width() && sy < mono.height();
            out.setPixel(x, y, inside ? mono.pixelIndex(int(sx), int(sy)) : 1);
        }
    }
    return out;
}

QImage LxBitmap::Colorize(const QImage& mono, COLORREF zeroColor, COLORREF oneColor)
{
    if (mono.isNull())
        return {};
    QImage copy = mono.convertToFormat(QImage::Format_Mono);
    // Only the colour table changes; the bits stay, and the conversion below looks each one up.
    // QImage detaches on this write, so the caller's image keeps its own table.
    copy.setColorTable({LxColor::ToQRgb(zeroColor), LxColor::ToQRgb(oneColor)});
    return copy.convertToFormat(QImage::Format_RGB32);
}

QImage LxBitmap::HatchCell(int hatchStyle)
{
    QImage cell(8, 8, QImage::Format_Mono);
    SetMonoColorTable(cell);
    // Starting from all 1 bits means an unknown style yields a cell without lines.
    cell.fill(1);
    // Each pass sets one pixel of each line, so eight passes draw the style from edge to edge.
    for (int i = 0; i < 8; ++i) {
        switch (hatchStyle) {
        case HS_HORIZONTAL:
            cell.setPixel(i, 3, 0);
            break;
        case HS_VERTICAL:
            cell.setPixel(3, i, 0);
            break;
        case HS_FDIAGONAL:
            cell.setPixel(i, i, 0);
            break;
        case HS_BDIAGONAL:
            cell.setPixel(7 - i, i, 0);
            break;
        case HS_CROSS:
            cell.setPixel(i, 3, 0);
            cell.setPixel(3, i, 0);
            break;
        case HS_DIAGCROSS:
            cell.setPixel(i, i, 0);
            cell.setPixel(7 - i, i, 0);
            break;
        default:
            break;
        }
    }
    return cell;
}

QImage LxBitmap::HalftoneCell()
{
    QImage cell(8, 8, QImage::Format_Mono);
    SetMonoColorTable(cell);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            cell.setPixel(x, y, (x + y) & 1);
    return cell;
}
