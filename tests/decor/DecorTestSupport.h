// Shared pieces of the date and time tests: a fixed clock and user locale for the length of a
// test, and resource strings laid over the library's.
#pragma once

#include "decor/DateTimeDraw.h"
#include "platform/LxLocale.h"
#include "platform/LxResources.h"
#include "text/LxFontInfo.h"

#include <gtest/gtest.h>

#include <map>

// A resolved font record of a face at a size in layout units, black.
inline CLxFontInfo DecorTestFont(int size, const char16_t* face = u"Liberation Sans", BYTE charset = ANSI_CHARSET)
{
    CLxFontInfo f;
    f.SetFaceName(face);
    f.logFont.lfWeight = FW_NORMAL;
    f.logFont.lfCharSet = charset;
    f.SetSize(size);
    f.orgSize = size;
    f.Resolve();
    f.textColor = 0;
    return f;
}

class DateTimeTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetNow(QDate(2008, 1, 31), QTime(10, 20, 30));
        LxLocale::SetUserLocaleName(QStringLiteral("en_US"));
    }
    void TearDown() override
    {
        CDateTimeDraw::SetClock({});
        LxLocale::SetUserLocaleName(QString());
    }
    static void SetNow(const QDate& date, const QTime& time)
    {
        const QDateTime now(date, time, Qt::UTC);
        CDateTimeDraw::SetClock([now] { return now; });
    }
    static QDateTime Value(int y, int m, int d, int h = 0, int min = 0)
    {
        return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
    }
};

// Strings that answer before the resource library's while the scope lives.
class StringOverlay : public LxResourceSource {
public:
    explicit StringOverlay(std::map<UINT, QString> strings)
        : m_strings(std::move(strings)), m_previous(LxResources::SetSource(this))
    {
    }
    ~StringOverlay() override { LxResources::SetSource(m_previous); }
    StringOverlay(const StringOverlay&) = delete;
    StringOverlay& operator=(const StringOverlay&) = delete;

    bool String(UINT id, QString* out) const override
    {
        const auto it = m_strings.find(id);
        if (it == m_strings.end())
            return m_previous && m_previous->String(id, out);
        *out = it->second;
        return true;
    }

private:
    std::map<UINT, QString> m_strings;
    const LxResourceSource* m_previous;
};
