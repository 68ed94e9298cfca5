// The resource source of the tests: the real resource library, with a table of test strings
// behind it for numbers the library does not hold (texts a test needs deliberately).
#pragma once

#include "platform/LxResources.h"

#include <map>

class TestStrings : public LxResourceSource {
public:
    // Makes the library (may be null) with the test table behind it the resource source.
    static void Install(const LxResourceSource* library);
    static std::map<UINT, QString>& Table();

    bool String(UINT id, QString* out) const override;
    QImage Bitmap(UINT id) const override;
    bool Menu(UINT id, LxMenuTemplate* out) const override;
    bool Accelerators(UINT id, LxAcceleratorTable* out) const override;
    bool Dialog(UINT id, LxDialogTemplate* out) const override;
    QList<QImage> IconImages(UINT id) const override;
    QImage CursorImage(UINT id, QPoint* hotSpot) const override;
    LxVersionInfo VersionInfo() const override;

    // Lets a test file add the strings it needs: `static TestStrings::Add s{{6301, "..."}};`
    struct Add {
        Add(std::initializer_list<std::pair<const UINT, QString>> entries)
        {
            for (const auto& e : entries) Table().insert(e);
        }
    };

private:
    const LxResourceSource* m_library = nullptr;
};
