/*
 * Checks how a CFontObj stores its font, takes new settings and imports an older font block.
 * SerifObject supplies the object for the archive tests, which write it with WriteBaseRecord and
 * read it back with ReadBaseRecord under the same version. The setting tests watch three records
 * of the object together: fontInfo, singleByteFont and multiByteFont. Where a result depends on
 * the ANSI code page, an AnsiCodePageScope sets it before the object is used.
 */
#include "text/FontObj.h"
#include "text/FontPanel.h"

#include "common/QStringPrinter.h"
#include "text/AnsiCodePageScope.h"

#include "layout/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace {

CFontObj* SerifObject()
{
    auto* obj = new CFontObj(RECT(100, 200, 1100, 700));
    obj->fontInfo.Clear();
    obj->fontInfo.SetFaceName(u"Liberation Serif");
    obj->fontInfo.SetStyleName(u"Regular");
    // The weight says bold while the style name says Regular. The archive tests read back "Bold",
    // which shows that the style name is worked out from the weight.
    obj->fontInfo.logFont.lfWeight = 700;
    obj->fontInfo.logFont.lfCharSet = 0;
    obj->fontInfo.SetSize(120);
    obj->fontInfo.flags = 2;
    obj->fontInfo.textColor = 0x0000FF;
    return obj;
}

}  // namespace

TEST(CFontObj, ArchiveRecordCarriesTheMarkedBlockAndTheColour)
{
    struct Case {
        int version, block;
    } cases[] = {{80, 304}, {66, 176}};
    for (const Case& c : cases) {
        std::unique_ptr<CFontObj> obj(SerifObject());
        CLxObj base(obj->m_rect);
        base.CopyFrom(*obj);
        const QByteArray baseBytes = WriteBaseRecord(base, c.version);
        const QByteArray bytes = WriteBaseRecord(*obj, c.version);
        ASSERT_EQ(bytes.size(), baseBytes.size() + c.block + 8) << c.version;
        const QByteArray tail = bytes.mid(baseBytes.size());
        const QByteArray block = c.block == 304 ? obj->fontInfo.ToStoredBlock() : obj->fontInfo.ToAnsiBlock();
        // The flags, the block's last DWORD, are compared apart because the object's record puts a
        // marker in their top byte: flags 2 become 02 00 00 01. The colour 0x0000FF follows, low
        // byte first, then a zero DWORD; these two are the 8 bytes added to the size.
        EXPECT_EQ(tail.first(c.block - 4).toHex(), block.first(c.block - 4).toHex());
        EXPECT_EQ(tail.sliced(c.block - 4).toHex(), QByteArray("02000001" "ff000000" "00000000")) << c.version;

        CFontObj read;
        ReadBaseRecord(read, bytes, c.version, nullptr);
        EXPECT_EQ(read.fontInfo.FaceName(), QStringLiteral("Liberation Serif"));
        EXPECT_EQ(read.fontInfo.StyleName(), QStringLiteral("Bold"));
        EXPECT_EQ(read.fontInfo.textColor, 0x0000FFu);
        EXPECT_EQ(read.fontInfo.flags & 0xFF7F, 2);
        EXPECT_EQ(read.fontInfo.size, 120);
    }
}

TEST(CFontObj, OlderRecordWithoutMarkerKeepsThePanelColour)
{
    std::unique_ptr<CFontObj> obj(SerifObject());
    QByteArray bytes = WriteBaseRecord(*obj, 80);
    // Dropping 8 bytes removes the colour and the DWORD after it, so the last byte left is the top
    // byte of the little-endian flags.
    bytes.chop(8);
    bytes[bytes.size() - 1] = '\0';  // the flags word without the marker
    CFontObj read;
    read.fontInfo.textColor = 0x00AB00;
    ReadBaseRecord(read, bytes, 80, nullptr);
    EXPECT_EQ(read.fontInfo.textColor, 0x00AB00u);
    EXPECT_EQ(read.fontInfo.StyleName(), QStringLiteral("Bold"));
}

