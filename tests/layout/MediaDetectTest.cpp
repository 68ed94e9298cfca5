// The media-detection worker on a real thread against a fake monitor.
#include "ObjectTestSupport.h"
#include "resources/CnCommandIds.h"

#include "common/MessageRecorder.h"
#include "layout/LayoutSheet.h"
#include "layout/LxView.h"
#include "layout/MediaDetect.h"
#include "layout/undo/UndoList.h"
#include "layout/undo/UndoManager.h"
#include "printer/LXPrinter.h"
#include "printer/ModelInfo.h"
#include "resources/CnMessageIds.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// A monitor that answers one code, optionally holding every query until released.
class FakeMonitor : public LxMediaQuery {
public:
    bool IsAvailable() const override { return available; }
    // For a started detection this runs on the worker thread; for CheckMediaNow the caller waits
    // for it, so hold must be false there or nobody could release it.
    DWORD QueryMedia(CLXPrinter* printer, BOOL) override
    {
        ++queries;
        // Recorded before the wait. The vector has no lock, so tests read it only after the worker
        // has ended.
        printers.push_back(printer);
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is tested first, so a query that comes after Release does not wait at all,
        // and a spurious wake-up goes back to waiting.
        m_released.wait(lock, [this] { return !hold; });
        return answer;
    }
    BYTE GetMediaKind() const override { return 0; }
    void Release()
    {
        {
            // Changing hold under the mutex keeps the notification from falling between the
            // worker's test of hold and its sleep, which would leave it waiting for good.
            std::lock_guard<std::mutex> lock(m_mutex);
            hold = false;
        }
        m_released.notify_all();
    }

    bool available = true;
    bool hold = false;
    // Zero means no media. Tests set it before a start, because the worker reads it.
    DWORD answer = 0;
    std::atomic<int> queries{0};
    std::vector<CLXPrinter*> printers;

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
};

// A view that keeps the media messages it is posted.
class MediaView : public CLxView {
public:
    // The media id, paired with the command that started the detection, or 0 from the synchronous
    // check.
    std::vector<std::pair<WPARAM, LPARAM>> detected;

private:
    // Only records the message and leaves the sheet alone; the test of the sheet change therefore
    // uses a plain CLxView.
    LRESULT OnDetected(WPARAM w, LPARAM l)
    {
        detected.push_back({w, l});
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MediaView, CLxView)
    ON_MESSAGE(CnMsg::MediaDetected, OnDetected)
END_MESSAGE_MAP()

// The code the monitor reports for a tape: its width and length in millimetres, no length for
// continuous tape.
DWORD CodeOf(const _TAPELIST& tape)
{
    // Tenths of a millimetre are rounded to whole ones: a width of 240 and a fixed length of 295
    // give 24 in the high word and 30 in the low word.
    const DWORD length = (tape.flags & LxTape::FixedLength) ? DWORD((tape.length01mm + 5) / 10) : 0;
    return (DWORD((tape.width01mm + 5) / 10) << 16) | length;
}

class MediaDetectTest : public testing::Test, protected PrinterModelsInUse {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        doc.AddView(&view);
        CMediaDetect::SetMediaQuery(&monitor);
        printer = doc.GetCurrentSheet()->printer;
        ASSERT_NE(printer, nullptr);
        const _MODEL_INFO* model = printer->GetModelInfo();
        ASSERT_TRUE(model && !model->tapes.empty());
        // The first tape of the printer's list, as the monitor reports it.
        code = CodeOf(model->tapes.front());
        tapeId = CMediaDetect::MediaIdOf(*printer, code, 0);
        // A code that maps to no tape would make the comparisons with tapeId meaningless.
        ASSERT_NE(tapeId, 0);
    }
    void TearDown() override
    {
        // The release must come before Wait: a test that stopped early may have left the worker
        // held in its query. The monitor and view are detached only once the worker has ended.
        monitor.Release();
        CMediaDetect::Wait();
        CMediaDetect::SetMediaQuery(nullptr);
        doc.RemoveView(&view);
    }
    void Finish()
    {
        monitor.Release();
        CMediaDetect::Wait();
        // Wait covers the thread only; the result is a message that still needs the event loop to
        // run.
        QTest::qWait(20);  // the posted message arrives
    }

    CLxDoc doc;
    MediaView view;
    FakeMonitor monitor;
    CLXPrinter* printer = nullptr;
    DWORD code = 0;
    WORD tapeId = 0;
};

TEST_F(MediaDetectTest, TwoQuickStartsRunOneWorkerOnACopyOfThePrinter)
{
    // Holding the query keeps the first worker busy, so the second start is sure to meet it. That
    // start still returns true but adds no query.
    monitor.hold = true;
    monitor.answer = code;
    EXPECT_TRUE(view.StartMediaDetect(CnCmd::DetectMedia));
    EXPECT_TRUE(view.StartMediaDetect(CnCmd::DetectMedia));
    EXPECT_TRUE(CMediaDetect::IsBusy());
    Finish();
    EXPECT_FALSE(CMediaDetect::IsBusy());
    EXPECT_EQ(monitor.queries, 1);
    ASSERT_EQ(monitor.printers.size(), 1u);
    // Only the addresses are compared; the copy may be gone by now, so the pointer must not be
    // followed.
    EXPECT_NE(monitor.printers[0], printer) << "the worker asks with its own copy";
    ASSERT_EQ(view.detected.size(), 1u);
    EXPECT_EQ(view.detected[0], std::make_pair(WPARAM(tapeId), LPARAM(CnCmd::DetectMedia)));

    // Once it has ended, a new start runs again.
    view.StartMediaDetect(CnCmd::DetectMedia);
    Finish();
    EXPECT_EQ(monitor.queries, 2);
}

