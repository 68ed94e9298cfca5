#include "addressbook/DBViewEx.h"

#include "addressbook/DBInputDlg.h"

IMPLEMENT_DYNCREATE(CDBViewEx, CDBView)

CDBViewEx::CDBViewEx(QWidget* parent) : CDBView(parent) {}

CDBViewEx::~CDBViewEx() = default;

void CDBViewEx::NewContact() { AddNewRecord(); }

void CDBViewEx::DeleteCurrentContact() {}
