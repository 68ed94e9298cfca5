// What a print of merged pictures leaves behind: each record's picture goes once the labels after
// it are printed, and what the print made of them goes with the print, not with the program.
#include "PrintTestSupport.h"
#include "layout/ObjectTestSupport.h"
#include "layout/PageTestSupport.h"

#include "graphics/BitmapObj.h"
#include "layout/LxDoc.h"
#include "layout/LxView.h"
#include "platform/LxDC.h"
#include "platform/DibHelpers.h"
#include "platform/LxWorkProbe.h"
#include "platform/db/LxVariant.h"
#include "printer/LxPdfPrintTarget.h"
#include "printing/LxViewPrint.h"
#include "printing/PrintInfo.h"
#include "printing/PrintJob.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records whose one field is a photo of their own.
class PhotoLink : public MemoryLink {
public:
    LxMergeField* GetMergeField(int index) override { return index == 0 ? &field : nullptr; }
    LxVariant GetFieldValue(LxMergeField*, int) override
    {
        const int row = inRange ? rows[size_t(at)] : current;
        return LxVariant::Bytes(photos[size_t(row)]);
    }
    LxVariant GetFieldValueByIndex(int, int) override { return LxVariant(); }

    FakeMergeField field{QStringLiteral("Image")};
    std::vector<QByteArray> photos;
};

class PrintedPicturesTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        CLayoutPage* page = doc->Page();
        UsePrinter(page, kLabelPrinter);
        link.count = 4;
        for (int i = 0; i < link.count; ++i) {
            QImage photo(120, 160, QImage::Format_RGB32);
            photo.fill(qRgb(i * 4, 255 - i * 4, 100));
            link.photos.push_back(CreateDibFromBitmap(photo).Bytes());
        }
        auto* picture = new CBitmapObj(RECT(100, 100, 500, 600));
        picture->SetDocument(doc.get());
        picture->SetMergeField(link.GetMergeField(0), 0);
        page->objects.AddTail(picture);
        doc->SetMergeLink(&link);
        doc->AddView(&view);
        previousHook = CLxViewPrint::SetDialogHook([this](CLxDoc*, CPrintInfo* info) {
            const CLXPrinter* printer = doc->Page()->sheet.printer;
            info->dialog.target =
                std::make_unique<LxPdfPrintTarget>(dir.filePath(QStringLiteral("photos.pdf")), printer->m_driver,
                                                   printer->m_devMode, printer->m_resolution);
            return TRUE;
        });
    }
    void TearDown() override
    {
        CLxViewPrint::SetDialogHook(previousHook);
        if (doc) {
            doc->RemoveView(&view);
            doc->SetMergeLink(static_cast<LxMergeLink*>(nullptr));
        }
        PageTest::TearDown();
    }

    void PrintAll()
    {
        _PRINT_JOB job;
        job.InitFromDocument(doc.get());
        job.InitFromContent(doc.get());
        job.rangeChoice = 0;
        job.directOutput = 1;
        CPrintInfo info;
        info.job = &job;
        CLxViewPrint printing;
        printing.PrintLayout(&view, &info);
        ASSERT_EQ(job.totalPages, link.count);
    }

    // The photos still held beside the link's own copy.
    int PhotosHeld() const
    {
        int held = 0;
        for (const QByteArray& photo : link.photos)
            held += photo.isDetached() ? 0 : 1;
        return held;
    }

    QTemporaryDir dir;
    PhotoLink link;
    CLxView view;
    CLxViewPrint::DialogHook previousHook;
};

// Each label's picture is made into an image at the printer's size; once the print ends the
// object shows the current record again and holds that picture alone, and nothing made for the
// print. Drawn on the screen, it holds the image it is shown through; closed, nothing.
TEST_F(PrintedPicturesTest, APrintAndAClosedLayoutLetTheirPicturesGo)
{
    LxWorkProbe& alive = LxWorkProbe::Find("CPreparedImage.ImagesAlive");
    const int64_t before = alive.Value();
    PrintAll();
    EXPECT_EQ(PhotosHeld(), 1);
    EXPECT_FALSE(link.photos[size_t(link.current)].isDetached());
    EXPECT_EQ(alive.Value() - before, 0);

    QImage screen(200, 200, QImage::Format_RGB32);
    {
        LxDC dc = LxDC::ForImage(screen, 96, 96);
        doc->DrawObjects(&dc, nullptr, nullptr, CLxDoc::GetProfileDrawFlags());
    }
    EXPECT_EQ(alive.Value() - before, 1);
    doc->RemoveView(&view);
    doc->SetMergeLink(static_cast<LxMergeLink*>(nullptr));
    doc.reset();
    EXPECT_EQ(PhotosHeld(), 0);
    EXPECT_EQ(alive.Value() - before, 0);
}

}  // namespace