TEST_F(MediaDetectTest, ReapplyPostsTheSheetsOwnMediaId)
{
    // The monitor reports the tape with tapeId, yet the posted id has to be the sheet's format.
    doc.GetCurrentSheet()->format = 0x1234;
    monitor.answer = code;
    view.StartMediaDetect(CnCmd::ReapplyMedia);
    Finish();
    ASSERT_EQ(view.detected.size(), 1u);
    EXPECT_EQ(view.detected[0], std::make_pair(WPARAM(0x1234), LPARAM(CnCmd::ReapplyMedia)));
}

TEST_F(MediaDetectTest, NoMediaIsSilentExceptForTheExplicitCheck)
{
    MessageRecorder messages;
    monitor.answer = 0;
    view.StartMediaDetect(CnCmd::DetectMedia);
    Finish();
    EXPECT_TRUE(messages.messages.empty());
    view.StartMediaDetect(CnCmd::CheckMediaAndTell);
    Finish();
    // The recorder has seen both runs, so a single id shows that the first one stayed silent.
    ASSERT_EQ(messages.ids(), std::vector<UINT>{12158});
    EXPECT_FALSE(messages.messages[0].text.isEmpty());
    EXPECT_TRUE(view.detected.empty());

    // Without a monitor nothing runs and nothing shows.
    CMediaDetect::SetMediaQuery(nullptr);
    view.StartMediaDetect(CnCmd::CheckMediaAndTell);
    Finish();
    monitor.available = false;
    CMediaDetect::SetMediaQuery(&monitor);
    view.StartMediaDetect(CnCmd::CheckMediaAndTell);
    Finish();
    EXPECT_EQ(messages.messages.size(), 1u);
    // The two queries are those of the first two starts; neither a null monitor nor an unavailable
    // one was asked.
    EXPECT_EQ(monitor.queries, 2);
}

TEST_F(MediaDetectTest, AFoundMediaChangesTheSheetInOneStep)
{
    CLxView plain;
    doc.AddView(&plain);
    CLayoutSheet* sheet = doc.GetCurrentSheet();
    WORD other = 0;
    for (const _TAPELIST& tape : printer->GetModelInfo()->tapes) {
        // The tape must differ from the sheet's, or nothing would change, and its code must map
        // back to its own id, since tapes whose sizes round alike share a code.
        if (tape.id != sheet->format && CMediaDetect::MediaIdOf(*printer, CodeOf(tape), 0) == tape.id) {
            other = tape.id;
            monitor.answer = CodeOf(tape);
            break;
        }
    }
    ASSERT_NE(other, 0);
    const int steps = doc.GetCurrentUndoManager()->GetStepCount();
    plain.StartMediaDetect(CnCmd::DetectMedia);
    Finish();
    EXPECT_EQ(sheet->format, other);
    // Exactly one more step, so a single undo takes the whole change back.
    ASSERT_EQ(doc.GetCurrentUndoManager()->GetStepCount(), steps + 1);
    EXPECT_EQ(doc.GetCurrentUndoManager()->GetNewestStep()->tag, UINT(LxUndoTag::SheetChange));
    // The view is local and ends before the document, so it has to be detached here.
    doc.RemoveView(&plain);
}

TEST_F(MediaDetectTest, TheSynchronousCheckTriesTwiceWithAPause)
{
    std::vector<int> pauses;
    // Replaces the real sleep, so the test records the pauses instead of waiting for seconds.
    auto previous = std::exchange(CMediaDetect::Sleep(), [&pauses](int ms) { pauses.push_back(ms); });
    monitor.answer = 0;
    EXPECT_FALSE(view.CheckMediaNow());
    // With no media found, both tries are used up; the later call finds media on its first try,
    // which brings the total to 3.
    EXPECT_EQ(monitor.queries, 2);
    EXPECT_EQ(pauses, (std::vector<int>{1000, 1000}));
    monitor.answer = code;
    EXPECT_TRUE(view.CheckMediaNow());
    EXPECT_EQ(monitor.queries, 3);
    // The synchronous check passes the sheet's own printer, unlike the worker with its copy.
    EXPECT_EQ(monitor.printers.back(), printer);
    // The found media is applied at once, as a detection from the synchronous check.
    ASSERT_EQ(view.detected.size(), 1u);
    EXPECT_EQ(view.detected[0], std::make_pair(WPARAM(tapeId), LPARAM(0)));
    // The lambda refers to the local pauses, so it must not stay installed after this test
    // returns.
    CMediaDetect::Sleep() = previous;
}

}  // namespace
