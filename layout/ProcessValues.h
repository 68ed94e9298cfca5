// Process-wide values fixed before the application starts.
#pragma once

#include <QString>

// 1 when the user's locale measures in U.S. units, else 0. Taken from the locale on first
// use; the settings profile may replace it, also with 2 (points).
int GetMeasureUnitFlag();
void SetMeasureUnitFlag(int flag);
// What the user's locale reports, whatever the profile said.
int GetLocaleMeasureUnitFlag();

// The folder of the running program with a trailing "/"; empty until start-up sets it.
const QString& ProgramFolder();
void SetProgramFolder(const QString& folder);

// The folders last chosen in file dialogs, by slot 0 to 2 (2 for pictures). Remembering takes
// the folder part of a chosen path; a path without one, or another slot, changes nothing.
void RememberDialogFolder(int slot, const QString& path);
QString GetRememberedDialogFolder(int slot);
