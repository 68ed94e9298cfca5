/*
 * Shows the lines and bar of a running print job and carries the user's cancel back to it. The job
 * registers the window through SetCurrent, so that band drawing can find it with Current. Cancel
 * travels the other way through a flag kept outside the object, which PrintAbortProc polls and
 * which therefore outlives the window.
 */
#include "printing/LxPrintingDialog.h"

#include "platform/framework/WinApp.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

IMPLEMENT_DYNAMIC(CLxPrintingDialog, CDialog)

namespace {
constexpr qint64 kBarIntervalMs = 20;
bool g_userAbort = false;
CLxPrintingDialog* g_current = nullptr;
}  // namespace

CLxPrintingDialog::CLxPrintingDialog(QWidget* parent) : CDialog(kTemplate, parent)
{
    g_userAbort = false;
    Create(kTemplate, parent);
}

CLxPrintingDialog::~CLxPrintingDialog()
{
    // Another dialog may have been registered since; only this one's own entry is cleared, so
    // Current never returns it once destroyed.
    if (g_current == this)
        g_current = nullptr;
}

BOOL CLxPrintingDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowTitle(AfxGetApp() ? AfxGetApp()->m_pszAppName : QGuiApplication::applicationDisplayName());
    if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(LxPrintingItem::Progress)))
        bar->setRange(0, 100);
    const QRect area = parentWidget() ? parentWidget()->window()->geometry()
                       : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect();
    // With neither a parent nor a screen the rectangle is invalid and the window stays where it
    // is.
    if (area.isValid())
        move(area.center() - rect().center());
    return TRUE;
}

QWidget* CLxPrintingDialog::Item(int item) const
{
    // The QPointer turns null when its widget is destroyed, and the id is then looked up again. An
    // id without a control is not remembered.
    auto found = m_items.constFind(item);
    if (found != m_items.constEnd() && found.value())
        return found.value();
    QWidget* w = GetDlgItem(item);
    if (w)
        m_items.insert(item, w);
    return w;
}

void CLxPrintingDialog::SetItemText(int item, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(Item(item)))
        label->setText(text);
}

QString CLxPrintingDialog::GetItemText(int item) const
{
    auto* label = qobject_cast<QLabel*>(Item(item));
    return label ? label->text() : QString();
}

void CLxPrintingDialog::SetProgress(int position)
{
    // Kept unclamped and even when the bar skips it, so GetProgress returns the last value given.
    m_position = position;
    auto* bar = qobject_cast<QProgressBar*>(Item(LxPrintingItem::Progress));
    if (!bar)
        return;
    // The bar paints itself at once whenever its text changes, which cost more than a label's
    // page: it moves at most every 20 ms, and always to its ends.
    const int shown = std::clamp(position, bar->minimum(), bar->maximum());
    // With 40 just shown, 41 arriving 5 ms later is dropped, not queued, while 100 is drawn at
    // once.
    if (shown == bar->value() || (m_barShown.isValid() && m_barShown.elapsed() < kBarIntervalMs &&
                                  shown != bar->minimum() && shown != bar->maximum()))
        return;
    bar->setValue(shown);
    m_barShown.start();
}

int CLxPrintingDialog::GetProgress() const { return m_position; }

void CLxPrintingDialog::OnCancel()
{
    g_userAbort = true;
    CDialog::OnCancel();
}

CLxPrintingDialog* CLxPrintingDialog::Current() { return g_current; }

void CLxPrintingDialog::SetCurrent(CLxPrintingDialog* dialog) { g_current = dialog; }

bool CLxPrintingDialog::UserAbort() { return g_userAbort; }

void CLxPrintingDialog::SetUserAbort(bool abort) { g_userAbort = abort; }
