// The layout view's sheet and media messages on the tape printer fixture: sheet changes in one
// undo step, themes made for one media, the objects kept on the label, colours reported by
// the printer, and input-method compositions.
#include "ThemeTestSupport.h"
#include "resources/CnCommandIds.h"
#include "resources/CnMessageIds.h"

#include "layout/BkgrTheme.h"
#include "layout/Cutline.h"
#include "layout/LxView.h"
#include "layout/LxDocShell.h"
#include "layout/MediaDetect.h"
#include "layout/UserProfile.h"
#include "layout/undo/UndoBufSheet.h"
#include "layout/undo/UndoList.h"
#include "layout/undo/UndoManager.h"
#include "platform/LxBkgrThemeLibrary.h"
#include "printer/ModelInfo.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QTemporaryDir>

#include <utility>

namespace {

// Sent with SheetChange, the first constant says that the other parameter is a media id; the
// second is such an id, and ends up in the sheet's format.
constexpr WPARAM kMediaCode = 128;
constexpr WORD kTwelveMm = 259;
constexpr int kThemeForOneMedia = 11, kPlainTheme = 12;

// A monitor whose last answer carried tape and ink colours.
class ColourMonitor : public LxMediaQuery {
public:
    bool IsAvailable() const override { return true; }
    DWORD QueryMedia(CLXPrinter*, BOOL) override { return 0; }
    BYTE GetMediaKind() const override { return 0; }
    // Answers from plain members, so a test can alter the report between two messages. It returns
    // true even with a nonzero status, which leaves it to the receiver to look at the status.
    bool GetLastColors(COLORREF& t, COLORREF& i, int& s) const override
    {
        t = tape;
        i = ink;
        s = status;
        return true;
    }
    COLORREF tape = RGB(255, 255, 0), ink = RGB(0, 0, 255);
    int status = 0;
};

// A view that counts the caret hidings.
class CaretView : public CLxView {
public:
    // Counts without calling the base class, so each call adds exactly one.
    void HideCaret() override { ++hidden; }
    int hidden = 0;
};

// Joins a view to the tape printer document, and afterwards puts back the process-wide state the
// tests change: the AutoResize preference, the installed shell and the media query.
class LxViewMediaTest : public ThemedTapePageTest {
protected:
    void SetUp() override
    {
        // The sheet and document used below belong to the base fixture, so its set-up runs first.
        ThemedTapePageTest::SetUp();
        sheet->autoLength = 0;
        doc->AddView(&view);
        // Keeps the user's value for TearDown and turns refitting off; a test that wants it sets 1
        // itself.
        m_autoResize = std::exchange(GetUserProfile().AutoResize, 0);
    }
    void TearDown() override
    {
        GetUserProfile().AutoResize = m_autoResize;
        // Only a test that installed m_shell has a previous shell to put back; in the others
        // m_previousShell is still null and must not be installed. m_shell goes away with the
        // fixture, so it cannot stay current.
        if (&LxDocShell::Instance() == &m_shell)
            LxDocShell::Install(m_previousShell);
        // The query is a local of the test body and no longer exists here, so the static pointer
        // to it is dropped.
        CMediaDetect::SetMediaQuery(nullptr);
        doc->RemoveView(&view);
        ThemedTapePageTest::TearDown();
    }
    // Asks the document anew on each call, so a rectangle taken before a media change can be
    // compared with one taken after it.
    RECT Label()
    {
        RECT label;
        doc->GetSheetRects(nullptr, &label, TRUE);
        return label;
    }
    CUndoManager* Undo() { return doc->GetCurrentUndoManager(); }

