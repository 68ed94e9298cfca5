/*
 * Imports an old binary label layout into one page. ReadHeader comes first, for its version and
 * resolution steer the rest; then ImportPages walks the page records and hands the chosen ones to
 * ApplyPage. That reads the objects through ReadLegacyObjects, which calls itself for group
 * members, and then sets up the sheet. Objects come from CreateObject or an installed importer and
 * read from a buffer of their own record, while positions in the file are worked out from the
 * stored lengths.
 */
#include "layout/files/LxLegacyLayout.h"

#include "layout/GeometryHelpers.h"
#include "layout/LayoutPage.h"
#include "layout/LxObj.h"
#include "layout/LxObjCodes.h"
#include "layout/LxObjGroup.h"
#include "layout/LxObjList.h"

#include "platform/LxMath.h"
#include "platform/RuntimeClass.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <memory>

namespace {
constexpr WORD kLineArtType = 8;
// Installed by the polyline class before any layout is read; constant-initialised.
LxLegacyLayout::LineArtImporter g_lineArtImporter = nullptr;
LxLegacyLayout::ArtTextImporter g_artTextImporter = nullptr;
constexpr WORD kArtTextType = 10;

uint32_t Dword(const BYTE* p) { return qFromLittleEndian<uint32_t>(p); }
WORD Word(const BYTE* p) { return qFromLittleEndian<uint16_t>(p); }
void PutDword(BYTE* p, uint32_t v) { qToLittleEndian<uint32_t>(v, p); }

bool ReadExactly(QIODevice& file, void* data, qint64 n)
{
    // QIODevice may answer fewer bytes than asked, or -1 on an error; either counts as a failed
    // read.
    return file.read(static_cast<char*>(data), n) == n;
}

// Lengths of the file become layout lengths; a negative size or margin is damage and counts
// as none.
int ToLayout(int32_t value, uint32_t resolution)
{
    // Converts units of the file to 720 per inch: 406 units at a resolution of 203 give 1440
    // before StoredLength. The cap keeps a resolution above INT32_MAX from turning negative in the
    // cast.
    return StoredLength(std::max(0, MulDiv(value, 720, int32_t(std::min<uint32_t>(resolution, INT32_MAX)))));
}
}  // namespace

bool LxLegacyLayout::ReadHeader(QIODevice& file, Header& header)
{
    BYTE h[HeaderSize];
    if (!file.seek(0) || !ReadExactly(file, h, HeaderSize))
        return false;
    if (Word(h + 4) != Magic || Word(h + 6) > LastVersion)
        return false;
    header.firstPage = Dword(h + 0);
    header.version = Word(h + 6);
    header.pageCount = Word(h + 58);
    header.pageNumber = Word(h + 60);
    header.selectPage = Word(h + 62);
    header.resolution = Dword(h + 66);
    return true;
}

int LxLegacyLayout::PageRecordSize(int version)
{
    if (version <= 31)
        return 82;
    if (version <= 48)
        return 94;
    return 122;
}

bool LxLegacyLayout::ReadPageRecord(QIODevice& file, int version, PageRecord& record)
{
    record.bytes.fill(0);
    BYTE* b = record.bytes.data();
    if (!ReadExactly(file, b, PageRecordSize(version)))
        return false;
    // These records end at byte 82, so the paper colour is set to white and the ink, which they
    // lack, to black.
    if (version <= 31) {
        PutDword(b + 78, 0xFFFFFF);
        PutDword(b + 82, 0);
    }
    // Up to version 48 only the paper colour at 78 and the ink at 82 are kept; the four colours
    // after the ink, at 86 to 98, become 0. Offsets 74, 86 and 90 can hold bytes just read.
    if (version < 49) {
        for (int at : {74, 86, 90, 94, 98, 102})
            PutDword(b + at, 0);
    }
    record.length = Dword(b + 0);
    record.kind = Word(b + 4);
    record.number = Word(b + 6);
    record.labelLength = int32_t(Dword(b + 58));
    record.labelWidth = int32_t(Dword(b + 62));
    record.marginTopBottom = int32_t(Dword(b + 66));
    record.marginLeftRight = int32_t(Dword(b + 70));
    record.paperColor = Dword(b + 78);
    record.inkColor = Dword(b + 82);
    return true;
}

QByteArray LxLegacyLayout::ObjectContext(const Header& header, const PageRecord& page)
{
    QByteArray context(ContextSize, '\0');
    auto* c = reinterpret_cast<BYTE*>(context.data());
    PutDword(c + 78, page.paperColor);
    // Five colours: the ink colour, then the four that follow it in the page record.
    std::copy(page.bytes.begin() + 82, page.bytes.begin() + 102, c + 82);
    PutDword(c + 106, header.resolution);
    return context;
}

