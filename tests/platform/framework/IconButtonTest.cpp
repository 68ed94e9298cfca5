/*
 * Checks a button that replaces a dialog's template control and paints its own face, image and
 * caption. The fixture supplies a two-image list and a host window; a test places ordinary Qt
 * controls on the host with an id and style, then lets a CIconButton take over that id. Drawing is
 * compared with golden images or caught by a recording subclass, while state is checked through
 * clicks, the commands the host hears and dialog data exchange. The last test binds a whole table
 * of buttons from a bitmap resource, which needs a replaced resource source while it runs.
 */
#include "common/GoldenImage.h"
#include "platform/LxControlId.h"
#include "platform/LxImageList.h"
#include "resources/LxResourceAbi.h"
#include "platform/LxResources.h"
#include "platform/framework/IconButton.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/IconButtonSet.h"
#include "platform/framework/Wnd.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Magenta has equal red and blue parts, so the value reads the same in COLORREF and in Qt's byte
// order and matches the strip's background.
constexpr COLORREF kMask = 0xFF00FF;

// Two 16 x 16 images on the mask colour: a red square with a black frame, a blue disc.
QImage ButtonStrip()
{
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    QPainter p(&strip);
    p.fillRect(QRect(2, 2, 12, 12), Qt::red);
    p.setPen(Qt::black);
    // A one-pixel pen draws a rectangle one larger than its size, so 11 x 11 here covers the edge
    // pixels of the 12 x 12 square instead of lying outside it.
    p.drawRect(QRect(2, 2, 11, 11));
    p.setBrush(Qt::blue);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(18, 2, 12, 12));
    return strip;
}

// Stands in for the dialog: it notes the id of each command sent to it and still passes the
// message on to the base class.
class Host : public QWidget, public CWnd {
public:
    Host() : CWnd(this) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            commands.push_back(UINT(LOWORD(wParam)));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> commands;
};

// Gives a Qt control what a dialog template would: an id, a style and a place. The style is kept
// as a property because a QWidget has no Windows style bits, and it must be set before a button
// takes the control over.
QWidget* AddControl(QWidget* host, QWidget* control, int id, const QRect& at, uint style = 0)
{
    LxControlId::Set(control, id);
    control->setProperty("lxControlStyle", style);
    control->setGeometry(at);
    return control;
}

QImage Render(QWidget& w)
{
    QImage image(w.size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the button need not paint all of its rectangle, so
    // the ground is made white first.
    image.fill(Qt::white);
    w.render(&image);
    return image;
}

class IconButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(list.Create(16, 16));
        ASSERT_EQ(list.Add(ButtonStrip(), kMask), 0);
        host.resize(300, 200);
        QFont font(QStringLiteral("DejaVu Sans"));
        // A named font with its size in pixels keeps the captions in the golden images independent
        // of the screen's resolution and the desktop's default font.
        font.setPixelSize(11);
        host.setFont(font);
    }

    // A button of the host made from a template control, as dialogs make them.
    CIconButton* Make(QWidget* original, int id, WORD face, int image = 0)
    {
        // Takes over the control that already has this id on the host, so AddControl must have run
        // first.
        auto* button = new CIconButton;
        EXPECT_TRUE(button->SubclassDlgItem(UINT(id), &host));
        button->m_wFace = face;
        button->SetImage(&list, image);
        return button;
    }

    LxImageList list;
    Host host;
};

