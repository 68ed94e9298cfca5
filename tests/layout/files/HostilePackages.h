// Small layout packages that once made a load hang or eat memory, made here rather than
// stored: 50,000 empty sheets, empty elements in "label.xml" or "prop.xml" and a default-field
// list of commas several times the body size bound (tens of MB at the real one), one element
// with 100,000 attributes, and part files of 1 GiB each. Beside them a large but ordinary
// layout that must still load. The package tests check how each ends, the body size bound set
// small; the package benchmark measures their time and memory at the real bounds.
#pragma once

#include "layout/files/PackageLimits.h"

#include <QByteArray>
#include <QString>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace HostilePackages {

inline const char* const kMain = "http://schemas.quenral.com/lumarix/2007/lbx/main";
inline const char* const kStyle = "http://schemas.quenral.com/lumarix/2007/lbx/style";
inline const char* const kDraw = "http://schemas.quenral.com/lumarix/2007/lbx/draw";
inline const char* const kMeta = "http://schemas.quenral.com/lumarix/2007/lbx/meta";

// "label.xml" around the given body content.
inline QByteArray LabelXml(const QByteArray& body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lx:document xmlns:lx=\"") + kMain +
           "\" xmlns:style=\"" + kStyle + "\" xmlns:draw=\"" + kDraw + "\" version=\"1.4\"><lx:body>" + body +
           "</lx:body></lx:document>";
}

// One sheet with the given objects (elements inside "lx:objects").
inline QByteArray Sheet(int number, const QByteArray& objects)
{
    return "<style:sheet name=\"Sheet" + QByteArray::number(number) + "\"><lx:objects>" + objects +
           "</lx:objects></style:sheet>";
}

// A zip member: its data, or (when `zeros` is non-zero) that many zero bytes made while the
// archive is written.
struct Member {
    QByteArray name;
    QByteArray data;
    zip_uint64_t zeros = 0;
};

namespace detail {
struct Zeros {
    zip_uint64_t size;
    zip_uint64_t done = 0;
};

inline zip_int64_t ZeroCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* z = static_cast<Zeros*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        z->done = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t n = std::min(len, z->size - z->done);
        std::memset(data, 0, size_t(n));
        z->done += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = z->size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        delete z;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    default:
        return -1;
    }
}
}  // namespace detail

