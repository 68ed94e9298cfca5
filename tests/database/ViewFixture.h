// The database grid view shown in a frame of the framework over a contact file opened through
// its document; the frame records every 0xC12 and delete command it receives.
#pragma once

#include "CtlFixture.h"
#include "common/QStringPrinter.h"
#include "common/SettingsSandbox.h"
#include "database/DBDoc.h"
#include "database/DBMerge.h"
#include "database/DBMergeField.h"
#include "database/DBMergeList.h"
#include "database/DBView.h"
#include "database/VSFlexGrid.h"
#include "layout/UserProfile.h"
#include "platform/LxMath.h"
#include "platform/LxProfile.h"
#include "platform/LxSysColor.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/CreateContext.h"
#include "platform/framework/FrameWnd.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTest>

#include <memory>

namespace {

// The main frame's part: every 0xC12 as "wParam:table", every delete command as "delete".
class TestFrame : public CFrameWnd {
public:
    // Data-change messages are recorded and answered with 0 here, so the base class never sees
    // them; other messages go on to CFrameWnd.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CnMsg::DataChanged) {
            // The document is looked up from the handle in lParam. A wParam of 2 with a document
            // on table One is recorded as "2:One", and a null lookup as "2:gone".
            CDBDoc* doc = CDBDoc::FromHandle(lParam);
            received << QStringLiteral("%1:%2").arg(wParam).arg(doc ? doc->GetTable() : QStringLiteral("gone"));
            return 0;
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    QStringList received;

private:
    void OnDeleteRecord() { received << QStringLiteral("delete"); }
    void OnShowInContacts() { received << QStringLiteral("show"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
    ON_COMMAND(CnCmd::DeleteRecord, OnDeleteRecord)
    ON_COMMAND(CnCmd::ShowInContactsFrame, OnShowInContacts)
END_MESSAGE_MAP()

class EnableRecorder : public CCmdUI {
public:
    // Keeps the value for the test before handing it to the base class.
    void Enable(BOOL on) override
    {
        enabled = on;
        CCmdUI::Enable(on);
    }
    // The start value -1 differs from both TRUE and FALSE, so it shows that no handler called
    // Enable.
    BOOL enabled = -1;
};

class DBViewTest : public CtlFixture {
protected:
    void SetUp() override
    {
        CtlFixture::SetUp();
        WriteBook();
        Sql("CREATE TABLE One (Name VARWCHAR(50));"
            "INSERT INTO One VALUES ('Alone');");
        // The profile outlives a single test, so the old value is kept here and put back in
        // TearDown.
        m_autoWidth = GetUserProfile().LabelListAutoWidth;
        GetUserProfile().LabelListAutoWidth = 0;
    }

    void TearDown() override { GetUserProfile().LabelListAutoWidth = m_autoWidth; }

    // Opens the table through a document and shows its grid view in the frame.
    void Show(const QString& table, BOOL readOnly = FALSE, bool link = false)
    {
        // A failed ASSERT leaves only Show, not the calling test, so m_view and m_grid may still
        // be null afterwards.
        m_doc = std::make_unique<CDBDoc>();
        ASSERT_TRUE(m_doc->OpenFile(m_path, readOnly));
        m_doc->SetTable(table);
        ASSERT_TRUE(m_doc->Requery());
        // The merge list is taken from the document only after the table is set and queried, and
        // the link is in place before the view exists.
        if (link) {
            CDBMergeList list;
            list.SetFromDocument(m_doc.get());
            ASSERT_TRUE(m_link.SetMergeList(list));
            m_link.SetNotifyWindow(&m_frame);
        }
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CDBView);
        context.m_pCurrentDoc = m_doc.get();
        ASSERT_TRUE(m_frame.OnCreateClient(&context));
        m_frame.resize(760, 480);
        m_frame.show();
        m_frame.InitialUpdateFrame(m_doc.get(), TRUE);
        // Mouse clicks and cell rectangles need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_frame));
        m_view = m_doc->GetGridView();
        ASSERT_NE(m_view, nullptr);
        m_grid = m_view->GetGrid();
        ASSERT_NE(m_grid, nullptr);
        m_grid->setFocus();
        // Drops whatever arrived during set-up, so a test sees only what its own actions cause.
        m_frame.received.clear();
    }

    BOOL Update(UINT id)
    {
        // Sends the update request through the frame's command routing; the result is -1 if
        // nothing on the route answered.
        EnableRecorder ui;
        ui.m_nID = id;
        m_frame.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.enabled;
    }
    void Command(UINT id) { m_frame.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }

    int Position() const { return m_doc->GetCtl()->GetPosition(); }
    QString Name(int row) const { return m_grid->GetTextMatrix(row, 2); }
    QStringList MarkedNames() const
    {
        QStringList names;
        // Row 0 is skipped because data rows count from 1.
        for (int row = 1; row < m_view->GetRows(); ++row) {
            if (m_view->IsRowMarked(row))
                names << Name(row);
        }
        return names;
    }
    void ClickMark(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        QTableView* fixed = m_grid->GetFixedView();
        // Grid rows count from 1 and model rows from 0, so grid row 3 is model index 2. The click
        // goes to the viewport, whose coordinates visualRect uses.
        QTest::mouseClick(fixed->viewport(), button, {}, fixed->visualRect(m_grid->model()->index(row - 1, 0)).center());
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(m_grid, key, modifiers); }
    QString Cell() const { return QStringLiteral("%1,%2").arg(m_grid->GetRow()).arg(m_grid->GetCol()); }

    SettingsSandbox m_settings;
    int32_t m_autoWidth = 0;
    // Members are destroyed in reverse order, so the document outlives both the link and the frame
    // declared below it.
    std::unique_ptr<CDBDoc> m_doc;
    CDBMerge m_link;
    TestFrame m_frame;  // goes first, with the view it holds
    // Borrowed pointers, set by Show; the fixture doesn't delete them.
    CDBView* m_view = nullptr;
    CVSFlexGrid* m_grid = nullptr;
};

}  // namespace
