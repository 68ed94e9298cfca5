#include "platform/text/LxFontCache.h"

#include <QHash>

#include <cstdint>

namespace {

struct CachedInstance {
    std::shared_ptr<LxFontInstance> instance;
    uint64_t lastUse = 0;
};

QString instanceKey(const LxFontInstance::Key& k)
{
    return k.file + QLatin1Char('\n') + QString::number(k.index) + QLatin1Char('\n') + QString::number(k.size) +
           QLatin1Char('\n') + QString::number(k.width) + QLatin1Char('\n') +
           QString::number(int(k.synthBold) | int(k.synthItalic) << 1 | int(k.vertical) << 2 | int(k.fallback) << 3) +
           QLatin1Char('\n') + QString::number(k.charset) + QLatin1Char('\n') + QString::number(k.xScale26);
}

// The FreeType library, the faces read from the files and the realised instances. The faces
// and the library outlive every instance: instances still held when the process ends keep
// them (they are released only when nothing uses them). A face file is read once for all its
// sizes: one HarfBuzz face by face index, one FreeType face by face and named instance, over
// the same data.
struct InstanceCache {
    FT_Library library = nullptr;
    QHash<QString, hb_face_t*> faces;
    QHash<QString, FT_Face> ftFaces;
    QHash<QString, CachedInstance> instances;
    uint64_t clock = 0;
    int epoch = 0;

    ~InstanceCache()
    {
        Clear();
        // Before the data they read goes with the HarfBuzz faces (an instance still held keeps
        // both its FreeType face and that data).
        for (FT_Face f : std::as_const(ftFaces))
            if (f)
                FT_Done_Face(f);
        ftFaces.clear();
        for (hb_face_t* f : std::as_const(faces))
            hb_face_destroy(f);
        faces.clear();
        // Instances created from the library may outlive this object in other static data;
        // the library is left to the process's end in that case.
        if (library && LxFontInstance::LiveCount() == 0)
            FT_Done_FreeType(library);
    }
    void Clear()
    {
        instances.clear();
        ++epoch;
    }

    hb_face_t* Face(const QString& file, int index)
    {
        const QString key = file + QLatin1Char('\n') + QString::number(index & 0xFFFF);
        auto it = faces.constFind(key);
        if (it != faces.constEnd())
            return *it;
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.toLocal8Bit().constData());
        if (!blob)
            return nullptr;
        hb_face_t* face = hb_face_create(blob, unsigned(index) & 0xFFFF);
        hb_blob_destroy(blob);
        if (face == hb_face_get_empty() || hb_face_get_glyph_count(face) == 0) {
            hb_face_destroy(face);
            return nullptr;
        }
        faces.insert(key, face);
        return face;
    }

    // The FreeType face of the file's face `index` (with its named instance), over the data of
    // `face`, which the cache keeps; null when FreeType cannot scale it.
    FT_Face FtFace(const QString& file, int index, hb_face_t* face)
    {
        const QString key = file + QLatin1Char('\n') + QString::number(index);
        auto it = ftFaces.constFind(key);
        if (it != ftFaces.constEnd())
            return *it;
        hb_blob_t* blob = hb_face_reference_blob(face);
        unsigned length = 0;
        const char* data = hb_blob_get_data(blob, &length);
        FT_Face ft = nullptr;
        if (!data || length == 0 ||
            FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data), FT_Long(length), FT_Long(index), &ft)) {
            ft = nullptr;
        } else if (!FT_IS_SCALABLE(ft)) {
            FT_Done_Face(ft);
            ft = nullptr;
        }
        hb_blob_destroy(blob);
        ftFaces.insert(key, ft);
        return ft;
    }
};

InstanceCache& instanceCache()
{
    static InstanceCache c;
    return c;
}

}  // namespace

std::shared_ptr<LxFontInstance> LxFontCache::Instance(const LxFontInstance::Key& key)
{
    InstanceCache& c = instanceCache();
    const QString k = instanceKey(key);
    auto it = c.instances.find(k);
    if (it != c.instances.end()) {
        it->lastUse = ++c.clock;
        return it->instance;
    }
    if (!c.library && FT_Init_FreeType(&c.library))
        return nullptr;
    hb_face_t* face = c.Face(key.file, key.index);
    FT_Face ftFace = face ? c.FtFace(key.file, key.index, face) : nullptr;
    std::shared_ptr<LxFontInstance> instance = LxFontInstance::Create(key, face, ftFace);
    if (!instance)
        return nullptr;
    if (c.instances.size() >= kCapacity) {
        auto oldest = c.instances.begin();
        for (auto i = c.instances.begin(); i != c.instances.end(); ++i)
            if (i->lastUse < oldest->lastUse)
                oldest = i;
        c.instances.erase(oldest);
    }
    c.instances.insert(k, CachedInstance{instance, ++c.clock});
    return instance;
}

void LxFontCache::Clear()
{
    instanceCache().Clear();
}

int LxFontCache::Epoch()
{
    return instanceCache().epoch;
}

int LxFontCache::InstanceCount()
{
    return int(instanceCache().instances.size());
}
