// The floor of the print benchmark, a process of its own linked with Qt alone: N pages of the
// address label's size, the five lines of a record's address on each (the first bold), written
// through QPdfWriter and QPainter::drawText, with lxprint's allocator settings.
//
//   print_floor N OUT.pdf
#include "AddressLines.h"

#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: print_floor N OUT.pdf\n", stderr);
        return 2;
    }
    // The heap keeps what it frees, as it does while the print targets write.
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const int pages = std::atoi(argv[1]);
    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QSizeF(62, 29), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    QFont regular(QStringLiteral("DejaVu Sans"));
    regular.setPixelSize(37);  // 9 points at 300 dpi
    QFont bold = regular;
    bold.setBold(true);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        for (int line = 0; line < 5; ++line) {
            painter.setFont(line == 0 ? bold : regular);
            painter.drawText(QPointF(25, 50 + line * 58), AddressLine(line, page));
        }
    }
    return painter.end() ? 0 : 1;
}
