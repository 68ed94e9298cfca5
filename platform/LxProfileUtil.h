// Settings reads with their fallbacks, registry strings, and the number lists and colour
// entries that settings hold. The registry key and profile name are the application's
// (LxProfile). None of these keeps state; failures come back as the given default, an empty
// string or false.
#pragma once

#include "platform/LxRegistry.h"
#include "platform/LxTypes.h"

#include <QString>

// The profile's value of the key in the section ("Settings" when the section is null or
// empty); when that is empty, ReadMachineProfileString of the same section and key.
QString ReadProfileString(const QString& section, const QString& key);

// With a registry key: the machine-wide value under BuildProfileKeyPath(null, section);
// without one: the value in the application's INI file. The default (empty when null) when
// missing. A null or empty section means "Settings".
QString ReadMachineProfileString(const QString& section, const QString& key, const QString& defaultValue);

// "Software\<registry key>\<profile>\<section>", the profile defaulting (when null or empty)
// to the application's profile name and an empty section left out; empty when the
// application has no registry key.
QString BuildProfileKeyPath(const QString& profile, const QString& section);

// The string value (REG_SZ or REG_EXPAND_SZ); the default (empty when null) when the key or
// value is missing or holds no string.
QString RegReadString(LxRegRoot root, const QString& subKey, const QString& valueName, const QString& defaultValue);

// Sets the value as a string, creating the key; a null text deletes the value. True on
// success.
bool RegWriteString(LxRegRoot root, const QString& subKey, const QString& valueName, const QString& text);

// Skips `skip` comma-separated items, then converts up to `count` items as decimal integers
// (leading blanks and a sign allowed, conversion stops at the first other character, values
// beyond the int range saturate); outputs not reached are set to 0. Returns the position
// where the next item would start (the text's length when the text is used up).
int ParseIntList(const QString& text, int* numbers, int skip, int count);

// A colour entry "r,g,b" in decimal (each the low byte of its number, a missing number 0);
// the default when the entry is missing or empty. Read with ReadProfileString.
COLORREF ReadProfileColor(const QString& section, const QString& key, COLORREF defaultColor);
// Writes "r,g,b" to the profile ("Settings" when the section is null or empty).
bool WriteProfileColor(const QString& section, const QString& key, COLORREF colour);

// Four numbers from the key of "Objects\Montage"; false, leaving the output alone, when the
// entry is empty.
bool ReadMontageProfileInts(const QString& key, int numbers[4]);

// The "FileVersion" of the program's version block (the resource library's); empty when
// there is no version block or it has no such value.
QString GetProgramFileVersion();
