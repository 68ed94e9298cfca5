/*
 * Tests the life of a dialog from template to result: controls are built from the template,
 * OnInitDialog loads the members into them, and OK reads them back while Cancel leaves the members
 * alone. DoDataExchange describes both directions at once, with UpdateData choosing which one
 * runs. Tests that drive a running modal dialog register a callback with WhenModalShows before
 * DoModal, because DoModal does not return until the dialog has been ended. Others use a
 * TestDialogSource with their own templates to check number parsing, radio groups and the widget
 * chosen for a control kind.
 */
#include "TestDialogSource.h"
#include "common/ModalDriver.h"

#include "platform/LxControlId.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/LxDialogBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QValidator>
#include <gtest/gtest.h>

namespace {

using K = LxControlKind;
namespace S = LxControlStyle;

// The zoom dialog's shape: a list of steps whose choice survives OK only.
class ZoomLikeDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    ZoomLikeDialog() : CDialog(362) {}
    int choice = -1;
    int doubleClicks = 0;
    CWnd* notifier = nullptr;  // the window whose handle came with the double click

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // For a control's notification the high word of wParam carries the code and lParam the
        // control's window handle. It is caught here because the mapped handler receives neither.
        if (message == WM_COMMAND && HIWORD(DWORD(wParam)) == LBN_DBLCLK)
            notifier = CWnd::FromHandle(reinterpret_cast<HWND>(lParam));
        return CDialog::WindowProc(message, wParam, lParam);
    }

protected:
    BOOL OnInitDialog() override
    {
        // The entries have to be there before the base call, which loads choice into the list; a
        // row cannot be selected in an empty list.
        auto* list = static_cast<QListWidget*>(GetDlgItem(2301));
        for (int i = 0; i < 5; ++i)
            list->addItem(QString::number(i));
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override { DDX_LBIndex(pDX, 2301, choice); }
    void OnDblClk()
    {
        ++doubleClicks;
        // Takes the same way as the OK button, so the selected row is read into choice and DoModal
        // returns IDOK.
        OnOK();
    }
};

BEGIN_MESSAGE_MAP(ZoomLikeDialog, CDialog)
    ON_CONTROL(LBN_DBLCLK, 2301, OnDblClk)
END_MESSAGE_MAP()

}  // namespace

