// A layout of barcode link parents fitted to a smaller label, as opening it for lxprint fits it
// when the printer's margins differ from the file's: the fit records every object, and each
// barcode and its copy in the record build their symbols again, as they do when the fit is
// undone. The link parents among them pass their text on with one index of the page, not one
// per parent.
#include "CsvLayoutSupport.h"
#include "common/PrinterModels.h"

#include "barcode/BcdObj.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxObjCodes.h"
#include "layout/LxPanelList.h"
#include "platform/LxWorkProbe.h"
#include "printer/LXPrinter.h"
#include "text/TextObj.h"

#include <gtest/gtest.h>

#include <vector>

TEST(BarcodeFitTest, FittingBarcodeParentsToALabelBuildsOneLinkIndex)
{
    constexpr int kBarcodes = 300;
    UsePrinterModels();
    CLXPrinter printer;
    ASSERT_TRUE(printer.Open(kTapePrinter));
    CLxDoc doc;
    ASSERT_TRUE(NewLayoutOnPrinter(doc, printer));
    doc.GetCurrentSheet()->autoLength = 0;
    RECT label;
    doc.GetSheetRects(nullptr, &label, FALSE);
    std::vector<CBcdObj*> barcodes;
    for (int i = 0; i < kBarcodes; ++i) {
        auto* child = new CTextObj(RECT(label.left, label.top, label.left + 400, label.top + 100));
        doc.AddObject(child, FALSE);
        child->SetText(QStringLiteral("-"), 0);
        child->m_nLinkStatus = LxLink::Child;
        child->m_nLinkID = i + 1;
        auto* barcode = new CBcdObj(RECT(label.left + 200, label.top, label.left + 1000, label.top + 200));
        doc.AddObject(barcode, FALSE);
        barcode->m_style.Protocol = LxBcd::Code128;
        barcode->SetText(QStringLiteral("B%1").arg(i), 0);
        barcode->m_nLinkStatus = LxLink::Parent;
        barcode->m_nLinkID = i + 1;
        barcodes.push_back(barcode);
    }
    CLxObjList& page = *doc.GetCurrentPageObjList();
    doc.UpdateAllLinks(page);
    const RECT before = barcodes.front()->m_rect;
    const RECT twice(label.left, label.top, label.left + 2 * label.Width(), label.top + 2 * label.Height());
    LxWorkProbe& builds = LxWorkProbe::Find("LxLinkIndex.Builds");

    builds.Reset();
    ASSERT_TRUE(doc.FitObjectsToLabel(twice, FALSE, TRUE));
    EXPECT_LE(builds.Value(), 1);
    EXPECT_EQ(barcodes.front()->m_rect.left, label.left + 100);

    builds.Reset();
    ASSERT_TRUE(doc.CanUndo());
    doc.OnEditUndo();
    EXPECT_LE(builds.Value(), 1);
    ASSERT_EQ(page.GetCount(), 2 * kBarcodes);
    EXPECT_NE(page.GetAt(1), barcodes.front()) << "the copy in the record is back";
    EXPECT_EQ(page.GetAt(1)->m_rect, before);
    for (int i = 0; i < kBarcodes; ++i) {
        QString text;
        page.GetAt(2 * i)->GetText(text);
        ASSERT_EQ(text, QStringLiteral("B%1").arg(i)) << i;
    }
    doc.GetCurrentPage()->sheet.printer = nullptr;
    CLxPanelList::Instance().DeleteAll();
}
