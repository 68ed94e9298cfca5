/*
 * Checks how the font and text panels list installed faces, load and save their settings, and
 * answer which characters may not start or end a line. Each test opens a SettingsSandbox before it
 * touches a panel, then writes profile values, loads a panel and compares its fields. A second
 * panel loaded after a save shows that a value went through the stored profile and not just
 * through memory. The font list and the prohibition sets are reached through static calls, so they
 * are shared by panels, and the tests that use the sets call ResetProhibitions before loading and
 * again at the end.
 */
#include "text/FontPanel.h"
#include "text/TextPanel.h"

#include "common/QStringPrinter.h"
#include "common/SettingsSandbox.h"
#include "text/AnsiCodePageScope.h"

#include "platform/LxProfile.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Gives null when the face is not listed. The pointer leads into the shared font list, so use it
// before anything enumerates the fonts again.
const CLxFontInfo* Installed(const QString& face)
{
    for (const auto& f : CFontPanel::InstalledFonts())
        if (f.FaceName() == face)
            return &f;
    return nullptr;
}

}  // namespace

TEST(CFontPanel, EnumerationListsEachFaceOnceAndMarksComplexScripts)
{
    SettingsSandbox sandbox;
    CFontPanel panel;
    panel.EnumerateFonts();
    const auto& fonts = CFontPanel::InstalledFonts();
    ASSERT_FALSE(fonts.empty());
    for (const auto& f : fonts) {
        EXPECT_FALSE(f.FaceName().startsWith(u'@'));
        // Every record matches itself once, so a count of 1 means that no other record has the
        // same face name.
        EXPECT_EQ(std::count_if(fonts.begin(), fonts.end(), [&](const CLxFontInfo& g) { return g.FaceName() == f.FaceName(); }), 1)
            << f.FaceName().toStdString();
    }
    // DejaVu Sans covers Latin and Hebrew: charsets 0 and 177, one record.
    const CLxFontInfo* dejavu = Installed(QStringLiteral("DejaVu Sans"));
    // ASSERT rather than EXPECT: the lines below dereference the pointer, and a missing font must
    // end the test here.
    ASSERT_NE(dejavu, nullptr);
    EXPECT_EQ(dejavu->logFont.lfCharSet, 0);
    EXPECT_EQ(dejavu->complexScript, 1);
    EXPECT_TRUE(dejavu->IsComplexScriptFont());
    const CLxFontInfo* narrow = Installed(QStringLiteral("Nimbus Sans Narrow"));
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->complexScript, 0);
    EXPECT_FALSE(narrow->IsComplexScriptFont());
}

TEST(CFontPanel, DoubleByteSystemNeedsTheJapaneseCodePage)
{
    SettingsSandbox sandbox;
    {
        // This panel loads before the code page scope below is opened, which gives the single-byte
        // result to compare with.
        CFontPanel western;
        western.LoadProfile();
        EXPECT_FALSE(CFontPanel::IsDbcsSystem());
        EXPECT_EQ(western.isSBFont, 1);
    }
    // A named local, so it lives until the test ends; the panel must be loaded after it and
    // checked while it exists.
    const AnsiCodePageScope japanese(932);
    CFontPanel panel;
    panel.LoadProfile();
    EXPECT_TRUE(CFontPanel::IsDbcsSystem());
    EXPECT_GT(CFontPanel::DbcsFontCount(), 0);
    // The stored default "Arial" is no double-byte face: the first Japanese face takes over.
    EXPECT_EQ(panel.multiByteFont.GetMultiByteCharsetKind(), 2);
    EXPECT_EQ(panel.singleByteFont.FaceName(), QStringLiteral("Arial"));
    EXPECT_EQ(panel.isSBFont, 0);
}

