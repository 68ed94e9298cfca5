// The numeric id of a dialog control. Every dialog keeps it in the widget's dynamic property
// "ctrlId", so that tooltips, status texts and help look controls up the same way.
#pragma once

class QWidget;

class LxControlId {
public:
    // A control without an id; -1 stored as an id means the same (16-bit ids).
    static constexpr int None = 0xFFFF;

    // The control's id, None when it has none.
    static int Get(const QWidget* control);
    static void Set(QWidget* control, int id);
    // The child of `parent` (not a grandchild) with this id; null when none, and for None.
    static QWidget* Find(const QWidget* parent, int id);
};
