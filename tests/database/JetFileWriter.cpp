/*
 * Builds a small Jet or ACE database file in memory, as one byte array made of 4096-byte pages.
 * AddTable and AddQuery only collect; Build does the work. It gives each table a definition page,
 * writes the catalogue rows that name those pages, and sends the rows through PackRow and
 * DataPages. Usage maps and table definitions follow once the data pages have their numbers. Since
 * pages refer to each other by number, numbers must be settled before the bytes that hold them are
 * written.
 */
#include "JetFileWriter.h"

#include <QUuid>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int kPage = 4096;
constexpr int kRowTable = 12;  // row count of a data page; the offsets follow

// Put16 and Put32 overwrite bytes in a buffer that must already be long enough, low byte first;
// Add16, Add32 and Add64 append in the same byte order.
void Put16(QByteArray& b, int at, uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void Put32(QByteArray& b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

void Add16(QByteArray& b, uint16_t v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}

void Add32(QByteArray& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

void Add64(QByteArray& b, uint64_t v)
{
    Add32(b, uint32_t(v));
    Add32(b, uint32_t(v >> 32));
}

// Two bytes per UTF-16 unit, with no terminator, so "AB" gives 41 00 42 00. A character outside
// the basic plane takes four bytes.
QByteArray Ucs2(const QString& s)
{
    QByteArray b;
    for (QChar c : s)
        Add16(b, c.unicode());
    return b;
}

// Plain RC4, working in place. As it XORs a key stream over the data, a second call with the same
// key restores it. The key must not be empty, because its length is used as a divisor.
void Rc4(const uint8_t* key, int keyLength, uint8_t* data, int length)
{
    uint8_t s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLength]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

// Decides in which part of a row a value is stored. PackRow and TableDefinition both rely on it,
// so a new type of varying length has to be listed here.
bool IsFixed(uint8_t type)
{
    return type != JetFileWriter::Text && type != JetFileWriter::Binary && type != JetFileWriter::Memo &&
           type != JetFileWriter::Ole;
}

// Must agree with the number of bytes ValueBytes appends, because PackRow fills a null with this
// many zeros and TableDefinition adds the sizes up to offsets. Bool takes none, as its value is a
// bit in the row's mask; Money, Double and DateTime fall to the eight bytes of the default.
uint16_t FixedSize(uint8_t type)
{
    switch (type) {
    case JetFileWriter::Bool: return 0;
    case JetFileWriter::Byte: return 1;
    case JetFileWriter::Int: return 2;
    case JetFileWriter::Long: case JetFileWriter::Float: return 4;
    case JetFileWriter::Guid: return 16;
    case JetFileWriter::Numeric: return 17;
    default: return 8;
    }
}

// The bytes of one value as the row stores it.
QByteArray ValueBytes(const JetFileWriter::Column& c, const LxVariant& v)
{
    QByteArray b;
    switch (c.type) {
    case JetFileWriter::Byte: b.append(char(v.IntValue())); break;
    case JetFileWriter::Int: Add16(b, uint16_t(v.IntValue())); break;
    case JetFileWriter::Long: Add32(b, uint32_t(v.IntValue())); break;
    // Money is a whole number of ten-thousandths: 12345678 stands for 1234.5678.
    case JetFileWriter::Money: Add64(b, uint64_t(v.IntValue())); break;
    case JetFileWriter::Float: {
        const float f = float(*v.ToDouble());
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Add32(b, bits);
        break;
    }
    case JetFileWriter::Double:
    case JetFileWriter::DateTime: {
        const double d = *v.ToDouble();
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        Add64(b, bits);
        break;
    }
    case JetFileWriter::Guid: {
        // The first three parts are stored low byte first, the last eight bytes in their written
        // order. Text that is no GUID gives a null QUuid and so sixteen zero bytes.
        const QUuid id(v.StringValue());
        Add32(b, id.data1);
        Add16(b, id.data2);
        Add16(b, id.data3);
        b.append(reinterpret_cast<const char*>(id.data4), 8);
        break;
    }
    case JetFileWriter::Numeric: {
        // One sign byte, then sixteen bytes as four words, highest word first but each with its
        // low byte first. With scale 2, -12.34 becomes 80, twelve zero bytes and D2 04 00 00, as
        // 1234 is 0x4D2. The two upper words stay zero, so the scaled number must fit 64 bits.
        double d = *v.ToDouble();
        b.append(char(d < 0 ? 0x80 : 0));
        d = std::fabs(d) * std::pow(10.0, c.scale);
        const uint64_t n = uint64_t(std::llround(d));
        Add32(b, 0);
        Add32(b, 0);
        Add32(b, uint32_t(n >> 32));
        Add32(b, uint32_t(n));
        break;
    }
    case JetFileWriter::Text: b = Ucs2(v.StringValue()); break;
    case JetFileWriter::Binary: b = v.BytesValue(); break;
    case JetFileWriter::Memo:
    case JetFileWriter::Ole: {
        const QByteArray data = c.type == JetFileWriter::Memo ? Ucs2(v.StringValue()) : v.BytesValue();
        // Inline long value: its length with the inline flag, then eight bytes of nothing.
        Add32(b, uint32_t(data.size()) | 0x80000000u);
        Add32(b, 0);
        Add32(b, 0);
        b += data;
        break;
    }
    default: break;
    }
    return b;
}

// A row is the column count, the fixed values, the variable values, their offset table and the
// mask. A Long 7 and a Text "AB" give 2 + 4 + 4 bytes, then the words 10, 6 and 1 and the mask
// byte 3: seventeen bytes.
QByteArray PackRow(const std::vector<JetFileWriter::Column>& columns, const std::vector<LxVariant>& row)
{
    QByteArray b;
    Add16(b, uint16_t(columns.size()));
    std::vector<bool> present(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        const JetFileWriter::Column& c = columns[i];
        // A row may be shorter than the column list; the missing values count as null. Their
        // present flag stays false, which also keeps row[i] further down within the row.
        const LxVariant& v = i < row.size() ? row[i] : LxVariant::Null();
        // For a Bool this bit is the value itself, so a null and a false Bool are stored alike.
        present[i] = c.type == JetFileWriter::Bool ? v.BoolValue() : !v.IsEmptyOrNull();
        // A null still takes its full width here, so the fixed columns after it keep the offsets
        // given in the table definition.
        if (IsFixed(c.type) && c.type != JetFileWriter::Bool)
            b += present[i] ? ValueBytes(c, v) : QByteArray(FixedSize(c.type), '\0');
    }
    std::vector<uint16_t> offsets;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (IsFixed(columns[i].type))
            continue;
        // A null variable column gets an offset too, equal to where the next one starts, and so
        // has length zero.
        offsets.push_back(uint16_t(b.size()));
        if (present[i])
            b += ValueBytes(columns[i], row[i]);
    }
    if (!offsets.empty()) {
        // The end of the last value goes first, then the offsets from last to first, then their
        // count, so the table can be read backwards from the mask. Without variable columns, none
        // of it is written.
        Add16(b, uint16_t(b.size()));
        for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
            Add16(b, *it);
        Add16(b, uint16_t(offsets.size()));
    }
    // Rounded up to whole bytes: eight columns need one, nine need two. Column index 9 is bit 1 of
    // the second byte.
    QByteArray mask((int(columns.size()) + 7) / 8, '\0');
    for (size_t i = 0; i < columns.size(); ++i) {
        if (present[i])
            mask[int(i / 8)] = char(mask[int(i / 8)] | (1 << (i % 8)));
    }
    return b + mask;
}

QByteArray TableDefinition(const std::vector<JetFileWriter::Column>& columns, uint32_t rows, uint32_t usageMap,
                           uint32_t freeMap, bool system)
{
    // The definition is a single page: a fixed head, one 25-byte record per column from byte 63,
    // then the column names.
    QByteArray p(kPage, '\0');
    p[0] = 0x02;
    p[1] = 0x01;
    int variable = 0;
    for (const auto& c : columns)
        variable += IsFixed(c.type) ? 0 : 1;
    Put32(p, 12, rows);
    Put32(p, 16, rows);
    p[40] = char(system ? 0x53 : 0x4E);
    Put16(p, 41, uint16_t(columns.size()));
    Put16(p, 43, uint16_t(variable));
    Put16(p, 45, uint16_t(columns.size()));
    Put32(p, 47, 0);
    Put32(p, 51, 0);
    Put32(p, 55, usageMap);
    Put32(p, 59, freeMap);
    int at = 63;
    // Fixed columns are placed by byte offset and variable ones by their number among the variable
    // columns, matching the order in PackRow. Long, Text, Int give offset 0, variable number 0 and
    // offset 4.
    uint16_t fixedOffset = 0, varIndex = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto& c = columns[i];
        const bool fixed = IsFixed(c.type);
        p[at] = char(c.type);
        Put16(p, at + 5, uint16_t(i));
        Put16(p, at + 7, fixed ? 0 : varIndex++);
        Put16(p, at + 9, uint16_t(i));
        if (c.type == JetFileWriter::Text || c.type == JetFileWriter::Memo) {
            Put16(p, at + 11, 0x409);
        } else if (c.type == JetFileWriter::Numeric) {
            p[at + 11] = 18;
            p[at + 12] = char(c.scale);
        }
        p[at + 15] = char((fixed ? 0x01 : 0) | 0x02);
        Put16(p, at + 21, fixed ? fixedOffset : 0);
        // Text sizes are given in characters and stored in bytes, so 128 becomes 256. A Bool
        // declares one byte although it takes none in the row, which is why fixedOffset below adds
        // FixedSize and not this size.
        const uint16_t size = c.type == JetFileWriter::Text     ? uint16_t(c.size * 2)
                              : c.type == JetFileWriter::Binary ? c.size
                              : fixed                           ? std::max<uint16_t>(FixedSize(c.type), 1)
                                                                : 0;
        Put16(p, at + 23, size);
        if (fixed)
            fixedOffset = uint16_t(fixedOffset + FixedSize(c.type));
        at += 25;
    }
    // The names come after all the column records and in the same order, each led by its length in
    // bytes: 4 for "Id".
    for (const auto& c : columns) {
        const QByteArray name = Ucs2(c.name);
        Put16(p, at, uint16_t(name.size()));
        std::memcpy(p.data() + at + 2, name.constData(), size_t(name.size()));
        at += 2 + int(name.size());
    }
    Put16(p, at, 0xFFFF);
    at += 2;
    if (at > kPage)
        throw std::runtime_error("table definition too long");
    // The length leaves out the page's first eight bytes and is known only now that the names are
    // in.
    Put32(p, 8, uint32_t(at - 8));
    Put16(p, 2, uint16_t(kPage - at - 8));
    return p;
}

// Data pages of one table, rows packed from the end of each page.
std::vector<QByteArray> DataPages(uint32_t definition, const std::vector<QByteArray>& rows)
{
    std::vector<QByteArray> pages;
    QByteArray page;
    // end is the lowest byte used by rows, which grow down from the end of the page while the
    // offset table grows up. Two 64-byte rows start at 4032 and 3968.
    int count = 0, end = kPage;
    auto start = [&] {
        page = QByteArray(kPage, '\0');
        page[0] = 0x01;
        page[1] = 0x01;
        Put32(page, 4, definition);
        count = 0;
        end = kPage;
    };
    auto finish = [&] {
        Put16(page, kRowTable, uint16_t(count));
        Put16(page, 2, uint16_t(end - (kRowTable + 2 + 2 * count)));
        pages.push_back(page);
    };
    start();
    for (const QByteArray& row : rows) {
        // The new row also needs two bytes in the offset table, hence count + 1. Rows are not
        // split, so the longest that fits an empty page has 4080 bytes.
        if (end - row.size() < kRowTable + 2 + 2 * (count + 1)) {
            finish();
            start();
        }
        end -= int(row.size());
        std::memcpy(page.data() + end, row.constData(), size_t(row.size()));
        Put16(page, kRowTable + 2 + 2 * count, uint16_t(end));
        ++count;
    }
    // A table without rows still gets one empty page, so each table has a first data page.
    if (count > 0 || pages.empty())
        finish();
    return pages;
}

} // namespace

