// Binds a table of dialog buttons to icon buttons that share one image list cut from a
// bitmap resource.
#pragma once

#include "platform/LxTypes.h"
#include "platform/framework/IconButton.h"

#include <QPointer>

#include <memory>

class LxImageList;
class QWidget;

class CIconButtonSet {
public:
    // One button of the table: the control, its image and its face style bits.
    struct Entry {
        UINT id;
        WORD image;
        WORD face;
    };

    CIconButtonSet();
    virtual ~CIconButtonSet();
    CIconButtonSet(const CIconButtonSet&) = delete;
    CIconButtonSet& operator=(const CIconButtonSet&) = delete;

    // Loads the image list on first use (bitmap `bitmapId` cut into `imageCount` images, 0
    // for square ones; mirrored in a right-to-left dialog), then puts an icon button in place
    // of each control of the table the dialog has. FALSE when the bitmap cannot be loaded.
    BOOL Create(QWidget* dialog, const Entry* table, int count, UINT bitmapId, int imageCount);

    // The image photo dialog's four statics 5228, 5227, 5231 and 5230 show icons 0 to 3.
    void SetStaticIcons(QWidget* dialog);

    LxImageList* GetImageList() const { return m_pImageList.get(); }
    // The button of entry i, null when that control was missing.
    CIconButton* GetButton(int i) const;
    int GetCount() const { return m_nButtons; }

private:
    void DestroyButtons();

    std::unique_ptr<LxImageList> m_pImageList;
    std::unique_ptr<QPointer<CIconButton>[]> m_pButtons;  // the dialog may delete them first
    int m_nButtons = 0;
};
