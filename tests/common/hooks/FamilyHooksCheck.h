// What an entry point must find after the installer: the families' and printing's hooks, the
// view's print operations and the face-part fonts, each slot answering from the family that
// fills it rather than with the empty hooks' answer.
#pragma once

#include "decor/EmbedFont.h"
#include "graphics/BitmapObj.h"
#include "graphics/RectObj.h"
#include "layout/LxViewHooks.h"
#include "platform/LxPackedDib.h"
#include "printing/LxFamilyHooks.h"
#include "printing/LxViewPrint.h"
#include "resources/CnCommandIds.h"

#include <QImage>
#include <gtest/gtest.h>

inline void ExpectNoSlotEmpty()
{
    EXPECT_NE(dynamic_cast<LxFamilyHooks*>(LxViewHooks::Installed()), nullptr);
    EXPECT_NE(dynamic_cast<CLxViewPrint*>(LxViewPrinting::Get()), nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(FaceFonts()[i].m_strPath.isEmpty()) << "face-part font " << i + 1;

    LxViewHooks& hooks = LxViewHooks::Get();
    CRectObj box(RECT(0, 0, 100, 100));
    EXPECT_TRUE(hooks.IsRectOrPolyObj(&box, CnCmd::RectangleShape));
    CBitmapObj image(RECT(0, 0, 100, 100));
    image.SetImageData(LxPackedDib::Create(4, 4, 24, 0).Bytes());
    EXPECT_FALSE(hooks.IsTrimmingDisabled(&image));
    QImage pattern;
    EXPECT_TRUE(hooks.LoadOutlineBitmap(pattern, 559));
}
