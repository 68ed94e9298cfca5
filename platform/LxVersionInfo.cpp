/*
 * Finds a named version string by linear search; the first match wins.
 */
#include "platform/LxVersionInfo.h"

QString LxVersionInfo::Value(const QString& key) const
{
    for (const auto& [k, v] : strings)
        if (k == key)
            return v;
    return {};
}
