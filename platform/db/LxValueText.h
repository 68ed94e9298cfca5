// The raw text of a value, the form that finds, filters and LIKE compare: plain numbers
// (the user's decimal separator, no grouping), TRUE and FALSE, the user's currency and
// short date and time formats, and type names for values that have no text.
#pragma once

#include "platform/db/LxVariant.h"

#include <QString>

class LxValueText {
public:
    static QString RawText(const LxVariant& value);
    // The name of a base type ("VT_I4"); empty for 14, 15, 17 and the types without one.
    static QString TypeName(VARTYPE vt);
    // A double as the variant conversion writes it: up to 15 significant digits.
    static QString DoubleText(double value, int digits = 15);
    static QString CurrencyText(int64_t tenThousandths);
    // Midnight gives the date alone, day 0 the time alone.
    static QString DateText(double oleDays);
    // The user's short formats, with a four-digit year and with seconds, so that the text
    // reads back as the same moment.
    static QString ShortDateFormat();
    static QString ShortTimeFormat();
};
