#include "addressbook/ContactWorkProgress.h"

#include "platform/LxFormat.h"
#include "platform/LxResourceStrings.h"
#include "platform/framework/WinApp.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

IMPLEMENT_DYNAMIC(CContactWorkProgress, CDialog)

namespace {

// Between two looks at the clock, and between two pumps of the event queue: often enough
// for the windows to paint smoothly, seldom enough to cost the work nothing.
constexpr qint64 kPumpIntervalMs = 30;

QWidget* MainWindow()
{
    CWinApp* app = AfxGetApp();
    return app ? dynamic_cast<QWidget*>(app->GetMainWnd()) : nullptr;
}

}  // namespace

CContactWorkProgress::CContactWorkProgress(UINT textId, const QString& fileName)
    : CDialog(kTemplate, MainWindow()), m_textId(textId), m_fileName(fileName), m_previous(s_current)
{
    m_clock.start();
    s_current = this;
}

CContactWorkProgress::~CContactWorkProgress()
{
    s_current = m_previous;
}

void CContactWorkProgress::Pump(qint64 done, qint64 total)
{
    if (s_current)
        s_current->Step(done, total);
}

void CContactWorkProgress::Step(qint64 done, qint64 total)
{
    if (total > 0)
        m_position = int(std::clamp<qint64>(done * 100 / total, 0, 100));
    const qint64 now = m_clock.elapsed();
    if (m_lastPumpMs >= 0 && now - m_lastPumpMs < kPumpIntervalMs)
        return;
    if (!m_shown && now < s_showAfterMs)
        return;
    m_lastPumpMs = now;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (!m_shown)
        ShowWindow();
    if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(kBar))) {
        if (m_position < 0) {
            bar->setRange(0, 0);  // a busy bar while the work has not said how far it is
        } else {
            bar->setRange(0, 100);
            bar->setValue(m_position);
        }
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, int(kPumpIntervalMs / 2));
}

void CContactWorkProgress::ShowWindow()
{
    m_shown = true;
    // The main window and every other one take no input while this window shows; they are
    // not disabled, which would grey this window, their child, as well.
    setWindowModality(Qt::ApplicationModal);
    if (!Create(kTemplate, parentWidget()))
        return;
    show();
    raise();
}

BOOL CContactWorkProgress::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Named as every other window of the program: the application's title.
    setWindowTitle(AfxGetApp() ? AfxGetApp()->m_pszAppName : QGuiApplication::applicationDisplayName());
    if (auto* text = qobject_cast<QLabel*>(GetDlgItem(kText))) {
        const QString format = m_textId ? LxResourceStrings::LoadString(m_textId) : text->text();
        text->setText(LxFormat::Message(format, {m_fileName}));
    }
    if (QWidget* cancel = GetDlgItem(IDCANCEL))
        cancel->setEnabled(false);
    if (QWidget* over = parentWidget())
        move(over->window()->geometry().center() - rect().center());
    return TRUE;
}

void CContactWorkProgress::OnCancel()
{
}
