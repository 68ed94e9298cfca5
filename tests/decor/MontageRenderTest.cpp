// The default face of each feature drawn upright and turned a quarter, at screen and printer
// resolution, compared with goldens; the printer pages also go through a PDF.
#include "decor/MontageObj.h"

#include "FaceFontScope.h"
#include "common/GoldenImage.h"
#include "common/LayoutImage.h"
#include "common/PdfRaster.h"
#include "layout/ObjectTestSupport.h"

#include <algorithm>
#include <string>

namespace {

// Draws the default face of each scene's feature and angle at 96 and 300 dpi and compares both
// pictures with stored ones. At 300 dpi the montage is also drawn in printing mode twice, straight
// into an image and through a PDF, and the two results are compared with each other. The first
// tolerance belongs to the stored pictures, the second, with a larger fraction, to the PDF
// comparison.
const ImageTolerance kMontageRenderTolerance{8, 0.004};
const ImageTolerance kMontagePrintTolerance{8, 0.006};

struct MontageScene {
    int feature;
    int angle;
};

class MontageRenderTest : public ObjectTest, public testing::WithParamInterface<MontageScene> {
protected:
    FaceFontScope m_fonts;
};

TEST_P(MontageRenderTest, DefaultFaceMatchesGoldensAndPrintsTheSame)
{
    ASSERT_TRUE(m_fonts.installed);
    const MontageScene& scene = GetParam();
    // A one-inch square frame a twentieth of an inch in.
    CMontageObj montage(RECT(36, 36, 756, 756));
    montage.face.feature = scene.feature;
    // Has to follow the feature, since the default rectangles are chosen by it.
    montage.face.SetDefaultRects();
    montage.m_nAngle = scene.angle;
    const QString base = QStringLiteral("montage_feature%1_%2").arg(scene.feature).arg(scene.angle);
    for (int dpi : {96, 300}) {
        // The page is 1.25 inches square: 120 pixels at 96 dpi and 375 at 300.
        const QSize size(125 * dpi / 100, 125 * dpi / 100);
        const QImage image = PaintLayoutImage(size, dpi, [&](LxDC& dc) { montage.Draw(&dc, 0); });
        const QString name = base + QStringLiteral("_%1").arg(dpi);
        EXPECT_TRUE(GoldenImage::Matches(image, QStringLiteral(CARDENO_TEST_DATA), name, kMontageRenderTolerance));
        if (dpi != 300)
            continue;
        const auto print = [&](LxDC& dc) {
            dc.SetPrinting(true);
            montage.Draw(&dc, LxDraw::NoDecorations);
        };
        const QImage printed = PaintLayoutImage(size, dpi, print);
        const QImage pdf = RenderPdf(size, dpi, dpi, [&](LxDC& dc) {
            // Maps 720 layout units, one inch, to dpi device units before anything is drawn.
            dc.SetMapMode(MM_ANISOTROPIC);
            dc.SetWindowExt(720, 720);
            dc.SetViewportExt(dpi, dpi);
            print(dc);
        });
        // Compared both ways round, taking the larger share, so a mark found in only one of the
        // two pictures counts.
        const double differ = std::max(StrayFraction(pdf, printed, kMontagePrintTolerance.channel),
                                       StrayFraction(printed, pdf, kMontagePrintTolerance.channel));
        EXPECT_LE(differ, kMontagePrintTolerance.fraction) << name.toStdString();
        if (differ > kMontagePrintTolerance.fraction)
            GoldenImage::Similar(pdf, printed, name + QStringLiteral("_pdf"), kMontagePrintTolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Features, MontageRenderTest,
                         testing::Values(MontageScene{0, 0}, MontageScene{0, 90}, MontageScene{1, 0},
                                         MontageScene{1, 90}, MontageScene{2, 0}, MontageScene{2, 90},
                                         MontageScene{3, 0}, MontageScene{3, 90}, MontageScene{4, 0},
                                         MontageScene{4, 90}, MontageScene{5, 0}, MontageScene{5, 90}),
                         [](const testing::TestParamInfo<MontageScene>& info) {
                             // googletest allows only letters, digits and underscores in these
                             // names, as in feature3_90.
                             return "feature" + std::to_string(info.param.feature) + "_" +
                                    std::to_string(info.param.angle);
                         });

}  // namespace
