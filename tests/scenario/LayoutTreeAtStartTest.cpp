// The layout tree of a start on a queue whose printer says what it is late: once it has, the
// tree lists the layouts of that printer's media with the last layout selected again, and the
// caption names the labels on the page, whether the answer is taken as the window shows (before
// the tree is filled and before the first paint) or after the window's first paint. The
// printer is then asked what it holds, and a page the user has edited before the answer keeps
// the edit and its layout.
#include "common/LatePrinter.h"
#include "MainWindowSupport.h"
#include "ScenarioSupport.h"
#include "app/CnDoc.h"
#include "app/CnOpeningDlg.h"
#include "app/LxApp.h"
#include "app/LxTreeView.h"
#include "app/MainFrame.h"
#include "app/TextToolBar.h"
#include "common/MessageRecorder.h"
#include "common/ModalDriver.h"
#include "common/PrinterSourcesScope.h"
#include "common/VirtualPrinter.h"
#include "layout/DataFolders.h"
#include "layout/LxView.h"
#include "layout/LayoutSheet.h"
#include "layout/MediaDetect.h"
#include "platform/LxProfile.h"
#include "platform/framework/LxMessageEvent.h"
#include "printer/LXPrinter.h"
#include "printer/LxCupsDestinations.h"
#include "printer/LxPrinterDescription.h"
#include "printing/LxIppMediaQuery.h"
#include "resources/CnCommandIds.h"
#include "text/TextObj.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// Calls back when the main window shows and when it first paints.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch() { qApp->installEventFilter(this); }
    ~FirstPaintWatch() override { qApp->removeEventFilter(this); }
    std::function<void()> onShow;
    std::function<void()> onFirstPaint;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !dynamic_cast<CMainFrame*>(widget->window()))
            return false;
        if (event->type() == QEvent::Show && widget == widget->window() && onShow)
            std::exchange(onShow, nullptr)();
        if (event->type() == QEvent::Paint && !std::exchange(painted, true) && onFirstPaint)
            std::exchange(onFirstPaint, nullptr)();
        return false;
    }
};

bool QueueBound(const QString& queue)
{
    const CLayoutSheet* sheet = GetLayoutDoc() ? GetLayoutDoc()->GetCurrentSheet() : nullptr;
    return sheet && sheet->printer && sheet->printer->GetPrinterName() == queue &&
           !sheet->printer->m_strInfoLibrary.isEmpty();
}

// Hands the program the messages posted to it, and nothing else, until the queue is bound.
bool DeliverAnswer(const QString& queue)
{
    for (int i = 0; i < 3000 && !QueueBound(queue); ++i) {
        QCoreApplication::sendPostedEvents(nullptr, LxMessageEvent::EventType());
        if (!QueueBound(queue))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return QueueBound(queue);
}

// The user's edit of the page: a click on its first text object, then Bold on the text toolbar.
void BoldTheFirstText(CMainFrame* frame)
{
    CLxView* view = frame->GetLayoutView();
    ASSERT_NE(view, nullptr);
    CTextObj* text = nullptr;
    for (CLxObj* obj : *GetLayoutDoc()->GetCurrentPageObjList()) {
        if (!text)
            text = dynamic_cast<CTextObj*>(obj);
    }
    ASSERT_NE(text, nullptr);
    ASSERT_NO_FATAL_FAILURE(SessionClickObject(view, text));
    ASSERT_TRUE(view->IsSelected(text));
    CTextToolBar* bar = SessionTextToolBar(frame);
    ASSERT_NE(bar, nullptr);
    auto* bold = qobject_cast<QToolButton*>(bar->widgetForAction(bar->GetItemAction(bar->CommandToIndex(CnCmd::Bold))));
    ASSERT_NE(bold, nullptr);
    QTest::mouseClick(bold, Qt::LeftButton);
}

int BoldTexts()
{
    int bold = 0;
    for (CLxObj* obj : *GetLayoutDoc()->GetCurrentPageObjList()) {
        if (auto* text = dynamic_cast<CTextObj*>(obj); text && text->fontInfo.logFont.lfWeight >= FW_BOLD)
            ++bold;
    }
    return bold;
}

}  // namespace

