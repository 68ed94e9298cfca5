/*
 * Routes resource lookups by number to one installed source and gives absent resources a uniform
 * empty answer. SetSource swaps the shared pointer, and until one is installed the lookups find
 * nothing. A lookup reads the pointer once into a local, so its null test and its call use the
 * same source even if another thread swaps it in between. The source must outlive lookups already
 * under way, since the pointer is not owned.
 */
#include "platform/LxResources.h"

#include "platform/LxAcceleratorTable.h"
#include "platform/LxDialogTemplate.h"
#include "platform/LxMenuTemplate.h"
#include "platform/LxVersionInfo.h"

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <atomic>

namespace {
// The atomic guards only the pointer, not the object behind it.
std::atomic<const LxResourceSource*> g_source{nullptr};
}

// This and the following defaults answer "absent", so a source need only override String and the
// kinds it really has.
QImage LxResourceSource::Bitmap(UINT) const
{
    return QImage();
}

bool LxResourceSource::Menu(UINT, LxMenuTemplate*) const
{
    return false;
}

bool LxResourceSource::Accelerators(UINT, LxAcceleratorTable*) const
{
    return false;
}

bool LxResourceSource::Dialog(UINT, LxDialogTemplate*) const
{
    return false;
}

QList<QImage> LxResourceSource::IconImages(UINT) const
{
    return {};
}

QImage LxResourceSource::CursorImage(UINT, QPoint*) const
{
    return QImage();
}

LxVersionInfo LxResourceSource::VersionInfo() const
{
    return {};
}

// One exchange both installs and returns the previous source, so a caller can put that one back
// later.
const LxResourceSource* LxResources::SetSource(const LxResourceSource* source) { return g_source.exchange(source); }

const LxResourceSource* LxResources::Source() { return g_source.load(); }

bool LxResourceStrings::LoadString(UINT id, QString& out)
{
    out.clear();
    const LxResourceSource* s = g_source.load();
    if (!s)
        return false;
    if (!s->String(id, &out)) {
        // Cleared again because the source may have written to `out` before it failed.
        out.clear();
        return false;
    }
    return true;
}

QString LxResourceStrings::LoadString(UINT id)
{
    QString s;
    LoadString(id, s);
    return s;
}

QStringList LxResourceStrings::SplitList(const QString& text, QChar separator)
{
    // QString::split would turn empty text into a list of one empty item; here it gives no items.
    // With ',' as separator, "a,,b" gives three items, the middle one empty.
    if (text.isEmpty())
        return {};
    return text.split(separator, Qt::KeepEmptyParts);
}

QStringList LxResourceStrings::LoadStringList(UINT id, QChar separator)
{
    // An absent string loads as empty, so it gives an empty list too.
    return SplitList(LoadString(id), separator);
}

QImage LxResources::LoadBitmap(UINT id)
{
    const LxResourceSource* s = g_source.load();
    return s ? s->Bitmap(id) : QImage();
}

bool LxResources::LoadMenu(UINT id, LxMenuTemplate& out)
{
    out = LxMenuTemplate();
    const LxResourceSource* s = g_source.load();
    if (s && s->Menu(id, &out))
        return true;
    // Discards what the source may have filled in before failing; accelerators and dialogs follow
    // the same pattern.
    out = LxMenuTemplate();
    return false;
}

bool LxResources::LoadAccelerators(UINT id, LxAcceleratorTable& out)
{
    out = LxAcceleratorTable();
    const LxResourceSource* s = g_source.load();
    if (s && s->Accelerators(id, &out))
        return true;
    out = LxAcceleratorTable();
    return false;
}

bool LxResources::LoadDialog(UINT id, LxDialogTemplate& out)
{
    out = LxDialogTemplate();
    const LxResourceSource* s = g_source.load();
    if (s && s->Dialog(id, &out))
        return true;
    out = LxDialogTemplate();
    return false;
}

QIcon LxResources::LoadIcon(UINT id)
{
    const LxResourceSource* s = g_source.load();
    QIcon icon;
    if (s)
        for (const QImage& image : s->IconImages(id))
            icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

QImage LxResources::LoadIconImage(UINT id, int size)
{
    const LxResourceSource* s = g_source.load();
    if (!s)
        return QImage();
    // No scaling is done: with widths 16, 32 and 48, asking for 32 gives that image, while asking
    // for 24 gives the first, 16.
    const QList<QImage> images = s->IconImages(id);
    for (const QImage& image : images)
        if (image.width() == size)
            return image;
    return images.isEmpty() ? QImage() : images.first();
}

QImage LxResources::LoadCursorImage(UINT id, QPoint* hotSpot)
{
    // A local spot lets callers pass null for `hotSpot` while the source still gets a valid
    // pointer.
    QPoint spot;
    const LxResourceSource* s = g_source.load();
    QImage image = s ? s->CursorImage(id, &spot) : QImage();
    if (hotSpot)
        *hotSpot = image.isNull() ? QPoint() : spot;
    return image;
}

bool LxResources::LoadCursor(UINT id, QCursor& out)
{
    QPoint spot;
    const QImage image = LoadCursorImage(id, &spot);
    // `out` is assigned only on success, so the caller's cursor stays as it was when the image is
    // absent.
    if (image.isNull())
        return false;
    out = QCursor(QPixmap::fromImage(image), spot.x(), spot.y());
    return true;
}

LxVersionInfo LxResources::VersionInfo()
{
    const LxResourceSource* s = g_source.load();
    return s ? s->VersionInfo() : LxVersionInfo();
}
