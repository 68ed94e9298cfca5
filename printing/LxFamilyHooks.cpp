/*
 * Answers the layout's questions about particular object families by casting to the concrete
 * class, with a neutral answer when the object is of another family. Print commands go on to
 * whatever LxViewPrinting is installed, so Install has to run before they have any effect.
 */
#include "printing/LxFamilyHooks.h"

#include "decor/EmbedFont.h"
#include "graphics/BitmapObj.h"
#include "graphics/OutlineList.h"
#include "graphics/RectObj.h"
#include "printing/LxMediaCheck.h"
#include "printing/LxViewPrint.h"
#include "printing/PrinterSetup.h"
#include "resources/CnCommandIds.h"
#include "table/TableObj.h"
#include "text/FontObj.h"

void LxFamilyHooks::Print(CLxView* view, UINT id)
{
    LxViewPrinting* printing = LxViewPrinting::Get();
    if (!printing)
        return;
    if (id == UINT(CnCmd::PrintFirst))
        printing->OnFilePrint(view);
    else if (id == UINT(CnCmd::PrintDirect))
        printing->OnFilePrintDirect(view);
}

void LxFamilyHooks::UpdatePrint(CLxView* view, CCmdUI* ui)
{
    if (LxViewPrinting* printing = LxViewPrinting::Get())
        printing->OnUpdateFilePrint(view, ui);
    else
        LxViewHooks::UpdatePrint(view, ui);
}

// An object that is no bitmap has nothing to trim and so reports trimming as disabled.
BOOL LxFamilyHooks::IsTrimmingDisabled(CLxObj* image)
{
    auto* bitmap = dynamic_cast<CBitmapObj*>(image);
    return bitmap ? bitmap->IsTrimmingDisabled() : TRUE;
}

int LxFamilyHooks::GetCellHitCode(const CLxObj* table, const CLxObj* obj)
{
    const auto* cells = dynamic_cast<const CTableObj*>(table);
    return cells ? cells->GetCellHitCode(obj) : 0;
}

CLxObj* LxFamilyHooks::GetCellObject(CLxObj* table, int cellCode)
{
    const auto* cells = dynamic_cast<const CTableObj*>(table);
    return cells ? cells->GetContentAtCode(cellCode) : nullptr;
}

// The leading :: picks the free function; without it the method would call itself without end.
bool LxFamilyHooks::IsRectOrPolyObj(const CLxObj* obj, UINT id)
{
    return ::IsRectOrPolyObj(obj, id);
}

void LxFamilyHooks::SettleAfterLayoutStyle(CLxObj* obj)
{
    if (auto* text = dynamic_cast<CFontObj*>(obj))
        text->OnLayoutApplied();
}

BOOL LxFamilyHooks::RunPrintSetup(CLxDoc* doc, UINT command, QWidget* parent)
{
    return RunPrinterSetupSheet(doc, command, parent);
}

// Differ ignores orientation, so 62 x 100 and 100 x 62 labels are the same media, and an unknown
// kind on either side gives false.
bool LxFamilyHooks::IsOtherMedia(const CLayoutSheet& layout, const CLayoutSheet& answered)
{
    return LxMediaCheck::Differ(LxMediaCheck::OfSheet(layout), LxMediaCheck::OfSheet(answered));
}

bool LxFamilyHooks::LoadOutlineBitmap(QImage& out, UINT id)
{
    return LoadOutlineLibraryBitmap(out, id);
}

BOOL LxFamilyHooks::Install()
{
    // Both objects are static because their addresses are handed on and used after this call
    // returns.
    static LxFamilyHooks hooks;
    static CLxViewPrint printing;
    LxViewHooks::Install(&hooks);
    LxViewPrinting::Install(&printing);
    return InstallFaceFonts();
}
