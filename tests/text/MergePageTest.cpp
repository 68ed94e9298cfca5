// A merged address label from end to end: a layout package of text objects is opened, its
// objects are bound to the columns of a data source by name, a record is applied and the page
// drawn, and the numbering steps as the print loop steps it.
#include "text/TextObj.h"

#include "common/GoldenImage.h"
#include "common/LayoutImage.h"
#include "common/PdfRaster.h"
#include "common/QStringPrinter.h"
#include "common/ToolRun.h"
#include "text/TextTestSupport.h"

#include "layout/RecordingMergeLink.h"
#include "platform/LxDC.h"
#include "text/TextPanel.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kMergeDpi = 300;

CTextObj* LabelText(CLxDoc& doc, const QString& name, const RECT& frame, int mode, const QString& text,
                    const char16_t* face = u"Liberation Sans")
{
    auto* t = new CTextObj(frame);
    t->fontInfo = TestFont(face, 90);
    t->orgPoint = 90;
    t->SetTextMode(mode);
    t->verticalAlignment = 0;
    t->layoutPending = 0;
    doc.AddObject(t, FALSE);
    t->m_strName = name;
    t->SetText(text, 0);
    return t;
}

class MergePageTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        CTextPanel::ResetProhibitions();
        link.columns = {QStringLiteral("First Name"), QStringLiteral("Last Name"), QStringLiteral("Street"),
                        QStringLiteral("City")};
        link.rows = {{"Ann", "Lee", "1 Main Street", "Oslo"},
                     {"Bartholomew", "Kimberley-Smythe", "22 High Street", "Rome"},
                     {"Cy", "Ng", "3 Low Road", "Lima"}};
    }
    // The page's objects at 300 dpi as the view draws them (merge-field and numbering marks
    // included), the sheet left out.
    static QImage Render(CLxDoc& doc, const QSize& size)
    {
        return PaintLayoutImage(size, kMergeDpi, [&doc](LxDC& dc) {
            dc.SetPrinting(false);
            doc.SetPageColours(&dc);
            doc.DrawObjects(&dc, nullptr, nullptr, DWORD(-1));
        });
    }

    RecordingMergeLink link;
};

QString TextOf(CLxObj* obj)
{
    QString s;
    obj->GetText(s);
    return s;
}

// Text as pdftotext gives it, compared without spaces and in compatibility forms (Arabic
// letters come out in their presentation forms).
QString Comparable(const QString& text)
{
    QString s = text.normalized(QString::NormalizationForm_KC);
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

}  // namespace

TEST_F(MergePageTest, AnAddressLabelShowsTheAppliedRecordAndNumbersOn)
{
    // 62 x 29 mm: 1757 x 822 in 1/720 inch.
    const QString path = m_dir.filePath(QStringLiteral("address.lbx"));
    {
        CLxDoc source;
        source.InitNewDocument(FALSE);
        LabelText(source, QStringLiteral("First Name"), RECT(60, 30, 700, 170), 5, QStringLiteral("First"));
        LabelText(source, QStringLiteral("Last Name"), RECT(760, 30, 1300, 170), 2, QStringLiteral("Last"));
        LabelText(source, QStringLiteral("Street"), RECT(60, 260, 1500, 400), 1, QStringLiteral("Street"));
        LabelText(source, QStringLiteral("City"), RECT(60, 440, 1500, 580), 1, QStringLiteral("City"));
        CTextObj* number = LabelText(source, QStringLiteral("Number"), RECT(1100, 640, 1700, 780), 1, QStringLiteral("No.0001"));
        number->selStart = 3;
        number->selEnd = 7;
        number->AddNumberingArea();
        ASSERT_TRUE(source.OnSaveDocument(path));
    }

    CLxDoc doc;
    doc.InitNewDocument(FALSE);
    doc.SetMergeLink(&link);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_EQ(doc.GetCurrentPageObjList()->GetCount(), 5);
    // A layout style leaves its objects marked as automatic content.
    for (CLxObj* obj : *doc.GetCurrentPageObjList())
        obj->SetMark(1);
    CLxObj* number = doc.GetCurrentPageObjList()->GetAt(4);
    ASSERT_EQ(TextOf(number), QStringLiteral("No.0001"));
    number->SetMark(0);  // the numbering label keeps its own text

    // The application attaches the contact database to the link.
    link.linkCount = 1;
    doc.BindMergeFields();
    EXPECT_EQ(link.binds, (QStringList{"field:First Name", "field:Last Name", "field:Street", "field:City"}));
    link.current = 1;
    doc.ApplyMergeToObjects(TRUE, FALSE);
    const QStringList expected = link.rows[1];
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(TextOf(doc.GetCurrentPageObjList()->GetAt(i)), expected[i]) << i;
    // The automatic-length label grows with its text; the shrinking one keeps its frame.
    auto* autoLength = static_cast<CTextObj*>(doc.GetCurrentPageObjList()->GetAt(0));
    auto* shrinking = static_cast<CTextObj*>(doc.GetCurrentPageObjList()->GetAt(1));
    EXPECT_GT(autoLength->m_rect.Width(), 640);
    EXPECT_EQ(shrinking->m_rect, RECT(760, 30, 1300, 170));
    EXPECT_LT(shrinking->runs.front()->fontInfo.size, 90);

    const QImage page = Render(doc, QSize(1757 * kMergeDpi / 720, 822 * kMergeDpi / 720));
    EXPECT_TRUE(GoldenImage::Matches(page, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("merged_address_label"), {8, 0.002}));

    doc.StepNumbering(3);
    EXPECT_EQ(TextOf(number), QStringLiteral("No.0004"));
}