    CLxView view;
    int32_t m_autoResize = 0;
    // The main frame's colour-follow switch, as the application's shell gives it.
    struct FollowingShell : LxDocShell {
        DWORD follow = 0;
        // Reads the member on each call, so a test can flip the switch while the shell is
        // installed.
        DWORD GetColourFollow() override { return follow; }
    } m_shell;
    LxDocShell* m_previousShell = nullptr;
};

TEST_F(LxViewMediaTest, RefusedOrEmptyChangesLeaveNoStep)
{
    const DWORD own = sheet->format;
    // An accepted media change clears this theme in the sheet and in the shared settings, so both
    // are set here to show that a refused one touches neither.
    sheet->backgroundTheme = kThemeForOneMedia;
    CLayoutSheet::GetSettings().bkgrTheme = kThemeForOneMedia;
    const RECT label = Label();
    // The sheet's own media, a media the printer does not know, an unknown attribute.
    for (const auto& [code, value] : {std::pair{kMediaCode, LPARAM(own)}, std::pair{kMediaCode, LPARAM(0x7777)},
                                      std::pair{WPARAM(3), LPARAM(5)}}) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(view.SendMessage(CnMsg::SheetChange, code, value));
        EXPECT_EQ(Undo()->GetStepCount(), 0);
        EXPECT_EQ(sheet->format, own);
        EXPECT_EQ(Label(), label);
        EXPECT_EQ(sheet->backgroundTheme, kThemeForOneMedia);
        EXPECT_EQ(CLayoutSheet::GetSettings().bkgrTheme, kThemeForOneMedia);
    }
}

TEST_F(LxViewMediaTest, NewMediaIsOneStepThatMovesTheObjectsWithTheLabelCorner)
{
    const DWORD own = sheet->format;
    // The sheet's own media would be refused as no change, so the fixture has to start on a
    // different one.
    ASSERT_NE(own, kTwelveMm);
    sheet->backgroundTheme = kThemeForOneMedia;
    CLayoutSheet::GetSettings().bkgrTheme = kThemeForOneMedia;
    const RECT before = Label();
    auto* obj = new CLxObj(RECT(before.left + 10, before.top + 10, before.left + 60, before.top + 40));
    // FALSE adds the object without an undo step; the single step counted later is the sheet
    // change alone.
    doc->AddObject(obj, FALSE);
    const RECT objBefore = obj->m_rect;
    CCutline* cutline = doc->GetCurrentCutline();
    cutline->cuts = {1};
    // Cleared so that IsModified below answers for the media change, which raises m_bSheetChanged
    // but not the modified flag.
    doc->SetModifiedFlag(FALSE);

    EXPECT_TRUE(view.SendMessage(CnMsg::SheetChange, kMediaCode, kTwelveMm));
    EXPECT_EQ(sheet->format, kTwelveMm);
    EXPECT_EQ(sheet->backgroundTheme, 0) << "a theme made for one media goes";
    EXPECT_EQ(CLayoutSheet::GetSettings().bkgrTheme, 0);
    EXPECT_TRUE(cutline->cuts.empty()) << "the cut line is rebuilt";
    EXPECT_TRUE(doc->m_bSheetChanged);
    EXPECT_FALSE(doc->IsModified());
    const RECT after = Label();
    // The object keeps its size and its distance from the label's top left corner: placed 10 units
    // in and 10 down, it must be 10 in and 10 down from the new corner.
    const LONG dx = after.left - before.left, dy = after.top - before.top;
    ASSERT_TRUE(dx || dy) << "the fixture's tapes place the label differently";
    EXPECT_EQ(obj->m_rect, RECT(objBefore.left + dx, objBefore.top + dy, objBefore.right + dx, objBefore.bottom + dy));

    ASSERT_EQ(Undo()->GetStepCount(), 1);
    const CUndoList* step = Undo()->GetNewestStep();
    EXPECT_EQ(step->tag, UINT(LxUndoTag::SheetChange));
    ASSERT_FALSE(step->records.empty());
    EXPECT_NE(dynamic_cast<const CUndoBufSheet*>(step->records.front().get()), nullptr);
    EXPECT_EQ(step->records.front()->kind, LxUndo::Changed);
    Undo()->Undo();
    EXPECT_EQ(sheet->format, own);
    // Fetched from the page again, so the check does not depend on undo keeping the same instance.
    EXPECT_EQ(doc->GetCurrentPageObjList()->GetHead()->m_rect, objBefore);

    // A theme that suits any media stays.
    sheet->backgroundTheme = kPlainTheme;
    EXPECT_TRUE(view.SendMessage(CnMsg::SheetChange, kMediaCode, kTwelveMm));
    EXPECT_EQ(sheet->backgroundTheme, kPlainTheme);
}

