#include "LegacyLayoutBuilder.h"
#include "PageTestSupport.h"
#include "common/MessageRecorder.h"

#include "layout/LayoutPackage.h"
#include "layout/LayoutXml.h"
#include "layout/LxPlaceholderObjects.h"
#include "layout/SummaryInfo.h"

#include "platform/FileException.h"
#include "platform/LxFileLock.h"
#include "platform/LxFormatVersion.h"
#include "platform/LxZipArchive.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

namespace {

class DocFilesTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A saved layout with one rectangle.
    void SaveSample(CLxDoc& d, const QString& path)
    {
        d.InitNewDocument(FALSE);
        d.AddObject(new CRectObj(RECT(10, 20, 300, 400)), FALSE);
        ASSERT_TRUE(d.OnSaveDocument(path));
    }

    QTemporaryDir dir;
};

TEST_F(DocFilesTest, AnOpenPackageStaysLockedAndTheLockMovesWithSaves)
{
    CLxDoc first;
    SaveSample(first, Path("x.lbx"));
    EXPECT_EQ(first.m_strLockFile, Path("x.lbx"));
    EXPECT_TRUE(LxFileLock::IsLockedElsewhere(Path("x.lbx")));

    // A second document reads the file but cannot take it, nor save over it.
    CLxDoc second;
    second.InitNewDocument(FALSE);
    MessageRecorder messages;
    ASSERT_TRUE(second.OnOpenDocument(Path("x.lbx")));
    EXPECT_EQ(second.GetCurrentPageObjList()->GetCount(), 1);
    EXPECT_LT(second.m_hLockFile, 0);
    const QByteArray before = Bytes(Path("x.lbx"));
    EXPECT_FALSE(second.OnSaveDocument(Path("x.lbx")));
    EXPECT_EQ(messages.ids(), std::vector<UINT>{61698});
    EXPECT_EQ(Bytes(Path("x.lbx")), before);

    // Saving elsewhere moves the lock; a failed save keeps it.
    ASSERT_TRUE(first.OnSaveDocument(Path("y.lbx")));
    EXPECT_FALSE(LxFileLock::IsLockedElsewhere(Path("x.lbx")));
    EXPECT_EQ(first.m_strLockFile, Path("y.lbx"));
    EXPECT_FALSE(first.OnSaveDocument(Path("noextension")));
    EXPECT_EQ(first.m_strLockFile, Path("y.lbx"));
    EXPECT_TRUE(LxFileLock::IsLockedElsewhere(Path("y.lbx")));
}

TEST_F(DocFilesTest, OpenChoosesTheContainerByContent)
{
    CLxDoc d;
    SaveSample(d, Path("p.mbl"));   // a package under another extension
    SaveSample(d, Path("a.lbl"));   // an older layout
    QFile::copy(Path("a.lbl"), Path("a.LBX"));
    d.CloseLockFile();
    for (const char* name : {"p.mbl", "a.lbl", "a.LBX"}) {
        CLxDoc loaded;
        loaded.InitNewDocument(FALSE);
        MessageRecorder messages;
        ASSERT_TRUE(loaded.OnOpenDocument(Path(name))) << name;
        EXPECT_TRUE(messages.ids().empty()) << name;
        ASSERT_EQ(loaded.GetCurrentPageObjList()->GetCount(), 1) << name;
        EXPECT_EQ(loaded.GetCurrentPageObjList()->GetAt(0)->m_rect, RECT(10, 20, 300, 400)) << name;
        EXPECT_FALSE(loaded.IsModified());
    }
}