TEST(CFontObj, SetFontInfoWithAJapaneseFontKeepsTheSingleByteFace)
{
    const AnsiCodePageScope japanese(932);
    ASSERT_TRUE(CFontPanel::IsDbcsSystem());
    CFontObj obj;
    obj.singleByteFont.SetFaceName(u"Liberation Sans");
    CLxFontInfo ja;
    ja.SetFaceName(u"IPAGothic");
    ja.logFont.lfCharSet = 128;
    ja.SetSize(360);
    ja.effect = LxFontEffect::Reversal;
    ja.textColor = 0x112233;
    EXPECT_EQ(obj.SetFontInfo(ja), 0x112233u);
    EXPECT_EQ(obj.multiByteFont.FaceName(), QStringLiteral("IPAGothic"));
    // The single-byte font keeps its own face but still takes the size, height and effect of the
    // Japanese record.
    EXPECT_EQ(obj.singleByteFont.FaceName(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(obj.singleByteFont.size, 360);
    EXPECT_EQ(obj.singleByteFont.logFont.lfHeight, -360);
    EXPECT_EQ(obj.singleByteFont.effect, LxFontEffect::Reversal);
    EXPECT_EQ(obj.fontInfo.FaceName(), QStringLiteral("IPAGothic"));
}

TEST(CFontObj, WeightFromThePanelBoldsEveryFontInItsOwnFace)
{
    CFontObj obj;
    obj.fontInfo.SetFaceName(u"Liberation Serif");
    obj.singleByteFont.SetFaceName(u"Liberation Sans");
    obj.multiByteFont.SetFaceName(u"IPAGothic");
    CLxFontInfo record;
    record.SetFaceName(u"DejaVu Sans");
    record.logFont.lfWeight = 700;
    // The record's weight of 700 reaches the three fonts, while its face, DejaVu Sans, reaches
    // none of them.
    EXPECT_EQ(obj.LoadFontStyle(2, record), 1);
    EXPECT_EQ(obj.fontInfo.FaceName(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(obj.fontInfo.StyleName(), QStringLiteral("Bold"));
    // The current font becomes the single-byte one at the end, bold as it is.
    EXPECT_EQ(obj.singleByteFont.FaceName(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(obj.singleByteFont.logFont.lfWeight, 700);
    EXPECT_EQ(obj.multiByteFont.FaceName(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(obj.multiByteFont.logFont.lfWeight, 700);
    EXPECT_EQ(obj.fontInfo.flags & 3, 2);
}

TEST(CFontObj, EscapeProfileText)
{
    // A comma or backslash gets a backslash in front, and CR LF becomes a single \n escape, as a
    // lone CR does. Doubled braces are put between apostrophes, so {{x}} becomes '{{'x'}}'.
    struct Case {
        int codePage;
        const char16_t* text;
        const char16_t* escaped;
    } cases[] = {
        {1252, u"a,b\\c\r\n", u"a\\,b\\\\c\\n"},
        {1252, u"{{x}}\ry", u"'{{'x'}}'\\ny"},
        {1252, u"\u00A5", u"\u00A5"},
        // Under 932 the yen sign is the backslash's byte, so it is escaped like one.
        {932, u"a\u00A5b", u"a\\\\b"},
    };
    for (const Case& c : cases) {
        const AnsiCodePageScope scope(c.codePage);
        QString text = QString::fromUtf16(c.text);
        CFontObj::EscapeProfileText(text);
        EXPECT_EQ(text, QString::fromUtf16(c.escaped));
    }
}

TEST(CFontObj, LegacyFontNamesStayInsideTheirFields)
{
    QByteArray block(154, '\0');
    block[0] = char(0xF0);
    block[1] = char(0xFF);  // lfHeight -16
    block[8] = char(0xBC);
    block[9] = 0x02;  // weight 700
    // The 128 name bytes hold 64 two-byte characters and no terminator: 16 belong to the face, the
    // next 32 to the full name.
    for (int i = 18; i < 146; i += 2)
        block[i] = 'z';
    block[146] = 1;  // one point: the smallest size
    block[152] = 3;  // OUTLINE
    CFontObj obj;
    ASSERT_TRUE(obj.ImportLegacyFont(block));
    EXPECT_EQ(obj.fontInfo.FaceName(), QString(16, u'z'));
    EXPECT_EQ(obj.fontInfo.FullName(), QString(32, u'z'));
    EXPECT_EQ(obj.fontInfo.size, 10);
    EXPECT_EQ(obj.fontInfo.effect, LxFontEffect::Outline);
    EXPECT_EQ(obj.singleByteFont.FaceName(), QString(16, u'z'));
    EXPECT_FALSE(obj.ImportLegacyFont(block.first(153)));
}
