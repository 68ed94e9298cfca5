/*
 * Builds a progress window from a dialog template at run time, then feeds it texts and a position.
 * The constructor makes no controls, so OnInitDialog has to run first, and the caller shows the
 * window itself. A control not yet built, or absent from the template, leaves its pointer null:
 * its setter then does nothing and its getter answers an empty string or -1.
 */
#include "graphics/ImageExchangingProgress.h"

#include "platform/LxDialogTemplate.h"
#include "platform/LxResources.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace {
constexpr UINT IDC_PROGRESS = 5501;
constexpr UINT IDC_STATUS = 5502;
constexpr UINT IDC_FILE_NAME = 5503;
}  // namespace

CImageExchangingProgress::CImageExchangingProgress(QWidget* parent) : QDialog(parent)
{
    setModal(false);
}

bool CImageExchangingProgress::OnInitDialog()
{
    LxDialogTemplate dialog;
    if (!LxResources::LoadDialog(IDD, dialog))
        return false;
    // Dialog units: a quarter of the average character width, an eighth of the line height.
    const QFontMetrics metrics(font());
    // Multiplying before dividing keeps the fraction: 7 units at 6 pixels give 42 / 4 = 10, while
    // 7 / 4 * 6 would give 6.
    const int unitX = qMax(1, metrics.averageCharWidth()), unitY = qMax(1, metrics.height());
    const auto place = [&](QWidget* w, const LxRect& r) {
        w->setGeometry(r.left * unitX / 4, r.top * unitY / 8, r.Width() * unitX / 4, r.Height() * unitY / 8);
    };
    for (const LxDialogTemplate::Control& c : dialog.controls) {
        if (c.id == IDC_PROGRESS) {
            // The dialog owns its controls.
            m_progress = new QProgressBar(this);  // NOLINT(cppcoreguidelines-owning-memory)
            m_progress->setTextVisible(false);
            place(m_progress, c.rect);
        } else if (c.id == IDC_STATUS || c.id == IDC_FILE_NAME) {
            auto* label = new QLabel(c.text, this);  // NOLINT(cppcoreguidelines-owning-memory)
            place(label, c.rect);
            (c.id == IDC_STATUS ? m_status : m_fileName) = label;
        }
    }
    setWindowTitle(dialog.title);
    // Must come before the move below, which takes half of width() and height().
    setFixedSize(dialog.rect.Width() * unitX / 4, dialog.rect.Height() * unitY / 8);
    // Centred over the parent, keeping the size.
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    return true;
}

void CImageExchangingProgress::SetStatusText(const QString& text)
{
    if (m_status)
        m_status->setText(text);
}

void CImageExchangingProgress::SetFileNameText(const QString& text)
{
    if (m_fileName)
        m_fileName->setText(text);
}

void CImageExchangingProgress::SetProgress(int position)
{
    if (!m_progress)
        return;
    // QProgressBar ignores a value outside its range: 120 would leave the bar where it was.
    m_progress->setRange(0, 100);
    m_progress->setValue(position);
    repaint();
}

QString CImageExchangingProgress::StatusText() const { return m_status ? m_status->text() : QString(); }
QString CImageExchangingProgress::FileNameText() const { return m_fileName ? m_fileName->text() : QString(); }
// Also -1 before the first SetProgress, since a new QProgressBar starts below its minimum.
int CImageExchangingProgress::Progress() const { return m_progress ? m_progress->value() : -1; }
