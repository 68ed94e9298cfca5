// The answers of the object families and of printing to the layout model and its view, and
// the one installer of everything the layout reaches above it that does not need the
// application: the program, the command-line tools that draw or print and the test programs
// all call Install. The application adds its own part (LxDocShell) on top.
#pragma once

#include "layout/LxViewHooks.h"

class LxFamilyHooks : public LxViewHooks {
public:
    void Print(CLxView* view, UINT id) override;
    void UpdatePrint(CLxView* view, CCmdUI* ui) override;
    BOOL IsTrimmingDisabled(CLxObj* image) override;
    int GetCellHitCode(const CLxObj* table, const CLxObj* obj) override;
    CLxObj* GetCellObject(CLxObj* table, int cellCode) override;
    bool IsRectOrPolyObj(const CLxObj* obj, UINT id) override;
    void SettleAfterLayoutStyle(CLxObj* obj) override;
    BOOL RunPrintSetup(CLxDoc* doc, UINT command, QWidget* parent) override;
    bool IsOtherMedia(const CLayoutSheet& layout, const CLayoutSheet& answered) override;
    bool LoadOutlineBitmap(QImage& out, UINT id) override;

    // Installs these hooks, the view's print operations (CLxViewPrint) and the face montages'
    // part fonts. Later calls install the same again. FALSE when the part fonts are missing:
    // montages then draw their frames only.
    static BOOL Install();
};
