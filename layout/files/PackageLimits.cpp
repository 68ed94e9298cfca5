/*
 * Keeps the bounds for reading a package in four process-wide atomics, which start at the
 * constants of the header. Current copies them out, SetBounds swaps them and hands back the old
 * ones, and Message puts the bound now in force into the user's text.
 */
#include "layout/files/PackageLimits.h"

#include "platform/LxLocale.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <atomic>

namespace {

std::atomic<int> g_objects{PackageLimits::kMaxObjects};
std::atomic<int64_t> g_cells{PackageLimits::kMaxCells};
std::atomic<int64_t> g_elements{PackageLimits::kMaxElements};
std::atomic<int64_t> g_xmlBytes{PackageLimits::kMaxXmlBytes};

}  // namespace

PackageLimits::Bounds PackageLimits::Current()
{
    // Each value is atomic on its own, not the four together: a copy taken during SetBounds on
    // another thread may mix old and new.
    return {g_objects.load(std::memory_order_relaxed), g_cells.load(std::memory_order_relaxed),
            g_elements.load(std::memory_order_relaxed), g_xmlBytes.load(std::memory_order_relaxed)};
}

PackageLimits::Bounds PackageLimits::SetBounds(const Bounds& bounds)
{
    return {g_objects.exchange(bounds.objects), g_cells.exchange(bounds.cells), g_elements.exchange(bounds.elements),
            g_xmlBytes.exchange(bounds.xmlBytes)};
}

QString PackageLimits::Message(Passed bound)
{
    switch (bound) {
    case Passed::Objects:
        return LxResourceStrings::LoadString(CnStr::ObjectBound)
            .replace(QStringLiteral("%1"), LxLocale::User().toString(Current().objects));
    case Passed::Cells:
        return LxResourceStrings::LoadString(CnStr::CellBound)
            .replace(QStringLiteral("%1"), LxLocale::User().toString(qlonglong(Current().cells)));
    case Passed::BodySize:
        // Shown in units of 1,048,576 bytes, rounded down: the default of 16 << 20 reads as 16.
        return LxResourceStrings::LoadString(CnStr::BodySizeBound)
            .replace(QStringLiteral("%1"), LxLocale::User().toString(qlonglong(Current().xmlBytes >> 20)));
    case Passed::None: break;
    }
    return QString();
}