void LxLegacyLayout::SetLineArtImporter(LineArtImporter importer)
{
    g_lineArtImporter = importer;
}

void LxLegacyLayout::SetArtTextImporter(ArtTextImporter importer)
{
    g_artTextImporter = importer;
}

LxObjPtr LxLegacyLayout::CreateObject(int type, int version)
{
    // Has to come before the table lookup, where 9 would give a CFrameObj instead of the CGrpObj
    // at 12.
    if (type == 9 && version <= 16)
        type = 12;
    static constexpr const char* kClasses[] = {
        "CTextObj", "CBitmapObj", "CBcdObj",  "CRectObj",  "CPolyObj", "CDateTimeObj", "CFrameObj",
        "CMontageObj", nullptr,    "CFrameObj", nullptr,    "CPictObj", "CGrpObj",
    };
    if (type < 0 || type >= int(std::size(kClasses)) || !kClasses[type])
        return nullptr;
    return CreateObjectOf<CLxObj, LxObjDelete>(kClasses[type]);
}

qint64 LxLegacyLayout::ReadLegacyObjects(QIODevice& file, qint64 length, CLxObjList& list, int version,
                                         QByteArrayView context, CLxDoc* doc, int nesting, int* leftOut, int* dropped)
{
    if (nesting > MaxNesting || length < 0)
        return 0;
    const qint64 start = file.pos();
    const qint64 end = std::min(start + length, file.size());
    qint64 pos = start;
    while (pos < end) {
        BYTE h[ObjectHeaderSize];
        if (end - pos < ObjectHeaderSize || !file.seek(pos) || !ReadExactly(file, h, ObjectHeaderSize))
            return 0;
        const uint32_t recordLength = Dword(h + 0);
        const WORD type = Word(h + 4);
        const WORD flags = Word(h + 8);
        // A record's length includes its own 10-byte header, so a smaller one is damage; refusing
        // it also guarantees that pos moves on with each round.
        if (recordLength < uint32_t(ObjectHeaderSize) || qint64(recordLength) > end - pos)
            return 0;

        // The object reads from its record alone, so that a reader that miscounts can neither
        // wander into the next record nor past the file.
        const QByteArray data = file.read(qint64(recordLength) - ObjectHeaderSize);
        if (data.size() != qint64(recordLength) - ObjectHeaderSize)
            return 0;
        LxObjPtr obj = CreateObject(type, version);
        bool notReadable = false;
        if (type == kArtTextType) {
            // Offered to its reader, which makes nothing of it; the record is gone either way.
            CLxObjList art;
            QBuffer record;
            record.setData(data);
            record.open(QIODevice::ReadOnly);
            if (g_artTextImporter)
                g_artTextImporter(record, version, context, art, doc);
            art.DeleteAll();
            if (dropped)
                ++*dropped;
        }
        if (type == kLineArtType) {
            // Taken whole or not at all: a damaged record leaves no polylines behind.
            CLxObjList runs;
            QBuffer record;
            record.setData(data);
            record.open(QIODevice::ReadOnly);
            const int consumed = g_lineArtImporter ? g_lineArtImporter(record, version, context, runs, doc) : 0;
            // The answered count and the buffer's position must both match the data: a reader that
            // miscounts either way is treated as having met damage.
            if (consumed == data.size() && record.pos() == data.size()) {
                for (CLxObj* run : runs)
                    list.AddTail(run);
            } else {
                runs.DeleteAll();
                notReadable = true;
            }
        }
        if (obj) {
            QBuffer record;
            record.setData(data);
            record.open(QIODevice::ReadOnly);
            const int consumed = obj->ImportLegacy(record, version, context);
            if (consumed != data.size() || record.pos() != data.size()) {
                // Refused, by a stand-in that reads the base record alone or by a class that
                // found its record damaged: either way the object is missing, and the user is
                // told.
                notReadable = true;
                obj.reset();
            }
        }
        if (notReadable && leftOut)
            ++*leftOut;
        // The list takes the object over; accepted remains as a plain pointer for the member chain
        // below, and is null when no single object came of the record.
        CLxObj* accepted = obj.release();
        if (accepted) {
            list.AddTail(accepted);
            accepted->SetDocument(doc);
        }

        qint64 next = pos + recordLength;
        // Flag 4 announces a member chain right after the record: a DWORD length, then that many
        // bytes of records. A 50-byte record at offset 0 with 120 bytes of members has its chain
        // at 54, and the next record starts at 174.
        if (flags & 4) {
            BYTE m[4];
            if (end - next < 4 || !file.seek(next) || !ReadExactly(file, m, 4))
                return 0;
            const uint32_t memberLength = Dword(m);
            if (qint64(memberLength) > end - next - 4)
                return 0;
            // A null or non-group object gives no group, so its members are read into scratch,
            // counted as left out and deleted; reading them still uncovers damage inside the
            // chain.
            auto* group = dynamic_cast<LxObjGroup*>(accepted);
            CLxObjList scratch;
            CLxObjList& members = group ? group->GetMemberList() : scratch;
            const int before = members.GetCount();
            const qint64 read = memberLength ? ReadLegacyObjects(file, memberLength, members, version, context, doc,
                                                                 nesting + 1, leftOut, dropped)
                                             : 0;
            for (int i = before; i < members.GetCount(); ++i)
                members.GetAt(i)->m_pParent = accepted;
            if (leftOut)
                *leftOut += scratch.GetCount();
            scratch.DeleteAll();
            // Damage in the members ends this chain too, and so each enclosing one; an empty
            // member chain is allowed.
            if (memberLength && read == 0)
                return 0;
            if (accepted)
                accepted->Query(LxQuery::MemberChanged, 0, nullptr);
            // Steps by the stored length rather than by what was read, so bytes after the last
            // member are passed over.
            next += qint64(memberLength) + 4;
        }
        pos = next;
        // Flag 2 says that another record follows; without it the chain ends even if bytes remain.
        if (!(flags & 2))
            break;
    }
    file.seek(pos);
    return pos - start;
}

