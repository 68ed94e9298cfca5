/*
 * Checks the list of layout objects: its plain operations, its archive and XML forms, and the walk
 * that lets objects replace themselves after loading. The list stores plain pointers and deletes
 * nothing unless DeleteAll is called, so each test has to settle who deletes what. Saving first
 * picks the objects worth keeping, and reading creates them from their class or element name. The
 * walk goes into groups through their member lists and into tables through their cells; the small
 * classes defined here stand in for both and record how they were treated.
 */
#include "ObjectTestSupport.h"

#include "layout/LxObjList.h"
#include "layout/files/ElementClassTable.h"
#include "layout/LxObjCells.h"
#include "layout/LxObjGroup.h"
#include "layout/LxObjTree.h"
#include "layout/LxPanel.h"
#include "graphics/GrpObj.h"
#include "graphics/RectObj.h"
#include "text/TextObj.h"
#include "platform/ArchiveException.h"
#include "table/CableObj.h"
#include "table/TableObj.h"

// An object that archives older than version 80 leave out, as the cable-label object does.
class NewFormatOnlyObj : public CLxObj {
    DECLARE_SERIAL(NewFormatOnlyObj)
public:
    // Reading an archive creates the object first and fills it afterwards, so a serialisable class
    // needs a constructor without arguments.
    NewFormatOnlyObj() = default;
    explicit NewFormatOnlyObj(const RECT& rect) : CLxObj(rect) {}
    LxObjPtr Clone() override
    {
        auto copy = MakeLxObj<NewFormatOnlyObj>(m_rect);
        copy->CopyFrom(*this);
        return copy;
    }
    int Query(int code, intptr_t param, void* out) override
    {
        // Only the question about old archives gets its own answer, 0 for not savable; every other
        // code keeps the behaviour of the base class.
        return code == LxQuery::SavableOldArchive ? 0 : CLxObj::Query(code, param, out);
    }
};
IMPLEMENT_SERIAL(NewFormatOnlyObj, CLxObj, 1)

namespace {

// Replaces itself during query 37, or takes itself away when asked to leave nothing.
class ReplacingObj : public CLxObj {
public:
    explicit ReplacingObj(bool leaveNothing = false) : m_leaveNothing(leaveNothing) {}
    // For the replacement query, param is the address of the pointer that refers to this object.
    // The object writes its successor there, or null, and then deletes itself. The caller must not
    // touch the old object afterwards and has to go on with what the slot holds.
    int Query(int code, intptr_t param, void* out) override
    {
        if (code != LxQuery::ReplaceAfterLoad)
            return CLxObj::Query(code, param, out);
        auto** slot = reinterpret_cast<CLxObj**>(param);
        EXPECT_EQ(*slot, this);
        CLxObj* replacement = nullptr;
        if (!m_leaveNothing) {
            replacement = new CLxObj(m_rect);
            replacement->m_strName = QStringLiteral("replacement of ") + m_strName;
            // The parent is handed on but the document is not, so whoever stores the replacement
            // has to supply it.
            replacement->m_pParent = m_pParent;
        }
        *slot = replacement;
        // Name, rectangle and parent are read from this object above, so the deletion has to come
        // after them.
        delete this;  // last
        return 1;
    }
    bool m_leaveNothing;
};

// Counts the queries it receives.
class CountingObj : public CLxObj {
public:
    // Counts and then lets the base class answer, so the object takes part in the walk like an
    // ordinary one. A count other than 1 shows that it was skipped or visited twice.
    int Query(int code, intptr_t param, void* out) override
    {
        if (code == LxQuery::ReplaceAfterLoad)
            ++m_count;
        return CLxObj::Query(code, param, out);
    }
    int m_count = 0;
};

class ListTestGroup : public CLxObj, public LxObjGroup {
public:
    // The group owns its members; the list alone would not delete them.
    ~ListTestGroup() override { m_members.DeleteAll(); }
    CLxObjList& GetMemberList() override { return m_members; }
    int Query(int code, intptr_t param, void* out) override
    {
        // The walk has to recognise a group and ask its members instead, so a query that arrives
        // here fails the test.
        if (code == LxQuery::ReplaceAfterLoad)
            ADD_FAILURE() << "a group is walked, not asked";
        return CLxObj::Query(code, param, out);
    }
    CLxObjList m_members;
};

// A table reduced to a row of cells, any of which may be empty. It owns the cell objects and
// deletes those that are left in its destructor.
class TestTable : public CLxObj, public LxObjCells {
public:
    explicit TestTable(int cells) : m_cells(size_t(cells), nullptr) {}
    ~TestTable() override
    {
        for (CLxObj* obj : m_cells) {
            if (obj)
                obj->Delete();
        }
    }
    int GetCellCount() override { return int(m_cells.size()); }
    CLxObj* GetCellObject(int cell) override { return m_cells[size_t(cell)]; }
    // Hands the object over to the caller and leaves the cell empty. The parent is cleared, as the
    // object no longer belongs to the table.
    LxObjPtr DetachCellObject(int cell) override
    {
        if (CLxObj* obj = m_cells[size_t(cell)])
            obj->m_pParent = nullptr;
        // Empty cells are counted too, so the total also shows whether the walk detached a cell it
        // should have passed over.
        ++m_detached;
        // The exchange empties the cell as it gives the pointer away; otherwise the destructor
        // would delete the same object again.
        return LxObjPtr(std::exchange(m_cells[size_t(cell)], nullptr));
    }
    // The object must not be null, and the cell must be empty: the old pointer is overwritten
    // without being deleted. Parent and document are taken from the table here.
    void SetCellObject(int cell, LxObjPtr obj) override
    {
        obj->m_pParent = this;
        obj->m_pDocument = m_pDocument;
        m_cells[size_t(cell)] = obj.release();
    }
    std::vector<CLxObj*> m_cells;
    int m_detached = 0;
};

QByteArray ObjectXmlWithoutObjects()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<lx:document xmlns:lx=\"http://schemas.quenral.com/lumarix/2007/lbx/main\"><lx:body/></lx:document>";
}

