// The merge link's archive record and XML element, and the records inside them.
#include "MergeFixture.h"

#include "layout/files/LayoutPackage.h"
#include "platform/Archive.h"
#include "platform/ArchiveException.h"
#include "platform/LxFormatVersion.h"
#include "platform/LxWorkProbe.h"
#include "platform/LxXmlElement.h"

#include <QBuffer>
#include <QRandomGenerator>

namespace {

// The record written at the format version.
QByteArray Store(CDBMerge& link, int version)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar.SetFormatVersion(version);
    link.Serialize(ar);
    ar.Close();
    return buffer.data();
}

void Load(CDBMerge& link, const QByteArray& bytes, int version)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    ar.SetFormatVersion(version);
    link.Serialize(ar);
}

// The expected bytes, spelt out field by field.
struct Bytes {
    QByteArray b;
    Bytes& W(int v)
    {
        b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
        return *this;
    }
    Bytes& D(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    // An archive string of the version: ANSI bytes, or 0xFF 0xFFFE and UTF-16.
    Bytes& S(const char* text, int version)
    {
        const QByteArray t(text);
        if (version >= 80) {
            b.append(char(0xFF));
            W(0xFFFE);
        }
        b.append(char(t.size()));
        for (char c : t) {
            b.append(c);
            if (version >= 80)
                b.append('\0');
        }
        return *this;
    }
};

class DBMergeFilesTest : public MergeFixture {
protected:
    // A link with the two-field list of People and one joined table, as a layout has it.
    void MakeLinked()
    {
        ASSERT_TRUE(Open(m_path, QStringLiteral("People")));
        Plain(QStringLiteral("City"));
        CDBMergeField* joined = Joined(QStringLiteral("[First] [Last]"));
        joined->name = QStringLiteral("Name");
        m_link.SetCurrentRecord(4);
        ASSERT_TRUE(m_doc->GetCtl()->MoveToPosition(4));
    }

