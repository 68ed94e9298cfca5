// The oldest binary layout format, read only: a 98-byte file header, a chain of page records
// and, inside each page record's length, a chain of object records. Every length, count and
// offset of the file is checked against the file and against the record that holds it before
// it is used. The document drives the import (CLxDoc::ImportLegacyLayout); this class reads
// the records and puts what they hold into a page.
#pragma once

#include "layout/LxObj.h"
#include "platform/LxTypes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>

class CLayoutPage;
class CLxDoc;
class CLxObjList;
class QIODevice;

class LxLegacyLayout {
public:
    static constexpr int HeaderSize = 98;
    static constexpr WORD Magic = 0x524F;
    static constexpr int LastVersion = 49;
    static constexpr int MaxPageRecordSize = 122;
    static constexpr int ObjectHeaderSize = 10;
    // Object records nest (members of groups); deeper nesting than this is refused.
    static constexpr int MaxNesting = 32;

    struct Header {
        uint32_t firstPage = 0;     // file offset of the first page record
        WORD version = 0;
        WORD pageCount = 0;         // page records to scan
        WORD pageNumber = 0;        // the page to take when selectPage is set
        WORD selectPage = 0;
        uint32_t resolution = 0;    // units per inch of every length
    };

    struct PageRecord {
        uint32_t length = 0;        // the whole record with its objects; 0 ends the scan
        WORD kind = 0;              // 1 a label page
        WORD number = 0;
        int32_t labelLength = 0;    // 0 auto length
        int32_t labelWidth = 0;
        int32_t marginTopBottom = 0;
        int32_t marginLeftRight = 0;
        COLORREF paperColor = 0xFFFFFF;
        COLORREF inkColor = 0;
        // The record as the file holds it (zero past its size), with the fields the version
        // lacks cleared.
        std::array<BYTE, MaxPageRecordSize> bytes{};
    };

    // Reads the header at the device's start. False when the device is not of this format
    // (short, another magic, a version above 49).
    static bool ReadHeader(QIODevice& file, Header& header);
    // 82 bytes up to version 31, 94 up to 48, 122 for version 49.
    static int PageRecordSize(int version);
    // Reads one page record at the current position; false on a short read.
    static bool ReadPageRecord(QIODevice& file, int version, PageRecord& record);

    // What object readers are given (CLxObj::ReadLegacyRecord): the page's paper colour at 78,
    // its five colours (ink first) at 82 and the header's resolution at 106.
    static constexpr int ContextSize = 110;
    static QByteArray ObjectContext(const Header& header, const PageRecord& page);

    // The object class of a record type; null for the types that have readers of their own
    // (8, 10) and for unknown types. In files of version 16 or lower, type 9 is a group.
    static LxObjPtr CreateObject(int type, int version);

    // Reads the chain of object records at the current position, inside `length` bytes, into
    // the list, binding accepted objects to the document. Answers the bytes consumed, 0 when
    // the chain is damaged (a record that does not fit, a failed read); the objects accepted
    // before the damage stay in the list. `leftOut` (when given) counts the records this
    // version could not take: a stand-in class that did not read its record, a type whose
    // reader is not built or installed (8, 10), members of an object that cannot hold them.
    // Line-art records (type 8) hold several polylines; their reader belongs to the polyline
    // class, which installs it here. It appends what it reads to the list and answers the
    // bytes consumed, 0 when the record is damaged. Without one such records are left out.
    using LineArtImporter = int (*)(QIODevice& record, int version, QByteArrayView context, CLxObjList& list,
                                    CLxDoc* doc);
    static void SetLineArtImporter(LineArtImporter importer);
    // Art-text records (type 10) are offered to the art-text family's reader, which installs
    // itself here; whatever it makes, such records are dropped by design: they count in
    // `dropped`, not in `leftOut`, so the user is told but the layout may be saved.
    using ArtTextImporter = LineArtImporter;
    static void SetArtTextImporter(ArtTextImporter importer);

    static qint64 ReadLegacyObjects(QIODevice& file, qint64 length, CLxObjList& list, int version,
                                    QByteArrayView context, CLxDoc* doc, int nesting = 0, int* leftOut = nullptr,
                                    int* dropped = nullptr);

    // Scans the page records from the header's first page and puts the chosen label pages
    // into the page (background, objects, sheet). Answers the file position after the last
    // page record that was read, where an old database record may follow.
    static qint64 ImportPages(QIODevice& file, const Header& header, CLayoutPage& page, CLxDoc* doc,
                              int* leftOut = nullptr, int* dropped = nullptr);

private:
    static void ApplyPage(QIODevice& file, const Header& header, const PageRecord& record, qint64 recordStart,
                          CLayoutPage& page, CLxDoc* doc, int* leftOut, int* dropped);
};
