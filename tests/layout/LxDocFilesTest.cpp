#include "layout/files/LegacyLayoutBuilder.h"
#include "PageTestSupport.h"
#include "RecordingMergeLink.h"
#include "common/MessageRecorder.h"
#include "resources/CnStringIds.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "graphics/RectObj.h"
#include "barcode/BcdObj.h"
#include "text/TextObj.h"
#include "layout/files/SummaryInfo.h"

#include "platform/ArchiveException.h"
#include "platform/FileException.h"
#include "platform/LxFileLock.h"
#include "platform/LxFilePrompt.h"
#include "platform/LxFormatVersion.h"
#include "platform/LxZipArchive.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// A rectangle of a class of its own, so that saves keep it: a layout holding an object of a
// stand-in class is not saved.
class KeptRect : public CRectObj {
    DECLARE_SERIAL(KeptRect)
public:
    KeptRect() = default;
    explicit KeptRect(const RECT& rect) : CRectObj(rect) {}
    LxObjPtr Clone() override
    {
        auto copy = MakeLxObj<KeptRect>(m_rect);
        copy->CopyFrom(*this);
        return copy;
    }
};
IMPLEMENT_SERIAL(KeptRect, CRectObj, 1)

// A rectangle whose part of the package cannot be written.
class UnwritableRect : public KeptRect {
public:
    explicit UnwritableRect(const RECT& rect) : KeptRect(rect) {}
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override
    {
        KeptRect::XmlSerialize(package, element, loading);
        if (!loading)
            throw CArchiveException(CArchiveException::genericException);
    }
};

// A text-bearing object whose text travels in an attribute of its element.
class LinkedText : public CTextObj {
public:
    explicit LinkedText(QString text = QString()) : m_text(std::move(text)) {}
    void GetText(QString& text) const override { text = m_text; }
    void SetText(const QString& text, int flag) override
    {
        CTextObj::SetText(text, flag);
        m_text = text;
    }
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override
    {
        CTextObj::XmlSerialize(package, element, loading);
        if (loading)
            m_text = GetStringAttribute(QStringLiteral("testText"), element, QString());
        else
            SetStringAttribute(QStringLiteral("testText"), m_text, element);
    }
    QString m_text;
};

// Reads text elements as LinkedText.
class LinkedTextDoc : public CLxDoc {
public:
    LxObjPtr CreateObjectFromElement(LxXmlElement element) override
    {
        if (element.LocalName() == u"text")
            return LxObjPtr(new LinkedText);
        return CLxDoc::CreateObjectFromElement(element);
    }
};

namespace {

// Answers every file prompt with a fixed path (an empty one cancels) and keeps the requests.
class FilePrompter {
public:
    explicit FilePrompter(QString answer)
        : m_previous(LxFilePrompt::SetHandler([this, answer](LxFileRequest& r) {
              requests.push_back(r);
              r.fileName = answer;
              return !answer.isEmpty();
          }))
    {
    }
    ~FilePrompter() { LxFilePrompt::SetHandler(std::move(m_previous)); }
    FilePrompter(const FilePrompter&) = delete;
    FilePrompter& operator=(const FilePrompter&) = delete;

    std::vector<LxFileRequest> requests;

private:
    LxFilePrompt::Handler m_previous;
};

// Points the user's temporary folder elsewhere while it lives.
class TempFolder {
public:
    explicit TempFolder(const QString& path) : m_old(qgetenv("TMPDIR")), m_had(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", path.toLocal8Bit());
    }
    ~TempFolder()
    {
        if (m_had)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

private:
    QByteArray m_old;
    bool m_had;
};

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
    static void WriteBytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // A saved layout with one rectangle.
    void SaveSample(CLxDoc& d, const QString& path)
    {
        d.InitNewDocument(FALSE);
        d.AddObject(new KeptRect(RECT(10, 20, 300, 400)), FALSE);
        ASSERT_TRUE(d.OnSaveDocument(path));
    }

