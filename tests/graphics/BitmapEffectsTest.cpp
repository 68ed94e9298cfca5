// The picture commands of the image object: enable rules, values, undo, the effect
// processing, and the photo dialog with its cell list.
#include "layout/ObjectTestSupport.h"
#include "resources/CnCommandIds.h"

#include "common/ModalDriver.h"
#include "common/TestStrings.h"
#include "graphics/BitmapObj.h"
#include "platform/DibHelpers.h"
#include "graphics/ImagePhotoDlg.h"
#include "graphics/PreparedImage.h"
#include "layout/undo/UndoManager.h"
#include "platform/LxSysColor.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/MultiCell.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

// The text has two parts split by a line break. The dialog test expects the title "Select Photo
// Enhance", which ends in the second part, so the two must change together.
TestStrings::Add effectsStrings{
    {CnCmd::EffectPhoto, QStringLiteral("Corrects the tones of the selected photograph\nPhoto Enhance")}};

// Records what an update handler decides, with no menu or button behind it. A handler that calls
// neither method leaves the command enabled and its radio mark off.
struct UiProbe : CCmdUI {
    void Enable(BOOL on) override
    {
        enabled = on != FALSE;
        CCmdUI::Enable(on);
    }
    void SetRadio(BOOL on) override { radio = on != FALSE; }
    bool enabled = true;
    bool radio = false;
};

// Red rises with x and green with y, up to 177 and 166, so no channel overflows. Pixel (20, 10) is
// (120, 90, 90), coloured, which the greyscale check depends on.
QByteArray Photo(int w = 40, int h = 30)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(60 + x * 3, 50 + y * 4, 90));
    return CreateDibFromBitmap(image).Bytes();
}

// All pixels have index 1, white, so inverting shows in that one colour table entry.
QByteArray OneBit()
{
    QImage image(16, 16, QImage::Format_Mono);
    image.setColor(0, qRgb(0, 0, 0));
    image.setColor(1, qRgb(255, 255, 255));
    image.fill(1);
    return CreateDibFromBitmap(image).Bytes();
}

// The event is delivered before the call returns, so a test can read the widget's new state on the
// next line.
void Mouse(QWidget* widget, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Each test works on one photo object that is already part of the document, as the commands' undo
// steps need. Commands and their enabled states go through OnCmdMsg, the way the framework routes
// them.
class BitmapEffectsTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        // Photo enhancement fills the area outside a trimmed picture with the button face colour.
        // Fixing that colour lets the test compare exact values on any desktop.
        LxSysColor::SetOverride(COLOR_BTNFACE, RGB(212, 208, 200));
        m_obj = new CBitmapObj(RECT(0, 0, 720, 540));
        // The object is handed to the document and is not deleted by the fixture.
        m_doc.AddObject(m_obj, FALSE, nullptr);
        m_obj->SetImageData(Photo());
        m_obj->UpdateOriginalData(TRUE);
    }
    void TearDown() override
    {
        // The chooser is static. Left set, it would answer in place of the dialog in later tests
        // and might point to a finished test's function.
        CBitmapObj::SetPhotoChooser(nullptr);
        LxSysColor::ClearOverrides();
        ObjectTest::TearDown();
    }
    struct UiState {
        bool enabled, radio;
    };
    // Asks for a command's state as a menu would before it opens. The object must report the
    // message as handled, or the probe would only show its starting values.
    UiState Update(UINT id)
    {
        UiProbe ui;
        ui.m_nID = id;
        EXPECT_TRUE(m_obj->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        return {ui.enabled, ui.radio};
    }
    void Command(UINT id)
    {
        m_doc.m_nChangeStep = -1;  // each routed command starts its own step
        EXPECT_TRUE(m_obj->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr));
    }
    CBitmapObj* m_obj = nullptr;
};

