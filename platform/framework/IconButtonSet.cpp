#include "platform/framework/IconButtonSet.h"

#include "platform/LxControlId.h"
#include "platform/LxImageList.h"
#include "platform/framework/IconButton.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

CIconButtonSet::CIconButtonSet() = default;

CIconButtonSet::~CIconButtonSet()
{
    DestroyButtons();
}

void CIconButtonSet::DestroyButtons()
{
    // The buttons are widgets of their dialog; those the dialog has not deleted yet go with
    // the set.
    for (int i = 0; i < m_nButtons; ++i)
        delete m_pButtons[i].data();
    m_pButtons.reset();
    m_nButtons = 0;
}

CIconButton* CIconButtonSet::GetButton(int i) const
{
    return i >= 0 && i < m_nButtons ? m_pButtons[i] : nullptr;
}

BOOL CIconButtonSet::Create(QWidget* dialog, const Entry* table, int count, UINT bitmapId, int imageCount)
{
    if (!dialog)
        return FALSE;
    if (!m_pImageList) {
        auto list = std::make_unique<LxImageList>();
        const bool mirror = dialog->layoutDirection() == Qt::RightToLeft;
        if (!LoadImageListBitmap(*list, bitmapId, mirror, imageCount))
            return FALSE;
        m_pImageList = std::move(list);
    }
    DestroyButtons();
    count = std::max(count, 0);
    m_pButtons = std::make_unique<QPointer<CIconButton>[]>(size_t(count));
    m_nButtons = count;
    for (int i = 0; i < count; ++i) {
        if (!table || !LxControlId::Find(dialog, int(table[i].id)))
            continue;
        auto* button = new CIconButton;
        if (!button->SubclassDlgItem(table[i].id, dialog)) {
            delete button;
            continue;
        }
        m_pButtons[i] = button;
        button->m_wFace = table[i].face;
        button->SetImage(m_pImageList.get(), table[i].image);
    }
    return TRUE;
}

void CIconButtonSet::SetStaticIcons(QWidget* dialog)
{
    static constexpr int kStatics[] = {5228, 5227, 5231, 5230};
    if (!dialog || !m_pImageList)
        return;
    for (int i = 0; i < 4; ++i) {
        auto* label = qobject_cast<QLabel*>(LxControlId::Find(dialog, kStatics[i]));
        if (!label)
            continue;
        label->setText(QString());
        label->setPixmap(QPixmap::fromImage(m_pImageList->GetImage(i)));
    }
}
