// Small helpers the dialogs share: the help-id table, combo boxes filled from a string and
// widened to their items, the OK button, and the context-help style.
#pragma once

#include "platform/LxTypes.h"

#include <QString>
#include <vector>

class QComboBox;
class QWidget;

// Pairs (control id, help id) for the dialog's controls in order, ended by (0, 0). A
// control's help id is its "helpId" property; without one, and unless the dialog has the
// context-help style, it is ((dialog help id + 0x8000) << 16) + control id. OK, Cancel,
// controls without an id and help ids of 0 are left out.
void BuildHelpIdTable(const QWidget* dialog, std::vector<DWORD>& table);

// The context-help style (the caption's help button; the "contextHelp" property for pages).
bool HasContextHelpStyle(const QWidget* dialog);
void AddContextHelpStyle(QWidget* dialog);

// The help-file path with a capital Q in front of its file name; empty without one.
QString GetPrefixedHelpPath(const QString& helpFilePath);

// Replaces the combo's entries with the parts of string `stringId` separated by "|", each
// with its position as item data. Nothing changes when the string or the combo is missing.
void FillComboFromString(QComboBox* combo, UINT stringId);
// Makes the drop-down list as wide as the widest entry in the default font, plus a scroll
// bar and 10 pixels.
void SetComboDroppedWidth(QComboBox* combo);
// Enables or disables the OK button. A focused OK button hands the focus on first: to Cancel
// when that is there and enabled, else to the next control.
void EnableOkButton(QWidget* dialog, BOOL enable);
