/*
 * Puts each parameter question to the installed handler or, if there is none, to a modal dialog
 * that edits the query object's own members.
 */
#include "database/DBQueryDlg.h"

#include "platform/framework/DialogHelp.h"

#include <QApplication>

namespace {

// A local static is built on first use, so a handler can be set even during static initialisation.
CDBQueryDlg::Handler& CurrentHandler()
{
    static CDBQueryDlg::Handler handler;
    return handler;
}

// The question itself, on template 17121: the prompt above the value's edit.
class QueryDialog : public CDialogHelp {
public:
    QueryDialog(CDBQueryDlg& query, QWidget* parent) : CDialogHelp(17121, parent), m_query(query) {}

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialogHelp::DoDataExchange(pDX);
        DDX_Text(pDX, 17324, m_query.m_value);
        DDX_Text(pDX, 17325, m_query.m_prompt);
    }

private:
    CDBQueryDlg& m_query;
};

} // namespace

CDBQueryDlg::Handler CDBQueryDlg::SetHandler(Handler handler)
{
    Handler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}

int CDBQueryDlg::DoModal()
{
    // The handler comes before the application check, so it can answer without a graphical
    // application.
    if (CurrentHandler())
        return CurrentHandler()(*this);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;
    // The dialog exchanges straight into m_value, so any answer but IDOK must put the old value
    // back.
    const QString typed = m_value;
    QueryDialog dialog(*this, m_parent);
    const intptr_t answer = dialog.DoModal();
    if (answer != IDOK)
        m_value = typed;
    return answer == IDOK ? IDOK : IDCANCEL;
}