class ObjList : public ObjectTest {
protected:
    void TearDown() override
    {
        // Deletes whatever is still in the list, so a test that adds objects from the stack has to
        // call RemoveAll before it ends.
        m_list.DeleteAll();
        ObjectTest::TearDown();
    }
    CLxObjList m_list;
};

TEST_F(ObjList, BasicOperations)
{
    CLxObj a, b, c;
    m_list.AddTail(&a);
    m_list.AddHead(&b);
    m_list.InsertAt(1, &c);
    // A position past the end appends, and the same pointer may be in the list twice. The order is
    // now b, c, a, a.
    m_list.InsertAt(99, &a);
    EXPECT_EQ(m_list.GetCount(), 4);
    EXPECT_EQ(m_list.GetAt(0), &b);
    EXPECT_EQ(m_list.GetAt(1), &c);
    EXPECT_EQ(m_list.GetAt(4), nullptr);
    EXPECT_EQ(m_list.Find(&c), 1);
    // Takes out one of the two entries for a, leaving three. After the removal at position 0, c
    // and a remain.
    EXPECT_TRUE(m_list.Remove(&a));
    EXPECT_EQ(m_list.RemoveAt(0), &b);
    EXPECT_EQ(m_list.RemoveAt(5), nullptr);
    EXPECT_EQ(m_list.GetCount(), 2);
    m_list.RemoveAll();  // the list owns nothing: the objects on the stack stay alive
}

TEST_F(ObjList, ArchiveWritesOnlyObjectsWorthSaving)
{
    auto* fixed = new CTextObj(RECT(0, 0, 100, 100));
    fixed->SetTextMode(1);  // a fixed frame: a free one follows its text when it is read
    fixed->m_pen.lopnStyle = PS_SOLID;  // an empty text is saved for its frame only
    m_list.AddTail(fixed);
    m_list.AddTail(new CTextObj(RECT(5, 5, 5, 50)));  // empty and without field
    auto* withField = new CGrpObj(RECT(0, 0, 0, 0));
    // Its rectangle is empty, so the merge field is what makes this object worth saving.
    withField->m_pMergeField = m_link.GetMergeField(0);
    withField->m_pDocument = &m_doc;
    m_list.AddTail(withField);

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        CArchive ar(&buffer, CArchive::store);
        ar.SetFormatVersion(81);
        m_list.Serialize(ar);
        ar.Close();
    }
    // The count comes first, as two bytes with the low one in front. It is 2, the number of
    // objects written, not the 3 in the list, because a reader relies on it to know how many
    // follow.
    EXPECT_EQ(buffer.data().left(2), QByteArray::fromHex("0200"));
    EXPECT_TRUE(buffer.data().contains("CTextObj"));
    EXPECT_TRUE(buffer.data().contains("CGrpObj"));

    buffer.seek(0);
    CArchive ar(&buffer, CArchive::load);
    ar.SetFormatVersion(81);
    // The reading archive gets the same document, and the field comes back as the very pointer the
    // link gives out.
    ar.m_pDocument = &m_doc;
    CLxObjList read;
    read.Serialize(ar);
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetAt(0)->GetRuntimeClass(), RUNTIME_CLASS(CTextObj));
    EXPECT_EQ(read.GetAt(0)->m_rect, RECT(0, 0, 100, 100));
    EXPECT_EQ(read.GetAt(1)->GetRuntimeClass(), RUNTIME_CLASS(CGrpObj));
    EXPECT_EQ(read.GetAt(1)->m_pMergeField, m_link.GetMergeField(0));
    read.DeleteAll();
}