TEST_F(MergePageTest, ValuesInOtherScriptsDrawInAFaceThatCoversOnlyLatin)
{
    // DejaVu Serif has Latin, Greek and Cyrillic; the Japanese, Arabic and Thai values are drawn
    // by the installed faces that cover them, in the label and in the PDF's text.
    link.columns = {QStringLiteral("Name"),    QStringLiteral("Street"),  QStringLiteral("City"),
                    QStringLiteral("Country"), QStringLiteral("Company"), QStringLiteral("Note")};
    link.rows = {{QStringLiteral("山田 太郎"), QStringLiteral("شارع النيل"), QStringLiteral("กรุงเทพ"),
                  QStringLiteral("Москва"), QStringLiteral("Αθήνα"), QString(QChar(0xE000)) + QStringLiteral("x")}};
    CLxDoc doc;
    doc.InitNewDocument(FALSE);
    doc.SetMergeLink(&link);
    for (int i = 0; i < 6; ++i)
        LabelText(doc, link.columns[i], RECT(60, 30 + 125 * i, 1500, 150 + 125 * i), 1, link.columns[i],
                  u"DejaVu Serif")
            ->SetMark(1);
    link.linkCount = 1;
    doc.BindMergeFields();
    link.current = 0;
    doc.ApplyMergeToObjects(TRUE, FALSE);
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(TextOf(doc.GetCurrentPageObjList()->GetAt(i)), link.rows[0][i]) << i;
    // The stored font record stays the layout's.
    EXPECT_EQ(static_cast<CTextObj*>(doc.GetCurrentPageObjList()->GetAt(0))->runs.front()->fontInfo.FullName(),
              QStringLiteral("DejaVu Serif"));

    // Each value draws; a character no installed face has (a private-use one) shows the
    // missing-glyph box beside its "x".
    const QSize size(1800 * kMergeDpi / 720, 840 * kMergeDpi / 720);
    const auto draw = [&doc](LxDC& dc) {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(720, 720);
        dc.SetViewportExt(kMergeDpi, kMergeDpi);
        doc.SetPageColours(&dc);
        doc.DrawObjects(&dc, nullptr, nullptr, LxDraw::NoDecorations);
    };
    const QImage page = PaintLayoutImage(size, kMergeDpi, [&](LxDC& dc) { draw(dc); });
    EXPECT_TRUE(GoldenImage::Matches(page, QStringLiteral(CARDENO_TEST_DATA), QStringLiteral("merged_scripts_label"),
                                     {8, 0.002}));

    // The PDF holds the values as text and looks as the label does.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("label.pdf"));
    const QImage raster = RenderPdf(size, kMergeDpi, kMergeDpi, draw, pdf);
    EXPECT_TRUE(GoldenImage::Similar(raster, page, QStringLiteral("pdf-merged-scripts"), {48, 0.02}));
    const ToolRun text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QString found = Comparable(text.out);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(found.contains(Comparable(link.rows[0][i])))
            << link.rows[0][i].toStdString() << " not in " << text.out.toStdString();
}
