// A page of an older layout saved as one picture: the objects' extent drawn at the printer's
// smaller resolution into one image object, or the objects themselves when they cannot be drawn.
#include "PageTestSupport.h"
#include "common/LayoutImage.h"

#include "graphics/BitmapObj.h"
#include "graphics/RectObj.h"
#include "layout/files/LxArchiveLayout.h"
#include "platform/LxMath.h"

#include <QImage>
#include <QTemporaryDir>

#include <optional>

namespace {

// The image class's maker taken away while it lives.
struct MakerAway {
    MakerAway() = default;
    MakerAway(const MakerAway&) = delete;
    MakerAway& operator=(const MakerAway&) = delete;
    ~MakerAway() { LxArchiveLayout::SetPagePictureMaker(previous); }
    LxArchiveLayout::PagePictureMaker previous = LxArchiveLayout::SetPagePictureMaker(nullptr);
};

class PagePictureTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        d.InitNewDocument(FALSE);
        d.GetCurrentSheet()->monochromeDisplay = FALSE;
    }
    CRectObj* AddRect(const RECT& rect, COLORREF fill)
    {
        auto obj = MakeLxObj<CRectObj>(rect);
        obj->SetBrush(LOGBRUSH{BS_SOLID, fill, 0}, CLxObj::FillKindForBrushStyle(BS_SOLID));
        obj->m_pen.lopnStyle = PS_NULL;
        CRectObj* added = obj.get();
        d.AddObject(obj.release(), FALSE);
        return added;
    }
    // What the page writes in its objects' place.
    QByteArray Written()
    {
        struct Picture {
            CLxDoc& doc;
            void Serialize(CArchive& ar) { doc.SerializePagePicture(ar, *doc.GetCurrentPageObjList()); }
        } picture{d};
        return StoreRecord(picture, &d);
    }

    CLxDoc d;
};

// The extent of a red and a blue rectangle becomes one bitmap object at the printer's smaller
// resolution (720 without a printer) whose pixels are the objects as the document draws them.
TEST_F(PagePictureTest, ThePageIsOneBitmapOfItsObjectsAtThePrintersSmallerResolution)
{
    struct Case {
        const char* printer;  // null: none
        int resolution;
    };
    for (const Case& c : {Case{nullptr, 720}, Case{"Quenral ZL-350", 180}}) {
        SCOPED_TRACE(c.resolution);
        d.GetCurrentPageObjList()->DeleteAll();
        if (c.printer)
            UsePrinter(d.GetCurrentPage(), QString::fromLatin1(c.printer));
        else
            d.GetCurrentSheet()->printer = nullptr;
        d.GetCurrentSheet()->monochromeDisplay = FALSE;
        AddRect(RECT(100, 200, 820, 560), RGB(255, 0, 0));
        AddRect(RECT(1260, 1020, 900, 300), RGB(0, 0, 255));  // drawn the other way round
        const RECT extent(100, 200, 1260, 1020);
        const QSize size(MulDiv(extent.Width(), c.resolution, 720), MulDiv(extent.Height(), c.resolution, 720));

        CLxObjList list;
        LoadRecord(list, Written(), &d);
        ASSERT_EQ(list.GetCount(), 1);
        auto* picture = dynamic_cast<CBitmapObj*>(list.GetHead());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->m_rect, extent);
        EXPECT_EQ(picture->GetImageKind(), CBitmapObj::KindBitmap);
        const QImage image = QImage::fromData(picture->m_imageData, "BMP").convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), size);
        // The size in 0.1 mm went with it: the picture's own resolution is the printer's.
        EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, c.resolution, 1.0);
        EXPECT_NEAR(image.dotsPerMeterY() * 0.0254, c.resolution, 1.0);

        const QImage expected = PaintLayoutImage(size, c.resolution, [&](LxDC& dc) {
            dc.SetWindowOrg(extent.left, extent.top);
            d.DrawObjects(&dc, d.GetCurrentPageObjList(), nullptr, CLxDoc::GetProfileDrawFlags());
        });
        EXPECT_EQ(image, expected);
        const auto at = [&](int x, int y) {
            return image.pixel(MulDiv(x - extent.left, c.resolution, 720), MulDiv(y - extent.top, c.resolution, 720));
        };
        EXPECT_EQ(at(400, 400), qRgb(255, 0, 0));
        EXPECT_EQ(at(1000, 900), qRgb(0, 0, 255));
        EXPECT_EQ(at(400, 900), qRgb(255, 255, 255));
        list.DeleteAll();
    }
}

// Through the older layout's save: the page holds the picture alone and keeps no merge link.
TEST_F(PagePictureTest, AnOlderLayoutSavedAsOnePictureReadsBackAsOneImage)
{
    d.GetCurrentSheet()->printer = nullptr;
    AddRect(RECT(100, 200, 820, 560), RGB(255, 0, 0));
    AddRect(RECT(900, 300, 1260, 1020), RGB(0, 0, 255));
    d.SetOpenMode(d.GetOpenMode() | LxOpenMode::OwnObjectForm);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.lbl"));
    ASSERT_TRUE(d.OnSaveDocument(path));
    d.CloseLockFile();

    CLxDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    CLxObjList& objects = *back.GetCurrentPageObjList();
    ASSERT_EQ(objects.GetCount(), 1);
    auto* picture = dynamic_cast<CBitmapObj*>(objects.GetHead());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->m_rect, RECT(100, 200, 1260, 1020));
    EXPECT_EQ(picture->GetImageSize(), LxSize(1160, 820));
}

// Objects that cannot be drawn as one picture are written as the page writes them itself: no
// objects, a bitmap beyond what is made, no image class to hold it.
TEST_F(PagePictureTest, ObjectsThatCannotBeDrawnAreWrittenAsThemselves)
{
    struct Case {
        const char* what;
        std::optional<RECT> rect;
        bool maker;
    };
    const Case cases[] = {
        {"no objects", std::nullopt, true},
        {"a picture too large", RECT(0, 0, 2000000, 2000000), true},
        {"no image class", RECT(100, 200, 820, 560), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.GetCurrentPageObjList()->DeleteAll();
        d.GetCurrentSheet()->printer = nullptr;
        if (c.rect)
            AddRect(*c.rect, RGB(0, 0, 0))->m_strName = QStringLiteral("kept");
        std::optional<MakerAway> away;
        if (!c.maker)
            away.emplace();
        const QByteArray bytes = Written();
        away.reset();
        EXPECT_EQ(bytes.toHex(), StoreRecord(*d.GetCurrentPageObjList(), &d).toHex());
        CLxObjList list;
        LoadRecord(list, bytes, &d);
        ASSERT_EQ(list.GetCount(), c.rect ? 1 : 0);
        if (c.rect) {
            EXPECT_NE(dynamic_cast<CRectObj*>(list.GetHead()), nullptr);
            EXPECT_EQ(list.GetHead()->m_rect, *c.rect);
            EXPECT_EQ(list.GetHead()->m_strName, QStringLiteral("kept"));
        }
        list.DeleteAll();
    }
}

}  // namespace