TEST_F(ObjList, SavabilityFollowsTheFormatVersion)
{
    m_list.AddTail(new NewFormatOnlyObj(RECT(0, 0, 10, 10)));
    // One version below the limit, the limit itself and one above it. For 66 the count written is
    // 0, for 80 and 81 it is 1.
    for (int version : {66, 80, 81}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        CArchive ar(&buffer, CArchive::store);
        ar.SetFormatVersion(version);
        m_list.Serialize(ar);
        ar.Close();
        EXPECT_EQ(buffer.data().left(2), QByteArray::fromHex(version >= 80 ? "0100" : "0000")) << version;
        // The static check has to agree with what was written for the same version.
        EXPECT_EQ(CLxObjList::IsSavable(m_list.GetHead(), version), version >= 80);
    }
}

TEST_F(ObjList, ArchiveReadRefusesSharedOrForeignEntries)
{
    // Two list entries referring to the same object would be deleted twice by the page.
    CTextObj text(RECT(0, 0, 10, 10));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        CArchive ar(&buffer, CArchive::store);
        // The entries are written by hand, as the test needs a count of 2 with the same object
        // behind both entries.
        ar.WriteCount(2);
        ar.WriteObject(&text);
        ar.WriteObject(&text);
        ar.Close();
    }
    buffer.seek(0);
    CLxObjList read;
    {
        CArchive ar(&buffer, CArchive::load);
        EXPECT_THROW(read.Serialize(ar), CArchiveException);
    }
    // The first entry was read before the second was refused. It stays in the list, and the caller
    // has to delete it even though reading threw.
    EXPECT_EQ(read.GetCount(), 1);
    read.DeleteAll();

    // A serialisable object that is no layout object is an unexpected object.
    QBuffer other;
    other.open(QIODevice::ReadWrite);
    {
        CLxPanel panel;
        CArchive ar(&other, CArchive::store);
        ar.WriteCount(1);
        ar.WriteObject(&panel);
        ar.Close();
    }
    other.seek(0);
    CArchive ar(&other, CArchive::load);
    // Caught by hand because the cause is checked as well as the type of the exception.
    try {
        read.Serialize(ar);
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
    // Unlike the shared entry, the foreign object never reached the list, so there is nothing to
    // delete.
    EXPECT_TRUE(read.IsEmpty());
}

TEST_F(ObjList, XmlWritesKnownClassesAndReadsKnownElements)
{
    auto* framed = new CTextObj(RECT(0, 0, 100, 100));
    framed->m_pen.lopnStyle = PS_SOLID;  // an empty text is saved for its frame only
    m_list.AddTail(framed);
    m_list.AddTail(new CLxObj(RECT(0, 0, 100, 100)));    // no element for the base class
    m_list.AddTail(new CTableObj(RECT(0, 0, 0, 0)));     // not worth saving
    m_list.AddTail(new CCableObj(RECT(10, 10, 90, 90)));
    PackageWriter writer(&m_doc);
    ASSERT_TRUE(m_list.XmlSerialize(&writer.package, writer.body, TRUE));
    const QByteArray xml = writer.Bytes();
    EXPECT_TRUE(xml.contains("<lx:objects><text:text><lx:objectStyle")) << xml.toStdString();
    // The cable follows the text directly, so the two skipped objects between them have left
    // nothing behind.
    EXPECT_TRUE(xml.contains("</text:text><cable:cable><lx:objectStyle")) << xml.toStdString();
    EXPECT_FALSE(xml.contains("table:table"));

    PackageReader reader(&m_doc, xml);
    CLxObjList read;
    ASSERT_TRUE(read.XmlSerialize(&reader.package, reader.body, FALSE));
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetAt(0)->GetRuntimeClass(), RUNTIME_CLASS(CTextObj));
    EXPECT_EQ(read.GetAt(1)->GetRuntimeClass(), RUNTIME_CLASS(CCableObj));
    EXPECT_EQ(read.GetAt(1)->m_rect, RECT(10, 10, 90, 90));
    // The file holds no document; reading sets it on the objects it creates.
    EXPECT_EQ(read.GetAt(1)->m_pDocument, &m_doc);
    read.DeleteAll();
}

