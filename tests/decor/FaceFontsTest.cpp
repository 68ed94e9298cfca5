// The face-part fonts the build draws, and their installation from the program folder.
#include "decor/EmbedFont.h"
#include "decor/MontageFace.h"
#include "decor/MontageObj.h"

#include "FaceFontScope.h"
#include "common/LayoutImage.h"
#include "layout/ObjectTestSupport.h"
#include "platform/text/LxFontCatalog.h"

#include <QFile>
#include <QTemporaryDir>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <set>

namespace {

// Every character byte the montage draws from font n: each variation, the fill glyphs under
// the filled parts and the head's extras.
std::set<unsigned> MontageCodesOfFont(int n)
{
    // Collects byte codes as the drawing needs them, not as the font files happen to hold them, so
    // the test below compares the files with the part table.
    std::set<unsigned> codes;
    for (int part = 0; part < CMontageFace::PartCount; ++part) {
        const MontagePart& row = MontagePartTable[part];
        if (row.font != n)
            continue;
        // Number zero means a part is left out and has no glyph, so counting starts at 1 even
        // where the table allows 0. Variation 1 is firstGlyph itself.
        for (int v = std::max(row.lowest, 1); v <= row.highest; ++v) {
            const BYTE g = BYTE(row.firstGlyph + v - 1);
            codes.insert(g);
            if (row.flags & MontagePartFlag::Filled)
                codes.insert(BYTE(g - (part == CMontageFace::Head ? 63 : 14)));
        }
        // The head also brings 125, 126 and one code for each age from 1 up: 119, 120 and so on.
        // Age 0 adds none.
        if (part == CMontageFace::Head) {
            codes.insert({125, 126});
            for (int age = 1; age <= CMontageFace::kEffectHighest[CMontageFace::EffectAge]; ++age)
                codes.insert(unsigned(118 + age));
        }
    }
    return codes;
}

// Files are numbered from 1 and FaceFonts() from 0, so rurivad1.ttf belongs to FaceFonts()[0].
QString FontFile(int n)
{
    return QStringLiteral(CARDENO_FACE_FONT_DIR "/rurivad%1.ttf").arg(n);
}

TEST(FaceFonts, BuiltFilesHoldEveryCodeOfThePartTableInkedInsideTheCell)
{
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Face(library, QFile::encodeName(FontFile(n)).constData(), 0, &face), 0);
        EXPECT_EQ(QString::fromLatin1(face->family_name), QStringLiteral("RU Riva D%1").arg(n));
        // Symbol-encoded: one Windows symbol cmap and nothing else.
        ASSERT_EQ(face->num_charmaps, 1);
        // The character walk and the glyph lookup below both go through the selected charmap, so
        // this has to come first.
        ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL), 0);
        std::set<unsigned> mapped;
        FT_UInt index = 0;
        // FreeType reports the end of the map with a glyph index of 0, which ends the loop.
        for (FT_ULong c = FT_Get_First_Char(face, &index); index; c = FT_Get_Next_Char(face, c, &index))
            mapped.insert(unsigned(c));

        const std::set<unsigned> codes = MontageCodesOfFont(n);
        ASSERT_FALSE(codes.empty());
        // Each code must be found in the map; together with the equal sizes checked after the
        // loop, this makes the two sets identical.
        for (unsigned code : codes) {
            SCOPED_TRACE(code);
            // A symbol font keeps its byte codes from 0xF000 up, so byte 125 is looked up as
            // 0xF07D.
            ASSERT_TRUE(mapped.count(0xF000 + code));
            // Unscaled loading gives the outline in font units, the same units as the advance and
            // the ascender it is compared with, and needs no size set.
            ASSERT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, 0xF000 + code), FT_LOAD_NO_SCALE), 0);
            const FT_GlyphSlot slot = face->glyph;
            ASSERT_GT(slot->outline.n_contours, 0);
            FT_BBox box;
            // The control box also encloses the curves' control points, so it is never smaller
            // than the ink and passing here is enough for the ink.
            FT_Outline_Get_CBox(&slot->outline, &box);
            EXPECT_GE(box.xMin, 0);
            EXPECT_LE(box.xMax, slot->advance.x);
            EXPECT_GE(box.yMin, 0);
            EXPECT_LE(box.yMax, face->ascender);
        }
        // Nothing beyond what the montage draws.
        EXPECT_EQ(mapped.size(), codes.size());
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

