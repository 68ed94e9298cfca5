// The choice of a photo enhancement: nine previews of the picture, one per preset, in a 3 x 3
// cell list; OK or a double click takes the current cell.
#pragma once

#include "platform/framework/DialogHelp.h"
#include "platform/framework/IconButtonSet.h"

#include <QByteArray>

#include <climits>

class CBitmapObj;
class CMultiCell;

class CImagePhotoDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CImagePhotoDlg)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT kTemplate = 5106;
    static constexpr int kPresets = 9;
    // What the photo chooser answers for Cancel (any preset, -1 included, is a choice).
    static constexpr int Cancelled = INT_MIN;

    CImagePhotoDlg(QWidget* parent, CBitmapObj* image);
    ~CImagePhotoDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    // After OK: the preset 0..8, or -1 when no cell was current.
    int GetPreset() const { return m_nPreset; }
    CMultiCell* GetCellList() const { return m_pList; }

protected:
    LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam);
    void OnDoubleClickList();

private:
    CMultiCell* m_pList = nullptr;  // a child of the dialog once it replaced the list control
    CIconButtonSet m_icons;
    CBitmapObj* m_pImage;
    int m_nPreset;
    QByteArray m_preview;  // the effect region at the preview size, made once
};
