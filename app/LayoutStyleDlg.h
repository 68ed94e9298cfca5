// "Apply Layout Style": a category tree of the layout-style folders on the left and the
// thumbnails of the chosen folder's layouts on the right. The layout document opens it from
// the layout the tree shows; after OK the tree selects the chosen file, which applies it.
#pragma once

#include "app/TreeCtrlEx.h"
#include "platform/framework/DialogHelp.h"

#include <QString>

class CLayoutFileView;

class CLayoutStyleDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CLayoutStyleDlg)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT kTemplate = 377;
    static constexpr int kCategoryTree = 3159;
    static constexpr int kStyleList = 3151;

    explicit CLayoutStyleDlg(QWidget* parent = nullptr);
    ~CLayoutStyleDlg() override;

    BOOL OnInitDialog() override;
    // Ends with IDOK when the current cell names a layout whose thumbnail was drawn.
    void OnOK() override;

    // The categories: the top item "Layout Style", then "My Templates" when the user's folder
    // holds layouts of its own, the user's sub-folders and the shared ones.
    void FillCategories();
    // Selects the category of the folder (the top item when none has it).
    void SelectCategory(const QString& folder);
    // The selected category's folder; empty for the top item.
    QString GetCategoryFolder() const;
    void OnCategoryChanged();
    void OnStyleChanged();

    CTreeCtrlEx& GetCategoryTree() { return categoryTree; }
    CLayoutFileView* GetStyleList() const { return styleList; }

    // In: the file to start from; out: the chosen layout.
    QString selectedPath;

protected:
    LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam);
    void OnStyleDoubleClick();

private:
    CTreeCtrlEx categoryTree;
    CLayoutFileView* styleList = nullptr;  // a child of the dialog once it replaced the list
};
