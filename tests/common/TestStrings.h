// The string table that tests run against until the resource library is loaded.
#pragma once

#include "platform/LxResources.h"

#include <map>

class TestStrings : public LxResourceSource {
public:
    static void Install();
    bool String(UINT id, QString* out) const override;
    static std::map<UINT, QString>& Table();

    // Lets a test file add the strings it needs: `static TestStrings::Add s{{6301, "..."}};`
    struct Add {
        Add(std::initializer_list<std::pair<const UINT, QString>> entries)
        {
            for (const auto& e : entries) Table().insert(e);
        }
    };
};
