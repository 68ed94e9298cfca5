// The picture work a layout may ask for: a layout whose pictures and effects take more pixels
// than the budget is refused with a message that names pictures, a real photo still opens, and
// each record's merged photo is counted on its own, never added up over the records.
#include "layout/ObjectTestSupport.h"
#include "layout/files/PicturePackages.h"

#include "common/MessageRecorder.h"
#include "graphics/BitmapObj.h"
#include "graphics/GrpObj.h"
#include "layout/files/LxPictureBudget.h"
#include "layout/files/LxSymbolBudget.h"
#include "platform/DibHelpers.h"
#include "platform/db/LxVariant.h"

#include <gtest/gtest.h>

namespace {

// A data source whose every record holds the same photo.
class PhotoLink : public FakeMergeLink {
public:
    int GetRecordCount() override { return 1; }
    LxVariant GetFieldValue(LxMergeField*, int) override { return LxVariant::Bytes(photo); }
    LxVariant GetFieldValueByIndex(int, int) override { return LxVariant(); }
    QByteArray photo;
};

using LxPictureBudgetTest = ObjectTest;

// The pictures of a layout's objects, group members included.
std::vector<const CBitmapObj*> Pictures(CLxDoc& doc)
{
    std::vector<const CBitmapObj*> found;
    for (CLxObj* obj : *doc.GetCurrentPageObjList()) {
        if (auto* group = dynamic_cast<CGrpObj*>(obj)) {
            for (CLxObj* member : group->m_list)
                if (auto* picture = dynamic_cast<const CBitmapObj*>(member))
                    found.push_back(picture);
        }
    }
    return found;
}

}  // namespace

TEST_F(LxPictureBudgetTest, ALayoutOfMorePictureWorkThanTheBudgetIsRefusedWithItsMessage)
{
    // Objects in a group, naming one part of 2000 x 1000 pixels, each with Photo Enhance: the
    // part is decoded once and drawn through one image, and each object's effect works on a
    // copy of the whole picture and draws an image of its own. As many as the budget takes
    // open; one more is refused.
    constexpr qint64 picture = 2000 * 1000;
    const int fit = int((LxPictureBudget::kMaxPixels - 2 * picture) / (2 * picture));
    const QByteArray png = PicturePackages::Png(2000, 1000);
    for (const int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        QByteArray members;
        for (int i = 0; i < fit + extra; ++i)
            members += PicturePackages::ImageElement(QStringLiteral("Object0.png"), i, 10, 5, QStringLiteral("PHOTO"));
        const QString path = m_dir.filePath(QStringLiteral("effects.lbx"));
        ASSERT_TRUE(PicturePackages::Write(path, PicturePackages::Group(members), QStringLiteral("Object0.png"), png));
        MessageRecorder messages;
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        const BOOL opened = doc.OnOpenDocument(path);
        if (extra == 0) {
            ASSERT_TRUE(opened);
            EXPECT_TRUE(messages.messages.empty());
            const std::vector<const CBitmapObj*> pictures = Pictures(doc);
            ASSERT_EQ(pictures.size(), size_t(fit));
            for (const CBitmapObj* read : pictures)
                EXPECT_EQ(read->GetImageSize(), LxSize(2000, 1000));
            continue;
        }
        EXPECT_FALSE(opened);
        EXPECT_TRUE(Pictures(doc).empty());
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text, LxPictureBudget::Message());
        EXPECT_EQ(LxSymbolBudget::Message(LxSymbolBudget::PicturesTooLarge), LxPictureBudget::Message());
        EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("pictures")));
    }
}

TEST_F(LxPictureBudgetTest, APhotoOf48MegapixelsWithItsEffectStillOpens)
{
    const QString path = m_dir.filePath(QStringLiteral("photo.lbx"));
    ASSERT_TRUE(PicturePackages::Write(
        path, PicturePackages::ImageElement(QStringLiteral("Object0.jpg"), 0, 160, 120, QStringLiteral("PHOTO")),
        QStringLiteral("Object0.jpg"), PicturePackages::Jpeg(8000, 6000)));
    MessageRecorder messages;
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_TRUE(messages.messages.empty());
    ASSERT_EQ(doc.GetCurrentPageObjList()->GetCount(), 1);
    const auto* photo = dynamic_cast<const CBitmapObj*>(doc.GetCurrentPageObjList()->GetAt(0));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->GetImageSize(), LxSize(8000, 6000));
    EXPECT_EQ(photo->m_nEffect, CnCmd::EffectPhoto);
}

TEST_F(LxPictureBudgetTest, EachRecordsPhotoIsCountedOnItsOwn)
{
    // Records of photos of 12 megapixels: together they pass the budget many times over, each
    // on its own is far within it.
    PhotoLink link;
    link.photo = LxPackedDib::Create(4000, 3000, 24, 0).Bytes();
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    doc.SetMergeLink(&link);
    auto* picture = new CBitmapObj(RECT(0, 0, 720, 720));
    doc.AddObject(picture, FALSE);
    picture->SetMergeField(link.GetMergeField(0), 0);
    const int records = int(LxPictureBudget::kMaxPixels / (4000 * 3000)) * 2;
    for (int record = 0; record < records; ++record) {
        doc.ApplyMergeToObjects(TRUE, TRUE);
        ASSERT_FALSE(doc.m_recordOverBudget) << record;
        ASSERT_EQ(picture->GetImageSize(), LxSize(4000, 3000)) << record;
    }
    // A record whose photo alone is past the budget (a two-colour one, that its bytes allow) is
    // refused, and takes no picture; the next record is counted afresh.
    const QByteArray photo = link.photo;
    link.photo = LxPackedDib::Create(12000, 12000, 1, 2).Bytes();
    doc.ApplyMergeToObjects(TRUE, TRUE);
    EXPECT_EQ(doc.m_recordOverBudget.excess, LxSymbolBudget::PicturesTooLarge);
    EXPECT_TRUE(picture->m_imageData.isEmpty());
    link.photo = photo;
    doc.ApplyMergeToObjects(TRUE, TRUE);
    EXPECT_FALSE(doc.m_recordOverBudget);
    EXPECT_EQ(picture->GetImageSize(), LxSize(4000, 3000));
    doc.SetMergeLink(nullptr);
}