TEST(CFontPanel, ProfileRoundTripAndClampedPoints)
{
    SettingsSandbox sandbox;
    LxProfile& profile = LxProfile::Instance();
    {
        CFontPanel fresh;
        fresh.LoadProfile();
        EXPECT_EQ(fresh.singleByteFont.FaceName(), QStringLiteral("Arial"));
        EXPECT_EQ(fresh.singleByteFont.StyleName(), QStringLiteral("Regular"));
        EXPECT_EQ(fresh.singleByteFont.size, 240);
        EXPECT_EQ(fresh.minimumPoint, 50);
    }
    // Three stored values that do not load as they are: point 5 is raised to 10, underline -1
    // becomes 0 and effect 9 arrives as 14.
    profile.WriteProfileInt(QStringLiteral("Font"), QStringLiteral("Point"), 5);
    profile.WriteProfileInt(QStringLiteral("Font"), QStringLiteral("Underline"), -1);
    profile.WriteProfileInt(QStringLiteral("Font"), QStringLiteral("Effect"), 9);
    CFontPanel panel;
    panel.LoadProfile();
    EXPECT_EQ(panel.singleByteFont.size, 10);
    // A negative lfHeight in a LOGFONT asks for a character height instead of a cell height, so it
    // must follow the size with its sign turned.
    EXPECT_EQ(panel.singleByteFont.logFont.lfHeight, -10);
    EXPECT_EQ(panel.singleByteFont.underline, 0);
    EXPECT_EQ(panel.singleByteFont.effect, 9);

    panel.singleByteFont.SetFaceName(u"Liberation Serif");
    // Only the weight is set here, no style name; the reloaded font must still call itself "Bold".
    panel.singleByteFont.logFont.lfWeight = 700;
    panel.singleByteFont.SetSize(360);
    // Set on the panel and not on its font, yet after loading both must hold the colour.
    panel.textColor = 0x00FF00;
    panel.SaveProfile();
    EXPECT_EQ(profile.GetProfileString(QStringLiteral("Font"), QStringLiteral("FontName")), QStringLiteral("Liberation Serif"));
    CFontPanel again;
    again.LoadProfile();
    EXPECT_EQ(again.singleByteFont.FaceName(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(again.singleByteFont.StyleName(), QStringLiteral("Bold"));
    EXPECT_EQ(again.singleByteFont.size, 360);
    EXPECT_EQ(again.textColor, 0x00FF00u);
    EXPECT_EQ(again.singleByteFont.textColor, 0x00FF00u);
    EXPECT_EQ(again.variants.size(), 4u);
}

TEST(CTextPanel, FreshProfileProhibitions)
{
    SettingsSandbox sandbox;
    CTextPanel::ResetProhibitions();
    CTextPanel panel;
    panel.LoadProfile();
    EXPECT_TRUE(CTextPanel::IsTopProhibited(u')'));
    EXPECT_FALSE(CTextPanel::IsTopProhibited(u'('));
    EXPECT_TRUE(CTextPanel::IsEndProhibited(u'('));
    EXPECT_TRUE(CTextPanel::IsEndProhibited(u'\\'));
    EXPECT_FALSE(CTextPanel::IsTopProhibited(u'a'));
    EXPECT_FALSE(CTextPanel::IsEndProhibited(u'a'));
    EXPECT_EQ(panel.verticalAlignment, 1);
    EXPECT_EQ(panel.m_pen.lopnStyle, PS_NULL);

    // A set stored empty prohibits nothing.
    LxProfile::Instance().WriteProfileString(QStringLiteral("Objects\\Text"), QStringLiteral("Top Prohibition"), QString(""));
    // The reset stands between the write and the load, so that the default set loaded above cannot
    // answer for the empty one.
    CTextPanel::ResetProhibitions();
    CTextPanel emptied;
    emptied.LoadProfile();
    EXPECT_FALSE(CTextPanel::IsTopProhibited(u')'));
    // A search that counted a string's terminator would find the null character even in an empty
    // set.
    EXPECT_FALSE(CTextPanel::IsTopProhibited(u'\0'));
    CTextPanel::ResetProhibitions();
}

TEST(CTextPanel, StoredProhibitionsBeyondAscii)
{
    SettingsSandbox sandbox;
    LxProfile& profile = LxProfile::Instance();
    profile.WriteProfileString(QStringLiteral("Objects\\Text"), QStringLiteral("Top Prohibition"),
                               QString::fromUtf16(u"\u3002\u3001\u30FC\uFF09"));
    profile.WriteProfileString(QStringLiteral("Objects\\Text"), QStringLiteral("End Prohibition"),
                               QString::fromUtf16(u"\u300C\uFF08"));
    CTextPanel::ResetProhibitions();
    CTextPanel panel;
    panel.LoadProfile();
    // The last rows guard the edges: U+3003 is next to the stored U+3002, ")" shows that a stored
    // set replaces the default one instead of adding to it, and U+FFFF is the highest 16-bit
    // value.
    const struct {
        char16_t ch;
        bool top, end;
    } cases[] = {{u'\u3002', true, false}, {u'\u30FC', true, false}, {u'\uFF09', true, false},
                 {u'\u300C', false, true}, {u'\uFF08', false, true}, {u'\u3003', false, false},
                 {u')', false, false},     {u'\uFFFF', false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(bool(CTextPanel::IsTopProhibited(c.ch)), c.top) << int(c.ch);
        EXPECT_EQ(bool(CTextPanel::IsEndProhibited(c.ch)), c.end) << int(c.ch);
    }
    CTextPanel::ResetProhibitions();
    // The profile still holds U+3002 at this point, so the answer comes from the sets in memory
    // and not from the store.
    EXPECT_FALSE(CTextPanel::IsTopProhibited(u'\u3002'));
}

TEST(CTextPanel, SaveWritesEveryModeOptionAndLoadKeepsOrientationHorizontal)
{
    SettingsSandbox sandbox;
    LxProfile& profile = LxProfile::Instance();
    CTextPanel::ResetProhibitions();
    CTextPanel panel;
    panel.LoadProfile();
    // Set to a value that must not come back: the panel loaded below has orientation 0, while the
    // alignment 4 set next survives.
    panel.orientation = 1;
    panel.horizontalAlignment = 4;
    panel.modeOptions[2].clipFrame = 1;
    panel.SaveProfile();
    const char* keys[] = {"Text Shrink", "AutoLF", "Font Aspect", "Avoid Image", "Clip Frame"};
    int written = 0;
    // Five modes with five keys each give 25. A null string stands for a key that was not written,
    // so options stored as 0 count too.
    for (int mode = 0; mode < 5; ++mode)
        for (const char* key : keys)
            written += !profile.GetProfileString(QStringLiteral("Objects\\Text\\DefOption%1").arg(mode), QString::fromLatin1(key)).isNull();
    EXPECT_EQ(written, 25);
    EXPECT_EQ(profile.GetProfileInt(QStringLiteral("Objects\\Text\\DefOption2"), QStringLiteral("Clip Frame"), -1), 1);
    EXPECT_EQ(profile.GetProfileString(QStringLiteral("Objects\\Text"), QStringLiteral("End Prohibition")), QStringLiteral("$([\\{"));

    // Changed behind the first panel's back, so the 0 read below can only come from the profile.
    profile.WriteProfileInt(QStringLiteral("Objects\\Text\\DefOption0"), QStringLiteral("Text Shrink"), 0);
    CTextPanel again;
    again.LoadProfile();
    EXPECT_EQ(again.orientation, 0);
    EXPECT_EQ(again.horizontalAlignment, 4);
    EXPECT_EQ(again.modeOptions[0].shrink, 0);
    EXPECT_EQ(again.modeOptions[2].clipFrame, 0);  // fixed, whatever is stored
    CTextPanel::ResetProhibitions();
}