TEST_F(DocFilesTest, PackagesThatFailToLoadShowTheMessageAndFail)
{
    // A zip without "label.xml", and one whose root is no layout document.
    QFile other(Path("other.xml"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("<?xml version=\"1.0\"?><document xmlns=\"urn:other\"><body/></document>");
    other.close();
    ASSERT_TRUE(LxZipArchive::Create(Path("empty.lbx"), {{QStringLiteral("prop.xml"), Path("other.xml")}}));
    ASSERT_TRUE(LxZipArchive::Create(Path("foreign.lbx"), {{QStringLiteral("label.xml"), Path("other.xml")}}));
    for (const char* name : {"empty.lbx", "foreign.lbx", "missing.lbx"}) {
        CLxDoc d;
        d.InitNewDocument(FALSE);
        d.AddObject(new CRectObj(RECT(0, 0, 1, 1)), FALSE);
        MessageRecorder messages;
        EXPECT_FALSE(d.OnOpenDocument(Path(name))) << name;
        EXPECT_EQ(messages.ids(), std::vector<UINT>{61697}) << name;
        EXPECT_EQ(d.GetCurrentPageObjList()->GetCount(), 0) << name;
        EXPECT_LT(d.m_hLockFile, 0);
    }
    // Previews show nothing.
    CLxDoc preview;
    preview.InitNewDocument(FALSE);
    preview.m_bPreview = TRUE;
    MessageRecorder messages;
    EXPECT_FALSE(preview.OnOpenDocument(Path("missing.lbx")));
    EXPECT_TRUE(messages.ids().empty());
}

TEST_F(DocFilesTest, BodyKeepsEscapedFieldNamesAndReadsTheDirection)
{
    CLxDoc d;
    d.InitNewDocument(FALSE);
    d.m_listUseDefFields = {QStringLiteral("a,b"), QStringLiteral("c")};
    CLayoutPackage out(&d);
    ASSERT_TRUE(out.CreateDomDocument(FALSE));
    const LxXmlElement root = out.CreateDocumentRoot(QStringLiteral("document"));
    ASSERT_TRUE(d.XmlSerializeBody(&out, root, 1));
    LxXmlElement body = GetChildElement(QStringLiteral("body"), root, 0);
    QString text;
    ASSERT_TRUE(GetChildText(QStringLiteral("UseDefFields"), text, body, 0, FALSE));
    EXPECT_EQ(text, QStringLiteral("a&#44;b,c"));
    EXPECT_EQ(GetStringAttribute(QStringLiteral("direction"), body, QString()), QStringLiteral("LTR"));

    struct Case {
        const char* direction;  // null: an empty attribute, read as an absent one
        int before;
        int after;
    } cases[] = {{"rtl", 0, 1}, {"LTR", 1, 0}, {nullptr, 1, 1}, {"up", 0, 0}};
    for (const Case& c : cases) {
        if (c.direction)
            SetStringAttribute(QStringLiteral("direction"), QString::fromLatin1(c.direction), body);
        else
            body.SetAttribute(u"direction", u"");
        CLxDoc loaded;
        loaded.InitNewDocument(FALSE);
        loaded.m_bRightToLeft = c.before;
        ASSERT_TRUE(loaded.XmlSerializeBody(&out, root, 0));
        EXPECT_EQ(loaded.m_bRightToLeft, c.after) << (c.direction ? c.direction : "(none)");
        EXPECT_EQ(loaded.m_listUseDefFields, d.m_listUseDefFields);
    }
    RemoveFolderTree(out.GetTempFolder());
}

TEST_F(DocFilesTest, ObjectListFilesCheckTheirVersionAndRestoreTheFormatVersion)
{
    CLxDoc d;
    d.InitNewDocument(FALSE);
    d.AddObject(new CRectObj(RECT(1, 2, 3, 4)), FALSE);
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    d.SerializeObjectList(&file, nullptr);
    file.close();
    EXPECT_EQ(file.data().left(2).toHex(), QByteArray("4000"));

    LxFormatVersion::Scope keep(LxFormatVersion::Unicode);
    for (WORD version : {WORD(64), WORD(65)}) {
        QByteArray bytes = file.data();
        bytes[0] = char(version);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        CLxObjList list;
        if (version == 64) {
            d.SerializeObjectList(&in, &list);
            ASSERT_EQ(list.GetCount(), 1);
            EXPECT_EQ(list.GetAt(0)->m_rect, RECT(1, 2, 3, 4));
        } else {
            try {
                d.SerializeObjectList(&in, &list);
                ADD_FAILURE() << "version 65 read";
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
            }
        }
        list.DeleteAll();
        EXPECT_EQ(LxFormatVersion::Get(), LxFormatVersion::Unicode) << version;
    }
}

TEST_F(DocFilesTest, AnOldestFormatImportIsUntitledForSaving)
{
    LegacyLayoutBuilder b;
    b.pages = {LegacyLayoutBuilder::Page()};
    QFile f(Path("old.lbl"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b.Build());
    f.close();
    CLxDoc d;
    d.InitNewDocument(FALSE);
    ASSERT_TRUE(d.OnOpenDocument(Path("old.lbl")));
    EXPECT_TRUE(d.IsModified());
    EXPECT_EQ(d.GetTitle(), QStringLiteral("old"));
    d.SetPathName(Path("old.lbl"));
    EXPECT_TRUE(d.GetPathName().isEmpty());
    d.SetPathName(Path("new.lbl"));
    EXPECT_EQ(d.GetPathName(), Path("new.lbl"));
}

}  // namespace
