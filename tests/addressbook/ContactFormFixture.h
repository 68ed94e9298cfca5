// The contact form over a temporary contact database: the Business book opened through the
// merge link, its grid view in a frame, and the form created from its template and linked as
// the grid view opens it. Contacts are added through a connection of their own.
#pragma once

#include "AddressBookFixture.h"
#include "addressbook/DBInputDlg.h"
#include "addressbook/DBViewEx.h"
#include "common/MessageRecorder.h"
#include "database/DBCtl.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/CreateContext.h"
#include "platform/framework/FrameWnd.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

namespace {

// The grid view that holds the form as the contact pane's view does.
class FormOwnerView : public CDBViewEx {
    DECLARE_DYNCREATE(FormOwnerView)
public:
    void SetForm(CDBInputDlg* form) { m_pInputDlg = form; }
};
IMPLEMENT_DYNCREATE(FormOwnerView, CDBViewEx)

class UpdateRecorder : public CCmdUI {
public:
    void Enable(BOOL on) override { enabled = on; }
    void SetRadio(BOOL on) override { radio = on; }
    BOOL enabled = -1;
    BOOL radio = -1;
};

struct Contact {
    QString first, middle, last;
};

class ContactFormFixture : public AddressBookFixture {
protected:
    void SetUp() override
    {
        AddressBookFixture::SetUp();
        ASSERT_TRUE(OpenBook());
        m_file = GetContactDatabasePath();
    }

    void TearDown() override
    {
        if (m_view)
            m_view->SetForm(nullptr);
        m_form.reset();
        m_frame.reset();
        AddressBookFixture::TearDown();
    }

    // Adds the contacts to Business, requeries and moves to the first.
    void Add(const std::vector<Contact>& contacts)
    {
        for (const Contact& c : contacts) {
            Sql(m_file, QStringLiteral("INSERT INTO Business (\"First Name\", \"Middle Name\", \"Last Name\") "
                                       "VALUES ('%1', '%2', '%3')")
                            .arg(c.first, c.middle, c.last));
        }
        ASSERT_TRUE(Doc()->Requery());
    }

    void ShowForm()
    {
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(FormOwnerView);
        context.m_pCurrentDoc = Doc();
        m_frame = std::make_unique<CFrameWnd>();
        ASSERT_TRUE(m_frame->OnCreateClient(&context));
        m_frame->resize(700, 400);
        m_frame->InitialUpdateFrame(Doc(), FALSE);
        m_view = dynamic_cast<FormOwnerView*>(Doc()->GetGridView());
        ASSERT_NE(m_view, nullptr);
        m_form = std::make_unique<CDBInputDlg>(m_view);
        ASSERT_TRUE(m_form->Create(CDBInputDlg::IDD, nullptr));
        m_view->SetForm(m_form.get());
        Doc()->m_bFormLink = 1;
        m_form->ShowContact(CDBInputDlg::SW_SHOW);
    }

    CDBCtl* Ctl() { return Doc()->GetCtl(); }
    QString Caption() const { return m_form->windowTitle(); }
    // Field i of the form (table order), as typed.
    void Type(int field, const QString& text)
    {
        if (auto* line = qobject_cast<QLineEdit*>(m_form->GetField(field)))
            line->setText(text);
        else if (auto* edit = qobject_cast<QPlainTextEdit*>(m_form->GetField(field)))
            edit->setPlainText(text);
    }
    QString Field(int field) const { return m_form->GetFieldText(field); }
    bool ButtonEnabled(UINT id)
    {
        QAction* action = m_form->GetFormBar().GetItemAction(m_form->GetFormBar().CommandToIndex(id));
        return action && action->isEnabled();
    }
    // The (enabled, radio) answer of the command's update handler; -1 where it said nothing.
    std::pair<BOOL, BOOL> Update(UINT id)
    {
        UpdateRecorder ui;
        ui.m_nID = id;
        m_form->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return {ui.enabled, ui.radio};
    }
    void Command(UINT id) { m_form->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    QStringList Rows(const QString& columns)
    {
        return Query(m_file, QStringLiteral("SELECT %1 FROM Business ORDER BY \"INDEX\"").arg(columns));
    }

    QString m_file;
    std::unique_ptr<CFrameWnd> m_frame;
    FormOwnerView* m_view = nullptr;
    std::unique_ptr<CDBInputDlg> m_form;
};

}  // namespace
