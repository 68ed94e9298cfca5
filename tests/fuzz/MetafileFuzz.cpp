// The metafile player, on pictures as files, the clipboard and stored layouts bring them. The
// chain check and playback agree on what they accept, and playback into a small picture stays
// inside its bounds whatever the records ask for.
#include "FuzzEnvironment.h"

#include "platform/LxDC.h"
#include "platform/LxMetafile.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool checked = LxMetafile::CheckChain(bytes);
    QRectF frame;
    LxMetafile::GetFrame(bytes, frame);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    LxDC dc = LxDC::ForImage(image, 96, 96);
    const bool played = LxMetafile::Play(dc, bytes, LxRect{0, 0, 64, 48});
    if (checked != played) {
        fprintf(stderr, "the chain check says %d, playback %d\n", int(checked), int(played));
        std::abort();
    }
    return 0;
}
