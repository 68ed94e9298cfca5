// lxcode2d: encodes a two-dimensional or stacked symbol through the code layer and draws each
// symbol of the series as a picture for people to check.
//
//   lxcode2d --type T [options] [--count N] DATA OUT.png
//
// T is the layer's symbol type (0 QR Code, 15 MaxiCode, 16 PDF417, 17 Data Matrix, 18 GS1
// Composite, 19 GS1 DataBar). Options take the layer's values: --model, --level, --version,
// --codepage (QR Code); --kind, --ecc, --rows, --columns (PDF417); --mode (MaxiCode); --shape
// (Data Matrix); --composite, --databar, --segments. In DATA, "\r\n" stands for CR LF. A series
// writes OUT-1.png, OUT-2.png, ...; each symbol's size, consumed range and text are printed.
#include "barcode/LxCode2D.h"
#include "tools/ToolNumber.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kModule = 6;  // pixels per module
constexpr int kQuiet = 4;   // modules of quiet zone

int Usage()
{
    std::fprintf(stderr,
                 "usage: lxcode2d --type T [--model M] [--level L] [--version V] [--codepage C] [--kind K]\n"
                 "                [--ecc E] [--rows R] [--columns C] [--mode M] [--shape S] [--composite K]\n"
                 "                [--databar K] [--segments S] [--count N] DATA OUT.png\n");
    return 2;
}

// Replaces each run of the four typed characters \r\n; a lone \n or \r stays as typed.
QByteArray Unescape(const char* text)
{
    QByteArray data(text);
    data.replace("\\r\\n", "\r\n");
    return data;
}

// The leftmost module is the lowest bit: x = 10 is bit 2 of the row's second byte. The cast keeps
// a byte above 0x7F from turning negative.
bool Dark(const QByteArray& bytes, qsizetype rowStart, int x)
{
    return (static_cast<unsigned char>(bytes[rowStart + x / 8]) >> (x % 8)) & 1;
}

// Packed rows of (width + 7) / 8 bytes, each row `rowHeight` modules high.
void PaintRows(QPainter& painter, const QByteArray& bytes, qsizetype from, int width, int rows, int top, int left,
               int rowHeight)
{
    const int stride = (width + 7) / 8;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            if (Dark(bytes, from + qsizetype(y) * stride, x))
                painter.fillRect((left + x) * kModule, (top + y * rowHeight) * kModule, kModule, rowHeight * kModule,
                                 Qt::black);
}

// A cell list from `from`, full rows 8 modules high and separator rows 1 (every row 1 for a
// composite's separator); returns the position after it and the number of module rows drawn.
qsizetype PaintCells(QPainter& painter, const QByteArray& bytes, qsizetype from, int top, int left, int& height,
                     bool separator = false)
{
    // The list starts with its row count, low byte first; the two bytes after it are skipped here,
    // and the runs begin at offset 4.
    const int rows = static_cast<unsigned char>(bytes[from]) | (static_cast<unsigned char>(bytes[from + 1]) << 8);
    qsizetype pos = from + 4;
    height = 0;
    for (int r = 0; r < rows && pos < bytes.size(); ++r) {
        // Every fourth row, from the first on, is a full one, and in a list of three rows the last
        // is too. Three rows give 8 + 1 + 8 = 17 modules, five give 8 + 1 + 1 + 1 + 8 = 19.
        const int rowHeight = !separator && (r % 4 == 0 || (rows == 3 && r == 2)) ? 8 : 1;
        int x = 0;
        for (; pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) != 0xFF; ++pos) {
            // Each byte is one run: the top bit marks it dark, the low seven bits are its length.
            // 0x83 is three dark modules, 0x02 two light ones. 0xFF ends the row, so it cannot
            // stand for a run.
            const auto run = static_cast<unsigned char>(bytes[pos]);
            if (run & 0x80)
                painter.fillRect((left + x) * kModule, (top + height) * kModule, (run & 0x7F) * kModule,
                                 rowHeight * kModule, Qt::black);
            x += run & 0x7F;
        }
        ++pos;
        height += rowHeight;
    }
    return pos;
}