TEST(CDialog, ZoomTemplateIsBuiltWithItsControlsFoundByNumber)
{
    ZoomLikeDialog dlg;
    EXPECT_EQ(dlg.GetDlgItem(2301), nullptr);  // nothing before the template is built
    WhenModalShows<ZoomLikeDialog>([](ZoomLikeDialog* d) {
        auto* list = qobject_cast<QListWidget*>(d->GetDlgItem(2301));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->objectName(), QStringLiteral("2301"));
        EXPECT_EQ(LxControlId::Get(list), 2301);
        EXPECT_EQ(list->count(), 5);
        // The expected sizes are converted from template units by a builder of the same template,
        // so the check does not depend on the font's pixel size.
        LxDialogBuilder units(d->GetTemplate());
        EXPECT_EQ(list->geometry(), units.ToPixels({7, 18, 87, 113}));
        EXPECT_EQ(d->size(), units.ToPixels({0, 0, 150, 120}).size());

        auto* ok = qobject_cast<QPushButton*>(d->GetDlgItem(IDOK));
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isDefault());
        EXPECT_NE(d->GetDlgItem(IDCANCEL), nullptr);
        // The label's mnemonic moves to the list after it.
        QLabel* label = nullptr;
        for (QLabel* l : d->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("&Zoom to:"))
                label = l;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->buddy(), list);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Zoom"));
        d->EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(CDialog, OkReadsTheChoiceBackCancelKeepsTheMember)
{
    ZoomLikeDialog dlg;
    dlg.choice = 1;
    WhenModalShows<ZoomLikeDialog>([](ZoomLikeDialog* d) {
        auto* list = static_cast<QListWidget*>(d->GetDlgItem(2301));
        EXPECT_EQ(list->currentRow(), 1);  // loaded by OnInitDialog
        list->setCurrentRow(3);
        static_cast<QPushButton*>(d->GetDlgItem(IDOK))->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.choice, 3);

    // The same object runs again; Escape cancels and the member stays.
    WhenModalShows<ZoomLikeDialog>([](ZoomLikeDialog* d) {
        static_cast<QListWidget*>(d->GetDlgItem(2301))->setCurrentRow(0);
        d->reject();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.choice, 3);

    // A double click notifies the dialog, which acts as OK.
    WhenModalShows<ZoomLikeDialog>([](ZoomLikeDialog* d) {
        auto* list = static_cast<QListWidget*>(d->GetDlgItem(2301));
        list->setCurrentRow(4);
        emit list->itemDoubleClicked(list->item(4));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.choice, 4);
    EXPECT_EQ(dlg.doubleClicks, 1);
    ASSERT_NE(dlg.notifier, nullptr);
    EXPECT_EQ(dlg.notifier->GetWidget(), dlg.GetDlgItem(2301));
}

TEST(CDialog, MissingTemplateAnswersMinusOne)
{
    CDialog dlg(60001);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.Create(60001));
    EXPECT_EQ(dlg.GetDlgItem(1), nullptr);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(CDialog, EndDialogDuringInitialisationEndsWithoutShowing)
{
    struct Quick : CDialog {
        Quick() : CDialog(362) {}
        BOOL OnInitDialog() override
        {
            CDialog::OnInitDialog();
            // The dialog is ended before it is shown, so DoModal has to keep the 7 and return it
            // without the window ever appearing.
            EndDialog(7);
            return TRUE;
        }
    } dlg;
    EXPECT_EQ(dlg.DoModal(), 7);
    EXPECT_FALSE(dlg.isVisible());
}

namespace {

// The values behind the exchanged controls. Indexes start at -1, which stands for no selection, so
// a reset struct differs from a row or button that was really chosen.
struct Members {
    QString name;
    int number = 0;
    UINT count = 0;
    int check = 0;
    int radio = -1;
    int otherRadio = -1;
    int row = -1;
    int comboIndex = -1;
    QString comboText;
};

class ExchangeDialog : public CDialog {
public:
    ExchangeDialog() : CDialog(60100) {}
    Members m;
    using CDialog::CreateControls;

    // Fills the lists before the base call loads the members, since the indexes and the text need
    // entries to match. Calling it again appends the same three entries once more, so the first
    // match and indexes 0 to 2 stay valid.
    BOOL OnInitDialog() override
    {
        for (const char* s : {"Apple", "Banana", "Cherry"}) {
            static_cast<QListWidget*>(GetDlgItem(107))->addItem(QString::fromLatin1(s));
            static_cast<QComboBox*>(GetDlgItem(108))->addItem(QString::fromLatin1(s));
            static_cast<QComboBox*>(GetDlgItem(109))->addItem(QString::fromLatin1(s));
        }
        return CDialog::OnInitDialog();
    }

protected:
    // The order counts: an exchange stops at the first field that fails, and the test for
    // unreadable numbers relies on the check box coming after 102 and 103. A radio group is named
    // by its first button, and the member gets the position of the checked button within it.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 101, m.name);
        DDX_Text(pDX, 102, m.number);
        DDX_Text(pDX, 103, m.count);
        DDX_Check(pDX, 104, m.check);
        DDX_Radio(pDX, 105, m.radio);
        DDX_Radio(pDX, 110, m.otherRadio);
        DDX_LBIndex(pDX, 107, m.row);
        DDX_CBIndex(pDX, 108, m.comboIndex);
        DDX_CBString(pDX, 109, m.comboText);
    }
};

void AddExchangeTemplate(TestDialogSource& source)
{
    // A Group style starts a new radio group, so 105 and 106 form one and 110 and 111 the other;
    // the Group on the list box closes the second.
    source.AddDialog(60100, LxDialogStyle::Caption, QStringLiteral("Exchange"),
                     {{101, K::Edit, S::TabStop},
                      {102, K::Edit, S::TabStop},
                      {103, K::Edit, S::TabStop},
                      {104, K::CheckBox, S::TabStop, QStringLiteral("Tick")},
                      {105, K::RadioButton, S::Group, QStringLiteral("One")},
                      {106, K::RadioButton, 0, QStringLiteral("Two")},
                      {110, K::RadioButton, S::Group, QStringLiteral("Three")},
                      {111, K::RadioButton, 0, QStringLiteral("Four")},
                      {107, K::ListBox, S::Group},
                      {108, K::ComboBox, S::DropDownList},
                      {109, K::ComboBox, S::DropDownList}});
}

}  // namespace

TEST(CDataExchange, ValuesRoundTripThroughTheControls)
{
    TestDialogSource source;
    AddExchangeTemplate(source);
    ExchangeDialog dlg;
    ASSERT_TRUE(dlg.CreateControls());
    // The values sit at the edges: 4000000000 is beyond a signed int but fits the unsigned field,
    // 2 is the third state of a check box, and -1 leaves a group or list without a choice.
    const Members cases[] = {
        {QStringLiteral("Ab \"c\""), -42, 4000000000u, 1, 1, 0, 2, 1, QStringLiteral("Cherry")},
        {QString(), 0, 0, 2, -1, 1, -1, -1, QStringLiteral("Apple")},
    };
    for (const Members& c : cases) {
        dlg.m = c;
        dlg.OnInitDialog();
        // Wipes the members after loading the controls, so matching values can only have come back
        // from the controls.
        dlg.m = Members{};
        ASSERT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(dlg.m.name, c.name);
        EXPECT_EQ(dlg.m.number, c.number);
        EXPECT_EQ(dlg.m.count, c.count);
        EXPECT_EQ(dlg.m.check, c.check);
        EXPECT_EQ(dlg.m.radio, c.radio);
        EXPECT_EQ(dlg.m.otherRadio, c.otherRadio);
        EXPECT_EQ(dlg.m.row, c.row);
        EXPECT_EQ(dlg.m.comboIndex, c.comboIndex);
        EXPECT_EQ(dlg.m.comboText, c.comboText);
    }
    // The two radio groups are independent; within one, a click moves the choice.
    static_cast<QRadioButton*>(dlg.GetDlgItem(106))->click();
    static_cast<QRadioButton*>(dlg.GetDlgItem(105))->click();
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m.radio, 0);
    EXPECT_EQ(dlg.m.otherRadio, 1);
    // A list without an edit takes the first entry that begins with the text.
    dlg.m.comboText = QStringLiteral("ban");
    dlg.UpdateData(FALSE);
    EXPECT_EQ(static_cast<QComboBox*>(dlg.GetDlgItem(109))->currentText(), QStringLiteral("Banana"));
}

TEST(CDataExchange, UnreadableNumberFailsAndFocusesItsEdit)
{
    TestDialogSource source;
    AddExchangeTemplate(source);
    struct Case {
        int id;
        const char* text;
    };
    // A stray letter, an empty text, a value above 2147483647, a negative number for the unsigned
    // field, and 4294967296, one more than the largest 32-bit unsigned value.
    const Case cases[] = {{102, "12x"}, {102, ""}, {102, "99999999999"}, {103, "-1"}, {103, "4294967296"}};
    for (const Case& c : cases) {
        ExchangeDialog dlg;
        ASSERT_TRUE(dlg.CreateControls());
        dlg.show();
        dlg.activateWindow();
        dlg.m.check = 1;
        dlg.m.number = 5;
        dlg.UpdateData(FALSE);
        auto* edit = static_cast<QLineEdit*>(dlg.GetDlgItem(c.id));
        edit->setText(QString::fromLatin1(c.text));
        // The control now disagrees with the member, so reading it would turn check from 1 to 0.
        static_cast<QCheckBox*>(dlg.GetDlgItem(104))->setChecked(false);

        EXPECT_FALSE(dlg.UpdateData(TRUE)) << c.text;
        EXPECT_EQ(dlg.focusWidget(), edit) << c.text;
        // The exchange stopped at the failure: the check box after it was not read.
        EXPECT_EQ(dlg.m.check, 1) << c.text;
        if (c.id == 102) {
            EXPECT_EQ(dlg.m.number, 5) << c.text;
        }
    }
}

TEST(LxDialogBuilder, KindsAndStylesBecomeTheirWidgets)
{
    TestDialogSource source;
    source.AddDialog(60110, LxDialogStyle::Caption, QStringLiteral("Kinds"),
                     {{120, K::Edit, S::Number},
                      {121, K::Spin},
                      {122, K::ComboBox, S::DropDown},
                      {123, K::ComboBox, S::DropDownList},
                      {124, K::Edit, S::Hidden | S::ReadOnly},
                      {125, K::CheckBox, S::Disabled, QStringLiteral("Off")},
                      {126, K::Custom}});
    CDialog dlg(60110);
    ASSERT_TRUE(dlg.Create(60110));

    auto* number = qobject_cast<QLineEdit*>(dlg.GetDlgItem(120));
    auto* spin = qobject_cast<QSpinBox*>(dlg.GetDlgItem(121));
    ASSERT_TRUE(number && spin);
    spin->setValue(7);
    EXPECT_EQ(number->text(), QStringLiteral("7"));
    number->setText(QStringLiteral("12"));
    EXPECT_EQ(spin->value(), 12);
    // validate takes both arguments by reference, so they need to be variables. Invalid, unlike
    // Intermediate, means that the letter cannot even be typed.
    QString typed = QStringLiteral("3a");
    int at = 0;
    EXPECT_EQ(number->validator()->validate(typed, at), QValidator::Invalid);

    EXPECT_TRUE(qobject_cast<QComboBox*>(dlg.GetDlgItem(122))->isEditable());
    EXPECT_FALSE(qobject_cast<QComboBox*>(dlg.GetDlgItem(123))->isEditable());
    auto* hidden = qobject_cast<QLineEdit*>(dlg.GetDlgItem(124));
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(hidden->isReadOnly());
    EXPECT_FALSE(dlg.GetDlgItem(125)->isEnabled());
    // A child of an unshown dialog is never visible; this shows that the dialog is up and that 124
    // is hidden by its own style.
    EXPECT_TRUE(dlg.GetDlgItem(120)->isVisible());
    ASSERT_NE(dlg.GetDlgItem(126), nullptr);
}
