// The string table that tests run against until the resource library is loaded.
#pragma once

#include "platform/LxResources.h"

#include <map>

class TestStrings : public LxResourceSource {
public:
    static void Install();
    bool String(UINT id, QString* out) const override;
    static std::map<UINT, QString>& Table();
};
