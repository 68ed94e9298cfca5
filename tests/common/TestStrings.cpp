#include "common/TestStrings.h"

std::map<UINT, QString>& TestStrings::Table()
{
    static std::map<UINT, QString> table = {
        {1250, QStringLiteral("%s \"")},
        {1251, QStringLiteral("%s mm")},
        {1252, QStringLiteral("%s pt.")},
        {1402, QStringLiteral("&Folder:")},
        {6001, QStringLiteral("Not enough memory!")},
        {6301, QStringLiteral("The file could not be opened!")},
        {61697, QStringLiteral("Failed to open document.")},
        {61698, QStringLiteral("Failed to save document.")},
        {61877, QStringLiteral("%1 has a bad format.")},
        {61878, QStringLiteral("%1 contained an unexpected object.")},
    };
    return table;
}

void TestStrings::Install()
{
    static TestStrings source;
    LxResources::SetSource(&source);
}

bool TestStrings::String(UINT id, QString* out) const
{
    auto it = Table().find(id);
    if (it == Table().end())
        return false;
    *out = it->second;
    return true;
}
