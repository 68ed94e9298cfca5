// The human-readable text of linear barcodes: what the text becomes before it is shown, where
// the UPC and EAN digits stand beside the bars, and the text of each kind as printed at every
// angle, compared with goldens.
#include "barcode/BcdObj.h"
#include "common/GoldenImage.h"
#include "common/PrinterModels.h"
#include "layout/LayoutPage.h"
#include "layout/LxDoc.h"
#include "layout/LxPanelList.h"
#include "platform/LxDC.h"
#include "printer/LXPrinter.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

class BcdReadableTest : public testing::Test {
protected:
    static void TearDownTestSuite() { CLxPanelList::Instance().DeleteAll(); }
};

std::unique_ptr<CBcdObj> MakeReadable(int protocol, const QByteArray& text,
                                      const std::function<void(CBcdObj&)>& settings = nullptr)
{
    auto obj = std::make_unique<CBcdObj>(RECT(0, 0, 100, 360));
    obj->m_style.Protocol = protocol;
    obj->m_style.LengthAuto = 1;
    obj->m_style.ZeroFill = 0;
    obj->m_style.ErrCorrect = 0;
    obj->m_style.StartStop = 0;
    obj->m_style.Width = 1;
    obj->m_style.Margin = 1;
    obj->m_style.Char = 1;
    obj->m_style.SameLengthBar = 0;
    if (settings)
        settings(*obj);
    obj->SetText(QString::fromLatin1(text), 0);
    return obj;
}

// The object drawn on the screen (1/720 inch per pixel).
QImage DrawOnScreen(CBcdObj& obj)
{
    QImage image(obj.m_rect.right + 20, obj.m_rect.bottom + 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    LxDC dc = LxDC::ForImage(image, 720, 720);
    obj.Draw(&dc, 0);
    return image;
}

QByteArray ShownText(const CBcdObj& obj)
{
    const _BCDDATA& r = obj.EngineRecord();
    return QByteArray(r.text, r.textLength);
}

}  // namespace

TEST_F(BcdReadableTest, TheTextIsPreparedBeforeItIsShown)
{
    const auto fixed = [](int length) {
        return [length](CBcdObj& o) {
            o.m_style.LengthAuto = 0;
            o.m_style.Length = length;
            o.m_style.ZeroFill = 1;
            o.m_style.RemoveParenthesis = 1;
        };
    };
    QByteArray manyParentheses;
    for (int i = 1; i <= 7; ++i)
        manyParentheses += "(0" + QByteArray::number(i) + ")";
    struct Case {
        const char* name;
        int protocol;
        QByteArray text;
        std::function<void(CBcdObj&)> settings;
        QByteArray shown;  // empty: checked below
    } cases[] = {
        // The parentheses do not count toward the length.
        {"ean128 zero fill", 8, "(01)123", fixed(10), "00000(01)123"},
        // 486 zeros and 28 characters would pass the record's 512 bytes.
        {"ean128 fill held to the record", 8, manyParentheses, fixed(500),
         QByteArray(486, '0') + manyParentheses.left(26)},
        {"codabar lower-case start and stop", 6, "123", [](CBcdObj& o) { o.m_style.StartStop = 5; }, ""},
        {"code128 high bytes removed", 7, "caf\xE9 1", nullptr, "caf 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto obj = MakeReadable(c.protocol, c.text, c.settings);
        // The engine takes no EAN128 data without its full element strings; the text is
        // prepared from the object's data all the same.
        obj->m_pBcdData->protocol = uint16_t(c.protocol);
        obj->PrepareReadableText();
        const QByteArray shown = ShownText(*obj);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(shown.toStdString(), c.shown.toStdString());
        } else {
            EXPECT_TRUE(shown.contains("123"));
            EXPECT_EQ(shown, shown.toLower());
        }
    }
}