    QTemporaryDir dir;
};

TEST_F(DocFilesTest, AnOpenPackageStaysLockedAndTheLockMovesWithSaves)
{
    CLxDoc first;
    SaveSample(first, Path("x.lbx"));
    EXPECT_EQ(first.m_hLockFile.GetPath(), Path("x.lbx"));
    EXPECT_TRUE(LxFileLock::IsLockedElsewhere(Path("x.lbx")));

    // A second document reads the file but cannot take it, nor save over it.
    CLxDoc second;
    second.InitNewDocument(FALSE);
    MessageRecorder messages;
    ASSERT_TRUE(second.OnOpenDocument(Path("x.lbx")));
    EXPECT_EQ(second.GetCurrentPageObjList()->GetCount(), 1);
    EXPECT_FALSE(second.m_hLockFile.IsLocked());
    const QByteArray before = Bytes(Path("x.lbx"));
    // The rectangle came back as a stand-in, which would refuse the save by itself.
    second.GetCurrentPageObjList()->DeleteAll();
    EXPECT_FALSE(second.OnSaveDocument(Path("x.lbx")));
    EXPECT_EQ(messages.ids(), std::vector<UINT>{CnStr::FailedToSave});
    EXPECT_EQ(Bytes(Path("x.lbx")), before);

    // Saving elsewhere moves the lock; a failed save keeps it.
    ASSERT_TRUE(first.OnSaveDocument(Path("y.lbx")));
    EXPECT_FALSE(LxFileLock::IsLockedElsewhere(Path("x.lbx")));
    EXPECT_EQ(first.m_hLockFile.GetPath(), Path("y.lbx"));
    EXPECT_FALSE(first.OnSaveDocument(Path("noextension")));
    EXPECT_EQ(first.m_hLockFile.GetPath(), Path("y.lbx"));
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
        d.AddObject(new KeptRect(RECT(0, 0, 1, 1)), FALSE);
        MessageRecorder messages;
        EXPECT_FALSE(d.OnOpenDocument(Path(name))) << name;
        EXPECT_EQ(messages.ids(), std::vector<UINT>{CnStr::FailedToOpen}) << name;
        EXPECT_EQ(d.GetCurrentPageObjList()->GetCount(), 0) << name;
        EXPECT_FALSE(d.m_hLockFile.IsLocked());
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
    out.RemoveTempFolder();
}

TEST_F(DocFilesTest, ObjectListFilesCheckTheirVersionAndRestoreTheFormatVersion)
{
    CLxDoc d;
    d.InitNewDocument(FALSE);
    d.AddObject(new KeptRect(RECT(1, 2, 3, 4)), FALSE);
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
    WriteBytes(Path("old.lbl"), b.Build());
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

TEST_F(DocFilesTest, TheBodyCarriesTheMergeLinkOnlyWhileItIsInUse)
{
    struct Case {
        int linkCount;
        DWORD openMode;
        bool written;
    } cases[] = {{1, 0, true}, {1, 8, true}, {0, 0, false}, {1, 2, false}, {1, 4, false}};
    for (const Case& c : cases) {
        RecordingMergeLink link;
        link.linkCount = c.linkCount;
        CLxDoc d;
        d.InitNewDocument(FALSE);
        d.SetMergeLink(&link);
        d.m_listUseDefFields = {QStringLiteral("a")};
        d.m_nOpenMode = c.openMode;
        CLayoutPackage out(&d);
        ASSERT_TRUE(out.CreateDomDocument(FALSE));
        const LxXmlElement root = out.CreateDocumentRoot(QStringLiteral("document"));
        ASSERT_TRUE(d.XmlSerializeBody(&out, root, 1));
        QStringList children;
        for (LxXmlElement e = GetChildElement(QStringLiteral("body"), root, 0).FirstChildElement(); e;
             e = e.NextSiblingElement())
            children.append(e.Prefix() + u':' + e.LocalName());
        const QStringList expected = c.written
            ? QStringList{QStringLiteral("lx:UseDefFields"), QStringLiteral("database:database"), QStringLiteral("style:sheet")}
            : QStringList{QStringLiteral("lx:UseDefFields"), QStringLiteral("style:sheet")};
        EXPECT_EQ(children, expected) << c.linkCount << " " << c.openMode;

        // Reading hands the body to the document's merge link, and goes on without one.
        RecordingMergeLink reader;
        reader.source = QStringLiteral("before");
        CLxDoc loaded;
        loaded.InitNewDocument(FALSE);
        loaded.SetMergeLink(&reader);
        ASSERT_TRUE(loaded.XmlSerializeBody(&out, root, 0));
        EXPECT_EQ(reader.source, c.written ? QStringLiteral("contacts.csv") : QString());
        CLxDoc unlinked;
        unlinked.InitNewDocument(FALSE);
        EXPECT_TRUE(unlinked.XmlSerializeBody(&out, root, 0));
        out.RemoveTempFolder();
    }
}

TEST_F(DocFilesTest, OnlyARealSaveUpdatesTheSummaryClearsTheModifiedFlagAndEmptiesUndo)
{
    for (const char* extension : {"lbx", "lbl"}) {
        CLxDoc d;
        d.InitNewDocument(FALSE);
        d.AddObject(new KeptRect(RECT(1, 2, 3, 4)), TRUE);
        ASSERT_TRUE(d.CanUndo());
        const QString revision = d.m_pSummaryInfo->GetRevision();

        d.m_bRemember = FALSE;
        EXPECT_TRUE(d.OnSaveDocument(Path("copy.") + QLatin1String(extension)));
        d.m_bRemember = TRUE;
        EXPECT_TRUE(d.IsModified()) << extension;
        EXPECT_TRUE(d.CanUndo()) << extension;
        EXPECT_EQ(d.m_pSummaryInfo->GetRevision(), revision) << extension;
        EXPECT_EQ(d.m_pSummaryInfo->GetLastSavedTime(), 0u) << extension;

        EXPECT_TRUE(d.OnSaveDocument(Path("real.") + QLatin1String(extension)));
        EXPECT_FALSE(d.IsModified()) << extension;
        EXPECT_FALSE(d.CanUndo()) << extension;
        EXPECT_NE(d.m_pSummaryInfo->GetRevision(), revision) << extension;
        EXPECT_NE(d.m_pSummaryInfo->GetLastSavedTime(), 0u) << extension;
    }
}

TEST_F(DocFilesTest, ALinkNoObjectUsesIsResetOnSaveAndTheUndoHistoryGoesWithIt)
{
    struct Case {
        const char* name;
        bool fieldInUse;   // an object of the page is bound to a field of the link
        bool copy;
        bool saved;
        bool reset;
        bool undoLeft;
    } cases[] = {
        {"a.lbx", false, false, true, true, false},
        {"noextension", false, false, false, true, false},  // failed, but the reset happened
        {"c.lbx", false, true, true, true, false},          // a copy: the records would refer to dropped fields
        {"d.lbx", true, false, true, false, false},
        {"e.lbl", true, false, true, false, false},
        {"f.lbx", true, true, true, false, true},
        {"noextension", true, false, false, false, true},
    };
    for (const Case& c : cases) {
        RecordingMergeLink link;
        CLxDoc d;
        d.InitNewDocument(FALSE);
        d.SetMergeLink(&link);
        auto* rect = new KeptRect(RECT(1, 2, 3, 4));
        if (c.fieldInUse)
            rect->SetMergeField(link.GetMergeField(0), 0);
        d.AddObject(rect, TRUE);
        MessageRecorder messages;
        d.m_bRemember = !c.copy;
        EXPECT_EQ(d.OnSaveDocument(Path(c.name)), c.saved ? TRUE : FALSE) << c.name;
        d.m_bRemember = TRUE;
        EXPECT_EQ(link.clears, c.reset ? 1 : 0) << c.name;
        EXPECT_EQ(d.CanUndo(), c.undoLeft ? TRUE : FALSE) << c.name;
        if (!c.saved)
            continue;
        // The saved file carries the link only when it was still in use.
        RecordingMergeLink reader;
        reader.source.clear();
        CLxDoc loaded;
        loaded.InitNewDocument(FALSE);
        loaded.SetMergeLink(&reader);
        ASSERT_TRUE(loaded.OnOpenDocument(Path(c.name))) << c.name;
        EXPECT_EQ(reader.source, c.reset ? QString() : QStringLiteral("contacts.csv")) << c.name;
    }
}

TEST_F(DocFilesTest, ASaveWithoutAPathAsksForOneAndACancelledPromptSavesNothing)
{
    CLxDoc d;
    d.InitNewDocument(FALSE);
    d.SetTitle(QStringLiteral("Untitled"));
    d.m_pSummaryInfo->SetTitle(QStringLiteral("Kit: box/1"));
    d.AddObject(new KeptRect(RECT(1, 2, 3, 4)), FALSE);
    {
        FilePrompter prompt{QString()};
        EXPECT_FALSE(d.DoSave(QString(), TRUE));
        ASSERT_EQ(prompt.requests.size(), 1u);
        const LxFileRequest& r = prompt.requests.front();
        EXPECT_EQ(r.title, QStringLiteral("Save As"));
        EXPECT_EQ(r.fileName, QStringLiteral("Kit box1.lbx"));
        EXPECT_EQ(r.filters, (QStringList{QStringLiteral("Layout (*.lbx)"), QStringLiteral("All Files (*)")}));
        EXPECT_EQ(r.defaultSuffix, QStringLiteral("lbx"));
        EXPECT_FALSE(r.open);
        EXPECT_EQ(d.GetTitle(), QStringLiteral("Untitled"));
        EXPECT_TRUE(d.GetPathName().isEmpty());
        EXPECT_TRUE(d.IsModified());
        EXPECT_FALSE(QFile::exists(Path("Kit box1.lbx")));
    }
    {
        // Agreeing to save an untitled document asks for the name too.
        MessageRecorder messages(IDYES);
        FilePrompter prompt{QString()};
        EXPECT_FALSE(d.SaveModified());
        EXPECT_EQ(messages.ids(), std::vector<UINT>{CnStr::AskToSave});
        EXPECT_EQ(prompt.requests.size(), 1u);
    }
    {
        FilePrompter prompt(Path("chosen.lbx"));
        EXPECT_TRUE(d.DoSave(QString(), TRUE));
        EXPECT_EQ(d.GetPathName(), Path("chosen.lbx"));
        EXPECT_EQ(d.GetTitle(), QStringLiteral("chosen.lbx"));
        EXPECT_FALSE(d.IsModified());
        EXPECT_TRUE(QFile::exists(Path("chosen.lbx")));
    }
    {
        // With a path a save asks nothing; a save under a new name proposes the old one.
        FilePrompter prompt{QString()};
        EXPECT_TRUE(d.DoSave(d.GetPathName(), TRUE));
        EXPECT_TRUE(prompt.requests.empty());
        EXPECT_FALSE(d.DoSave(QString(), FALSE));
        ASSERT_EQ(prompt.requests.size(), 1u);
        EXPECT_EQ(prompt.requests.front().fileName, Path("chosen.lbx"));
        EXPECT_EQ(prompt.requests.front().title, QStringLiteral("Save Copy As"));
    }
}

TEST_F(DocFilesTest, RestoringTheLastUsedLayoutKeepsATemporaryCopyUntilTheDocumentGoes)
{
    TempFolder temp(dir.path());
    const QString lastUsed = Path("~LastUsed.mbl");
    QString revision;
    {
        // An older layout: its rectangle comes back in its own class, so the copy saves.
        CLxDoc source;
        SaveSample(source, Path("last.lbl"));
        revision = source.m_pSummaryInfo->GetRevision();
        ASSERT_TRUE(QFile::copy(Path("last.lbl"), lastUsed));
    }
    auto d = std::make_unique<CLxDoc>();
    d->InitNewDocument(FALSE);
    d->SetTitle(QStringLiteral("Mine"));
    d->OnRestoreLastUsed();
    ASSERT_EQ(d->GetCurrentPageObjList()->GetCount(), 1);
    EXPECT_EQ(d->GetCurrentPageObjList()->GetAt(0)->m_rect, RECT(10, 20, 300, 400));
    EXPECT_TRUE(d->GetPathName().isEmpty());
    EXPECT_EQ(d->GetTitle(), QStringLiteral("Mine"));
    // Saved as a copy: the summary is the one read.
    EXPECT_EQ(d->m_pSummaryInfo->GetRevision(), revision);
    EXPECT_TRUE(d->m_bRemember);
    EXPECT_FALSE(LxFileLock::IsLockedElsewhere(lastUsed));
    const QString first = d->m_strTempFile;
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(u"LXA")) << first.toStdString();
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(lastUsed).absolutePath());
    {
        // The copy is a layout in its own right.
        CLxDoc copy;
        copy.InitNewDocument(FALSE);
        ASSERT_TRUE(copy.OnOpenDocument(first));
        ASSERT_EQ(copy.GetCurrentPageObjList()->GetCount(), 1);
        EXPECT_EQ(copy.GetCurrentPageObjList()->GetAt(0)->m_rect, RECT(10, 20, 300, 400));
    }

