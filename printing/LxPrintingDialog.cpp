#include "printing/LxPrintingDialog.h"

namespace {
bool g_userAbort = false;
CLxPrintingDialog* g_current = nullptr;
}  // namespace

CLxPrintingDialog::CLxPrintingDialog()
{
    g_userAbort = false;
}

CLxPrintingDialog::~CLxPrintingDialog()
{
    if (g_current == this)
        g_current = nullptr;
}

QString CLxPrintingDialog::GetItemText(int item) const
{
    const auto it = m_texts.find(item);
    return it == m_texts.end() ? QString() : it->second;
}

void CLxPrintingDialog::OnCancel()
{
    g_userAbort = true;
}

CLxPrintingDialog* CLxPrintingDialog::Current()
{
    return g_current;
}

void CLxPrintingDialog::SetCurrent(CLxPrintingDialog* dialog)
{
    g_current = dialog;
}

bool CLxPrintingDialog::UserAbort()
{
    return g_userAbort;
}

void CLxPrintingDialog::SetUserAbort(bool abort)
{
    g_userAbort = abort;
}
