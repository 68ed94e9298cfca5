/*
 * Makes a QLabel with the tooltip window flag double as a CWnd.
 */
#include "platform/framework/LxToolTip.h"

IMPLEMENT_DYNAMIC(CLxToolTip, CWnd)

CLxToolTip::CLxToolTip(QWidget* parent) : QLabel(parent, Qt::ToolTip), CWnd(this)
{
}