    // The next restore replaces the copy; the document takes the last one with it.
    d->OnRestoreLastUsed();
    const QString second = d->m_strTempFile;
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    d.reset();
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(QFile::exists(lastUsed));
}

TEST_F(DocFilesTest, TheLastUsedLayoutIsLeftAloneWhenItCannotBeTakenOrTheUserCancels)
{
    TempFolder temp(dir.path());
    const QString lastUsed = Path("~LastUsed.mbl");
    {
        CLxDoc source;
        SaveSample(source, lastUsed);
    }
    enum { Cancelled, Locked, Missing };
    for (int c : {Cancelled, Locked, Missing}) {
        CLxDoc holder;
        if (c == Locked) {
            holder.InitNewDocument(FALSE);
            ASSERT_TRUE(holder.OnOpenDocument(lastUsed));
        }
        if (c == Missing) {
            ASSERT_TRUE(QFile::rename(lastUsed, Path("elsewhere.mbl")));
        }
        CLxDoc d;
        d.InitNewDocument(FALSE);
        d.AddObject(new KeptRect(RECT(5, 5, 50, 50)), FALSE);
        d.SetModifiedFlag(c == Cancelled);
        MessageRecorder messages(IDCANCEL);
        d.OnRestoreLastUsed();
        ASSERT_EQ(d.GetCurrentPageObjList()->GetCount(), 1) << c;
        EXPECT_EQ(d.GetCurrentPageObjList()->GetAt(0)->m_rect, RECT(5, 5, 50, 50)) << c;
        EXPECT_TRUE(d.m_strTempFile.isEmpty()) << c;
        EXPECT_EQ(messages.ids(), c == Cancelled ? std::vector<UINT>{CnStr::AskToSave} : std::vector<UINT>{}) << c;
    }
}

}  // namespace

