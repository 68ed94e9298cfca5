#include "platform/LxFormatVersion.h"

namespace {
// User-interface thread only, like every archive operation.
int g_formatVersion = LxFormatVersion::Archive;
}

int LxFormatVersion::Get()
{
    return g_formatVersion;
}

void LxFormatVersion::Set(int version)
{
    g_formatVersion = version;
}
