// lximage: what the image import makes of picture files, and how they draw.
//   lximage info FILE...                      format code, extension, kind, size, bit count and
//                                             pels per metre of each file
//   lximage render FILE OUT.png --size WxH    draws the picture (or plays the metafile) into
//                                             an image of that size on white
// A file that gives no picture is reported on stderr and ends the tool with exit code 1.
#include "platform/ImageFileFormat.h"
#include "graphics/ImageFileLoader.h"
#include "platform/LxPackedDib.h"

#include "platform/LxDC.h"
#include "platform/LxMessageBox.h"
#include "platform/LxMetafile.h"
#include "platform/LxResourceLibrary.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace {

int Usage()
{
    std::fputs("usage: lximage info FILE...\n"
               "       lximage render FILE OUT.png --size WxH\n",
               stderr);
    return 2;
}

// The BMP signature is tested first because the switch below tells only kinds of metafile apart;
// data that is neither ends as "none".
const char* KindName(const QByteArray& data)
{
    if (data.startsWith("BM"))
        return "bitmap";
    switch (LxMetafile::KindOf(data)) {
    case LxMetafile::Placeable: return "placeable-metafile";
    case LxMetafile::Enhanced: return "enhanced-metafile";
    default: return "none";
    }
}

// One line per file: path, code, extension, kind, width x height, bit count, pels per metre.
bool Info(const QString& path)
{
    CImageFileLoader loader(path, false);
    const QByteArray data = loader.Load(false);
    const int code = loader.Format();
    const QString extension = GetImageFileExtension(code);
    // A dash stands for what the data does not give: a metafile with a frame fills in the size
    // alone, and data without a layout or a frame leaves all three as dashes.
    QString size = QStringLiteral("-"), bits = QStringLiteral("-"), resolution = QStringLiteral("-");
    const LxPackedDib dib(data);
    if (const auto layout = dib.Check()) {
        size = QStringLiteral("%1x%2").arg(layout->width).arg(layout->height);
        bits = QString::number(layout->bitCount);
        resolution = QStringLiteral("%1x%2").arg(dib.InfoHeader().biXPelsPerMeter).arg(dib.InfoHeader().biYPelsPerMeter);
    } else {
        // With a non-zero inch the frame is in units of that many per inch, so a frame of 1440 by
        // 720 at 1440 prints "1440x720 /1440in"; with 0 it counts in 0.01 mm.
        QRectF frame;
        int inch = 0;
        if (LxMetafile::GetFrame(data, frame, &inch))
            size = QStringLiteral("%1x%2%3").arg(frame.width()).arg(frame.height())
                       .arg(inch ? QStringLiteral(" /%1in").arg(inch) : QStringLiteral(" 0.01mm"));
    }
    // The temporary buffers behind qPrintable live until this call ends, so they cannot be stored
    // as pointers beforehand. The line is printed even when nothing was loaded.
    std::printf("%s\tcode=%d\text=%s\tkind=%s\tsize=%s\tbits=%s\tppm=%s\n", qPrintable(path), code,
                extension.isEmpty() ? "-" : qPrintable(extension), KindName(data), qPrintable(size),
                qPrintable(bits), qPrintable(resolution));
    return !data.isNull();
}

// False covers data that did not load, data that does not decode and an image that cannot be
// saved; main gives one message for all three.
bool Render(const QString& path, const QString& out, QSize size)
{
    CImageFileLoader loader(path, false);
    const QByteArray data = loader.Load(false);
    if (data.isNull())
        return false;
    QImage target(size, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        // The DC lives only in this block, so drawing on the image is finished before it is saved.
        LxDC dc = LxDC::ForImage(target, 96, 96);
        const LxRect dest{0, 0, size.width(), size.height()};
        if (LxMetafile::KindOf(data) != LxMetafile::None) {
            // A playback that stops early is only reported: what was drawn up to there is still
            // saved and counts as success.
            if (!LxMetafile::Play(dc, data, dest))
                std::fputs("lximage: playback stopped at a damaged record\n", stderr);
        } else {
            QImage picture;
            if (!picture.loadFromData(data, "BMP"))
                return false;
            // The whole picture goes onto the whole image, so the proportions follow --size:
            // 100x50 drawn into 200x200 is scaled by 2 across and by 4 down.
            dc.DrawImage(dest, picture, picture.rect(), true);
        }
    }
    return target.save(out, "PNG");
}

}  // namespace

int main(int argc, char** argv)
{
    LxResourceLibrary resources;
    if (!resources.LoadFromProgramFolder()) {
        std::fprintf(stderr, "lximage: %s\n", qPrintable(resources.ErrorString()));
        return 1;
    }
    resources.Install();
    // This must come before QApplication, which chooses its platform while it is constructed. The
    // final 0 keeps a value that the environment already has.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    LxMessageBox::SetHandler([](const LxMessage& m) {
        std::fprintf(stderr, "%s\n", qPrintable(m.text));
        return IDOK;
    });

    const QStringList args = QApplication::arguments().mid(1);
    if (args.size() < 2)
        return Usage();
    if (args[0] == u"info") {
        bool all = true;
        for (const QString& path : args.mid(1))
            all = Info(path) && all;
        return all ? 0 : 1;
    }
    if (args[0] == u"render" && args.size() == 5 && args[3] == u"--size") {
        // Five digits at most keep toInt from overflowing. The check below then refuses sizes such
        // as 0x100 or 99999x10; at its limit the image takes 20000 x 20000 x 4 bytes, or 1.6
        // billion.
        const auto match = QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(args[4]);
        if (!match.hasMatch())
            return Usage();
        const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
        if (size.isEmpty() || size.width() > 20000 || size.height() > 20000)
            return Usage();
        if (!Render(args[1], args[2], size)) {
            std::fprintf(stderr, "lximage: %s: no picture\n", qPrintable(args[1]));
            return 1;
        }
        return 0;
    }
    return Usage();
}
