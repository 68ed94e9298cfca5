// The small modeless window shown while a JPEG file is decoded: a progress bar, what is being
// done and the file's name (dialog template 5105).
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

class CImageExchangingProgress : public QDialog {
public:
    static constexpr unsigned IDD = 5105;

    explicit CImageExchangingProgress(QWidget* parent = nullptr);

    // Builds the controls from the template and centres the window over its parent.
    bool OnInitDialog();
    void SetStatusText(const QString& text);
    void SetFileNameText(const QString& text);
    // Range 0 to 100 at the given position, repainted at once: the decoder keeps the
    // thread busy.
    void SetProgress(int position);

    QString StatusText() const;
    QString FileNameText() const;
    int Progress() const;

private:
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_fileName = nullptr;
};