// Draws the dark modules as hexagons, then the three rings of the finder over them. A module is 9
// pixels wide, and rows lie 9 x 0.866 = 7.8 pixels apart because rows of hexagons interlock.
void PaintMaxiCode(QPainter& painter, const QByteArray& bytes, int width, int rows)
{
    const double pitch = kModule * 1.5;
    const double rowPitch = pitch * 0.866;
    const int stride = (width + 7) / 8;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const double origin = kQuiet * kModule;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            if (!Dark(bytes, qsizetype(y) * stride, x))
                continue;
            // Odd rows sit half a module further right: the centre in column 0 is 4.5 pixels from
            // the origin in even rows and 9 in odd ones.
            const double cx = origin + x * pitch + (y % 2 ? pitch : pitch / 2);
            const double cy = origin + y * rowPitch + pitch / 2;
            QPolygonF hexagon;
            for (int corner = 0; corner < 6; ++corner) {
                // Corners at 30, 90, 150 degrees and so on give hexagons that stand on a point,
                // with upright sides facing their neighbours in the row.
                const double angle = (60.0 * corner + 30.0) * 3.14159265358979 / 180.0;
                hexagon << QPointF(cx + pitch / 2 * 1.05 * std::cos(angle), cy + pitch / 2 * 1.05 * std::sin(angle));
            }
            painter.drawPolygon(hexagon);
        }
    const QPointF centre(origin + 15 * pitch, origin + 16 * rowPitch + pitch / 2);
    // With the black brush still set, the rings would be filled in as discs.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, pitch * 0.9));
    for (const double radius : {1.0, 2.0, 3.0})
        painter.drawEllipse(centre, radius * pitch * 1.15, radius * pitch * 1.15);
}