void LxLegacyLayout::ApplyPage(QIODevice& file, const Header& header, const PageRecord& record, qint64 recordStart,
                               CLayoutPage& page, CLxDoc* doc, int* leftOut, int* dropped)
{
    if (CLxObj* background = page.background.get()) {
        background->m_brush.lbStyle = 1;
        background->m_brush.lbColor = record.inkColor;
        background->m_clrBack = record.paperColor;
        background->m_nFillKind = 0;
    }

    const int recordSize = PageRecordSize(header.version);
    // The page may already hold objects of a page record applied before; those from this index on
    // are this record's.
    const int firstNew = page.objects.GetCount();
    if (qint64(record.length) > recordSize && file.seek(recordStart + recordSize)) {
        const QByteArray context = ObjectContext(header, record);
        // A damaged chain keeps what was read before the damage; the next page record is
        // found from this one's length either way.
        ReadLegacyObjects(file, qint64(record.length) - recordSize, page.objects, header.version, context, doc, 0,
                          leftOut, dropped);
    }

    CLayoutSheet& sheet = page.sheet;
    sheet.width = ToLayout(record.labelWidth, header.resolution);
    sheet.height = ToLayout(record.labelLength, header.resolution);
    sheet.orientation = 0;
    sheet.split = 1;
    sheet.format = 0;
    // Tested on the stored value, for a negative length also becomes 0 in ToLayout but does not
    // mean auto length.
    sheet.autoLength = record.labelLength == 0 ? TRUE : FALSE;
    const int top = ToLayout(record.marginTopBottom, header.resolution);
    const int left = ToLayout(record.marginLeftRight, header.resolution);
    if (sheet.media == 10) {
        // Stamps keep their own margins; the objects move instead. The sheet lies in
        // landscape here, where the top margin runs across the screen.
        const int dx = sheet.margins.top - top;
        const int dy = sheet.margins.left - left;
        // With a sheet top margin of 30 and a stored one of 20, dx is 10. Starting at firstNew
        // keeps objects of earlier page records from being moved again.
        for (int i = firstNew; i < page.objects.GetCount(); ++i)
            page.objects.GetAt(i)->Offset(dx, dy);
    } else {
        sheet.margins = RECT(left, top, left, top);
    }
    sheet.SyncWithPrinter(0xE1E);
    sheet.paperColor = record.paperColor;
    sheet.paperInk = record.inkColor;
    sheet.workFlag = 0;
}

qint64 LxLegacyLayout::ImportPages(QIODevice& file, const Header& header, CLayoutPage& page, CLxDoc* doc, int* leftOut,
                                   int* dropped)
{
    const qint64 fileSize = file.size();
    qint64 pos = header.firstPage;
    qint64 end = pos;
    for (int scanned = 0; pos < fileSize && scanned < header.pageCount; ++scanned) {
        PageRecord record;
        // A zero length would hold the scan at the same record until pageCount ran out.
        if (!file.seek(pos) || !ReadPageRecord(file, header.version, record) || record.length == 0)
            break;
        // Without selectPage every label page within the scan goes into the same page: the objects
        // add up, while the sheet size is the last one's.
        if (record.kind == 1 && (!header.selectPage || record.number == header.pageNumber))
            ApplyPage(file, header, record, pos, page, doc, leftOut, dropped);
        // Independent of where reading the objects left the device. Records of 500 and 300 bytes
        // from 98 on are read at 98 and 598, and the answer is 898.
        pos += record.length;
        end = pos;
    }
    return end;
}