TEST_F(DocFilesTest, APackageLoadDropsBrokenLinksAndGivesChildrenTheirParentsText)
{
    struct Item {
        const char* name;
        int page;
        int status, id;
        const char* text;
        int statusAfter, idAfter;
        const char* textAfter;
    } items[] = {
        {"parent", 0, LxLink::Parent, 3, "Hello", LxLink::Parent, 3, "Hello"},
        {"child", 0, LxLink::Child, 3, "", LxLink::Child, 3, "Hello"},
        {"orphan", 0, LxLink::Child, 9, "kept", 0, 0, "kept"},
        {"childless", 0, LxLink::Parent, 4, "alone", 0, 0, "alone"},
        // Links do not reach across pages.
        {"other page", 1, LxLink::Child, 3, "mine", 0, 0, "mine"},
    };
    {
        LinkedTextDoc d;
        d.InitNewDocument(FALSE);
        d.GetPageList()->AddPage(std::make_unique<CLayoutPage>(2));
        for (const Item& item : items) {
            auto* obj = new LinkedText(QString::fromLatin1(item.text));
            obj->m_rect = RECT(0, 0, 100, 100);
            obj->m_strName = QString::fromLatin1(item.name);
            obj->m_nLinkStatus = item.status;
            obj->m_nLinkID = item.id;
            obj->SetDocument(&d);
            d.GetPageList()->GetAt(item.page)->objects.AddTail(obj);
        }
        ASSERT_TRUE(d.SaveLbx(Path("links.lbx"), FALSE));
    }
    LinkedTextDoc loaded;
    loaded.InitNewDocument(FALSE);
    ASSERT_TRUE(loaded.OnOpenDocument(Path("links.lbx")));
    ASSERT_EQ(loaded.GetPageList()->GetCount(), 2);
    for (const Item& item : items) {
        CLxObj* found = nullptr;
        for (CLxObj* obj : loaded.GetPageList()->GetAt(item.page)->objects)
            found = obj->m_strName == QString::fromLatin1(item.name) ? obj : found;
        ASSERT_NE(found, nullptr) << item.name;
        QString text;
        found->GetText(text);
        EXPECT_EQ(found->m_nLinkStatus, item.statusAfter) << item.name;
        EXPECT_EQ(found->m_nLinkID, item.idAfter) << item.name;
        EXPECT_EQ(text, QString::fromLatin1(item.textAfter)) << item.name;
    }
}

