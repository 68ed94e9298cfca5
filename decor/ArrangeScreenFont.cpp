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
    LOGFONTW lf;
    lf.lfHeight = -kScreenFontSize;
    lf.lfWeight = 400;
    CopyToNameField(lf.lfFaceName, LF_FACESIZE, LxResourceStrings::LoadString(CnStr::DefaultSingleByteFace));
    const LxFont font(lf);
    return font.IsValid() && font.GetTextMetrics(&metrics);
}

int CArrangeScreenFont::AscentRatio()
{
    TEXTMETRICW tm;
    if (!GetMetrics(tm) || tm.tmHeight == 0)
        return 0;
    return int((int64_t(tm.tmAscent) - tm.tmExternalLeading) * 100 / tm.tmHeight);
}
