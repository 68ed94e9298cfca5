// Asks the user for the value of one query parameter: the prompt is the parameter's name.
// Every such question goes through here, so that tests can see what was asked and answer.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

#include <functional>

class QWidget;

class CDBQueryDlg {
public:
    // Answers IDOK with m_value filled, or IDCANCEL.
    using Handler = std::function<int(CDBQueryDlg&)>;

    explicit CDBQueryDlg(QWidget* parent = nullptr) : m_parent(parent) {}

    // IDOK when a value was entered; without a graphical application nobody can answer:
    // IDCANCEL.
    int DoModal();

    // Replaces how the question is shown (tests); returns the previous handler. An empty
    // handler restores the dialog.
    static Handler SetHandler(Handler handler);

    QString m_prompt;
    QString m_value;

private:
    QWidget* m_parent;
};