TEST_F(DocFilesTest, ALayoutHoldingABarcodeSavesAndReadsItBackInBothFormats)
{
    for (const char* name : {"kept.lbx", "kept.lbl"}) {
        CLxDoc d;
        d.InitNewDocument(FALSE);
        UsePrinter(d.GetCurrentPage(), kLabelPrinter);
        auto* barcode = new CBcdObj(RECT(0, 0, 1440, 400));  // NOLINT(cppcoreguidelines-owning-memory)
        d.AddObject(barcode, FALSE);
        barcode->m_style.Protocol = LxBcd::Code128;
        barcode->SetText(QStringLiteral("SAVED 1"), 0);
        MessageRecorder messages;
        ASSERT_TRUE(d.OnSaveDocument(Path(name))) << name;
        EXPECT_TRUE(messages.ids().empty()) << name;
        d.CloseLockFile();
        CLxDoc back;
        ASSERT_TRUE(back.OnOpenDocument(Path(name))) << name;
        ASSERT_EQ(back.GetCurrentPageObjList()->GetCount(), 1) << name;
        const auto* read = dynamic_cast<CBcdObj*>(back.GetCurrentPageObjList()->GetHead());
        ASSERT_NE(read, nullptr) << name;
        QString text;
        read->GetText(text);
        EXPECT_EQ(text, QStringLiteral("SAVED 1")) << name;
        EXPECT_EQ(read->DataState(), LxBcd::Code128) << name;
    }
}

