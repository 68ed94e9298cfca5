// The preview of the user-information picture: it takes the place of the dialog's picture
// control and draws the picture fitted into it, or "No Image".
#pragma once

#include "platform/framework/Wnd.h"

#include <QImage>
#include <QWidget>

#include <memory>

class CImageData;

class CPictCtrl : public QWidget, public CWnd {
    DECLARE_DYNAMIC(CPictCtrl)
public:
    CPictCtrl();
    ~CPictCtrl() override;

    // Takes the place of the dialog's control `id`; FALSE when it has none.
    BOOL SubclassDlgItem(int id, QWidget* dialog);
    // Loads the picture from the path, or from a file the user chooses when `path` is null.
    // A picture that loads replaces the one shown; one that fails leaves it (its message was
    // shown). Answers whether it loaded.
    BOOL LoadImage(const QString* path);
    void DeleteImage();
    // The item as painted: white, then the picture fitted or "No Image" centred.
    QImage RenderItem(QSize size) const;

    std::unique_ptr<CImageData> m_pImage;

protected:
    void paintEvent(QPaintEvent* event) override;
};