// Sizes the picture in modules, quiet zone included, then paints by symbol type. The height
// factors must match the row heights used for painting: 3 for PDF417, and 8 for the cell lists,
// the most PaintCells gives a row. MaxiCode has a fixed picture of 54 x 52 modules.
QImage Picture(int type, const LxCode2D& code)
{
    const QByteArray& bytes = code.Output();
    const int width = code.Width();
    const int height = code.Height();
    int pictureWidth = width + 2 * kQuiet;
    int pictureHeight = height + 2 * kQuiet;
    if (type == LxCode2D::maxiCode) {
        pictureWidth = int(31 * 1.5) + 2 * kQuiet;
        pictureHeight = int(34 * 1.5 * 0.866) + 2 * kQuiet;
    } else if (type == LxCode2D::pdf417) {
        pictureHeight = 3 * height + 2 * kQuiet;
    } else if (type == LxCode2D::gs1DataBar || type == LxCode2D::gs1Composite) {
        pictureHeight = 8 * height + 2 * kQuiet;
    }
    QImage image(pictureWidth * kModule, pictureHeight * kModule, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    int drawn = 0;
    switch (type) {
    case LxCode2D::maxiCode: PaintMaxiCode(painter, bytes, width, height); break;
    case LxCode2D::pdf417: PaintRows(painter, bytes, 0, width, height, kQuiet, kQuiet, 3); break;
    case LxCode2D::gs1DataBar: PaintCells(painter, bytes, 0, kQuiet, kQuiet, drawn); break;
    // The output holds the linear cell list, a zero byte, the row count and width of the
    // two-dimensional part in two bytes each, its packed rows, and then the separator's cell list.
    // The search for the zero starts at 4 because the list's header can hold zeros itself; the
    // runs must contain none.
    case LxCode2D::gs1Composite: {
        // The two-dimensional part on top, then the separator and the linear part, which end
        // at the symbol's right edge.
        const qsizetype end = bytes.indexOf('\0', 4);
        // The run lengths of the first row add up to the linear width. In a symbol 100 wide, a
        // linear part of 95 starts at 4 + 100 - 95 = 9.
        int linearWidth = 0;
        for (qsizetype pos = 4; pos < end && static_cast<unsigned char>(bytes[pos]) != 0xFF; ++pos)
            linearWidth += static_cast<unsigned char>(bytes[pos]) & 0x7F;
        const int linearLeft = kQuiet + width - linearWidth;
        const int rows = static_cast<unsigned char>(bytes[end + 1]) | (static_cast<unsigned char>(bytes[end + 2]) << 8);
        const int ccWidth =
            static_cast<unsigned char>(bytes[end + 3]) | (static_cast<unsigned char>(bytes[end + 4]) << 8);
        PaintRows(painter, bytes, end + 5, ccWidth, rows, kQuiet, kQuiet, 2);
        int separatorHeight = 0;
        // The separator has to be painted before the linear part, because the height it returns in
        // separatorHeight sets where that part begins.
        PaintCells(painter, bytes, end + 5 + qsizetype(rows) * ((ccWidth + 7) / 8), kQuiet + 2 * rows, linearLeft,
                   separatorHeight, true);
        PaintCells(painter, bytes, 0, kQuiet + 2 * rows + separatorHeight, linearLeft, drawn);
        break;
    }
    default: PaintRows(painter, bytes, 0, width, height, kQuiet, kQuiet, 1); break;
    }
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    // A command-line tool: it draws pictures without a screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform when this object is made, so the variable has to be set before. A
    // value already in the environment is kept.
    const QGuiApplication app(argc, argv);
    std::map<std::string, int> options;
    std::vector<const char*> positional;
    for (int i = 1; i < argc; ++i) {
        // Each option takes the next argument as its number, so --rows 20 uses up two. The key is
        // stored without its dashes, and a repeated option keeps the last value.
        if (std::strncmp(argv[i], "--", 2) == 0) {
            if (i + 1 >= argc)
                return Usage();
            const std::optional<int> value = ParseToolNumber(argv[i + 1]);
            if (!value)
                return Usage();
            options[argv[i] + 2] = *value;
            ++i;
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 2 || !options.count("type"))
        return Usage();
    LxCode2D code;
    const int type = options["type"];
    if (!code.SetSymbolType(type)) {
        std::fprintf(stderr, "lxcode2d: no symbol type %d\n", type);
        return 1;
    }
    const std::map<std::string, void (LxCode2D::*)(int)> setters = {
        {"model", &LxCode2D::SetQrModel},           {"level", &LxCode2D::SetQrLevel},
        {"version", &LxCode2D::SetQrVersion},       {"codepage", &LxCode2D::SetCodePage},
        {"kind", &LxCode2D::SetPdf417Kind},         {"ecc", &LxCode2D::SetPdf417Ecc},
        {"rows", &LxCode2D::SetPdf417Rows},         {"columns", &LxCode2D::SetPdf417Columns},
        {"mode", &LxCode2D::SetMaxiCodeMode},       {"shape", &LxCode2D::SetDataMatrixShape},
        {"composite", &LxCode2D::SetCompositeKind}, {"databar", &LxCode2D::SetDataBarKind},
        {"segments", &LxCode2D::SetSegmentsPerRow},
    };
    // Runs in the map's alphabetical order, not that of the command line: --level 1 --codepage 2
    // sets the code page first. A name without a setter ends the program before anything is
    // encoded.
    for (const auto& [name, value] : options) {
        if (name == "type" || name == "count")
            continue;
        const auto setter = setters.find(name);
        if (setter == setters.end())
            return Usage();
        (code.*setter->second)(value);
    }
    const QByteArray data = Unescape(positional[0]);
    code.SetInputBytes(data);
    const int count = options.count("count") ? options["count"] : 1;
    code.SetSeriesCount(count);
    const QString out = QString::fromLocal8Bit(positional[1]);
    // A count of zero or less still makes one symbol. A failure ends the run, and pictures already
    // written stay.
    for (int index = 1; index <= std::max(count, 1); ++index) {
        code.SetSeriesIndex(index);
        code.Encode();
        if (code.Width() == 0) {
            std::fprintf(stderr, "lxcode2d: symbol %d: %s\n", index, qPrintable(code.ErrorMessage()));
            return 1;
        }
        QString file = out;
        if (count > 1) {
            const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
            // For index 2, OUT.png becomes OUT-2.png; a name without a dot gets the number at its
            // end.
            file.insert(dot < 0 ? file.size() : dot, QStringLiteral("-%1").arg(index));
        }
        std::printf("symbol %d: %d x %d modules, %lld output bytes, input %d-%d", index, code.Width(), code.Height(),
                    static_cast<long long>(code.Output().size()), code.ConsumedStart(), code.ConsumedEnd());
        if (!code.HumanReadableText().isEmpty())
            std::printf(", text \"%s\"", qPrintable(code.HumanReadableText()));
        std::printf("\n");
        // No format is named here, so Qt picks it from the ending of the file name.
        if (!Picture(type, code).save(file)) {
            std::fprintf(stderr, "lxcode2d: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
