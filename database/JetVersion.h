// The version of the database engine, as the start-up checks compare it with their
// thresholds.
#pragma once

#include "platform/LxTypes.h"

// TRUE with 4.0 build 9999 when the engine and its text functions start, else FALSE.
BOOL GetJetVersion(DWORD& versionMS, DWORD& versionLS);
