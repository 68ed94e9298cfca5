#include "database/DBQueryDlg.h"

#include "platform/LxResources.h"

#include <QApplication>
#include <QInputDialog>

namespace {

CDBQueryDlg::Handler& CurrentHandler()
{
    static CDBQueryDlg::Handler handler;
    return handler;
}

} // namespace

CDBQueryDlg::Handler CDBQueryDlg::SetHandler(Handler handler)
{
    Handler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}

int CDBQueryDlg::DoModal()
{
    if (CurrentHandler())
        return CurrentHandler()(*this);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;
    bool ok = false;
    const QString value = QInputDialog::getText(m_parent, LxResources::LoadString(17601), m_prompt,
                                                QLineEdit::Normal, m_value, &ok);
    if (!ok)
        return IDCANCEL;
    m_value = value;
    return IDOK;
}