// Writes the members, deflated, in order. Members of zeros that share a size are deflated
// once and copied.
inline bool WriteZip(const QString& path, const std::vector<Member>& members)
{
    int code = 0;
    zip_t* za = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        return false;
    std::vector<std::pair<zip_uint64_t, zip_int64_t>> zeroIndex;  // size, index of the first
    for (const Member& m : members) {
        zip_source_t* src = nullptr;
        if (m.zeros) {
            src = zip_source_function(za, detail::ZeroCallback, new detail::Zeros{m.zeros});
        } else {
            // The buffer must outlive zip_close: members are kept by the caller.
            src = zip_source_buffer(za, m.data.constData(), zip_uint64_t(m.data.size()), 0);
        }
        if (!src || zip_file_add(za, m.name.constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;
}

// Part files of zeros: deflated by libzip they stay small in the archive.
inline bool WriteZipWithCopies(const QString& path, const QByteArray& label, int copies, zip_uint64_t size,
                               const QString& scratch)
{
    // Deflate the zeros once into a scratch archive, then copy the compressed member.
    if (!WriteZip(scratch, {{"part", QByteArray(), size}}))
        return false;
    int code = 0;
    zip_t* src = zip_open(scratch.toLocal8Bit().constData(), ZIP_RDONLY, &code);
    if (!src)
        return false;
    zip_t* za = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    bool ok = za != nullptr;
    if (ok) {
        zip_source_t* l = zip_source_buffer(za, label.constData(), zip_uint64_t(label.size()), 0);
        ok = l && zip_file_add(za, "label.xml", l, 0) >= 0;
        for (int i = 0; ok && i < copies; ++i) {
            zip_source_t* part = zip_source_zip(za, src, 0, 0, 0, -1);
            ok = part && zip_file_add(za, ("Object" + QByteArray::number(i)).constData(), part, 0) >= 0;
        }
        ok = ok ? zip_close(za) == 0 : (zip_discard(za), false);
    }
    zip_discard(src);
    return ok;
}

// One ordinary object element, as a rectangle writes itself.
inline QByteArray RectElement(int i)
{
    const QByteArray n = QByteArray::number(i % 500);
    return "<draw:rect><lx:objectStyle x=\"" + n + "pt\" y=\"" + n +
           "pt\" width=\"50pt\" height=\"30pt\" backColor=\"#FFFFFF\" ropMode=\"COPYPEN\" angle=\"0\" anchor=\"TOPLEFT\">"
           "<lx:pen style=\"SOLID\" widthX=\"0.5pt\" widthY=\"0.5pt\" color=\"#000000\"/>"
           "<lx:brush style=\"NULL\" color=\"#000000\" id=\"0\"/>"
           "<lx:expanded objectName=\"Rect" +
           QByteArray::number(i) + "\" ID=\"0\" lock=\"0\" linkStatus=\"NONE\"/></lx:objectStyle></draw:rect>";
}

// `objects` rectangles spread evenly over `sheets` sheets.
inline QByteArray LayoutOf(int sheets, int objects)
{
    QByteArray body;
    int made = 0;
    for (int s = 0; s < sheets; ++s) {
        QByteArray list;
        const int here = objects / sheets + (s < objects % sheets ? 1 : 0);
        for (int i = 0; i < here; ++i)
            list += RectElement(made++);
        body += Sheet(s + 1, list);
    }
    return LabelXml(body);
}

// A named input and how it is written; `loads` says whether a load should succeed, and
// `passes` which bound of the package's limits a failed one names.
struct Input {
    const char* name;
    bool loads;
    std::function<bool(const QString& path, const QString& scratch)> write;
    PackageLimits::Passed passes = PackageLimits::Passed::None;
};

// The inputs past the body size bound are sized by the bound the reads hold now.
inline std::vector<Input> All()
{
    const int64_t body = PackageLimits::Current().xmlBytes;
    return {
        {"50,000 empty sheets", false,
         [](const QString& path, const QString&) {
             QByteArray body;
             for (int i = 0; i < 50000; ++i)
                 body += "<style:sheet/>";
             return WriteZip(path, {{"label.xml", LabelXml(body)}});
         }},
        {"empty elements of five times the body bound in label.xml", false,
         [body](const QString& path, const QString&) {
             return WriteZip(path, {{"label.xml", LabelXml(QByteArray("<a/>").repeated(body * 5 / 4))}});
         },
         PackageLimits::Passed::BodySize},
        {"label.xml of zeros four times the body bound, a few kilobytes packed", false,
         [body](const QString& path, const QString&) {
             return WriteZip(path, {{"label.xml", QByteArray(), zip_uint64_t(4 * body)}});
         },
         PackageLimits::Passed::BodySize},
        {"empty elements of five times the body bound in prop.xml", false,
         [body](const QString& path, const QString&) {
             const QByteArray prop = QByteArray("<?xml version=\"1.0\"?><meta:properties xmlns:meta=\"") + kMeta +
                                     "\">" + QByteArray("<a/>").repeated(body * 5 / 4) + "</meta:properties>";
             return WriteZip(path, {{"label.xml", LabelXml(Sheet(1, QByteArray()))}, {"prop.xml", prop}});
         },
         PackageLimits::Passed::BodySize},
        {"default fields of more commas than the body bound holds", false,
         [body](const QString& path, const QString&) {
             const QByteArray fields =
                 "<lx:UseDefFields>" + QByteArray(body * 5 / 4, ',') + "</lx:UseDefFields>" + Sheet(1, {});
             return WriteZip(path, {{"label.xml", LabelXml(fields)}});
         },
         PackageLimits::Passed::BodySize},
        {"one element with 100,000 attributes", false,
         [](const QString& path, const QString&) {
             QByteArray attributes;
             for (int i = 0; i < 100000; ++i)
                 attributes += " a" + QByteArray::number(i) + "=\"\"";
             return WriteZip(path, {{"label.xml", LabelXml("<lx:x" + attributes + "/>" + Sheet(1, {}))}});
         }},
        {"three part files of 1 GiB", true,
         [](const QString& path, const QString& scratch) {
             return WriteZipWithCopies(path, LabelXml(Sheet(1, RectElement(0))), 3, zip_uint64_t(1) << 30, scratch);
         }},
        {"objects of six times the body bound unpacked (about 300,000 at the real one)", false,
         [body](const QString& path, const QString&) {
             const QByteArray rect = RectElement(0);
             return WriteZip(path, {{"label.xml", LabelXml(Sheet(1, rect.repeated(6 * body / rect.size())))}});
         },
         PackageLimits::Passed::BodySize},
        {"5,000 objects on 50 sheets", true,
         [](const QString& path, const QString&) {
             return WriteZip(path, {{"label.xml", LayoutOf(50, 5000)}});
         }},
    };
}

// The largest files the limits let through: as many objects as a layout may hold, and as
// many elements as "label.xml" may hold. Both load; the benchmark measures what they cost.
inline std::vector<Input> AtTheLimits(int maxObjects, int64_t maxElements)
{
    return {
        {"objects at the limit", true,
         [maxObjects](const QString& path, const QString&) {
             return WriteZip(path, {{"label.xml", LayoutOf(10, maxObjects)}});
         }},
        {"elements at the limit", true,
         [maxElements](const QString& path, const QString&) {
             return WriteZip(path, {{"label.xml", LabelXml(Sheet(1, {}) + QByteArray("<a/>").repeated(int(maxElements - 4)))}});
         }},
    };
}

}  // namespace HostilePackages
