// The contact pane over an address book in a sandbox: the contact frame with its index bar
// and contact grid over the merge link's document, under an application whose main window
// has the book commands in its menu, passes the contact commands to the pane as the main
// frame does and records every 0xC12 it receives. Contacts are written into the file
// through a connection of their own before the pane shows them.
#pragma once

#include "AddressBookFixture.h"
#include "addressbook/DBFrame.h"
#include "addressbook/DBViewEx.h"
#include "common/QStringPrinter.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"

#include <QStringList>
#include <ostream>

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{' << list.join(QStringLiteral(", ")).toStdString() << '}';
}
#include "database/VSFlexGrid.h"
#include "platform/db/LxRecordset.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/CreateContext.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/WinApp.h"

#include <QAction>
#include <QCoreApplication>
#include <QTest>

#include <memory>

namespace {

class PaneMainFrame : public CFrameWnd {
public:
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo) override
    {
        if (pane && CDBDocEx::IsContactCommand(nID))
            return pane->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CnMsg::DataChanged) {
            CDBDoc* doc = CDBDoc::FromHandle(lParam);
            received << QStringLiteral("%1:%2").arg(wParam).arg(doc ? doc->GetTable() : QStringLiteral("gone"));
            return 0;
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    bool IsChecked(UINT id) { return Commands().Action(id)->isChecked(); }

    CDBFrame* pane = nullptr;
    QStringList received;
};

class PaneEnableRecorder : public CCmdUI {
public:
    void Enable(BOOL on) override
    {
        enabled = on;
        CCmdUI::Enable(on);
    }
    BOOL enabled = -1;
};

struct Person {
    const char* first;
    const char* last;  // null: NULL in the file
    const char* company = "";
    const char* city = "";
};

class ContactPaneFixture : public AddressBookFixture {
protected:
    void SetUp() override
    {
        AddressBookFixture::SetUp();
        m_app = std::make_unique<CWinApp>();
        m_main = std::make_unique<PaneMainFrame>();
        for (UINT id = CnCmd::FirstBook; id <= CnCmd::LastBook; ++id)
            m_main->Commands().Action(id);
        m_app->m_pMainWnd = m_main.get();
        // A new contact database opens on Business: made, then opened again on Personal.
        ASSERT_TRUE(OpenBook());
        CloseLink();
        Link().SetCurrentBook(QStringLiteral("Personal"));
        ASSERT_TRUE(OpenBook());
        ASSERT_EQ(Doc()->GetTable(), "Personal");
    }
    void TearDown() override
    {
        m_pane.reset();
        m_main.reset();
        m_app.reset();
        AddressBookFixture::TearDown();
    }

    void Add(const char* book, std::initializer_list<Person> people)
    {
        for (const Person& p : people) {
            const QString last = p.last ? QStringLiteral("'%1'").arg(QString::fromUtf8(p.last)) : QStringLiteral("NULL");
            Sql(GetContactDatabasePath(),
                QStringLiteral("INSERT INTO %1 (\"First Name\", \"Last Name\", Company, City, Temporary) VALUES "
                               "('%2', %3, '%4', '%5', 0)")
                    .arg(QLatin1String(book), QString::fromUtf8(p.first), last, QString::fromUtf8(p.company),
                         QString::fromUtf8(p.city)));
        }
    }

    // The pane over the book the link opened, as the main frame makes it.
    void Show()
    {
        ASSERT_TRUE(Doc()->Requery());
        m_pane = std::make_unique<CDBFrame>();
        m_main->pane = m_pane.get();
        CCreateContext context;
        context.m_pCurrentDoc = Doc();
        ASSERT_TRUE(m_pane->OnCreateClient(&context));
        m_pane->resize(1000, 500);
        m_pane->show();
        m_pane->InitialUpdateFrame(Doc(), TRUE);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pane.get()));
        m_view = dynamic_cast<CDBViewEx*>(m_pane->GetContactView());
        ASSERT_NE(m_view, nullptr);
        m_grid = m_view->GetGrid();
        ASSERT_NE(m_grid, nullptr);
        m_main->received.clear();
    }

    // Through the pane, as its bar, its menu or the main frame's routing sends it.
    void Command(UINT id) { m_pane->SendMessage(WM_COMMAND, id, 0); }
    BOOL Update(UINT id)
    {
        PaneEnableRecorder ui;
        ui.m_nID = id;
        m_pane->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.enabled;
    }

    int Column(const QString& title) const
    {
        for (int col = 2; col < m_grid->GetCols(); ++col) {
            if (m_grid->GetTextMatrix(0, col) == title)
                return col;
        }
        ADD_FAILURE() << "no column " << title.toStdString();
        return -1;
    }
    QString Cell(int row, const char* title) const { return m_grid->GetTextMatrix(row, Column(QLatin1String(title))); }
    QStringList Shown(const char* title) const
    {
        QStringList cells;
        for (int row = 1; row < m_grid->GetRows(); ++row)
            cells << Cell(row, title);
        return cells;
    }
    // First and last name of the recordset's current contact; the grid's row follows it.
    QString Current()
    {
        LxVariant first, last;
        CDBCtl* ctl = Doc()->GetCtl();
        ctl->GetFieldValueByName(QStringLiteral("First Name"), 0, first, FALSE);
        ctl->GetFieldValueByName(QStringLiteral("Last Name"), 0, last, FALSE);
        if (m_grid->IsBound()) {
            EXPECT_EQ(m_grid->GetRow(), ctl->GetPosition());
        }
        return (first.vt() == VT_BSTR ? first.StringValue() : QString()) + QLatin1Char(' ') +
               (last.vt() == VT_BSTR ? last.StringValue() : QStringLiteral("<null>"));
    }
    int RowOf(const char* last) const
    {
        const int col = Column(QStringLiteral("Last Name"));
        for (int row = 1; row < m_grid->GetRows(); ++row) {
            if (m_grid->GetTextMatrix(row, col) == QString::fromUtf8(last))
                return row;
        }
        ADD_FAILURE() << "no row " << last;
        return -1;
    }
    // Makes the contact current as a click on its row would.
    void Select(const char* last) { m_grid->SetRow(RowOf(last)); }
    void Mark(std::initializer_list<const char*> lasts)
    {
        for (const char* last : lasts)
            m_view->SetRowMark(RowOf(last), TRUE);
    }
    QStringList Marked() const
    {
        QStringList names;
        for (int row = 1; row < m_grid->GetRows(); ++row) {
            if (m_view->IsRowMarked(row))
                names << Cell(row, "Last Name");
        }
        names.sort();
        return names;
    }
    const LxKeyset* Keyset() { return Doc()->GetCtl()->GetRecordset()->Keyset().get(); }

    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<PaneMainFrame> m_main;
    std::unique_ptr<CDBFrame> m_pane;
    CDBViewEx* m_view = nullptr;
    CVSFlexGrid* m_grid = nullptr;
};

}  // namespace