// Nothing is checked here; limits show up in Build. The order of the calls sets the order of the
// definition and data pages.
void JetFileWriter::AddTable(const QString& name, std::vector<Column> columns, std::vector<std::vector<LxVariant>> rows,
                             bool system)
{
    m_tables.push_back({name, std::move(columns), std::move(rows), system});
}

void JetFileWriter::AddQuery(const QString& name, std::vector<QueryRow> rows)
{
    m_queries.push_back({name, std::move(rows)});
}

// Works on copies of the collected tables, so it can be called again and gives the same bytes. It
// throws std::runtime_error when a definition, the page count or the usage maps outgrow the simple
// layout used here.
QByteArray JetFileWriter::Build() const
{
    // Every table: the catalogue first, then the query table when there are queries, then
    // the caller's tables.
    std::vector<TableDef> tables;
    // PackRow pairs values and columns by position, so the catalogue rows built below must keep
    // this order.
    const std::vector<Column> catalogColumns = {
        {QStringLiteral("Id"), Long},   {QStringLiteral("ParentId"), Long}, {QStringLiteral("Name"), Text, 128},
        {QStringLiteral("Type"), Int},  {QStringLiteral("Flags"), Long},    {QStringLiteral("LvProp"), Ole},
    };
    // The catalogue must be first and the query table second, since their rows are filled in later
    // through indexes 0 and 1.
    tables.push_back({QStringLiteral("MSysObjects"), catalogColumns, {}, true});
    if (!m_queries.empty()) {
        tables.push_back({QStringLiteral("MSysQueries"),
                          {{QStringLiteral("Attribute"), Byte},
                           {QStringLiteral("Expression"), Memo},
                           {QStringLiteral("Flag"), Int},
                           {QStringLiteral("Name1"), Text, 255},
                           {QStringLiteral("Name2"), Text, 255},
                           {QStringLiteral("ObjectId"), Long},
                           {QStringLiteral("Order"), Binary, 8}},
                          {},
                          true});
    }
    for (const TableDef& t : m_tables)
        tables.push_back(t);

    // Pages: 0 header, 1 usage maps, 2 catalogue definition, then per table its definition
    // (the catalogue's is page 2) and its data pages.
    std::vector<uint32_t> definitionPage(tables.size());
    std::vector<std::vector<QByteArray>> rowsOf(tables.size());
    // With one caller's table and no queries, the catalogue is defined on page 2, the table on
    // page 3, and the data starts at page 4.
    uint32_t next = 3;
    for (size_t t = 1; t < tables.size(); ++t)
        definitionPage[t] = next++;
    definitionPage[0] = 2;

    // Catalogue rows: one per table (its id is its definition page) and per query.
    std::vector<std::vector<LxVariant>> catalogRows;
    for (size_t t = 0; t < tables.size(); ++t) {
        catalogRows.push_back({LxVariant::I4(int32_t(definitionPage[t])), LxVariant::I4(0x0F000001),
                               LxVariant::Str(tables[t].name), LxVariant::I2(1),
                               LxVariant::I4(tables[t].system ? int32_t(0x80000002) : 0), LxVariant::Null()});
    }
    std::vector<std::vector<LxVariant>> queryRows;
    for (size_t q = 0; q < m_queries.size(); ++q) {
        // Query ids cannot meet table ids: the single map page holds the maps of at most 30
        // tables, so definition pages stay far below 0x100.
        const int32_t id = int32_t(0x100 + q);
        catalogRows.push_back({LxVariant::I4(id), LxVariant::I4(0x0F000003), LxVariant::Str(m_queries[q].name),
                               LxVariant::I2(5), LxVariant::I4(0), LxVariant::Null()});
        // Numbers the rows afresh for each query, from 0 in the order the caller gave them.
        int order = 0;
        for (const QueryRow& r : m_queries[q].rows) {
            QByteArray orderBytes;
            Add32(orderBytes, uint32_t(order++));
            queryRows.push_back({LxVariant::UI1(uint8_t(r.attribute)),
                                 r.expression.isEmpty() ? LxVariant::Null() : LxVariant::Str(r.expression),
                                 LxVariant::I2(int16_t(r.flag)),
                                 r.name1.isEmpty() ? LxVariant::Null() : LxVariant::Str(r.name1),
                                 r.name2.isEmpty() ? LxVariant::Null() : LxVariant::Str(r.name2), LxVariant::I4(id),
                                 LxVariant::Bytes(orderBytes)});
        }
    }
    tables[0].rows = catalogRows;
    if (!m_queries.empty())
        tables[1].rows = queryRows;

    std::vector<std::vector<QByteArray>> dataPages(tables.size());
    std::vector<uint32_t> firstData(tables.size());
    for (size_t t = 0; t < tables.size(); ++t) {
        std::vector<QByteArray> packed;
        for (const auto& row : tables[t].rows)
            packed.push_back(PackRow(tables[t].columns, row));
        dataPages[t] = DataPages(definitionPage[t], packed);
        // Data pages follow the definitions table by table without gaps, so next ends as the
        // number of pages in the file.
        firstData[t] = next;
        next += uint32_t(dataPages[t].size());
    }

    // Page 1 holds two map rows per table: the pages it owns, and (empty) those with room.
    std::vector<QByteArray> mapRows;
    for (size_t t = 0; t < tables.size(); ++t) {
        // Five leading bytes stay zero and the other 59 hold one bit per page, enough for pages 0
        // to 471. Page 10 is bit 2 of byte 6.
        QByteArray used(64, '\0');
        for (size_t k = 0; k < dataPages[t].size(); ++k) {
            const uint32_t pg = firstData[t] + uint32_t(k);
            if (pg >= 59 * 8)
                throw std::runtime_error("too many pages for a simple usage map");
            used[5 + int(pg / 8)] = char(used[5 + int(pg / 8)] | (1 << (pg % 8)));
        }
        // Table t owns map rows 2t and 2t + 1; the table definitions point at them by these
        // numbers, so the two must be added in this order.
        mapRows.push_back(used);
        mapRows.push_back(QByteArray(64, '\0'));
    }
    const std::vector<QByteArray> mapPage = DataPages(0, mapRows);
    if (mapPage.size() != 1)
        throw std::runtime_error("usage maps do not fit one page");

    std::vector<QByteArray> pages(next);
    // Header page.
    QByteArray h(kPage, '\0');
    h[1] = 0x01;
    std::memcpy(h.data() + 4, m_version >= 2 ? "Standard ACE DB" : "Standard Jet DB", 15);
    h[0x14] = char(m_version);
    Put16(h, 0x3C, 1252);
    Put32(h, 0x3E, 0);
    Put32(h, 0x6E, 0x409);
    // A constant date keeps the file the same on every run. Its whole days also mask the password
    // below.
    const double created = 45000.25;
    uint64_t createdBits;
    std::memcpy(&createdBits, &created, 8);
    Put32(h, 0x72, uint32_t(createdBits));
    Put32(h, 0x76, uint32_t(createdBits >> 32));
    // Twenty characters fill the field of 40 bytes; longer passwords are cut and shorter ones
    // padded with zeros.
    QByteArray password = Ucs2(m_password.left(20));
    password.resize(40, '\0');
    const int32_t days = int32_t(created);
    // The day number is repeated every four bytes: 45000 is 0xAFC8, so the mask runs C8 AF 00 00.
    for (int i = 0; i < 40; ++i)
        h[0x42 + i] = char(uint8_t(password[i]) ^ uint8_t(days >> (8 * (i % 4))));
    const uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    // Must come after the last header field is set, as it encrypts bytes 0x18 to 0x97, with the
    // date and the password among them. The format name and version in front stay readable.
    Rc4(key, 4, reinterpret_cast<uint8_t*>(h.data()) + 0x18, 128);
    pages[0] = h;
    pages[1] = mapPage[0];
    for (size_t t = 0; t < tables.size(); ++t) {
        // A map pointer holds the page number above the low byte and the row in it: for table 2,
        // 0x104 and 0x105 are rows 4 and 5 of page 1.
        const uint32_t usage = (1u << 8) | uint32_t(2 * t);
        const uint32_t free = (1u << 8) | uint32_t(2 * t + 1);
        pages[definitionPage[t]] = TableDefinition(tables[t].columns, uint32_t(tables[t].rows.size()), usage, free,
                                                   tables[t].system);
        for (size_t k = 0; k < dataPages[t].size(); ++k)
            pages[firstData[t] + k] = dataPages[t][k];
    }
    QByteArray file;
    // Joined in order of number, so page n starts at byte n * 4096.
    for (const QByteArray& p : pages)
        file += p;
    return file;
}
