/*
 * Loads a shared library of resources, checks its table once and then answers lookups for strings,
 * menus, accelerators, dialogs, pictures and version data. Load and LoadFromProgramFolder both end
 * in LoadFile, which drops the previous library, fetches the table through the entry point, runs
 * CheckTable and only then sets m_table, so the lookups rely on counts and pointers already
 * checked. Without a table the lookups report false or come back empty. Bitmaps can be decoded
 * ahead on a thread that reads the library's memory, so Unload joins it before closing the
 * library. Install makes the object the LxResources source and Unload withdraws it again.
 */
#include "platform/LxResourceLibrary.h"

#include "platform/LxAcceleratorTable.h"
#include "platform/LxDialogTemplate.h"
#include "platform/LxMenuTemplate.h"
#include "resources/LxResourceAbi.h"
#include "platform/LxVersionInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <dlfcn.h>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {
// Bounds that no table of ours comes near; anything beyond them is a broken library.
constexpr uint32_t kMaxCount = 100000;
// In UTF-16 units, not counting the terminating zero.
constexpr uint32_t kMaxText = 65535;
// 67108864 bytes, which also keeps the cast to int in Decode within range.
constexpr uint32_t kMaxPng = 64u << 20;
// Levels 0 to 16 are accepted; the limit also bounds how deep BuildMenu recurses.
constexpr uint16_t kMaxMenuDepth = 16;

// Looks for the terminating zero within the limit, so an unterminated text is refused instead of
// being scanned without end.
bool TextOk(const char16_t* text, bool allowNull)
{
    if (!text)
        return allowNull;
    // The bound is inclusive: a text of 65535 units has its zero at index 65535 and still passes.
    for (uint32_t i = 0; i <= kMaxText; ++i)
        if (text[i] == 0)
            return true;
    return false;
}

// Reads up to the terminating zero, so the text must have passed TextOk first. A null pointer
// gives a null string.
QString ResourceText(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// Checks only the declared sizes and the data pointer. Nothing is decoded here, so a damaged PNG
// passes the load and shows up later as a null image from Decode.
bool ImagesOk(const LxResImage* images, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const LxResImage& m = images[i];
        if (!m.png || m.size == 0 || m.size > kMaxPng || m.width == 0 || m.height == 0)
            return false;
    }
    return true;
}

// Decodes one picture; a picture that does not decode to its declared size counts as absent.
QImage Decode(const LxResImage& m)
{
    // Qt's own PNG reader, named: a reader left to detect the format loads every image
    // plug-in there is, with its libraries, before it takes the built-in one.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(m.png), int(m.size));
    // Neither the byte array nor the buffer copies the PNG data, so the library has to stay loaded
    // until the read is done.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    // A failed read gives a 0 x 0 image, and ImagesOk has refused declared sizes of zero, so that
    // case ends here too.
    if (image.width() != m.width || image.height() != m.height)
        return QImage();
    return image;
}

// Turns the flat item list into a tree. `index` is shared by all recursion levels: a call takes
// the items of its own level and returns at the first other one, where its caller goes on. Popup
// 0, items 1 and 1, then item 0 give two top-level items, the first with two children.
void BuildMenu(const LxResMenuItem* items, uint32_t count, uint32_t& index, uint16_t level,
               std::vector<LxMenuTemplate::Item>& out)
{
    while (index < count && items[index].level == level) {
        // The index moves on before the recursion, so the nested call starts at the first child.
        const LxResMenuItem& r = items[index++];
        LxMenuTemplate::Item item;
        item.id = r.id;
        item.flags = r.flags;
        item.text = ResourceText(r.text);
        if (item.IsPopup())
            BuildMenu(items, count, index, uint16_t(level + 1), item.items);
        out.push_back(std::move(item));
    }
}
} // namespace

// The bitmaps DecodeAhead decodes: the thread fills `images` and is joined before anything
// reads them.
struct LxResourceLibrary::Ahead {
    // Guards the members below against concurrent callers. The decoding thread writes the pictures
    // without taking it, so joining while holding it cannot deadlock.
    std::mutex lock;
    std::thread thread;
    QList<UINT> ids;  // not yet taken, each at its place in `images`
    std::vector<QImage> images;