// Each face in the four looks, side by side: normal, hovered, checked, disabled.
TEST_F(IconButtonTest, FacesMatchTheirGoldens)
{
    struct Face {
        WORD bits;
        const char* name;
    };
    const Face faces[] = {
        {CIconButton::FaceCaption, "IconButtonClassic"},
        {CIconButton::FaceCaption | CIconButton::FaceGradientOutline, "IconButtonGradientOutline"},
        {CIconButton::FaceCaption | CIconButton::FaceGradient, "IconButtonGradient"},
        {CIconButton::FaceGradientOutline | CIconButton::FaceEllipse, "IconButtonRound"},
        {CIconButton::FaceCaption | CIconButton::FaceSilver, "IconButtonSilver"},
    };
    for (const Face& face : faces) {
        QImage sheet(4 * 72, 28, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        for (int look = 0; look < 4; ++look) {
            auto* check = new QCheckBox(QStringLiteral("&Print"), &host);
            AddControl(&host, check, 100 + look, QRect(0, 0, 72, 28));
            CIconButton* button = Make(check, 100 + look, face.bits);
            // Set directly, as no mouse is involved; the four looks differ in one property each
            // and look 0 has none.
            button->m_bHover = look == 1;
            button->SetCheck(look == 2 ? 1 : 0);
            button->setEnabled(look != 3);
            p.drawImage(72 * look, 0, Render(*button));
            // Ids 100 to 103 are used again for the next face, so the old button has to be off the
            // host by then.
            delete button;
        }
        // Painting must be finished before the sheet is compared.
        p.end();
        EXPECT_TRUE(GoldenImage::Matches(sheet, QStringLiteral(CARDENO_TEST_DATA), QString::fromLatin1(face.name)));
    }
}

// Notes where the icon and the caption would be drawn and how often, leaving the layout code to
// run unchanged without painting them.
class RecordingButton : public CIconButton {
public:
    void DrawIcon(QPainter&, const LxRect& at, UINT) override { icon = at; ++icons; }
    void DrawText(QPainter&, const LxRect& at, const QString&, UINT) override { text = at; ++texts; }
    LxRect icon, text;
    int icons = 0, texts = 0;
};

TEST_F(IconButtonTest, CaptionAlignmentPlacesTheImage)
{
    struct Case {
        DWORD style;
        WORD face;
        LxRect icon;
        LxRect text;
    };
    // A 60 x 40 button with the classic face: the caption part is the client less 2 a side.
    const Case cases[] = {
        {BS_PUSHBUTTON, CIconButton::FaceCaption, {7, 12, 23, 28}, {28, 2, 58, 38}},
        {BS_PUSHBUTTON | BS_BOTTOM, CIconButton::FaceCaption, {22, 3, 38, 19}, {2, 20, 58, 38}},
        {BS_PUSHBUTTON | BS_TOP, CIconButton::FaceCaption, {22, 21, 38, 37}, {2, 2, 58, 20}},
        {BS_PUSHBUTTON | BS_TOP, 0, {22, 12, 38, 28}, {}},  // no caption: centred
    };
    // The style places the caption, so the image goes to the other side. In the first row the
    // image is centred in height, (40 - 16) / 2 = 12, and has 5 on either side: 2 + 5 = 7 and 23 +
    // 5 = 28. With BS_BOTTOM it is centred in width, (60 - 16) / 2 = 22, and the caption starts at
    // 20, one below the image's end at 19.
    for (const Case& c : cases) {
        RecordingButton button;
        button.setText(QStringLiteral("OK"));
        button.resize(60, 40);
        // Called by hand because these buttons take over no template control that would supply the
        // style.
        button.PreSubclassWindow(c.style);
        button.m_wFace = c.face;
        button.SetImage(&list, 1);
        QImage image(60, 40, QImage::Format_RGB32);
        QPainter p(&image);
        button.DrawItem(p, LxRect(0, 0, 60, 40), 0);
        EXPECT_EQ(button.icon, c.icon) << c.style << " " << c.face;
        EXPECT_EQ(button.text, c.text) << c.style << " " << c.face;
    }
    // Without an image only the caption is drawn.
    RecordingButton bare;
    bare.setText(QStringLiteral("OK"));
    bare.m_wFace = CIconButton::FaceCaption;
    bare.SetImage(&list, 0);
    // An index of -1 takes the image set on the line before away again.
    bare.SetImage(&list, -1);
    QImage image(60, 40, QImage::Format_RGB32);
    QPainter p(&image);
    bare.DrawItem(p, LxRect(0, 0, 60, 40), 0);
    EXPECT_EQ(bare.icons, 0);
    EXPECT_EQ(bare.texts, 1);
    EXPECT_FALSE(bare.m_bHasImage);
}

TEST_F(IconButtonTest, RadioClickUnchecksItsGroupUpToTheFirstOtherControl)
{
    using namespace LxControlStyle;
    // Radios 1-4 form a group (1 starts it); a check box ends the walk before radio 6.
    auto* r1 = new QRadioButton(&host);
    AddControl(&host, r1, 1, QRect(0, 0, 40, 20), Group);
    auto* r2 = new QRadioButton(&host);
    AddControl(&host, r2, 2, QRect(0, 20, 40, 20));
    auto* r3 = new QRadioButton(&host);
    AddControl(&host, r3, 3, QRect(0, 40, 40, 20));
    auto* r4 = new QRadioButton(&host);
    AddControl(&host, r4, 4, QRect(0, 60, 40, 20));
    AddControl(&host, new QCheckBox(&host), 5, QRect(0, 80, 40, 20));
    auto* r6 = new QRadioButton(&host);
    AddControl(&host, r6, 6, QRect(0, 100, 40, 20));
    // As the dialog builder makes them: exclusive through their group, not by themselves.
    for (QRadioButton* r : {r1, r2, r3, r4, r6})
        r->setAutoExclusive(false);
    // Radios 1 and 6 are both checked, which works because Qt's own exclusion is off. Whatever
    // gets unchecked from here on is the icon button's doing.
    r1->setChecked(true);
    r6->setChecked(true);

    // Radios 2 to 4 become icon buttons while 1 stays a plain one, so the walk has to deal with a
    // mixed group.
    CIconButton* b2 = Make(r2, 2, 0);
    CIconButton* b3 = Make(r3, 3, 0);
    CIconButton* b4 = Make(r4, 4, 0, 1);
    b4->SetCheck(1);
    EXPECT_FALSE(r1->isChecked()) << "checking a radio unchecks the group backwards";
    EXPECT_EQ(b2->GetCheck() + b3->GetCheck(), 0);

    b2->SetCheck(1);
    // Radio 3 has members on both sides: 2 is checked before it and must be cleared by the
    // backward walk, while 4 must stay clear.
    b3->click();
    EXPECT_EQ(b3->GetCheck(), 1);
    EXPECT_EQ(b2->GetCheck(), 0);
    EXPECT_EQ(b4->GetCheck(), 0);
    // The tab stop moves with the check mark, so the Tab key enters the group at the chosen radio.
    EXPECT_TRUE(b3->GetStyle() & WS_TABSTOP);
    EXPECT_FALSE(b4->GetStyle() & WS_TABSTOP);
    EXPECT_TRUE(r6->isChecked()) << "the walk stops at the check box";
    // One command for three changes of state: SetCheck is silent, and a click notifies the host.
    EXPECT_EQ(host.commands, std::vector<UINT>{3}) << "the dialog hears the click";

    // The template's place, id and stacking are kept.
    EXPECT_EQ(b3->geometry(), QRect(0, 40, 40, 20));
    EXPECT_EQ(LxControlId::Find(&host, 3), b3);
    EXPECT_EQ(b3->OnGetDlgCode(), DLGC_RADIOBUTTON);
}

TEST_F(IconButtonTest, CheckBoxesToggleAndPushButtonsKeepNoState)
{
    auto* check = new QCheckBox(&host);
    AddControl(&host, check, 7, QRect(0, 0, 40, 20));
    check->setChecked(true);
    auto* push = new QPushButton(&host);
    AddControl(&host, push, 8, QRect(0, 20, 40, 20));
    // Set before the button takes over, since the default state read back below comes from this
    // control.
    push->setDefault(true);
    CIconButton* c = Make(check, 7, 0);
    CIconButton* b = Make(push, 8, 0);
    EXPECT_EQ(c->GetCheck(), 1) << "the template's state is kept";
    c->click();
    EXPECT_EQ(c->GetCheck(), 0);
    c->click();
    EXPECT_EQ(c->GetCheck(), 1);
    b->click();
    EXPECT_EQ(b->GetCheck(), 0);
    EXPECT_EQ(b->OnGetDlgCode(), DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(c->OnGetDlgCode(), DLGC_BUTTON);
    // Two clicks on the check box and one on the push button; the push button reports its click
    // although it keeps no state.
    EXPECT_EQ(host.commands, (std::vector<UINT>{7, 7, 8}));
}

TEST_F(IconButtonTest, DataExchangeReadsAndSetsIconButtons)
{
    using namespace LxControlStyle;
    auto* check = new QCheckBox(&host);
    AddControl(&host, check, 30, QRect(0, 0, 40, 20));
    QRadioButton* radios[3];
    for (int i = 0; i < 3; ++i) {
        radios[i] = new QRadioButton(&host);
        radios[i]->setAutoExclusive(false);
        AddControl(&host, radios[i], 31 + i, QRect(0, 20 * (i + 1), 40, 20), i == 0 ? Group : 0);
    }
    // Its Group style starts a new group, which ends the run of radios after id 33.
    AddControl(&host, new QPushButton(&host), 34, QRect(0, 80, 40, 20), Group);
    CIconButton* c = Make(check, 30, 0);
    CIconButton* b1 = Make(radios[0], 31, 0);
    CIconButton* b2 = Make(radios[1], 32, 0);
    QRadioButton* plain = radios[2];  // the third stays a plain radio button

    int on = 1, choice = 2;
    // FALSE copies from the variables to the controls, TRUE below the other way round.
    CDataExchange load(&host, FALSE);
    DDX_Check(&load, 30, on);
    DDX_Radio(&load, 31, choice);
    EXPECT_EQ(c->GetCheck(), 1);
    // The radio value is a zero-based place in the group, so 2 means id 33, the plain radio; the
    // value 1 further down moves the mark to id 32.
    EXPECT_TRUE(plain->isChecked());
    EXPECT_EQ(b1->GetCheck() + b2->GetCheck(), 0);
    choice = 1;
    DDX_Radio(&load, 31, choice);
    EXPECT_EQ(b2->GetCheck(), 1);
    EXPECT_FALSE(plain->isChecked());

    b1->click();
    c->click();
    CDataExchange save(&host, TRUE);
    // Values no control can yield, so the zeros expected below must have been written by the
    // exchange.
    on = -5;
    choice = -5;
    DDX_Check(&save, 30, on);
    DDX_Radio(&save, 31, choice);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(choice, 0);
}

// A resource library with one bitmap: the test strip.
class StripSource : public LxResourceSource {
public:
    bool String(UINT, QString*) const override { return false; }
    QImage Bitmap(UINT id) const override
    {
        // Other ids give a null image, the way a missing bitmap looks to the caller.
        if (id != 534)
            return QImage();
        QImage strip = ButtonStrip();
        strip.fill(QColor(192, 192, 192));  // the transparent grey of bitmaps
        QPainter(&strip).drawImage(0, 0, ButtonStrip());
        return strip;
    }
};

TEST_F(IconButtonTest, SetBindsTheControlsTheDialogHas)
{
    StripSource source;
    const LxResourceSource* previous = LxResources::SetSource(&source);
    AddControl(&host, new QPushButton(QStringLiteral("A"), &host), 20, QRect(10, 10, 50, 30));
    AddControl(&host, new QPushButton(QStringLiteral("B"), &host), 21, QRect(70, 10, 50, 30));
    auto* photo = new QLabel(&host);
    AddControl(&host, photo, 5227, QRect(0, 50, 16, 16));

    // Each entry holds a control id, an image index and a face. No control has id 99, which leaves
    // a gap in the middle of the table.
    const CIconButtonSet::Entry table[] = {{20, 1, 0x03}, {99, 0, 0}, {21, 0, 0x10}};
    CIconButtonSet missing;
    // The bitmap is looked up before the controls are touched, so a failed call leaves the dialog
    // as it was.
    EXPECT_FALSE(missing.Create(&host, table, 3, 777, 2));
    EXPECT_TRUE(qobject_cast<QPushButton*>(LxControlId::Find(&host, 20))) << "nothing bound without the bitmap";

    {
        CIconButtonSet set;
        ASSERT_TRUE(set.Create(&host, table, 3, 534, 2));
        ASSERT_EQ(set.GetImageList()->GetImageCount(), 2);
        CIconButton* a = set.GetButton(0);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(LxControlId::Find(&host, 20), a);
        EXPECT_EQ(a->text(), QStringLiteral("A"));
        EXPECT_EQ(a->geometry(), QRect(10, 10, 50, 30));
        EXPECT_EQ(a->m_wFace, 0x03);
        EXPECT_EQ(a->m_nImage, 1);
        EXPECT_EQ(a->m_sizeImage, (LxSize{16, 16}));
        // The missing control keeps its place as null, so an index into the set stays an index
        // into the table.
        EXPECT_EQ(set.GetButton(1), nullptr);
        EXPECT_EQ(set.GetButton(2)->m_wFace, 0x10);

        set.SetStaticIcons(&host);
        ASSERT_FALSE(photo->pixmap().isNull());
        // The point 4, 4 lies inside the disc of the second image; the first image would show red
        // there.
        EXPECT_EQ(photo->pixmap().toImage().pixelColor(4, 4), QColor(Qt::blue)) << "icon 1 on static 5227";
    }
    // The scope above ended the set's life. Its buttons had replaced the template controls, so
    // nothing with id 20 is left on the host.
    EXPECT_EQ(LxControlId::Find(&host, 20), nullptr) << "the set's buttons go with it";
    LxResources::SetSource(previous);
}

}  // namespace