TEST(LayoutTreeAtStart, ALatePrintersLayoutsFillTheTreeWhicheverComesFirstItsAnswerOrTheFirstPaint)
{
    SKIP_WITHOUT_PRINTER();
    VirtualPrinter printer;
    const QByteArray dieCut = VirtualPrinter::LabelConf(VirtualPrinter::DieCut62x29(), "\"application/pdf\"");
    ASSERT_TRUE(printer.Start(QStringLiteral("Labels"), dieCut)) << printer.Error().toStdString();
    // As the program's entry point does: the printer is asked what it holds.
    CMediaDetect::SetMediaQuery(&LxIppMediaQuery::Instance());
    // The label printer's shipped address layouts.
    const QString shipped =
        QDir(QCoreApplication::applicationDirPath()).absolutePath() + QStringLiteral("/LayoutStyle/Roll");
    const QString layout = shipped + QStringLiteral("/Address 62mm x 29mm/Name and Address.lbx");
    const struct {
        const char* what;
        bool beforePaint;
        bool edited;          // the user edits the page before the answer
        bool checkAfterBind;  // the start's media check still runs when the queue is bound
        QByteArray loaded;
        const char* media;  // what the page holds once the printer was asked
    } cases[] = {{"answered as the window shows", true, false, false, dieCut, "62mm x 29mm"},
                 {"answered after the first paint", false, false, false, dieCut, "62mm x 29mm"},
                 {"the 62 mm roll loaded, the start's check still running at the bind", false, false, true,
                  VirtualPrinter::LabelConf(VirtualPrinter::Continuous62(), "\"application/pdf\""), "62mm"},
                 {"edited after the first paint, then answered", false, true, false, dieCut, "62mm x 29mm"}};
    int run = 0;
    QByteArray holds = dieCut;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.loaded != std::exchange(holds, c.loaded)) {
            ASSERT_TRUE(printer.LoadMedia(c.loaded)) << printer.Error().toStdString();
        }
        // Answers are kept per queue for the run: each start has a queue of its own.
        const QString queue = QStringLiteral("LX620-tree%1").arg(++run);
        ScenarioHome home;
        QTemporaryDir descriptions;
        ASSERT_TRUE(SeedLabelPrinter(descriptions.path()));
        LatePrinter late(printer.Port());
        ASSERT_TRUE(late.Ok());
        // A queue made with the generic model: only its printer can say what it is.
        const PrinterSourcesScope queues([&] {
            return QList<LxCupsDestination>{{queue, late.Uri(), true, QStringLiteral("Printer - IPP Everywhere"),
                                             QStringLiteral("Quenral"), QStringLiteral("Printer")}};
        });
        // The queue set as the default printer, and the layout last applied on it.
        LxProfile& profile = LxProfile::Instance();
        profile.SetRegistryKey(QStringLiteral("Quenral Industries, Ltd."));
        profile.SetProfileName(QStringLiteral("Lumarix Address Book\\1.2"));
        profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("DefPrn"), queue);
        profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("DefLxPrn"), queue);
        profile.WriteProfileString(CLxTreeView::kLastSelSection, CLxTreeView::kLastSelEntry,
                                   QFileInfo(layout).absolutePath() + QStringLiteral("\\Name and Address"));
        // For an edit, a layout of the user's own in the folder of the media known at the start
        // (the queue's printer is not known yet: paper): the start shows it on the page.
        if (c.edited) {
            const QString own = QFileInfo(GetDataFolder(LxDataKind::LayoutStyle)).absolutePath() +
                                QStringLiteral("/Paper/Mine/Note.lbx");
            ASSERT_TRUE(QDir().mkpath(QFileInfo(own).absolutePath()));
            ASSERT_TRUE(QFile::copy(layout, own));
        }

        MessageRecorder messages;
        bool openingClosed = false;
        WhenModalShows<CCnOpeningDlg>([&](CCnOpeningDlg* d) {
            d->OnCancel();
            openingClosed = true;
        });
        FirstPaintWatch watch;
        bool boundBeforePaint = false;
        int boldBeforeAnswer = 0;
        const auto edit = [&] {
            if (!c.edited)
                return;
            BoldTheFirstText(dynamic_cast<CMainFrame*>(AfxGetApp()->GetMainWnd()));
            boldBeforeAnswer = BoldTexts();
        };
        if (c.beforePaint) {
            watch.onShow = [&] {
                edit();
                late.Release();
                boundBeforePaint = DeliverAnswer(queue) && !watch.painted;
            };
        } else {
            // The start's media check still waits for its answer when the queue is bound.
            watch.onFirstPaint = [&] {
                edit();
                late.Release(c.checkAfterBind ? QByteArray("media-col-ready") : QByteArray());
            };
        }
        CLxApp app;
        ASSERT_TRUE(app.InitInstance());
        auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWnd());
        ASSERT_NE(frame, nullptr);
        auto* tree = dynamic_cast<CLxTreeView*>(frame->GetTreeView());
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(boundBeforePaint, c.beforePaint);
        if (!c.beforePaint) {
            ASSERT_TRUE(Pump([&] { return watch.painted; }, 10000));
            EXPECT_FALSE(QueueBound(queue));
        }
        // An untouched page takes the last layout again; an edited one keeps its own, which the
        // printer's media do not list.
        if (c.checkAfterBind) {
            // The start's check asked the printer as it was before: it gets no answer.
            ASSERT_TRUE(Pump([&] { return QueueBound(queue); }, 30000));
            EXPECT_TRUE(CMediaDetect::IsBusy());
            late.Drop("media-col-ready");
            ASSERT_TRUE(Pump([&] { return late.Held() == 0; }, 5000));
            late.Release();
        }
        const QString selected = c.edited ? QString() : layout;
        const QString loaded = QStringLiteral("[%1]").arg(QLatin1String(c.media));
        EXPECT_TRUE(Pump(
            [&] {
                return QueueBound(queue) && tree->GetSelectedLayoutPath() == selected &&
                       frame->windowTitle().contains(loaded);
            },
            30000))
            << "selected: " << tree->GetSelectedLayoutPath().toStdString()
            << "; title: " << frame->windowTitle().toStdString();
        // The start's opening dialog came and went.
        EXPECT_TRUE(Pump([&] { return openingClosed; }, 10000));
        EXPECT_EQ(GetDataFolder(LxDataKind::ProgramLayoutStyle), shipped);
        // Every address layout of the printer's media is there.
        for (const char* media : {"62mm", "29mm", "62mm x 29mm"}) {
            const QString path = shipped + QStringLiteral("/Address %1/Name and Address.lbx").arg(QLatin1String(media));
            EXPECT_NE(tree->FindItemByPath(path).Item(), nullptr) << media;
        }
        CMediaDetect::Wait();
        QApplication::processEvents();
        EXPECT_EQ(GetLayoutDoc()->GetCurrentSheet()->GetMediaName(), QLatin1String(c.media));
        if (c.edited) {
            EXPECT_EQ(boldBeforeAnswer, 1);
            EXPECT_EQ(BoldTexts(), 1);
        }
        EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().id;

        CMediaDetect::Wait();
        EndProgram(app);
    }
    CMediaDetect::SetMediaQuery(nullptr);
}
