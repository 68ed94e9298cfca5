// Before a print the layout's label is held against the media the printer holds: a 62 x 29 mm
// layout on a printer with other media asks first, Cancel the default, and prints only on OK.
// The print dialog is the hook's stand-in, the question the message recorder's.
#include "common/MessageRecorder.h"
#include "layout/LayoutPage.h"
#include "layout/LxView.h"
#include "layout/MediaDetect.h"
#include "layout/PageTestSupport.h"
#include "graphics/RectObj.h"
#include "platform/LxDC.h"
#include "printing/LxViewPrint.h"
#include "printing/PrintInfo.h"
#include "printing/PrintJob.h"
#include "printer/LXPrinter.h"
#include "printer/LxPrintTarget.h"
#include "resources/CnStringIds.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the documents and pages that reach it.
class CountingTarget : public LxPrintTarget {
public:
    CountingTarget(int& docs, int& pages) : m_docs(docs), m_pages(pages) {}
    bool ResetPage(const LxDevMode&, DWORD, int) override { return true; }
    bool StartDoc(const QString&) override
    {
        ++m_docs;
        return true;
    }
    bool StartPage() override
    {
        m_image = QImage(800, 400, QImage::Format_RGB32);
        m_dc.reset(new LxDC(LxDC::ForImage(m_image, 300, 300)));
        m_dc->SetPrinting(true);
        return true;
    }
    bool EndPage() override
    {
        ++m_pages;
        m_dc.reset();
        return true;
    }
    bool EndDoc() override { return true; }
    void AbortDoc() override {}
    LxDC* DC() override { return m_dc.get(); }

private:
    int& m_docs;
    int& m_pages;
    QImage m_image;
    std::unique_ptr<LxDC> m_dc;
};

// The printer's status as the media monitor would report it.
class FakeMediaQuery : public LxMediaQuery {
public:
    explicit FakeMediaQuery(DWORD code, BYTE kind = 0, bool unread = false)
        : m_code(code), m_kind(kind), m_unread(unread)
    {
    }
    bool IsAvailable() const override { return true; }
    DWORD QueryMedia(CLXPrinter*, BOOL) override { return m_code; }
    BYTE GetMediaKind() const override { return m_kind; }
    bool AnswerUnread() const override { return m_unread; }

private:
    DWORD m_code;
    BYTE m_kind;
    bool m_unread;
};

class PrintMediaCheckTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        page = doc->Page();
        // The 62 x 29 mm die-cut label of the label printer, with a shape on it.
        UsePrinter(page, kLabelPrinter);
        _MEDIA_SETTING s = page->sheet.printer->m_mediaSetting;
        s.mediaId = 274;
        ASSERT_TRUE(page->sheet.printer->SetMediaSetting(LxMediaChange::MediaId, &s));
        page->sheet.format = 274;
        page->sheet.SyncWithPrinter(0);
        auto* shape = new CRectObj(RECT(60, 60, 900, 300));
        page->objects.AddTail(shape);
        shape->SetDocument(doc.get());
        doc->AddView(&view);
        previousHook = CLxViewPrint::SetDialogHook([](CLxDoc*, CPrintInfo*) { return TRUE; });
    }
    void TearDown() override
    {
        CMediaDetect::SetMediaQuery(nullptr);
        CLxViewPrint::SetDialogHook(previousHook);
        doc->RemoveView(&view);
        PageTest::TearDown();
    }

    // Every label once through the print loop; the pages that reached the printer.
    int Print()
    {
        int docs = 0, pages = 0;
        _PRINT_JOB job;
        job.InitFromDocument(doc.get());
        job.rangeChoice = 0;
        job.directOutput = 1;
        CPrintInfo info;
        info.job = &job;
        info.dialog.target = std::make_unique<CountingTarget>(docs, pages);
        printing.PrintLayout(&view, &info);
        EXPECT_LE(docs, 1);
        return pages;
    }

    CLayoutPage* page = nullptr;
    CLxView view;
    CLxViewPrint printing;
    CLxViewPrint::DialogHook previousHook;
};