    // Called with `lock` held. After the first join the thread is no longer joinable, so further
    // calls do nothing.
    void Join()
    {
        if (thread.joinable())
            thread.join();
    }
};

LxResourceLibrary::LxResourceLibrary() : m_ahead(std::make_unique<Ahead>())
{
}

// Unload also joins the decoding thread; destroying a std::thread that is still joinable would
// terminate the program.
LxResourceLibrary::~LxResourceLibrary() { Unload(); }

QString LxResourceLibrary::FileName() { return QStringLiteral("libcnres.so"); }

// Records the message and closes whatever was opened. Unload leaves m_error alone, so the text
// survives; the constant false lets callers fail in one statement.
bool LxResourceLibrary::Fail(const QString& error)
{
    m_error = error;
    Unload();
    return false;
}

// May be called repeatedly or with nothing loaded: LoadFile, Fail and the destructor all do so
// without asking first.
void LxResourceLibrary::Unload()
{
    // The decoding reads the library's pictures: it ends before the library goes.
    AwaitDecodeAhead();
    // Another source installed in the meantime stays in place.
    if (LxResources::Source() == this)
        LxResources::SetSource(nullptr);
    m_strings.clear();
    // The table belongs to the library, so the pointer goes before dlclose can unmap it.
    m_table = nullptr;
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

// applicationDirPath needs an application object. Before one exists, the folder is taken from the
// target of the /proc/self/exe link.
bool LxResourceLibrary::LoadFromProgramFolder()
{
    QString folder;
    if (QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    else
        folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    return Load(folder);
}

bool LxResourceLibrary::Load(const QString& folder)
{
    return LoadFile(QDir(folder).filePath(FileName()));
}

// The previous library is gone even when the new one fails to load. Unload also withdraws this
// object as the source, so Install has to be called again after each successful load.
bool LxResourceLibrary::LoadFile(const QString& path)
{
    Unload();
    m_error.clear();
    m_path = path;
    // Clears an older error, so the text read below belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_LOCAL keeps the
    // library's symbols out of the lookup for others.
    m_handle = dlopen(QFile::encodeName(m_path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* e = dlerror();
        return Fail(e ? QString::fromLocal8Bit(e) : QStringLiteral("cannot load ") + m_path);
    }
    auto entry = reinterpret_cast<LxResGetTableFn>(dlsym(m_handle, LX_RESOURCE_ENTRY));
    if (!entry)
        return Fail(m_path + QStringLiteral(": no entry point ") + QLatin1String(LX_RESOURCE_ENTRY));
    const LxResTable* table = entry();
    // On failure CheckTable has gone through Fail: the library is closed and `table` must not be
    // touched any more.
    if (!CheckTable(table))
        return false;
    m_table = table;
    m_strings.reserve(int(table->stringCount));
    for (uint32_t i = 0; i < table->stringCount; ++i) {
        const LxResString& s = table->strings[i];
        // The text is copied with its explicit length, so zeros inside a string are kept.
        m_strings.insert(s.id, QString::fromUtf16(s.text, qsizetype(s.length)));
    }
    return true;
}

// Goes from the outside in: version and size before any other field, array pointers and counts
// before their elements. Each failure leaves through Fail, which unloads the library. Only string
// ids are checked for order and duplicates; for menus, dialogs and bitmaps the first match wins in
// the lookups.
bool LxResourceLibrary::CheckTable(const LxResTable* t)
{
    if (!t)
        return Fail(m_path + QStringLiteral(": no resource table"));
    if (t->abiVersion != kLxResourceAbiVersion || t->size < sizeof(LxResTable))
        return Fail(m_path + QStringLiteral(": resource table of another version"));
    // A null array is fine as long as its count is 0; a count of 3 with a null pointer fails, as
    // does a count of 100001.
    auto arrayOk = [](uint32_t count, const void* p) { return count <= kMaxCount && (count == 0 || p); };
    if (!arrayOk(t->stringCount, t->strings) || !arrayOk(t->menuCount, t->menus) ||
        !arrayOk(t->acceleratorCount, t->accelerators) || !arrayOk(t->dialogCount, t->dialogs) ||
        !arrayOk(t->bitmapCount, t->bitmaps) || !arrayOk(t->iconCount, t->icons) ||
        !arrayOk(t->cursorCount, t->cursors))
        return Fail(m_path + QStringLiteral(": broken resource table"));

    for (uint32_t i = 0; i < t->stringCount; ++i) {
        const LxResString& s = t->strings[i];
        // The order of the tests matters: the length is bounded before it is used as an index. Ids
        // must rise strictly, so 5, 7, 7 fails at the third string.
        if (!s.text || s.length > kMaxText || s.text[s.length] != 0 || (i > 0 && t->strings[i - 1].id >= s.id))
            return Fail(m_path + QStringLiteral(": broken string %1").arg(s.id));
    }
    for (uint32_t i = 0; i < t->menuCount; ++i) {
        const LxResMenu& m = t->menus[i];
        if (!arrayOk(m.count, m.items))
            return Fail(m_path + QStringLiteral(": broken menu %1").arg(m.id));
        uint16_t allowed = 0; // deepest level the next item may have
        for (uint32_t k = 0; k < m.count; ++k) {
            const LxResMenuItem& item = m.items[k];
            // The first item must be at level 0, and a level can rise by one only right after a
            // popup; going back up is allowed at any point. Levels 0 (popup), 1, 0 pass, while 0
            // (plain), 1 fails.
            if (item.level > allowed || item.level > kMaxMenuDepth || !TextOk(item.text, true))
                return Fail(m_path + QStringLiteral(": broken menu %1").arg(m.id));
            allowed = (item.flags & MF_POPUP) ? uint16_t(item.level + 1) : item.level;
        }
    }
    for (uint32_t i = 0; i < t->acceleratorCount; ++i)
        if (!arrayOk(t->accelerators[i].count, t->accelerators[i].entries))
            return Fail(m_path + QStringLiteral(": broken accelerator table %1").arg(t->accelerators[i].id));
    for (uint32_t i = 0; i < t->dialogCount; ++i) {
        const LxResDialog& d = t->dialogs[i];
        bool ok = arrayOk(d.count, d.controls) && TextOk(d.title, true) && TextOk(d.fontName, true);
        // `ok` in the condition keeps the loop off the controls when their array was refused. The
        // range test on the kind is what the cast in Dialog relies on.
        for (uint32_t k = 0; ok && k < d.count; ++k)
            ok = TextOk(d.controls[k].text, true) && TextOk(d.controls[k].className, true) &&
                 d.controls[k].kind >= uint16_t(LxControlKind::Static) &&
                 d.controls[k].kind <= uint16_t(LxControlKind::Custom);
        if (!ok)
            return Fail(m_path + QStringLiteral(": broken dialog %1").arg(d.id));
    }
    if (!ImagesOk(t->bitmaps, t->bitmapCount) || !ImagesOk(t->icons, t->iconCount) ||
        !ImagesOk(t->cursors, t->cursorCount))
        return Fail(m_path + QStringLiteral(": broken picture"));
    // The version block is optional, but within it both key and value must be present.
    if (t->version) {
        const LxResVersion& v = *t->version;
        bool ok = arrayOk(v.count, v.strings);
        for (uint32_t k = 0; ok && k < v.count; ++k)
            ok = TextOk(v.strings[k].key, false) && TextOk(v.strings[k].value, false);
        if (!ok)
            return Fail(m_path + QStringLiteral(": broken version block"));
    }
    return true;
}

// The source is this object itself, not a copy, so it has to outlive its use; Unload takes it out
// again.
void LxResourceLibrary::Install() const { LxResources::SetSource(this); }

// Already in ascending order, since CheckTable refuses any other.
QList<UINT> LxResourceLibrary::StringIds() const
{
    QList<UINT> ids;
    if (m_table)
        for (uint32_t i = 0; i < m_table->stringCount; ++i)
            ids.append(m_table->strings[i].id);
    return ids;
}

// Sorted here because the table's bitmap order is not checked; an id that occurs twice is listed
// twice.
QList<UINT> LxResourceLibrary::BitmapIds() const
{
    QList<UINT> ids;
    if (m_table)
        for (uint32_t i = 0; i < m_table->bitmapCount; ++i)
            ids.append(m_table->bitmaps[i].id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<UINT> LxResourceLibrary::MenuIds() const
{
    QList<UINT> ids;
    if (m_table)
        for (uint32_t i = 0; i < m_table->menuCount; ++i)
            ids.append(m_table->menus[i].id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// `out` is written only when the id is found.
bool LxResourceLibrary::String(UINT id, QString* out) const
{
    auto it = m_strings.constFind(id);
    if (it == m_strings.constEnd())
        return false;
    *out = it.value();
    return true;
}

// The result points into the library and is valid only until Unload.
const LxResImage* LxResourceLibrary::FindBitmap(UINT id) const
{
    if (m_table)
        for (uint32_t i = 0; i < m_table->bitmapCount; ++i)
            if (m_table->bitmaps[i].id == id)
                return &m_table->bitmaps[i];
    return nullptr;
}

// Answers from the table without decoding, so it succeeds even for a picture that Bitmap cannot
// decode. Any of the output pointers may be null.
bool LxResourceLibrary::BitmapFormat(UINT id, int* bitsPerPixel, int* cellWidth, int* cellHeight,
                                     COLORREF* mask) const
{
    const LxResImage* m = FindBitmap(id);
    if (!m)
        return false;
    if (bitsPerPixel)
        *bitsPerPixel = m->bitsPerPixel;
    if (cellWidth)
        *cellWidth = m->cellWidth;
    if (cellHeight)
        *cellHeight = m->cellHeight;
    if (mask)
        *mask = m->maskColour;
    return true;
}

QImage LxResourceLibrary::Bitmap(UINT id) const
{
    // A picture decoded ahead is handed out once; a later request decodes it anew. If decoding
    // ahead gave a null image, that is returned without a second try.
    if (QImage image; TakeDecodedAhead(id, &image))
        return image;
    const LxResImage* m = FindBitmap(id);
    return m ? Decode(*m) : QImage();
}

void LxResourceLibrary::DecodeAhead(const QList<UINT>& ids)
{
    // Ends an earlier batch and discards its pictures; assigning over a thread that is still
    // joinable would terminate the program.
    AwaitDecodeAhead();
    if (!m_table || ids.isEmpty())
        return;
    // The ids are looked up here, so the thread needs no access to m_table. An unknown id stays as
    // a null entry, which keeps the positions equal to those in `ids`.
    std::vector<const LxResImage*> pictures;
    for (UINT id : ids)
        pictures.push_back(FindBitmap(id));
    const std::lock_guard<std::mutex> lock(m_ahead->lock);
    m_ahead->ids = ids;
    // Sized before the thread starts: it writes through a raw pointer, so the vector must not be
    // resized until the join.
    m_ahead->images.assign(pictures.size(), QImage());
    try {
        m_ahead->thread = std::thread([pictures = std::move(pictures), images = m_ahead->images.data()] {
            for (size_t i = 0; i < pictures.size(); ++i)
                if (pictures[i])
                    images[i] = Decode(*pictures[i]);
        });
    } catch (const std::system_error&) {
        // Without a thread every bitmap is decoded when asked for.
        m_ahead->ids.clear();
        m_ahead->images.clear();
    }
}

// Waits for the whole batch, not just the wanted picture. False means the id was not in the batch
// or has already been taken.
bool LxResourceLibrary::TakeDecodedAhead(UINT id, QImage* out) const
{
    const std::lock_guard<std::mutex> lock(m_ahead->lock);
    const qsizetype i = m_ahead->ids.indexOf(id);
    if (i < 0)
        return false;
    m_ahead->Join();
    *out = std::move(m_ahead->images[size_t(i)]);
    // Both lists lose the same position so that they stay parallel: taking 9 from ids 7, 9, 12
    // leaves 12 at index 1 in both.
    m_ahead->ids.removeAt(i);
    m_ahead->images.erase(m_ahead->images.begin() + i);
    return true;
}

// Besides waiting, this throws away the pictures nobody has taken.
void LxResourceLibrary::AwaitDecodeAhead()
{
    const std::lock_guard<std::mutex> lock(m_ahead->lock);
    m_ahead->Join();
    m_ahead->ids.clear();
    m_ahead->images.clear();
}

// `out` is reset and filled only on a match and stays as it was when the result is false.
bool LxResourceLibrary::Menu(UINT id, LxMenuTemplate* out) const
{
    if (!m_table)
        return false;
    for (uint32_t i = 0; i < m_table->menuCount; ++i) {
        const LxResMenu& m = m_table->menus[i];
        if (m.id != id)
            continue;
        *out = LxMenuTemplate();
        out->id = id;
        uint32_t index = 0;
        BuildMenu(m.items, m.count, index, 0, out->items);
        return true;
    }
    return false;
}

bool LxResourceLibrary::Accelerators(UINT id, LxAcceleratorTable* out) const
{
    if (!m_table)
        return false;
    for (uint32_t i = 0; i < m_table->acceleratorCount; ++i) {
        const LxResAccelTable& a = m_table->accelerators[i];
        if (a.id != id)
            continue;
        *out = LxAcceleratorTable();
        out->id = id;
        for (uint32_t k = 0; k < a.count; ++k)
            out->entries.push_back({a.entries[k].flags, a.entries[k].key, a.entries[k].command});
        return true;
    }
    return false;
}

bool LxResourceLibrary::Dialog(UINT id, LxDialogTemplate* out) const
{
    if (!m_table)
        return false;
    for (uint32_t i = 0; i < m_table->dialogCount; ++i) {
        const LxResDialog& d = m_table->dialogs[i];
        if (d.id != id)
            continue;
        *out = LxDialogTemplate();
        out->id = id;
        out->style = d.style;
        // The table holds position and size, while the rectangle is given edges: x 10 with cx 50
        // ends at 60.
        out->rect = LxRect(d.x, d.y, d.x + d.cx, d.y + d.cy);
        out->title = ResourceText(d.title);
        out->fontName = ResourceText(d.fontName);
        out->fontSize = d.fontSize;
        for (uint32_t k = 0; k < d.count; ++k) {
            const LxResControl& c = d.controls[k];
            LxDialogTemplate::Control control;
            control.id = c.id;
            control.kind = LxDialogTemplate::Kind(c.kind);
            control.style = c.style;
            control.rect = LxRect(c.x, c.y, c.x + c.cx, c.y + c.cy);
            control.text = ResourceText(c.text);
            control.className = ResourceText(c.className);
            control.imageId = c.imageId;
            out->controls.push_back(std::move(control));
        }
        return true;
    }
    return false;
}

// One id can stand for several pictures of different sizes. Those that do not decode are left out,
// and the rest come narrowest first: widths 32, 16, 48 become 16, 32, 48.
QList<QImage> LxResourceLibrary::IconImages(UINT id) const
{
    QList<QImage> images;
    if (!m_table)
        return images;
    for (uint32_t i = 0; i < m_table->iconCount; ++i)
        if (m_table->icons[i].id == id) {
            QImage image = Decode(m_table->icons[i]);
            if (!image.isNull())
                images.append(image);
        }
    // The stable sort keeps the table's order among pictures of equal width.
    std::stable_sort(images.begin(), images.end(),
                     [](const QImage& a, const QImage& b) { return a.width() < b.width(); });
    return images;
}

QImage LxResourceLibrary::CursorImage(UINT id, QPoint* hotSpot) const
{
    if (!m_table)
        return QImage();
    for (uint32_t i = 0; i < m_table->cursorCount; ++i) {
        const LxResImage& m = m_table->cursors[i];
        if (m.id != id)
            continue;
        QImage image = Decode(m);
        // Set even when the picture does not decode; for an unknown id the caller's value is left
        // alone.
        if (hotSpot)
            *hotSpot = QPoint(m.hotX, m.hotY);
        return image;
    }
    return QImage();
}

// Without a library or a version block the result is a default-constructed LxVersionInfo.
LxVersionInfo LxResourceLibrary::VersionInfo() const
{
    LxVersionInfo info;
    if (!m_table || !m_table->version)
        return info;
    const LxResVersion& v = *m_table->version;
    // The lengths come from the source arrays, so the target arrays must be at least as long.
    std::copy(std::begin(v.fileVersion), std::end(v.fileVersion), info.fileVersion);
    std::copy(std::begin(v.productVersion), std::end(v.productVersion), info.productVersion);
    info.language = v.language;
    info.codePage = v.codePage;
    for (uint32_t k = 0; k < v.count; ++k)
        info.strings.emplace_back(ResourceText(v.strings[k].key), ResourceText(v.strings[k].value));
    return info;
}