TEST_F(LxViewMediaTest, TheSheetOfThePrinterSetUpIsTakenWholeInOneStep)
{
    const DWORD own = sheet->format;
    CLayoutSheet chosen;
    // The media is changed on a copy; the document's sheet still has the old one when the message
    // arrives, which leaves a difference to record.
    chosen.CopyFrom(*sheet);
    chosen.SyncWithPrinter(chosen.SetAttribute(LxSheetAttr::Media, kTwelveMm, TRUE, nullptr));
    ASSERT_EQ(chosen.format, kTwelveMm);
    // Here the parameter is the address of a local sheet. That works because SendMessage returns
    // only after the message has been handled.
    EXPECT_TRUE(view.SendMessage(CnMsg::SheetChange, LxSheetChangeMessage::WholeSheet, LPARAM(&chosen)));
    EXPECT_EQ(sheet->format, kTwelveMm);
    EXPECT_EQ(sheet->width, chosen.width);
    ASSERT_EQ(Undo()->GetStepCount(), 1);
    EXPECT_EQ(Undo()->GetNewestStep()->tag, UINT(LxUndoTag::SheetChange));
    Undo()->Undo();
    EXPECT_EQ(sheet->format, own);
}

TEST_F(LxViewMediaTest, AutoResizeRefitsTheObjectsInsteadOfMovingThem)
{
    GetUserProfile().AutoResize = 1;
    const RECT before = Label();
    // Across the whole of the wider tape's label: it no longer fits on 12 mm.
    auto* obj = new CLxObj(before);
    doc->AddObject(obj, FALSE);
    EXPECT_TRUE(view.SendMessage(CnMsg::SheetChange, kMediaCode, kTwelveMm));
    const RECT after = Label();
    // Without a lower label there would be nothing to refit, and the checks below would prove
    // nothing.
    ASSERT_LT(after.Height(), before.Height());
    EXPECT_EQ(obj->m_rect.Height(), after.Height());
    EXPECT_EQ(obj->m_rect.top, after.top);
    // The sheet's step, then the refit's.
    ASSERT_EQ(Undo()->GetStepCount(), 2);
    // As the newest step, the refit is the first to be undone, before the sheet change beneath it.
    EXPECT_EQ(Undo()->GetNewestStep()->tag, UINT(LxUndoTag::Refit));
}