TEST_F(ObjList, XmlReadSkipsWhatIsNoKnownElement)
{
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<lx:document xmlns:lx=\"http://schemas.quenral.com/lumarix/2007/lbx/main\""
        " xmlns:draw=\"http://schemas.quenral.com/lumarix/2007/lbx/draw\""
        " xmlns:text=\"http://schemas.quenral.com/lumarix/2007/lbx/text\"><lx:body><lx:objects>"
        "<draw:rect><lx:objectStyle x=\"1pt\"/></draw:rect>"
        "<!-- a comment -->text<draw:unknown/><text:rect/>"
        "<lx:group><lx:objectStyle x=\"2pt\"/></lx:group>"
        "</lx:objects></lx:body></lx:document>";
    PackageReader reader(&m_doc, xml);
    ASSERT_TRUE(reader.loaded);
    ASSERT_TRUE(m_list.XmlSerialize(&reader.package, reader.body, FALSE));
    // Only the first and the last element are known. The one named text:rect has a known local
    // name in the wrong namespace and is skipped like the unknown element, the comment and the
    // loose text.
    ASSERT_EQ(m_list.GetCount(), 2);
    EXPECT_EQ(m_list.GetAt(0)->GetRuntimeClass(), RUNTIME_CLASS(CRectObj));
    // A length of 1pt becomes 10 units, and so the group's 2pt becomes 20.
    EXPECT_EQ(m_list.GetAt(0)->m_rect.left, 10);
    EXPECT_EQ(m_list.GetAt(1)->GetRuntimeClass(), RUNTIME_CLASS(CGrpObj));
    EXPECT_EQ(m_list.GetAt(1)->m_rect.left, 20);

    PackageReader empty(&m_doc, ObjectXmlWithoutObjects());
    CLxObjList none;
    EXPECT_FALSE(none.XmlSerialize(&empty.package, empty.body, FALSE)) << "a missing \"objects\" fails the load";
}

TEST_F(ObjList, ElementNamesAndClasses)
{
    CCableObj cable;
    CTableObj table;
    CGrpObj group;
    CLxObj base;
    EXPECT_EQ(ElementClassTable::QualifiedName(&cable), QStringLiteral("cable:cable"));
    EXPECT_EQ(ElementClassTable::QualifiedName(&table), QStringLiteral("table:table"));
    EXPECT_EQ(ElementClassTable::QualifiedName(&group), QStringLiteral("lx:group"));
    EXPECT_EQ(ElementClassTable::NamespaceURI(&group), CLayoutPackage::NamespaceURI(QStringLiteral("main")));
    // The base class has no row in the table. It gets empty names, not an error, which is how the
    // writer above comes to leave it out.
    EXPECT_TRUE(ElementClassTable::QualifiedName(&base).isEmpty());
    EXPECT_TRUE(ElementClassTable::NamespaceURI(&base).isEmpty());
    // Adding or removing an element class changes this number, so the check has to be changed
    // along with the table.
    EXPECT_EQ(ElementClassTable::Rows().size(), 18u);

    LxXmlDocument xml;
    LxXmlElement root = xml.CreateRoot(QStringLiteral("lx:document"), CLayoutPackage::NamespaceURI(QStringLiteral("main")));
    LxXmlElement text = root.AppendElement(QStringLiteral("text:text"), CLayoutPackage::NamespaceURI(QStringLiteral("text")));
    LxXmlElement wrong = root.AppendElement(QStringLiteral("draw:text"), CLayoutPackage::NamespaceURI(QStringLiteral("draw")));
    LxObjPtr created = ElementClassTable::CreateObject(text);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->GetRuntimeClass(), RUNTIME_CLASS(CTextObj));
    // Local name and namespace must match together: a text element exists, but not in the draw
    // namespace.
    EXPECT_EQ(ElementClassTable::CreateObject(wrong), nullptr);
    EXPECT_EQ(ElementClassTable::CreateObject(LxXmlElement()), nullptr);
}

