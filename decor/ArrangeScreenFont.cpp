#include "decor/ArrangeScreenFont.h"

#include "platform/LxResourceStrings.h"
#include "platform/text/LxFont.h"
#include "resources/CnStringIds.h"
#include "text/LxFontInfo.h"

namespace {

// Large enough that the ratios keep two digits of precision.
constexpr int kScreenFontSize = 720;

}  // namespace

bool CArrangeScreenFont::GetMetrics(TEXTMETRICW& metrics)
{
    // Every glyph of every drawing asks: the metrics are kept for the face last asked for.
    static QString s_face;
    static bool s_valid = false;
    static TEXTMETRICW s_metrics;
    const QString face = LxResourceStrings::LoadString(CnStr::DefaultSingleByteFace);
    if (face != s_face || !s_valid) {
        LOGFONTW lf;
        lf.lfHeight = -kScreenFontSize;
        lf.lfWeight = 400;
        CopyToNameField(lf.lfFaceName, LF_FACESIZE, face);
        const LxFont font(lf);
        s_valid = font.IsValid() && font.GetTextMetrics(&s_metrics);
        s_face = face;
    }
    if (s_valid)
        metrics = s_metrics;
    return s_valid;
}

int CArrangeScreenFont::AscentRatio()
{
    TEXTMETRICW tm;
    if (!GetMetrics(tm) || tm.tmHeight == 0)
        return 0;
    return int((int64_t(tm.tmAscent) - tm.tmExternalLeading) * 100 / tm.tmHeight);
}
