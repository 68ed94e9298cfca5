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
// them (they are released only when nothing uses them).
struct InstanceCache {
    FT_Library library = nullptr;
    QHash<QString, hb_face_t*> faces;
    QHash<QString, CachedInstance> instances;
    uint64_t clock = 0;
    int epoch = 0;

    ~InstanceCache()
    {
        Clear();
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
    std::shared_ptr<LxFontInstance> instance = LxFontInstance::Create(key, face, c.library);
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
