/*
 * Offers the media of a stamp sheet in one list and applies the clicked entry through the base
 * page. The list is refilled when the page becomes active, while UpdateControls only moves the
 * selection. ListsForms decides both what is listed and which attribute a click sets, so the two
 * must keep using the same test.
 */
#include "printing/PrintSetupStamp.h"

#include "layout/LayoutSheet.h"
#include "printing/PrintSetupTemplates.h"

#include <QListWidget>
#include <QSignalBlocker>

IMPLEMENT_DYNCREATE(CPrintSetupStamp, CPrintSetupSheet)

namespace {
constexpr int kMediaList = 3117;
}

CPrintSetupStamp::CPrintSetupStamp(CLayoutSheet* sheet, CLxDoc* doc)
    : CPrintSetupSheet(LxPrintSetupTemplates::Stamp, sheet, doc)
{
}

bool CPrintSetupStamp::ListsForms() const
{
    const CLayoutSheet* sheet = GetEditedSheet();
    return sheet && (sheet->media == 0 || sheet->media == 4);
}

BOOL CPrintSetupStamp::OnInitDialog()
{
    CPrintSetupSheet::OnInitDialog();
    // itemClicked comes from the mouse only, so selecting a row in code never applies a medium.
    if (auto* list = qobject_cast<QListWidget*>(GetDlgItem(kMediaList)))
        connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            if (item)
                ApplyAttribute(ListsForms() ? LxSheetAttr::Form : LxSheetAttr::Media,
                               intptr_t(item->data(Qt::UserRole).toUInt()));
        });
    return TRUE;
}

void CPrintSetupStamp::InitFromSheet()
{
    // The base goes first because it sets the unit by which the entries are named.
    CPrintSetupSheet::InitFromSheet();
    auto* list = qobject_cast<QListWidget*>(GetDlgItem(kMediaList));
    if (!list || !GetEditedSheet())
        return;
    // Refilled in one go, without drawing in between.
    list->setUpdatesEnabled(false);
    const QSignalBlocker quiet(list);
    list->clear();
    const auto entries = ListsForms() ? FormEntries() : TapeEntries(list->layoutDirection() == Qt::RightToLeft);
    for (const MediaEntry& e : entries) {
        // Constructing the item with the list as parent appends it and gives the list ownership;
        // clear() deletes it.
        auto* item = new QListWidgetItem(e.text, list);
        item->setData(Qt::UserRole, uint(e.id));
    }
    list->setUpdatesEnabled(true);
}

void CPrintSetupStamp::UpdateControls()
{
    CPrintSetupSheet::UpdateControls();
    const CLayoutSheet* sheet = GetEditedSheet();
    auto* list = qobject_cast<QListWidget*>(GetDlgItem(kMediaList));
    if (!sheet || !list || list->count() == 0)
        return;
    // The last entry of the sheet's media, the first when there is none.
    int row = list->count() - 1;
    // With ids 5, 7, 7 and format 7 the search stops at row 2; with format 9 it runs down to -1,
    // which becomes row 0 below.
    while (row >= 0 && list->item(row)->data(Qt::UserRole).toUInt() != sheet->format)
        --row;
    const QSignalBlocker quiet(list);
    list->setCurrentRow(std::max(row, 0));
}
