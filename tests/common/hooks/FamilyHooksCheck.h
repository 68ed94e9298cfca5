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

// Takes every slot away for its lifetime, so that an installer is seen filling them, and puts
// the previous ones back.
class NoSlotsInstalled {
public:
    NoSlotsInstalled() : m_hooks(LxViewHooks::Install(nullptr)), m_printing(LxViewPrinting::Install(nullptr))
    {
        for (int i = 0; i < 4; ++i)
            FaceFonts()[i].Remove();
    }
    ~NoSlotsInstalled()
    {
        LxViewHooks::Install(m_hooks);
        LxViewPrinting::Install(m_printing);
    }
    NoSlotsInstalled(const NoSlotsInstalled&) = delete;
    NoSlotsInstalled& operator=(const NoSlotsInstalled&) = delete;

private:
    LxViewHooks* m_hooks;
    LxViewPrinting* m_printing;
};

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