TEST_F(DocFilesTest, ABarcodeOfAnExtendedProtocolFailsThePackageSaveAndTheOldFileStays)
{
    TempFolder temp(dir.path());
    CLxDoc d;
    SaveSample(d, Path("kept.lbx"));
    d.CloseLockFile();
    const QByteArray before = Bytes(Path("kept.lbx"));
    auto* barcode = new CBcdObj(RECT(0, 0, 1440, 400));  // NOLINT(cppcoreguidelines-owning-memory)
    d.AddObject(barcode, FALSE);
    barcode->SetText(QStringLiteral("EXT"), 0);
    barcode->m_style.ExtBarcode = 0;
    d.SetModifiedFlag(TRUE);
    MessageRecorder messages;
    EXPECT_FALSE(d.OnSaveDocument(Path("kept.lbx")));
    EXPECT_EQ(messages.ids(), std::vector<UINT>{CnStr::FailedToSave});
    EXPECT_EQ(Bytes(Path("kept.lbx")), before);
    EXPECT_TRUE(d.IsModified());
    // No working folder is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"kept.lbx"});
}

// The older format keeps text in the ANSI code page (1252 here): before a save that would
// turn characters into "?", the user hears which objects lose them and may cancel.
TEST_F(DocFilesTest, AnOlderLayoutSaveNamesTheObjectsThatLoseCharacters)
{
    const auto fill = [](CLxDoc& d, const QString& text) {
        d.InitNewDocument(FALSE);
        d.AddObject(new KeptRect(RECT(10, 20, 300, 400)), FALSE);
        auto* t = new CTextObj(RECT(0, 0, 3000, 400));
        d.AddObject(t, FALSE);
        t->SetText(text, 0);
        d.SetModifiedFlag(TRUE);
    };
    {
        CLxDoc d;
        fill(d, QStringLiteral("Gr\u00FC\u00DFe \u65E5\u672C"));
        const QString revision = d.m_pSummaryInfo->GetRevision();
        MessageRecorder cancel(IDCANCEL);
        EXPECT_FALSE(d.OnSaveDocument(Path("lossy.lbl")));
        ASSERT_EQ(cancel.messages.size(), 1u);
        EXPECT_TRUE(cancel.messages[0].text.contains(QStringLiteral(": Gr\u00FC\u00DFe \u65E5\u672C\n")))
            << cancel.messages[0].text.toStdString();
        EXPECT_EQ(cancel.messages[0].type, UINT(MB_OKCANCEL | MB_ICONEXCLAMATION));
        EXPECT_FALSE(QFile::exists(Path("lossy.lbl")));
        EXPECT_TRUE(d.IsModified());
        EXPECT_EQ(d.m_pSummaryInfo->GetRevision(), revision);
        // A package keeps every character: no question.
        EXPECT_TRUE(d.OnSaveDocument(Path("lossy.lbx")));
        EXPECT_EQ(cancel.messages.size(), 1u);
    }
    {
        CLxDoc d;
        fill(d, QStringLiteral("Gr\u00FC\u00DFe \u65E5\u672C"));
        MessageRecorder ok(IDOK);
        EXPECT_TRUE(d.OnSaveDocument(Path("lossy.lbl")));
        EXPECT_EQ(ok.messages.size(), 1u);
        d.CloseLockFile();
        CLxDoc back;
        ASSERT_TRUE(back.OnOpenDocument(Path("lossy.lbl")));
        QString text;
        for (CLxObj* obj : back.GetCurrentPage()->objects)
            if (dynamic_cast<CTextObj*>(obj))
                obj->GetText(text);
        EXPECT_EQ(text, QStringLiteral("Gr\u00FC\u00DFe ??"));
    }
    {
        CLxDoc d;
        fill(d, QStringLiteral("Gr\u00FC\u00DFe"));
        MessageRecorder none;
        EXPECT_TRUE(d.OnSaveDocument(Path("kept.lbl")));
        EXPECT_TRUE(none.messages.empty());
    }
}