// ---- Tree walkers ------------------------------------------------------------------------

TEST_F(ObjList, ReplacementInAList)
{
    // The counting objects stand at both ends, so a walk that loses its place when an entry is
    // replaced or disappears shows in their counts.
    auto* first = new CountingObj;
    auto* replaced = new ReplacingObj;
    replaced->m_strName = QStringLiteral("A");
    auto* leaving = new ReplacingObj(true);
    auto* last = new CountingObj;
    // The element type is spelled out because the pointers are of different classes and the
    // compiler could not deduce a common one.
    for (CLxObj* obj : std::initializer_list<CLxObj*>{first, replaced, leaving, last})
        m_list.AddTail(obj);
    QueryObjectTree(m_list, LxQuery::ReplaceAfterLoad);
    ASSERT_EQ(m_list.GetCount(), 3);
    EXPECT_EQ(m_list.GetAt(0), first);
    EXPECT_EQ(m_list.GetAt(1)->m_strName, QStringLiteral("replacement of A"));
    EXPECT_EQ(m_list.GetAt(2), last) << "an object that left nothing leaves no entry";
    // Each was asked exactly once, although the list became shorter during the walk.
    EXPECT_EQ(first->m_count, 1);
    EXPECT_EQ(last->m_count, 1);
}

TEST_F(ObjList, ReplacementInsideGroupsAndTables)
{
    auto* group = new ListTestGroup;
    auto* inner = new ReplacingObj;
    inner->m_strName = QStringLiteral("member");
    // Set by hand, as adding to the member list does not do it here; the replacement copies this
    // parent.
    inner->m_pParent = group;
    group->m_members.AddTail(inner);
    auto* nested = new ListTestGroup;
    auto* deep = new CountingObj;
    nested->m_members.AddTail(deep);
    group->m_members.AddTail(nested);
    m_list.AddTail(group);

    auto* table = new TestTable(3);
    // Set before the cells are filled, because SetCellObject passes the table's document on at
    // that moment.
    table->m_pDocument = &m_doc;
    auto* cellText = new ReplacingObj;
    cellText->m_strName = QStringLiteral("cell");
    table->SetCellObject(0, LxObjPtr(cellText));
    auto* cellGroup = new ListTestGroup;
    auto* cellMember = new CountingObj;
    cellGroup->m_members.AddTail(cellMember);
    // Cell 1 stays empty, so the walk has to cope with a null cell between two used ones.
    table->SetCellObject(2, LxObjPtr(cellGroup));
    m_list.AddTail(table);

    QueryObjectTree(m_list, LxQuery::ReplaceAfterLoad);

    ASSERT_EQ(group->m_members.GetCount(), 2);
    EXPECT_EQ(group->m_members.GetAt(0)->m_strName, QStringLiteral("replacement of member"));
    EXPECT_EQ(group->m_members.GetAt(0)->m_pParent, group);
    EXPECT_EQ(deep->m_count, 1);
    CLxObj* newCell = table->m_cells[0];
    ASSERT_TRUE(newCell);
    EXPECT_EQ(newCell->m_strName, QStringLiteral("replacement of cell"));
    EXPECT_EQ(newCell->m_pParent, table);
    // The replaced object gave its successor no document; it came from the table when the new
    // object was put into the cell.
    EXPECT_EQ(newCell->m_pDocument, &m_doc);
    EXPECT_EQ(table->m_cells[1], nullptr);
    EXPECT_EQ(table->m_cells[2], cellGroup) << "a group in a cell is walked, not detached";
    EXPECT_EQ(cellMember->m_count, 1);
    // Only cell 0 was detached. The empty cell and the group's cell were left in place, since
    // either would have raised the count.
    EXPECT_EQ(table->m_detached, 1);
}

}  // namespace