// Colours are taken only while three conditions hold: the shell's switch is on, the monitor's
// status is 0 and the model has ReportsColors. The test sets up all three, then breaks them one by
// one.
TEST_F(LxViewMediaTest, ReportedColoursFollowOnlyWhenAskedFor)
{
    ColourMonitor monitor;
    CMediaDetect::SetMediaQuery(&monitor);
    sheet->printer->m_modelInfo.modelFlags |= LxModel::ReportsColors;
    // A reference, so later assignments reach the installed shell.
    DWORD& follow = m_shell.follow;
    follow = 1;
    m_previousShell = LxDocShell::Install(&m_shell);
    const COLORREF paper = sheet->paperColor, ink = sheet->paperInk;
    const DWORD own = sheet->format;
    // Writes the colours directly, past the undo manager, so the step counts are not disturbed.
    const auto reset = [&] {
        sheet->paperColor = paper;
        sheet->paperInk = ink;
    };

    // Id 0 from the background check: the colours only, no step.
    EXPECT_FALSE(view.SendMessage(CnMsg::MediaDetected, 0, CnCmd::DetectMedia));
    // The FALSE above stands for the media, which stayed the same; the colours have changed all
    // the same.
    EXPECT_EQ(sheet->paperColor, monitor.tape);
    EXPECT_EQ(sheet->paperInk, monitor.ink);
    EXPECT_EQ(sheet->format, own);
    EXPECT_EQ(Undo()->GetStepCount(), 0);

    // The explicit check makes it a step 1203 that takes the colours back.
    reset();
    view.SendMessage(CnMsg::MediaDetected, 0, CnCmd::CheckMediaAndTell);
    ASSERT_EQ(Undo()->GetStepCount(), 1);
    EXPECT_EQ(Undo()->GetNewestStep()->tag, UINT(LxUndoTag::Background));
    EXPECT_EQ(sheet->paperColor, monitor.tape);
    Undo()->Undo();
    EXPECT_EQ(sheet->paperColor, paper);
    EXPECT_EQ(sheet->paperInk, ink);

    // Switch off, colours the monitor does not vouch for, a printer that reports none.
    const auto unchanged = [&](const char* what) {
        reset();
        // Compared with the count on entry, so the check holds whatever steps came before.
        const int steps = Undo()->GetStepCount();
        view.SendMessage(CnMsg::MediaDetected, 0, CnCmd::CheckMediaAndTell);
        EXPECT_EQ(sheet->paperColor, paper) << what;
        EXPECT_EQ(Undo()->GetStepCount(), steps) << what;
    };
    follow = 0;
    unchanged("switch off");
    // Each condition is restored before the next is broken; otherwise two would fail together and
    // one could hide the other.
    follow = 1;
    monitor.status = 2;
    unchanged("status");
    monitor.status = 0;
    sheet->printer->m_modelInfo.modelFlags &= ~LxModel::ReportsColors;
    unchanged("model");

    // A new media with its colours is one sheet step; an unknown media changes nothing.
    sheet->printer->m_modelInfo.modelFlags |= LxModel::ReportsColors;
    reset();
    Undo()->Clear();
    const int steps = 0;
    EXPECT_TRUE(view.SendMessage(CnMsg::MediaDetected, kTwelveMm, CnCmd::CheckMediaAndTell));
    EXPECT_EQ(sheet->format, kTwelveMm);
    EXPECT_EQ(sheet->paperColor, monitor.tape);
    ASSERT_EQ(Undo()->GetStepCount(), steps + 1);
    // The colours share the media's step: the tag is SheetChange, not the Background seen for
    // colours alone.
    EXPECT_EQ(Undo()->GetNewestStep()->tag, UINT(LxUndoTag::SheetChange));
    // With the switch off, the unknown id is the only thing left that could change the sheet.
    follow = 0;
    EXPECT_FALSE(view.SendMessage(CnMsg::MediaDetected, 0x7777, CnCmd::DetectMedia));
    EXPECT_EQ(sheet->format, kTwelveMm);
    EXPECT_EQ(Undo()->GetStepCount(), steps + 1);
}

TEST_F(LxViewMediaTest, CompositionHidesTheCaretWhenItStarts)
{
    CaretView caretView;
    // Takes the text still being composed and the text finally settled on. sendEvent delivers
    // before it returns, so the count can be checked straight away.
    const auto compose = [&](const QString& preedit, const QString& commit) {
        QInputMethodEvent event(preedit, {});
        event.setCommitString(commit);
        QCoreApplication::sendEvent(&caretView, &event);
    };
    compose(QStringLiteral("k"), QString());
    // The same composition growing from "k" to "ka", so the count stays at 1.
    compose(QStringLiteral("ka"), QString());
    EXPECT_EQ(caretView.hidden, 1);
    compose(QString(), QStringLiteral("\u304B"));
    EXPECT_EQ(caretView.hidden, 1) << "the end of a composition types nothing";
    // The commit ended the first composition, so this text starts a second one and the count goes
    // to 2.
    compose(QStringLiteral("s"), QString());
    EXPECT_EQ(caretView.hidden, 2);
}

}  // namespace
