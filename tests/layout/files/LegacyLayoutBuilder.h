// Builds files of the oldest binary layout format byte by byte: a header, page records and
// object records whose data is the 24-byte base record (followed by the zeroed record of
// their own for the types whose classes read one), and the database block that may follow the
// page records. The layout-file, lxdoc tool and database tests make their fixtures with it.
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

class LegacyLayoutBuilder {
public:
    struct Object {
        uint16_t type = 3;
        uint16_t flags = 0;          // 2 and 4 are set by the builder from the lists
        int16_t rect[4] = {0, 0, 100, 100};
        uint16_t baseFlags = 0;      // 0x10 angle 270, 0x20 merge field
        uint16_t colorIndex = 0;
        int extraBytes = 0;          // class data past the base record
        QByteArray extra;            // its bytes, when not zeros
        int consumedDelta = 0;       // record length minus what the data holds
        std::vector<Object> members; // written as member records (flag 4)
    };
    struct Page {
        uint16_t kind = 1;
        uint16_t number = 1;
        int32_t labelLength = 0;
        int32_t labelWidth = 0;
        int32_t marginTopBottom = 0;
        int32_t marginLeftRight = 0;
        uint32_t paperColor = 0xFFFFFF;
        uint32_t colors[5] = {0, 0, 0, 0, 0};  // ink first
        std::vector<Object> objects;
        int64_t lengthOverride = -1;           // the stored record length, when set
    };

    // The address data an old layout kept after its pages: 20 columns of 24 bytes (a WORD, -1
    // when unused, and the name), the display lines (WORD cells: a column, or a character code
    // with 0x7100 added; 0xFFFF ends the line) and the records (a WORD length, then NUL-ended
    // fields). Block version 1 lacks the 8 bytes after the columns.
    struct Database {
        struct Column {
            int16_t used;
            const char* name;
        };
        std::vector<Column> columns;
        std::vector<std::vector<uint16_t>> lines;
        std::vector<QByteArray> records;
        uint16_t blockVersion = 2;

        QByteArray Build() const
        {
            QByteArray block(12, '\0');
            Put16(block, 6, blockVersion);
            Put16(block, 8, uint16_t(records.size()));
            Put16(block, 10, uint16_t(lines.size()));
            for (int i = 0; i < 20; ++i) {
                QByteArray entry(24, '\0');
                const Column c = i < int(columns.size()) ? columns[size_t(i)] : Column{-1, ""};
                Put16(entry, 0, uint16_t(c.used));
                entry.replace(2, int(qstrlen(c.name)), c.name);
                block += entry;
            }
            if (blockVersion >= 2)
                block += QByteArray(8, '\0');
            for (const auto& cells : lines) {
                QByteArray line(92, '\0');
                for (size_t c = 0; c < cells.size(); ++c)
                    Put16(line, 4 + 2 * int(c), cells[c]);
                block += line;
            }
            for (const QByteArray& r : records) {
                QByteArray length(2, '\0');
                Put16(length, 0, uint16_t(r.size()));
                block += length + r;
            }
            return block;
        }
    };

    uint16_t version = 49;
    uint16_t pageNumber = 0;
    uint16_t selectPage = 0;
    uint32_t resolution = 360;
    int pageCountOverride = -1;
    std::vector<Page> pages;
    QByteArray trailer;  // bytes after the last page record

    // A file of one label page (360 x 720) holding the objects.
    static QByteArray OnePage(std::vector<Object> objects)
    {
        LegacyLayoutBuilder b;
        Page page;
        page.labelWidth = 360;
        page.labelLength = 720;
        page.objects = std::move(objects);
        b.pages = {page};
        return b.Build();
    }

    static int PageRecordSize(int version) { return version <= 31 ? 82 : version <= 48 ? 94 : 122; }

    QByteArray Build() const
    {
        QByteArray file(98, '\0');
        Put32(file, 0, 98);
        Put16(file, 4, 0x524F);
        Put16(file, 6, version);
        Put16(file, 58, uint16_t(pageCountOverride >= 0 ? pageCountOverride : int(pages.size())));
        Put16(file, 60, pageNumber);
        Put16(file, 62, selectPage);
        Put32(file, 66, resolution);
        for (const Page& page : pages)
            file += PageBytes(page);
        file += trailer;
        return file;
    }

    QByteArray PageBytes(const Page& page) const
    {
        const int size = PageRecordSize(version);
        QByteArray record(122, '\0');
        Put16(record, 4, page.kind);
        Put16(record, 6, page.number);
        Put32(record, 58, uint32_t(page.labelLength));
        Put32(record, 62, uint32_t(page.labelWidth));
        Put32(record, 66, uint32_t(page.marginTopBottom));
        Put32(record, 70, uint32_t(page.marginLeftRight));
        Put32(record, 78, page.paperColor);
        for (int i = 0; i < 5; ++i)
            Put32(record, 82 + 4 * i, page.colors[i]);
        record.truncate(size);
        record += Chain(page.objects);
        Put32(record, 0, uint32_t(page.lengthOverride >= 0 ? page.lengthOverride : record.size()));
        return record;
    }

    static QByteArray Chain(const std::vector<Object>& objects)
    {
        QByteArray out;
        for (size_t i = 0; i < objects.size(); ++i)
            out += ObjectBytes(objects[i], i + 1 < objects.size());
        return out;
    }

    // Boxes (3) and lines (4) carry 14 bytes of their own after the base record.
    static int OwnRecordSize(uint16_t type) { return type == 3 || type == 4 ? 14 : 0; }

    static QByteArray ObjectBytes(const Object& o, bool more)
    {
        QByteArray data(24 + OwnRecordSize(o.type) + std::max<qsizetype>(o.extraBytes, o.extra.size()), '\0');
        data.replace(24 + OwnRecordSize(o.type), o.extra.size(), o.extra);
        Put16(data, 2, o.baseFlags);
        Put16(data, 4, o.colorIndex);
        for (int i = 0; i < 4; ++i)
            Put16(data, 8 + 2 * i, uint16_t(o.rect[i]));
        QByteArray record(10, '\0');
        Put32(record, 0, uint32_t(10 + data.size() + o.consumedDelta));
        Put16(record, 4, o.type);
        Put16(record, 8, uint16_t(o.flags | (more ? 2 : 0) | (o.members.empty() ? 0 : 4)));
        record += data;
        if (o.consumedDelta > 0)
            record += QByteArray(o.consumedDelta, '\x5A');
        else if (o.consumedDelta < 0)
            record.chop(-o.consumedDelta);
        if (!o.members.empty()) {
            const QByteArray members = Chain(o.members);
            QByteArray length(4, '\0');
            Put32(length, 0, uint32_t(members.size()));
            record += length + members;
        }
        return record;
    }

    static void Put16(QByteArray& b, int at, uint16_t v) { qToLittleEndian<uint16_t>(v, b.data() + at); }
    static void Put32(QByteArray& b, int at, uint32_t v) { qToLittleEndian<uint32_t>(v, b.data() + at); }
};