TEST_F(DocFilesTest, AnObjectThatCannotBeWrittenFailsTheSaveAndChangesNothing)
{
    CLxDoc d;
    SaveSample(d, Path("kept.lbx"));
    d.CloseLockFile();
    const QByteArray before = Bytes(Path("kept.lbx"));
    d.AddObject(new UnwritableRect(RECT(0, 0, 50, 50)), FALSE);
    d.SetModifiedFlag(TRUE);
    const QString revision = d.m_pSummaryInfo->GetRevision();
    MessageRecorder messages;
    EXPECT_FALSE(d.OnSaveDocument(Path("kept.lbx")));
    EXPECT_EQ(messages.ids(), std::vector<UINT>{CnStr::FailedToSave});
    EXPECT_EQ(Bytes(Path("kept.lbx")), before);
    EXPECT_TRUE(d.IsModified());
    EXPECT_EQ(d.m_pSummaryInfo->GetRevision(), revision);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.lbx"});
}

TEST_F(DocFilesTest, AnOldestLayoutBringsItsBarcodes)
{
    // A QR Code record (type 64, its block and data) and a linear CODE128 record of the long
    // form with numbered "34".
    const auto word = [](int v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); };
    LegacyLayoutBuilder::Object qr;
    qr.type = 2;
    qr.rect[2] = 300;
    qr.extra =
        word(64) + word(2) + word(2) + word(0) + word(',' << 8) + word(0) + word(5) + QByteArray(8, '\0') + "QR 64";
    LegacyLayoutBuilder::Object linear;
    linear.type = 2;
    linear.rect[2] = 1000;
    QByteArray block(113, '\0');
    block.replace(18, 7, QByteArray("12[34]5").replace('[', '\xD5').replace(']', '\xD6'));
    linear.extra = word(9) + block;  // POSTNET's type number is CODE128 outside the Japanese code page
    WriteBytes(Path("old.lbl"), LegacyLayoutBuilder::OnePage({qr, linear}));
    CLxDoc d;
    d.InitNewDocument(FALSE);
    MessageRecorder messages;
    ASSERT_TRUE(d.OnOpenDocument(Path("old.lbl")));
    EXPECT_TRUE(messages.ids().empty());
    EXPECT_FALSE(d.m_bObjectsLeftOut);
    std::vector<std::pair<int, QString>> read;
    for (CLxObj* obj : *d.GetCurrentPageObjList()) {
        const auto* barcode = dynamic_cast<CBcdObj*>(obj);
        ASSERT_NE(barcode, nullptr);
        QString text;
        barcode->GetText(text);
        read.emplace_back(barcode->Protocol(), text);
    }
    EXPECT_EQ(read,
              (std::vector<std::pair<int, QString>>{{783, QStringLiteral("QR 64")}, {7, QStringLiteral("12345")}}));
}