TEST_F(BcdReadableTest, UpcAndEanDigitsStandAtTheirModulePositions)
{
    // EAN-13, variant 0 on the screen: the first digit 24 base units (96 units) from the start
    // edge, left of the bars, which begin after the 46-unit margin (184 units).
    const auto obj = MakeReadable(4, "590123412345");
    ASSERT_EQ(obj->DataState(), 4);
    ASSERT_EQ(obj->EngineRecord().pass, 0);
    const QImage image = DrawOnScreen(*obj);
    int firstInk = image.width();
    for (int y = obj->m_rect.bottom - 80; y < obj->m_rect.bottom; ++y)
        for (int x = 0; x < image.width() && x < firstInk; ++x)
            if (qGray(image.pixel(x, y)) < 128)
                firstInk = x;
    EXPECT_GE(firstInk, obj->m_rect.left + 96);
    EXPECT_LT(firstInk, obj->m_rect.left + 184);

    // A frame lower than 48 base units (192 on the screen) has no text band.
    const auto low = MakeReadable(4, "590123412345", [](CBcdObj& o) { o.m_rect = RECT(0, 0, 100, 180); });
    ASSERT_EQ(low->m_rect.Height(), 180);
    const QImage lowImage = DrawOnScreen(*low);
    bool ink = false;
    for (int y = 0; y < lowImage.height(); ++y)
        for (int x = 0; x < low->m_rect.left + 184; ++x)
            ink = ink || qGray(lowImage.pixel(x, y)) < 128;
    EXPECT_FALSE(ink);

    // With same-length bars the digits are spread instead, and stay so.
    const auto same = MakeReadable(4, "590123412345", [](CBcdObj& o) {
        o.m_style.SameLengthBar = 1;
        o.m_style.Align = 0;
    });
    DrawOnScreen(*same);
    EXPECT_EQ(same->m_style.Align, 3);
}

TEST_F(BcdReadableTest, PrintedTextMatchesGoldensAtEveryAngle)
{
    // Printed on the 300-dpi fixture printer: the digits of UPC and EAN at their module
    // positions (the add-on's above its bars), same-length bars spread, CODE39 spread and
    // right-aligned. The four angles stand side by side in one picture.
    CLxDoc doc;
    CLXPrinter printer;
    ASSERT_TRUE(printer.Open(kLabelPrinter));
    CLXPrinter* const original = doc.GetCurrentPage()->sheet.printer;
    doc.GetCurrentPage()->sheet.printer = &printer;
    doc.GetCurrentPage()->sheet.orientation = 0;
    constexpr int dpi = 300, across = 300, margin = 40;
    struct Case {
        const char* name;
        int protocol;
        QByteArray text;
        int align, sameLength;
    } cases[] = {
        {"ean13", 4, "590123412345", 0, 0},
        {"upca", 2, "03600029145", 0, 0},
        {"upce", 3, "0123456", 0, 0},
        {"isbn5", 12, "97801234567854321", 0, 0},
        {"isbn5_same_length", 12, "97801234567854321", 2, 1},
        {"code39_just", 0, "CODE39", 3, 0},
        {"code39_right", 0, "CODE39", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage montage;
        QPainter painter;
        int x = 0;
        for (int angle : {0, 90, 180, 270}) {
            const auto obj = MakeReadable(c.protocol, c.text, [&](CBcdObj& o) {
                o.SetDocument(&doc);
                o.m_nAngle = angle;
                o.m_style.Align = c.align;
                o.m_style.SameLengthBar = c.sameLength;
            });
            ASSERT_EQ(obj->DataState(), c.protocol);
            const SIZE natural = obj->NaturalSize(across);
            obj->m_rect = angle % 180 ? RECT(margin, margin, margin + across, margin + natural.cx)
                                      : RECT(margin, margin, margin + natural.cx, margin + across);
            QImage image((obj->m_rect.right + margin) * dpi / 720, (obj->m_rect.bottom + margin) * dpi / 720,
                         QImage::Format_RGB32);
            image.fill(Qt::white);
            printer.m_resolution = SIZE(dpi, dpi);
            LxDC dc = LxDC::ForImage(image, dpi, dpi);
            dc.SetPrinting(true);
            dc.SetMapMode(MM_ANISOTROPIC);
            dc.SetWindowExt(720, 720);
            dc.SetViewportExt(dpi, dpi);
            obj->Draw(&dc, 0x10);
            if (montage.isNull()) {
                // Room for the symbol lying and standing.
                const int side = std::max(image.width(), image.height());
                montage = QImage(4 * side, side, QImage::Format_RGB32);
                montage.fill(Qt::white);
                painter.begin(&montage);
            }
            painter.drawImage(x, 0, image);
            x += montage.width() / 4;
        }
        painter.end();
        EXPECT_TRUE(GoldenImage::Matches(montage, QStringLiteral(CARDENO_TEST_DATA),
                                         QStringLiteral("readable_") + QString::fromLatin1(c.name),
                                         ImageTolerance{8, 0.002}));
    }
    doc.GetCurrentPage()->sheet.printer = original;
}