TEST_F(PrintMediaCheckTest, TheLabelsTheLayoutIsForPrintWithoutAQuestion)
{
    MessageRecorder messages(IDCANCEL);
    EXPECT_EQ(Print(), 1);
    EXPECT_TRUE(messages.messages.empty());
    // The monitor finding the same labels loaded changes nothing.
    FakeMediaQuery same((62u << 16) | 29u);
    CMediaDetect::SetMediaQuery(&same);
    EXPECT_EQ(Print(), 1);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(PrintMediaCheckTest, OtherMediaAskFirstWithCancelAsTheDefault)
{
    // The round-label printer holding its 58 mm labels, and the label printer found holding
    // continuous 62 mm tape or 29 x 29 mm labels.
    CLXPrinter round;
    ASSERT_TRUE(round.Open(kRoundPrinter));
    _MEDIA_SETTING s = round.m_mediaSetting;
    s.mediaId = 273;
    ASSERT_TRUE(round.SetMediaSetting(LxMediaChange::MediaId, &s));
    FakeMediaQuery tape(62u << 16);
    // Labels the model does not list are still named for what they are.
    FakeMediaQuery narrow((29u << 16) | 29u);
    // A model that lists 62 mm tape, but none of type 16: the tape lookup falls back to its
    // first tape, 12 x 29 mm labels, and the question still names what the printer holds.
    QTemporaryDir models;
    QFile kindsFile(models.filePath(QStringLiteral("kinds.ini")));
    ASSERT_TRUE(kindsFile.open(QIODevice::WriteOnly));
    kindsFile.write(
        "[Printer]\nName=Kinds\n[Driver]\nResolutions=300x300\n[Model]\nCode=4P\nInfoFlags=0x800000\n"
        "[Tape 1]\nId=301\nWidth=120\nLength=290\nFlags=0x10\n"
        "[Tape 2]\nId=302\nWidth=120\nLength=10000\n"
        "[Tape 3]\nId=303\nWidth=620\nLength=290\nFlags=0x10\n"
        "[Tape 4]\nId=304\nWidth=624\nLength=10000\nFlags=0x10000\n");
    kindsFile.close();
    LxPrinterDescription::SetFolders({PrinterModelsFolder(), models.path()});
    CLXPrinter kinds;
    ASSERT_TRUE(kinds.Open(QStringLiteral("Kinds")));
    FakeMediaQuery type16(62u << 16, 16);
    // The printer was asked and its answer named no media: its description stands in, and says so.
    FakeMediaQuery unread(0, 0, true);
    ASSERT_EQ(CMediaDetect::MediaIdOf(kinds, 62u << 16, 16), 301);
    CLXPrinter* own = page->sheet.printer;
    const struct {
        const char* name;
        CLXPrinter* printer;
        LxMediaQuery* query;
        const char* question;
        int id = CnStr::MediaMismatch;
    } cases[] = {
        {"round printer", &round, nullptr,
         "This layout is for 62 x 29 mm labels, but the printer has 58 mm round labels. Print anyway?"},
        {"tape detected", own, &tape,
         "This layout is for 62 x 29 mm labels, but the printer has 62 mm tape. Print anyway?"},
        {"labels the model does not list", own, &narrow,
         "This layout is for 62 x 29 mm labels, but the printer has 29 x 29 mm labels. Print anyway?"},
        {"a tape of another size stands in", &kinds, &type16,
         "This layout is for 62 x 29 mm labels, but the printer has 62 mm tape. Print anyway?"},
        {"the printer's answer named no media", &round, &unread,
         "This layout is for 62 x 29 mm labels. The printer's answer named no loaded media; its description says "
         "58 mm round labels. Print anyway?",
         CnStr::MediaMismatchDescribed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page->sheet.printer = c.printer;
        CMediaDetect::SetMediaQuery(c.query);
        for (const int answer : {IDCANCEL, IDOK}) {
            MessageRecorder messages(answer);
            const int pages = Print();
            ASSERT_EQ(messages.messages.size(), 1u);
            const LxMessage& m = messages.messages.front();
            EXPECT_EQ(m.id, UINT(c.id));
            EXPECT_EQ(m.text, QString::fromLatin1(c.question));
            EXPECT_EQ(m.type & MB_TYPEMASK, MB_OKCANCEL);
            EXPECT_EQ(m.type & MB_DEFMASK, MB_DEFBUTTON2);
            // Cancel prints nothing; OK prints the label all the same.
            EXPECT_EQ(pages, answer == IDOK ? 1 : 0);
        }
    }
    page->sheet.printer = own;
    UsePrinterModels();
}

}  // namespace