TEST_F(DocFilesTest, AnImportThatLeftRecordsOutSaysSoAndIsNotSaved)
{
    LegacyLayoutBuilder::Object plain;           // a rectangle of the base record alone
    LegacyLayoutBuilder::Object lineArt;         // type 8: its reader is not built yet
    lineArt.type = 8;
    LegacyLayoutBuilder::Object shortText;       // a text record too short for its header
    shortText.type = 0;
    shortText.extraBytes = 40;
    LegacyLayoutBuilder::Object artText;  // type 10: dropped by design
    artText.type = 10;
    artText.extraBytes = 100;
    LegacyLayoutBuilder::Object barcode;  // type 2 of a length none of its layouts has
    barcode.type = 2;
    barcode.extraBytes = 60;
    struct Case {
        const char* what;
        std::vector<LegacyLayoutBuilder::Object> objects;
        bool leftOut;
        bool told;
    } cases[] = {
        {"line art", {plain, lineArt}, true, true},
        // A damaged record of a class that reads its records is left out as well.
        {"damaged text", {shortText, plain}, true, true},
        {"barcode", {barcode, plain}, true, true},
        // Art text never reaches the page: the user hears of it, but the layout saves.
        {"art text", {artText, plain}, false, true},
        {"base records only", {plain}, false, false},
    };
    for (const Case& c : cases) {
        LegacyLayoutBuilder b;
        LegacyLayoutBuilder::Page page;
        page.labelWidth = 360;
        page.labelLength = 720;
        page.objects = c.objects;
        b.pages = {page};
        WriteBytes(Path("old.lbl"), b.Build());
        CLxDoc d;
        d.InitNewDocument(FALSE);
        MessageRecorder messages;
        ASSERT_TRUE(d.OnOpenDocument(Path("old.lbl"))) << c.what;
        EXPECT_EQ(d.GetCurrentPageObjList()->GetCount(), 1) << c.what;
        EXPECT_EQ(messages.ids(), c.told ? std::vector<UINT>{CnStr::ObjectsLeftOut} : std::vector<UINT>{}) << c.what;
        EXPECT_EQ(bool(d.m_bObjectsLeftOut), c.leftOut) << c.what;
        // Without the dropped records the rectangle alone would save: the mark keeps it from
        // that too.
        d.m_changedObjects.RemoveAll();
        d.GetCurrentPageObjList()->DeleteAll();
        messages.messages.clear();
        EXPECT_EQ(d.OnSaveDocument(Path("new.lbx")), c.leftOut ? FALSE : TRUE) << c.what;
        EXPECT_EQ(messages.ids(), c.leftOut ? std::vector<UINT>{CnStr::CannotSaveObjects} : std::vector<UINT>{})
            << c.what;
        EXPECT_EQ(QFile::exists(Path("new.lbx")), !c.leftOut) << c.what;
        d.CloseLockFile();
        QFile::remove(Path("new.lbx"));
        // A new layout starts without the mark.
        d.OnNewDocument();
        EXPECT_FALSE(d.m_bObjectsLeftOut) << c.what;
    }
}

TEST_F(DocFilesTest, APackageWhoseOnlyFaultIsItsRootDoesNotOpen)
{
    {
        CLxDoc d;
        SaveSample(d, Path("good.lbx"));
    }
    QTemporaryDir unpacked;
    ASSERT_TRUE(LxZipArchive::ExtractAll(Path("good.lbx"), unpacked.path()));
    const QByteArray label = Bytes(unpacked.filePath(QStringLiteral("label.xml")));
    struct Case {
        const char* what;
        QByteArray label;
        bool opens;
    } cases[] = {
        {"as saved", label, true},
        {"another local name", QByteArray(label).replace("lx:document", "lx:layout"), false},
        {"another namespace",
         QByteArray(label)
             .replace("<lx:document ", "<o:document xmlns:o=\"urn:other\" ")
             .replace("</lx:document>", "</o:document>"),
         false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.label.contains("<lx:body")) << c.what;
        WriteBytes(unpacked.filePath(QStringLiteral("label.xml")), c.label);
        ASSERT_TRUE(LxZipArchive::Create(Path("root.lbx"),
                                         {{QStringLiteral("label.xml"), unpacked.filePath(QStringLiteral("label.xml"))},
                                          {QStringLiteral("prop.xml"), unpacked.filePath(QStringLiteral("prop.xml"))}}));
        CLxDoc d;
        d.InitNewDocument(FALSE);
        MessageRecorder messages;
        EXPECT_EQ(d.OnOpenDocument(Path("root.lbx")), c.opens ? TRUE : FALSE) << c.what;
        EXPECT_EQ(messages.ids(), c.opens ? std::vector<UINT>{} : std::vector<UINT>{CnStr::FailedToOpen}) << c.what;
        EXPECT_EQ(d.GetCurrentPageObjList()->GetCount(), c.opens ? 1 : 0) << c.what;
        d.CloseLockFile();
    }
}