TEST_F(BitmapEffectsTest, EnableRules)
{
    // A case names a state, the change that brings it about and the expected answers. The last
    // column serves for the effects menu and for one effect inside it.
    struct Case {
        const char* state;
        std::function<void(CBitmapObj&)> set;
        bool brighter, darker, effects;
    };
    // The field lives only in this test, and the object holds a plain pointer to it, which is why
    // that pointer is cleared again after the loop.
    FakeMergeField field(QStringLiteral("Photo"));
    const Case cases[] = {
        {"plain", [](CBitmapObj&) {}, true, true, true},
        {"brightness 100", [](CBitmapObj& o) { o.m_nBrightness = 100; }, false, true, true},
        {"brightness 0", [](CBitmapObj& o) { o.m_nBrightness = 0; }, true, false, true},
        {"monochrome", [](CBitmapObj& o) { o.m_nEffect = CnCmd::EffectMonochrome; }, false, false, true},
        {"photo", [](CBitmapObj& o) { o.m_nEffect = CnCmd::EffectPhoto; }, false, false, true},
        {"one bit", [](CBitmapObj& o) { o.SetImageData(OneBit()); }, false, false, true},
        {"merge field", [&field](CBitmapObj& o) { o.m_pMergeField = &field; }, false, false, false},
        {"no data", [](CBitmapObj& o) { o.FreeImageData(); }, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // All cases share one object, so the picture, both values, the effect and the field are
        // reset first. Without this, the freed or 1-bit picture of one case would decide the next.
        m_obj->SetImageData(Photo());
        m_obj->m_nBrightness = m_obj->m_nContrast = 50;
        m_obj->m_nEffect = CnCmd::EffectNone;
        m_obj->m_pMergeField = nullptr;
        c.set(*m_obj);
        EXPECT_EQ(Update(CnCmd::Brighter).enabled, c.brighter);
        EXPECT_EQ(Update(CnCmd::Darker).enabled, c.darker);
        EXPECT_EQ(Update(CnCmd::ImageEffects).enabled, c.effects);
        EXPECT_EQ(Update(CnCmd::EffectGreyscale).enabled, c.effects);
    }
    m_obj->m_pMergeField = nullptr;
    // The image base disables the commands for clip art and its kind.
    CImageObj base;
    UiProbe ui;
    ui.m_nID = CnCmd::EffectGreyscale;
    // The base class does handle the message, but with the answer "disabled"; a message passed on
    // unhandled would fail here.
    EXPECT_TRUE(base.OnCmdMsg(CnCmd::EffectGreyscale, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_FALSE(ui.enabled);
}

TEST_F(BitmapEffectsTest, CommandsSetTheirValuesAsOneUndoStepEach)
{
    m_obj->m_nBrightness = 95;
    m_obj->m_bTransparent = 1;
    Command(CnCmd::Brighter);
    // 100 is the upper end of the range: one step from 95 lands on it, and the command is then
    // disabled.
    EXPECT_EQ(m_obj->m_nBrightness, 100);
    EXPECT_FALSE(Update(CnCmd::Brighter).enabled);
    // Changing the brightness also ends transparency, since the key colour no longer matches the
    // changed pixels.
    EXPECT_EQ(m_obj->m_bTransparent, 0);

    m_obj->m_bTransparent = 1;
    const int steps = m_doc.GetCurrentUndoManager()->GetStepCount();
    Command(CnCmd::EffectWatermark);
    EXPECT_EQ(m_obj->m_nEffect, CnCmd::EffectWatermark);
    // An effect brings its own values with it: the watermark replaces the brightness of 100 by 95
    // and sets the contrast to 10.
    EXPECT_EQ(m_obj->m_nBrightness, 95);
    EXPECT_EQ(m_obj->m_nContrast, 10);
    EXPECT_EQ(m_obj->m_bTransparent, 0);
    EXPECT_TRUE(Update(CnCmd::EffectWatermark).radio);
    EXPECT_FALSE(Update(CnCmd::EffectNone).radio);
    EXPECT_EQ(m_doc.GetCurrentUndoManager()->GetStepCount(), steps + 1);
    Command(CnCmd::EffectNone);
    // Removing the effect goes to the neutral 50 and 50, not back to the 100 that was set before
    // the watermark. Only undo brings earlier values back.
    EXPECT_EQ(m_obj->m_nBrightness, 50);
    EXPECT_EQ(m_obj->m_nContrast, 50);
    EXPECT_EQ(m_doc.GetCurrentUndoManager()->GetStepCount(), steps + 2);

    // Undo brings back the watermark (the undone object is a copy put in its place).
    m_doc.OnEditUndo();
    // The object is looked up in the page's list again, because m_obj no longer stands for the one
    // on the page after an undo.
    auto* restored = dynamic_cast<CBitmapObj*>(m_doc.GetCurrentPageObjList()->GetAt(0));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->m_nEffect, CnCmd::EffectWatermark);
    EXPECT_EQ(restored->m_nBrightness, 95);
}

TEST_F(BitmapEffectsTest, OneBitPicturesTakeOnlyNoneAndInvert)
{
    m_obj->SetImageData(OneBit());
    m_obj->m_nBrightness = 70;
    // The call answers 1 although greyscale is not taken over: the effect becomes none and the
    // brightness stays at 70. The return value alone does not tell which effect was set.
    EXPECT_EQ(m_obj->ApplyEffect(CnCmd::EffectGreyscale), 1);
    EXPECT_EQ(m_obj->m_nEffect, CnCmd::EffectNone);
    EXPECT_EQ(m_obj->m_nBrightness, 70);
    EXPECT_EQ(m_obj->OnBrightnessContrast(CnCmd::Brighter), 0);
    EXPECT_EQ(m_obj->ApplyEffect(CnCmd::EffectInvert), 1);
    EXPECT_EQ(m_obj->m_nEffect, CnCmd::EffectInvert);
    // Invert is accepted and puts the brightness back to neutral, from 70 to 50.
    EXPECT_EQ(m_obj->m_nBrightness, 50);
    // Applying an effect sets the fields; the changed picture is asked for here before the cache
    // is read.
    m_obj->EnsureEffectCache();
    const LxPackedDib inverted(m_obj->m_effectCache);
    const auto layout = inverted.Check();
    ASSERT_TRUE(layout);
    EXPECT_EQ(inverted.ColorAt(*layout, 1), (RGBQUAD{0, 0, 0, 0}));  // white became black
    m_obj->FreeImageData();
    // With no picture there is nothing to apply to, and the answer is 0.
    EXPECT_EQ(m_obj->ApplyEffect(CnCmd::EffectInvert), 0);
}

TEST_F(BitmapEffectsTest, TrimmedPhotoEnhanceChangesOnlyTheSourceRectangle)
{
    // The chooser takes the dialog's place and returns the index of the picked variant, here 2, so
    // no window opens.
    CBitmapObj::SetPhotoChooser([](CBitmapObj*) { return 2; });
    m_obj->m_bTrimming = 1;
    m_obj->m_rcSource = RECT(10, 8, 30, 20);
    EXPECT_EQ(m_obj->ApplyEffect(CnCmd::EffectPhoto), 1);
    EXPECT_EQ(m_obj->m_nPhotoIndex, 2);
    m_obj->EnsureEffectCache();
    const QImage before = CPreparedImage::FromDib(m_obj->m_imageData);
    const QImage after = CPreparedImage::FromDib(m_obj->m_effectCache);
    ASSERT_EQ(after.size(), before.size());
    // The source rectangle covers x 10 to 29 and y 8 to 19. One pixel more on each side gives x 9
    // to 30 and y 7 to 20, thus 22 x 14.
    const QRect region(9, 7, 22, 14);  // the source rectangle and one pixel around it
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            // The cache keeps the full picture size. Outside the region it must be the plain
            // button face colour; inside, pixels are only counted, since the border may or may not
            // change.
            if (!region.contains(x, y))
                ASSERT_EQ(after.pixel(x, y), qRgb(212, 208, 200)) << x << "," << y;
            else
                changed += after.pixel(x, y) != before.pixel(x, y);
        }
    EXPECT_GT(changed, 0);
    // Cancelling the chooser changes nothing.
    CBitmapObj::SetPhotoChooser([](CBitmapObj*) { return CImagePhotoDlg::Cancelled; });
    // The effect is set to none first, so that a cancelled choice which still applied the photo
    // effect would be noticed.
    m_obj->m_nEffect = CnCmd::EffectNone;
    EXPECT_EQ(m_obj->ApplyEffect(CnCmd::EffectPhoto), 0);
    EXPECT_EQ(m_obj->m_nEffect, CnCmd::EffectNone);
    EXPECT_EQ(m_obj->m_nPhotoIndex, 2);
}

TEST_F(BitmapEffectsTest, EffectProcessingFollowsTheSettings)
{
    // Neutral settings make no cache; grey and watermark do.
    m_obj->EnsureEffectCache();
    // At brightness and contrast 50 with no effect, the original can be drawn as it is, and an
    // empty cache says so.
    EXPECT_TRUE(m_obj->m_effectCache.isEmpty());
    m_obj->m_nEffect = CnCmd::EffectGreyscale;
    m_obj->EnsureEffectCache();
    const QImage grey = CPreparedImage::FromDib(m_obj->m_effectCache);
    ASSERT_FALSE(grey.isNull());
    EXPECT_EQ(qRed(grey.pixel(20, 10)), qBlue(grey.pixel(20, 10)));
    // The effect is assigned directly here and not through ApplyEffect, so the test itself drops
    // the greyscale result before asking for the next one.
    m_obj->m_effectCache.clear();
    m_obj->m_nEffect = CnCmd::EffectMonochrome;
    m_obj->EnsureEffectCache();
    const auto info = GetDibInfoHeader(LxPackedDib(m_obj->m_effectCache));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->biBitCount, 1);
    // A metafile passes unchanged.
    const QByteArray metafile("\x01\x00\x00\x00", 4);
    // The monochrome effect is still set, so equal bytes show that metafile data is passed through
    // and not that there was nothing to do.
    EXPECT_EQ(m_obj->ApplyEffectToDib(metafile), metafile);
}

