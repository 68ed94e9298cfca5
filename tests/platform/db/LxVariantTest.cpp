#include "platform/db/LxVariant.h"

#include <gtest/gtest.h>

#include <QString>

// A value given a text becomes that text whatever it held, whether it writes over its own
// text or, when that is shared, leaves it to the other holder unchanged.
TEST(LxVariantTest, AssignedTextReplacesAnyValueAndSparesSharedTexts)
{
    const LxVariant before[] = {
        LxVariant(),
        LxVariant::Null(),
        LxVariant::R8(2.5),
        LxVariant::Cy(123456),
        LxVariant::Bytes(QByteArray("\x01\x02", 2)),
        LxVariant::Array(VT_I4, {LxVariant::I4(1), LxVariant::I4(2)}),
        LxVariant::Str(QString::fromLatin1("a longer text held before")),
        LxVariant::Str(QString::fromLatin1("ab")),
    };
    for (const LxVariant& start : before) {
        const QString text = start.StringValue();
        const QString unchanged(text.constData(), text.size());
        // One value holds its text alone, the other shares it with `text`.
        LxVariant alone = start;
        if (start.vt() == VT_BSTR)
            alone = LxVariant::Str(QString(text.constData(), text.size()));
        LxVariant shared = start;
        for (LxVariant* value : {&alone, &shared}) {
            value->AssignStr(QLatin1StringView("Smith 12"));
            EXPECT_EQ(*value, LxVariant::Str(QStringLiteral("Smith 12"))) << start.vt();
            EXPECT_EQ(value->IntValue(), 0);
            EXPECT_EQ(value->RealValue(), 0.0);
            EXPECT_TRUE(value->BytesValue().isNull());
            EXPECT_TRUE(value->Elements().empty());
        }
        EXPECT_EQ(text, unchanged) << start.vt();
    }
}