    // The linked record for the file at m_path, table People, current record 4.
    QByteArray LinkedRecord(int version, const QByteArray& path)
    {
        Bytes e;
        e.W(3).D(0).S(path.constData(), version).S("People", version).S("People", version);
        if (version >= 80)
            e.D(0);  // mergeTableType: not known until an XML save names it
        e.D(4).W(1);
        e.S(path.constData(), version).S("People", version).W(2);
        // The field "City": plain, used once.
        e.S("City", version).W(0).D(0).W(0).D(0).D(0).D(0);
        for (int i = 0; i < 6; ++i)
            e.S("", version);
        e.D(0).D(1).D(0).W(0).W(0);
        e.b.append("0000000", 8);
        e.S("[First] [Last]", version).W(0).D(0).W(0).D(0).D(0).D(0);
        for (int i = 0; i < 6; ++i)
            e.S("", version);
        e.D(1).D(1).D(0).W(0).W(0);
        e.b.append("0000000", 8);
        // The joined table of the file.
        e.D(0).W(1).S(path.constData(), version).S("People", version).W(1).S("[First] [Last]", version);
        if (version >= 80)
            e.D(1);
        e.W(1).D(0);
        e.D(1).D(0);  // header row, no grid
        return e.b;
    }
};

TEST_F(DBMergeFilesTest, ArchiveRecordsAtBothVersions)
{
    MakeLinked();
    for (const int version : {LxFormatVersion::Archive, LxFormatVersion::Unicode}) {
        SCOPED_TRACE(version);
        CDBMerge empty;
        EXPECT_EQ(Store(empty, version).toHex(), QByteArray("0300" "01000000" "01000000" "01000000" "00000000"));

        const QByteArray bytes = Store(m_link, version);
        EXPECT_EQ(bytes.toHex(), LinkedRecord(version, m_path.toLatin1()).toHex());

        CDBMerge read;
        Load(read, bytes, version);
        EXPECT_EQ(read.GetDatabasePath(), m_path);
        EXPECT_EQ(read.GetTableName(), QStringLiteral("People"));
        EXPECT_EQ(read.GetCurrentRecord(), 4);
        EXPECT_EQ(read.GetMergeTableType(), 0);
        EXPECT_EQ(read.GetLinkCount(), 1);
        auto* city = static_cast<CDBMergeField*>(read.GetMergeField(0));
        ASSERT_NE(city, nullptr);
        EXPECT_EQ(city->fieldName, QStringLiteral("City"));
        EXPECT_EQ(city->useCount, 2);  // one more than stored
        ASSERT_EQ(read.GetJoint().tables.size(), 1u);
        EXPECT_EQ(read.GetJoint().tables[0]->fields[0]->removeEmptyLine, version >= 80 ? 1 : 0);
    }
}

TEST_F(DBMergeFilesTest, VersionsSortingAndTheGrid)
{
    // A first-version record counted rows from 0 and had no joined tables or header flag.
    Bytes v1;
    v1.W(1).D(0).S("/a.csv", 66).S("a.csv", 66).S("a.csv", 66).D(4).W(0);
    CDBMerge read;
    read.GetJoint().Append(std::make_unique<CDBJointCtl>());
    Load(read, v1.b, 66);
    EXPECT_EQ(read.GetCurrentRecord(), 5);
    EXPECT_EQ(read.GetLinkVersion(), 1);
    EXPECT_TRUE(read.GetJoint().tables.empty());
    EXPECT_EQ(read.GetContainsFieldName(), 1);

    Bytes bad;
    bad.W(4).D(1);
    try {
        Load(read, bad.b, 66);
        ADD_FAILURE() << "version 4 was read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }

    // A sorted document saves record 1; a grid saves its widths and the access mode.
    MakeLinked();
    m_doc->m_sortKeys[0] = QStringLiteral("Last");
    m_doc->m_sortDirections[0] = 1;
    m_doc->AddView(&m_view);
    m_view.widths = {120, 80};
    const QByteArray bytes = Store(m_link, 80);
    CDBMerge sorted;
    Load(sorted, bytes, 80);
    EXPECT_EQ(sorted.GetCurrentRecord(), 1);
    EXPECT_EQ(sorted.GetCellWidths().widths, (std::vector<int32_t>{120, 80}));
    EXPECT_TRUE(sorted.GetCellWidths().databasePath.isEmpty());
    // Header row, grid with a writable source, two empty Unicode strings and the widths.
    EXPECT_EQ(bytes.right(28).toHex(),
              QByteArray("01000000" "01020000" "fffeff00" "fffeff00" "02000000" "78000000" "50000000"));
}

TEST_F(DBMergeFilesTest, DamagedRecordsEndInArchiveExceptions)
{
    MakeLinked();
    for (const int version : {66, 80}) {
        const QByteArray bytes = Store(m_link, version);
        QRandomGenerator random{quint32(version)};
        int failures = 0;
        for (int i = 0; i < 400; ++i) {
            QByteArray damaged = bytes;
            if (i < 200) {
                damaged.truncate(random.bounded(int(bytes.size())));
            } else {
                for (int flips = 0; flips < 3; ++flips)
                    damaged[random.bounded(int(damaged.size()))] ^= char(1 << random.bounded(8));
            }
            CDBMerge read;
            try {
                Load(read, damaged, version);
            } catch (const CArchiveException&) {
                ++failures;
            }
        }
        EXPECT_GE(failures, 200);  // every truncation at least
    }
}

TEST_F(DBMergeFilesTest, XmlElementRoundTrip)
{
    MakeLinked();
    m_doc->AddView(&m_view);
    m_view.widths = {120, 80, 200};
    CLayoutPackage out(nullptr);
    ASSERT_TRUE(out.CreateDomDocument(FALSE));
    out.CreateDocumentRoot(QStringLiteral("document"));
    ASSERT_TRUE(m_link.ExchangeXml(&out, out.CreateBodyElement(), 1));
    const QByteArray xml = out.xmlDocument->ToByteArray();
    for (const char* part : {"type=\"FILE\"", "mergeTable=\"People\"", "mergeTableType=\"TABLE\"", "currentRecord=\"4\"",
                             "containsFieldName=\"true\"", "readonly=\"false\"", "cellWidths=\"120 80 200\"",
                             "<database:dbMergeFieldStyle name=\"City\" fieldName=\"City\" joinedField=\"false\"/>",
                             "<database:dbMergeFieldStyle name=\"Name\" fieldName=\"[First] [Last]\" joinedField=\"true\"/>",
                             "<database:dbTable name=\"People\"><database:dbField fieldName=\"[First] [Last]\" "
                             "joinedField=\"true\" removeEmptyLine=\"true\"/></database:dbTable>"})
        EXPECT_TRUE(xml.contains(part)) << part << "\n" << xml.constData();

    CLayoutPackage in(nullptr);
    ASSERT_TRUE(in.CreateDomDocument(FALSE));
    ASSERT_TRUE(in.xmlDocument->LoadData(xml));
    CDBMerge read;
    read.SetLinkVersion(2);
    ASSERT_TRUE(read.ExchangeXml(&in, in.GetBodyElement(), 0));
    EXPECT_EQ(read.GetDatabasePath(), m_path);
    EXPECT_EQ(read.GetTableName(), QStringLiteral("People"));
    EXPECT_EQ(read.GetCurrentRecord(), 4);
    EXPECT_EQ(read.GetLinkVersion(), 2);
    EXPECT_EQ(read.GetCellWidths().widths, (std::vector<int32_t>{120, 80, 200}));
    ASSERT_EQ(read.GetJoint().tables.size(), 1u);
    EXPECT_TRUE(read.GetJoint().tables[0]->filePath.isEmpty());
    auto* name = static_cast<CDBMergeField*>(read.FindMergeField(QStringLiteral("Name")));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->joined, 1);
    EXPECT_EQ(name->fieldSize, 255);
    EXPECT_EQ(name->useCount, 2);

    // An address-book link is not read; a body without the element leaves the link empty.
    QByteArray addressBook = xml;
    addressBook.replace("type=\"FILE\"", "type=\"ADDRESSBOOK\"");
    CLayoutPackage other(nullptr);
    ASSERT_TRUE(other.CreateDomDocument(FALSE));
    ASSERT_TRUE(other.xmlDocument->LoadData(addressBook));
    ASSERT_TRUE(read.ExchangeXml(&other, other.GetBodyElement(), 0));
    EXPECT_EQ(read.GetLinkCount(), 0);
    EXPECT_TRUE(read.GetDatabasePath().isEmpty());
    ASSERT_TRUE(read.ExchangeXml(&in, in.GetRootElement(), 0));
    EXPECT_EQ(read.GetLinkCount(), 0);

    // A link without a list writes nothing.
    CDBMerge empty;
    CLayoutPackage none(nullptr);
    ASSERT_TRUE(none.CreateDomDocument(FALSE));
    none.CreateDocumentRoot(QStringLiteral("document"));
    ASSERT_TRUE(empty.ExchangeXml(&none, none.CreateBodyElement(), 1));
    EXPECT_FALSE(none.xmlDocument->ToByteArray().contains("database:database"));
}

// The whole element of this name that starts first in the XML.
QByteArray FirstElement(const QByteArray& xml, const QByteArray& name)
{
    qsizetype start = xml.indexOf("<" + name);
    while (start >= 0 && !QByteArrayView(" />").contains(xml.at(start + name.size() + 1)))
        start = xml.indexOf("<" + name, start + 1);
    const qsizetype selfClosed = xml.indexOf("/>", start);
    const qsizetype closing = xml.indexOf("</" + name + ">", start);
    const qsizetype firstChild = xml.indexOf('>', start);
    if (start < 0 || firstChild < 0)
        return {};
    if (selfClosed >= 0 && selfClosed < firstChild)
        return xml.mid(start, selfClosed + 2 - start);
    return closing < 0 ? QByteArray() : xml.mid(start, closing + name.size() + 3 - start);
}

// A merge link read from XML walks each of its lists once, however long: a list's fields,
// the lists, the joined tables and a table's fields. Finding each entry by its index from the
// first walked the square of the list's length (the fields of one list are the longest list a
// layout's XML holds).
TEST_F(DBMergeFilesTest, ReadingLongListsWalksTheirElementsOnce)
{
    MakeLinked();
    CLayoutPackage out(nullptr);
    ASSERT_TRUE(out.CreateDomDocument(FALSE));
    out.CreateDocumentRoot(QStringLiteral("document"));
    ASSERT_TRUE(m_link.ExchangeXml(&out, out.CreateBodyElement(), 1));
    const QByteArray xml = out.xmlDocument->ToByteArray();

    constexpr int kCount = 10000;
    struct Case {
        QByteArray element;  // the element repeated kCount times
        size_t (*read)(CDBMerge&);
        size_t expected;
    };
    const Case cases[] = {
        {"database:dbMergeFieldStyle", [](CDBMerge& link) { return link.GetCurrentMergeList()->fields.size(); },
         kCount + 1},
        {"database:dbMergeFieldStyles", [](CDBMerge& link) { return link.GetCurrentMergeList()->fields.size(); }, 2},
        {"database:dbTable", [](CDBMerge& link) { return link.GetJoint().tables.size(); }, kCount},
        {"database:dbField", [](CDBMerge& link) { return link.GetJoint().tables.at(0)->fields.size(); }, kCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element.constData());
        const QByteArray one = FirstElement(xml, c.element);
        ASSERT_FALSE(one.isEmpty());
        QByteArray many = xml;
        many.replace(many.indexOf(one), one.size(), one.repeated(kCount));
        CLayoutPackage in(nullptr);
        ASSERT_TRUE(in.CreateDomDocument(FALSE));
        ASSERT_TRUE(in.xmlDocument->LoadData(many));
        CDBMerge read;
        const qint64 before = LxWorkProbe::Read("LxXmlElement.NodesWalked");
        ASSERT_TRUE(read.ExchangeXml(&in, in.GetBodyElement(), 0));
        const qint64 walked = LxWorkProbe::Read("LxXmlElement.NodesWalked") - before;
        EXPECT_EQ(c.read(read), c.expected);
        EXPECT_LT(walked, 8 * kCount);
    }
}

TEST_F(DBMergeFilesTest, DragBlockIsTheListAtVersion66)
{
    MakeLinked();
    CDBMergeList* list = m_link.GetCurrentMergeList();
    ASSERT_NE(list, nullptr);
    const QByteArray block = list->WriteDragBlock();
    EXPECT_TRUE(block.startsWith(char(m_path.toLatin1().size())));  // an ANSI path first
    CDBMergeList read;
    ASSERT_TRUE(read.ReadDragBlock(block));
    ASSERT_EQ(read.fields.size(), 2u);
    EXPECT_EQ(read.fields[1]->fieldName, QStringLiteral("[First] [Last]"));
    EXPECT_FALSE(read.ReadDragBlock(block.left(block.size() - 3)));
    EXPECT_TRUE(read.fields.empty());
}

} // namespace
