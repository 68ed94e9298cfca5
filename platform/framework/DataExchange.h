// Moves values between a dialog's controls and its members. A dialog's DoDataExchange calls
// the DDX_ functions below once for each control; the same calls fill the controls (loading)
// and read them back (saving). A value that cannot be read fails the exchange: the
// control gets the focus and the rest of the exchange is skipped.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

class QWidget;

class CDataExchange {
public:
    // Thrown by Fail; the dialog's UpdateData catches it.
    struct Failure {};

    CDataExchange(QWidget* dialog, BOOL saveAndValidate);

    // The control with this id, remembered as the one a failure puts the focus on; null
    // when the dialog has no such control (the exchange then leaves that value alone).
    QWidget* PrepareCtrl(int id);
    // Puts the focus on the last prepared control (its text selected) and throws Failure.
    [[noreturn]] void Fail();
    // The control the last exchange prepared.
    QWidget* LastControl() const { return m_lastControl; }

    BOOL m_bSaveAndValidate;
    QWidget* m_pDlgWnd;

private:
    QWidget* m_lastControl = nullptr;
};

// Edit text (line and multi-line edits, editable combo boxes, labels).
void DDX_Text(CDataExchange* pDX, int id, QString& value);
// Edit text read as a decimal number; text that is not one fails.
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
// Check box state: 0 clear, 1 ticked, 2 undetermined.
void DDX_Check(CDataExchange* pDX, int id, int& value);
// `id` is the first radio button of a group: the index of the one that is on, -1 for none.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
// The selected entry of a list box or combo box, -1 for none.
void DDX_LBIndex(CDataExchange* pDX, int id, int& value);
void DDX_CBIndex(CDataExchange* pDX, int id, int& value);
// A combo box's text. Loading a list without an edit selects the first entry that begins with
// the text (ignoring case) and leaves the choice as it was when none does.
void DDX_CBString(CDataExchange* pDX, int id, QString& value);

// Range checks, called right after the exchange of the value's control: a value outside
// min .. max shows a message naming the control (its label) and fails the exchange. Loading
// checks nothing.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
