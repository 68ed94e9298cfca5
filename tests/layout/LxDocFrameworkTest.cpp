// The layout document inside the application framework: what it posts to the main window and
// how it sits among the framework's views.
#include "ObjectTestSupport.h"
#include "layout/LxDoc.h"
#include "layout/UserProfile.h"
#include "layout/LxView.h"
#include "platform/LxProfile.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"
#include "resources/CnCommandIds.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

namespace {

class MainFrame : public CFrameWnd {
public:
    int detections = 0;

private:
    void OnDetectMedia() { ++detections; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MainFrame, CFrameWnd)
    ON_COMMAND(CnCmd::DetectMedia, OnDetectMedia)
END_MESSAGE_MAP()

class ExposedDoc : public CLxDoc {
public:
    using CLxDoc::PostToMainWindow;
};

using LxDocFrameworkTest = ObjectTest;

TEST_F(LxDocFrameworkTest, NewDocumentPostsMediaDetectionToTheMainWindow)
{
    ExposedDoc doc;
    EXPECT_FALSE(doc.PostToMainWindow(CnCmd::DetectMedia));  // no application

    CWinApp app;
    EXPECT_FALSE(doc.PostToMainWindow(CnCmd::DetectMedia));  // no main window
    auto frame = std::make_unique<MainFrame>();
    app.m_pMainWnd = frame.get();

    // "NewSize" 2 (the default) takes the loaded media; the command arrives posted.
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(frame->detections, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(frame->detections, 1);

    CUserProfile profile;
    profile.NewSize = 1;
    SetUserProfile(&profile);
    EXPECT_TRUE(doc.OnNewDocument());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(frame->detections, 1);
    SetUserProfile(nullptr);

    // A posted command for a main window that is gone is dropped.
    EXPECT_TRUE(doc.PostToMainWindow(CnCmd::DetectMedia));
    frame.reset();
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(doc.PostToMainWindow(CnCmd::DetectMedia));
}

TEST_F(LxDocFrameworkTest, LayoutViewsAreFrameworkViewsOfTheDocument)
{
    auto doc = std::make_unique<CLxDoc>();
    CLxView view;
    doc->AddView(&view);
    EXPECT_EQ(view.GetDocument(), doc.get());
    EXPECT_EQ(doc->GetViewList(), std::vector<CView*>{&view});
    {
        CLxView second;
        doc->AddView(&second);
        EXPECT_EQ(doc->GetViewList().size(), 2u);
    }
    // A view that goes leaves the document; a document that goes leaves its views.
    EXPECT_EQ(doc->GetViewList(), std::vector<CView*>{&view});
    doc.reset();
    EXPECT_EQ(view.GetDocument(), nullptr);
}

} // namespace
