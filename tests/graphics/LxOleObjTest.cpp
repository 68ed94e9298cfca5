// Embedded items: kept as their stored bytes with their extent, never run.
#include "layout/ObjectTestSupport.h"

#include "common/MessageRecorder.h"
#include "common/TestStrings.h"
#include "graphics/LxOleObj.h"
#include "layout/files/LayoutXml.h"

#include <QBuffer>

namespace {

TestStrings::Add oleStrings{{61878, QStringLiteral("%1 contained an unexpected object.")}};

using OleObjTest = ObjectTest;

TEST_F(OleObjTest, GeometryCloningAndCommands)
{
    CLxOleObj obj(RECT(0, 0, 100, 50));
    EXPECT_FALSE(obj.SetRect(RECT(0, 0, 100, 50)));
    EXPECT_TRUE(obj.SetRect(RECT(300, 200, 100, 50)));
    EXPECT_EQ(obj.m_rect, RECT(100, 50, 300, 200));
    EXPECT_EQ(obj.Open(nullptr), 0);
    EXPECT_EQ(obj.EditProperties(), 0);
    EXPECT_EQ(obj.QueryInt(LxQuery::HandlesDoubleClick), 0);

    obj.m_item = QByteArray("\xd0\xcf\x11\xe0 item bytes", 15);
    obj.m_extent = SIZE(2540, 1270);
    std::unique_ptr<CLxOleObj> copy(static_cast<CLxOleObj*>(obj.Clone().release()));
    // The undo copy holds the same bytes, not a copy of them.
    EXPECT_EQ(copy->m_item.constData(), obj.m_item.constData());
    EXPECT_EQ(copy->m_extent, obj.m_extent);
    EXPECT_EQ(copy->m_rect, obj.m_rect);
}

TEST_F(OleObjTest, PackagePartSurvivesUnchangedAndAMissingPartLeavesNoItem)
{
    const QByteArray item = QByteArray("\xd0\xcf\x11\xe0", 4) + QByteArray(3000, '\x5a') + QByteArray("\0end", 4);
    CLxDoc doc;
    doc.InitNewDocument(FALSE);
    auto* obj = new CLxOleObj(RECT(10, 10, 400, 300));
    obj->m_item = item;
    obj->m_extent = SIZE(2540, 1270);
    doc.AddObject(obj, FALSE);
    const QString first = m_dir.filePath(QStringLiteral("ole.lbx"));
    ASSERT_TRUE(doc.OnSaveDocument(first));

    CLxDoc loaded;
    ASSERT_TRUE(loaded.OnOpenDocument(first));
    ASSERT_EQ(loaded.GetCurrentPageObjList()->GetCount(), 1);
    auto* back = dynamic_cast<CLxOleObj*>(loaded.GetCurrentPageObjList()->GetAt(0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_item, item);
    EXPECT_EQ(back->m_extent, SIZE(2540, 1270));

    // An element naming a part the package lacks.
    PackageWriter writer(&m_doc);
    LxXmlElement element = writer.package.CreateElement(QStringLiteral("draw:oleObject"), writer.body);
    CLxOleObj empty(RECT(0, 0, 10, 10));
    empty.XmlSerialize(&writer.package, element, FALSE);
    SetStringAttribute(QStringLiteral("fileName"), QStringLiteral("Object9"),
                       GetChildElement(QStringLiteral("draw:oleStyle"), element, 0));
    PackageReader reader(&m_doc, writer.Bytes());
    CLxOleObj read;
    read.m_item = item;
    read.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
    EXPECT_FALSE(read.HasItem());
    EXPECT_EQ(read.m_rect, RECT(0, 0, 10, 10));
}

TEST_F(OleObjTest, AnArchivedClientItemIsAnUnexpectedObject)
{
    CLxOleObj obj(RECT(0, 0, 100, 50));
    obj.m_extent = SIZE(2540, 1270);
    // Without an item the record ends in a null reference and reads back.
    std::unique_ptr<CLxObj> back = ArchiveRoundTrip(obj, 81, &m_doc);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<CLxOleObj*>(back.get())->m_extent, SIZE(2540, 1270));

    // The other framework's client item after the extent.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        CArchive ar(&buffer, CArchive::store);
        ar.SetFormatVersion(81);
        ar.WriteObject(&obj);
        ar.Close();
    }
    QByteArray bytes = buffer.data();
    ASSERT_TRUE(bytes.endsWith(QByteArray("\0\0", 2)));
    bytes.chop(2);
    bytes += QByteArray::fromHex("ffff01000700") + QByteArray("CLxItem") + QByteArray(40, '\x01');
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    CArchive ar(&in, CArchive::load);
    ar.SetFormatVersion(81);
    try {
        delete ar.ReadNewObject(RUNTIME_CLASS(CLxObj));
        ADD_FAILURE() << "an item was read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
        MessageRecorder messages;
        EXPECT_TRUE(e.ReportError(QStringLiteral("old.lbl")));
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text, QStringLiteral("old.lbl contained an unexpected object."));
    }

    // A reference in the item's place names an object that is not the reader's to delete (here
    // the object being read): it is refused as a bad index, and nothing is deleted twice.
    bytes.chop(int(6 + 7 + 40));
    bytes += QByteArray::fromHex("0200");
    QBuffer self;
    self.setData(bytes);
    self.open(QIODevice::ReadOnly);
    CArchive selfAr(&self, CArchive::load);
    selfAr.SetFormatVersion(81);
    try {
        delete selfAr.ReadNewObject(RUNTIME_CLASS(CLxObj));
        ADD_FAILURE() << "a reference was taken as the item";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }

    // An item that cannot be written is refused rather than dropped.
    obj.m_item = QByteArray("item");
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    CArchive store(&out, CArchive::store);
    EXPECT_THROW(store.WriteObject(&obj), CArchiveException);
}

}  // namespace