// No chooser is set in these tests, so ApplyEffect opens the real dialog.
class PhotoDialogTest : public BitmapEffectsTest {};

TEST_F(PhotoDialogTest, CellSixIsChosenByOkAndByDoubleClick)
{
    for (bool doubleClick : {false, true}) {
        m_obj->m_nEffect = CnCmd::EffectNone;
        m_obj->m_nPhotoIndex = 4;
        // The function has to be registered before ApplyEffect, which does not return until the
        // dialog closes; it runs while the dialog is open.
        WhenModalShows<CImagePhotoDlg>([doubleClick](CImagePhotoDlg* dlg) {
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Select Photo Enhance"));
            CMultiCell* list = dlg->GetCellList();
            ASSERT_TRUE(list);
            // The list opens on the object's current variant. Its nine cells form three rows of
            // three, so index 6 is row 2, column 0, counted from zero.
            EXPECT_EQ(list->GetCurSel(), 4);
            EXPECT_EQ(list->GetCount(), 9);
            const RECT cell = list->GetCellRect();
            // Cell 6: first column of the third row.
            const QPoint at(cell.Width() / 2, 2 * cell.Height() + cell.Height() / 2);
            Mouse(list, QEvent::MouseButtonPress, at);
            // A single press only moves the selection; the dialog stays open until OK or a double
            // click.
            EXPECT_EQ(list->GetCurSel(), 6);
            // Every cell draws a preview into its middle.
            const QImage copy = list->RenderCopy();
            ASSERT_FALSE(copy.isNull());
            const COLORREF window = GetSysColor(COLOR_WINDOW);
            // A sixth of the width and height is the middle of the first of three columns and
            // rows, so this samples cell 0. The system colour is rebuilt by channel because
            // COLORREF and QRgb order them differently.
            EXPECT_NE(copy.pixel(copy.width() / 6, copy.height() / 6),
                      qRgb(GetRValue(window), GetGValue(window), GetBValue(window)));
            if (doubleClick)
                Mouse(list, QEvent::MouseButtonDblClick, at);
            else
                dlg->OnOK();
        });
        EXPECT_EQ(m_obj->ApplyEffect(CnCmd::EffectPhoto), 1);
        EXPECT_EQ(m_obj->m_nPhotoIndex, 6);
        EXPECT_EQ(m_obj->m_nEffect, CnCmd::EffectPhoto);
    }
}

TEST_F(PhotoDialogTest, CancelKeepsEverything)
{
    m_obj->m_nEffect = CnCmd::EffectSepia;
    m_obj->m_nPhotoIndex = 3;
    WhenModalShows<CImagePhotoDlg>([](CImagePhotoDlg* dlg) {
        // The selection is moved first, so that a dialog writing its choice back on cancel would
        // change the index from 3 to 7.
        dlg->GetCellList()->SetCurSel(7);
        dlg->reject();
    });
    // The answer 0 tells the caller that nothing was applied; the earlier sepia effect and its
    // index stay.
    EXPECT_EQ(m_obj->ApplyEffect(CnCmd::EffectPhoto), 0);
    EXPECT_EQ(m_obj->m_nEffect, CnCmd::EffectSepia);
    EXPECT_EQ(m_obj->m_nPhotoIndex, 3);
}

}  // namespace