class FaceFontInstall : public ObjectTest {
protected:
    // A program folder holding the built fonts except the ones left out.
    QString FolderWithout(std::initializer_list<int> missing)
    {
        for (int n = 1; n <= 4; ++n) {
            if (std::find(missing.begin(), missing.end(), n) != missing.end())
                continue;
            // QFile::copy does not overwrite, so a second call in the same test would fail on the
            // files already there.
            EXPECT_TRUE(QFile::copy(FontFile(n), m_program.filePath(QStringLiteral("rurivad%1.ttf").arg(n))));
        }
        return m_program.path();
    }

    // Outlives the scopes inside a test body, so the fonts are removed before their files are.
    QTemporaryDir m_program;
};

TEST_F(FaceFontInstall, StopsAtTheFirstMissingFileKeepingTheOnesBefore)
{
    CMontageObj montage(RECT(0, 0, 720, 720));
    const QString before = FaceFonts()[0].m_strPath;
    const int usableBefore = montage.QueryInt(LxQuery::Usable);
    {
        const FaceFontScope fonts(FolderWithout({3}));
        EXPECT_FALSE(fonts.installed);
        EXPECT_EQ(FaceFonts()[0].m_strPath, m_program.filePath(QStringLiteral("rurivad1.ttf")));
        EXPECT_EQ(FaceFonts()[1].m_strPath, m_program.filePath(QStringLiteral("rurivad2.ttf")));
        EXPECT_TRUE(FaceFonts()[2].m_strPath.isEmpty());
        EXPECT_TRUE(FaceFonts()[3].m_strPath.isEmpty());
        EXPECT_EQ(LxFontCatalog::FindFace(u"RU Riva D2"), QStringLiteral("RU Riva D2"));
        // The fourth file is in the folder, but installation ended at the third and never reached
        // it.
        EXPECT_TRUE(LxFontCatalog::FindFace(u"RU Riva D4").isEmpty());
        EXPECT_EQ(montage.QueryInt(LxQuery::Usable), 1);
    }
    // Removed with the scope: the fonts the program had before are back.
    EXPECT_EQ(FaceFonts()[0].m_strPath, before);
    EXPECT_NE(FaceFonts()[0].m_strPath, m_program.filePath(QStringLiteral("rurivad1.ttf")));
    EXPECT_EQ(montage.QueryInt(LxQuery::Usable), usableBefore);

    const FaceFontScope all;
    EXPECT_TRUE(all.installed);
    for (int n = 0; n < 4; ++n)
        EXPECT_FALSE(FaceFonts()[n].m_strPath.isEmpty()) << n;
}

TEST_F(FaceFontInstall, WithoutTheFirstFontAMontageDrawsOnlyItsDecorations)
{
    // The frame is 720 units, one inch, so it fits the 80 pixels at 72 dpi with a margin around
    // it.
    const RECT frame(36, 36, 756, 756);
    const QSize size(80, 80);
    const auto draw = [&](CLxObj& obj) {
        return PaintLayoutImage(size, 72, [&obj](LxDC& dc) { obj.Draw(&dc, LxDraw::DottedFrame); });
    };
    CLxObj plain(frame);
    // A plain object with the same frame draws no face, which makes its picture the expected one
    // for a montage without fonts.
    const QImage decorations = draw(plain);
    CMontageObj montage(frame);
    {
        const FaceFontScope fonts(FolderWithout({1}));
        EXPECT_FALSE(fonts.installed);
        EXPECT_TRUE(FaceFonts()[1].m_strPath.isEmpty());
        EXPECT_EQ(montage.QueryInt(LxQuery::Usable), 0);
        EXPECT_EQ(draw(montage), decorations);
    }
    // The same montage now draws differently, so the equality above came from the missing font and
    // not from a face that never shows.
    const FaceFontScope all;
    EXPECT_NE(draw(montage), decorations);
}

}  // namespace
