#include "layout/files/PackageLimits.h"

#include "platform/LxLocale.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

QString PackageLimits::Message(Passed bound)
{
    switch (bound) {
    case Passed::Objects:
        return LxResourceStrings::LoadString(CnStr::ObjectBound)
            .replace(QStringLiteral("%1"), LxLocale::User().toString(kMaxObjects));
    case Passed::Cells:
        return LxResourceStrings::LoadString(CnStr::CellBound)
            .replace(QStringLiteral("%1"), LxLocale::User().toString(qlonglong(kMaxCells)));
    case Passed::BodySize:
        return LxResourceStrings::LoadString(CnStr::BodySizeBound)
            .replace(QStringLiteral("%1"), LxLocale::User().toString(qlonglong(kMaxXmlBytes >> 20)));
    case Passed::None: break;
    }
    return QString();
}
