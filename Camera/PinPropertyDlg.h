// The capture-format page: the frame sizes and rates the camera offers; the one chosen with
// OK becomes the format the capture runs at.
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QList>
#include <QListWidget>
#include <QVBoxLayout>

class CPinPropertyDlg : public QDialog {
public:
    struct Format {
        int width = 0;
        int height = 0;
        // The frame rate as a fraction; 0/1 when the camera does not tell it.
        int rateNumerator = 0;
        int rateDenominator = 1;
        bool operator==(const Format&) const = default;
    };

    // `current` is selected first; -1 selects nothing.
    CPinPropertyDlg(const QList<Format>& formats, int current, QWidget* parent = nullptr);

    // The index of the chosen format, -1 when none is selected.
    int GetSelection() const;
    QListWidget* GetList() { return &m_list; }
    QDialogButtonBox* GetButtons() { return &m_buttons; }

private:
    QVBoxLayout m_layout{this};
    QListWidget m_list{this};
    QDialogButtonBox m_buttons{QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this};
};
