// The document manager of the one layout document: files never open as documents, the new
// document attaches its merge link and restores the layout tree's selection, and the file
// dialogs list the layout filters.
#include "ObjectTestSupport.h"
#include "resources/CnCommandIds.h"
#include "resources/CnStringIds.h"

#include "HomeSandbox.h"
#include "common/MessageRecorder.h"
#include "layout/LxDocManager.h"
#include "layout/LxDocShell.h"
#include "platform/LxFilePrompt.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/WinApp.h"

#include <QFile>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr UINT kLayoutResource = 128;

// The application's template, without frames: a new document is a layout document.
class LayoutTemplate : public CDocTemplate {
public:
    LayoutTemplate() : CDocTemplate(kLayoutResource, nullptr, nullptr, nullptr) {}
    ~LayoutTemplate() override
    {
        for (CDocument* d : m_docs)
            delete d;
    }
    std::vector<CDocument*> GetDocuments() const override { return m_docs; }
    CDocument* OpenDocumentFile(const QString& path, BOOL, BOOL) override
    {
        ++opens;
        if (!path.isEmpty())
            return nullptr;
        auto* doc = new CLxDoc;
        m_docs.push_back(doc);
        doc->OnNewDocument();
        return doc;
    }
    void SetDefaultTitle(CDocument*) override {}

    int opens = 0;

private:
    std::vector<CDocument*> m_docs;
};

// Records what the document manager asks of the application shell.
class RecordingShell : public LxDocShell {
public:
    CLxDoc* GetActiveLayoutDocument() override { return activeDocument; }
    BOOL AttachMergeLink(CLxDoc* document) override
    {
        calls.push_back(QStringLiteral("attach"));
        attached = document;
        return attachSucceeds;
    }
    void RestoreLastSelection() override { calls.push_back(QStringLiteral("restore")); }

    CLxDoc* activeDocument = nullptr;
    CLxDoc* attached = nullptr;
    BOOL attachSucceeds = TRUE;
    QStringList calls;
};

class LxDocManagerTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        m_previousShell = LxDocShell::Install(&m_shell);
        m_app.SetDocManager(std::make_unique<CLxDocManager>());
        m_template = new LayoutTemplate;
        m_app.AddDocTemplate(m_template);
        m_previousPrompt = LxFilePrompt::SetHandler([this](LxFileRequest& r) {
            requests.push_back(r);
            r.fileName = QStringLiteral("/chosen.lbx");
            return true;
        });
    }
    void TearDown() override
    {
        LxFilePrompt::SetHandler(std::move(m_previousPrompt));
        LxDocShell::Install(m_previousShell);
        ObjectTest::TearDown();
    }
    CDocManager* Manager() { return m_app.GetDocManager(); }

    HomeSandbox m_home;
    RecordingShell m_shell;
    LxDocShell* m_previousShell = nullptr;
    CWinApp m_app;
    LayoutTemplate* m_template = nullptr;
    LxFilePrompt::Handler m_previousPrompt;
    std::vector<LxFileRequest> requests;
};

TEST_F(LxDocManagerTest, FilesNeverOpenAsDocuments)
{
    // A file that exists and would open.
    const QString path = m_dir.filePath(QStringLiteral("other.lbx"));
    {
        CLxDoc other;
        other.OnNewDocument();
        other.AddObject(new CLxObj(RECT(0, 0, 100, 100)), FALSE);
        ASSERT_TRUE(other.OnSaveDocument(path));
    }
    m_doc.AddObject(new CLxObj(RECT(10, 10, 50, 50)), FALSE);
    m_doc.SetPathName(QStringLiteral("/layouts/current.lbx"), FALSE);
    m_shell.activeDocument = &m_doc;
    MessageRecorder messages;

    // The command line and dropped files come through the application's open.
    EXPECT_EQ(m_app.OpenDocumentFile(path), nullptr);
    // A recent file.
    Manager()->AddToRecentFileList(path);
    EXPECT_TRUE(m_app.OnCmdMsg(CnCmd::FileMruFirst, CN_COMMAND, nullptr, nullptr));

    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(m_template->opens, 0);
    EXPECT_EQ(m_doc.GetCurrentPageObjList()->GetCount(), 1);
    EXPECT_EQ(m_doc.GetCurrentPageObjList()->GetHead()->m_rect, RECT(10, 10, 50, 50));
    EXPECT_EQ(m_doc.GetPathName(), QStringLiteral("/layouts/current.lbx"));

    // Without any layout document the failure is shown.
    m_shell.activeDocument = nullptr;
    EXPECT_EQ(m_app.OpenDocumentFile(path), nullptr);
    EXPECT_EQ(messages.ids(), std::vector<UINT>{CnStr::FailedToOpen});
}

TEST_F(LxDocManagerTest, ANewDocumentAttachesItsMergeLinkThenRestoresTheTreeSelection)
{
    m_app.OnFileNew();
    ASSERT_EQ(m_template->GetDocuments().size(), 1u);
    EXPECT_EQ(m_shell.attached, m_template->GetDocuments().front());
    EXPECT_EQ(m_shell.calls, (QStringList{QStringLiteral("attach"), QStringLiteral("restore")}));

    // An attachment that fails leaves the tree alone.
    m_shell.calls.clear();
    m_shell.attachSucceeds = FALSE;
    m_app.OnFileNew();
    EXPECT_EQ(m_shell.calls, QStringList{QStringLiteral("attach")});
}

TEST_F(LxDocManagerTest, TheOpenAndSaveDialogsListTheLayoutFilters)
{
    QString name;
    ASSERT_TRUE(Manager()->DoPromptFileName(name, 0, TRUE, nullptr));
    EXPECT_EQ(name, QStringLiteral("/chosen.lbx"));
    ASSERT_EQ(requests.size(), 1u);
    // No "*.lbi" entry: string 1426 is absent.
    EXPECT_EQ(requests[0].filters, (QStringList{QStringLiteral("Layout (*.lbx)"),
                                                QStringLiteral("Label Editor Layout (*.lbe)"),
                                                QStringLiteral("All Files (*)")}));
    EXPECT_EQ(requests[0].filterIndex, 1);
    EXPECT_EQ(requests[0].defaultSuffix, QStringLiteral("lbx"));
    EXPECT_TRUE(requests[0].open);

    name = QStringLiteral("/data/layouts/label.lbx");
    ASSERT_TRUE(Manager()->DoPromptFileName(name, 0, FALSE, m_template));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].filters, (QStringList{QStringLiteral("Layout (*.lbx)"), QStringLiteral("All Files (*)")}));
    EXPECT_EQ(requests[1].filterIndex, 0);
    EXPECT_FALSE(requests[1].open);
    // The dialog starts in the folder of the proposed name; the layout folder is a place.
    EXPECT_EQ(requests[1].directory, QStringLiteral("/data/layouts"));
    ASSERT_EQ(requests[1].places.size(), 1);
    EXPECT_TRUE(requests[1].places.first().endsWith(QStringLiteral("/My Labels")));
}

}  // namespace
