// The face montage: its face record and defaults, its stored forms (archive, package,
// profile, oldest binary record), its queries and which parts it draws.
#include "decor/MontageObj.h"
#include "decor/MontagePanel.h"

#include "DecorTestSupport.h"
#include "FaceFontScope.h"
#include "common/CountingPageDevice.h"
#include "common/LayoutImage.h"
#include "graphics/GrpObj.h"
#include "layout/files/PackageLimits.h"
#include "layout/ObjectTestSupport.h"
#include "layout/LxPanelList.h"
#include "platform/ArchiveException.h"
#include "platform/LxProfile.h"

#include <QBuffer>
#include <QtEndian>

#include <algorithm>

namespace {

// Checks that a montage's face record keeps its values through copying, the panel, the archive,
// the package and the profile, that damaged or out-of-range input is held to usable values, and
// that the parts are drawn where the record puts them. Most storage tests start from SampleFace,
// write it, compare the stored form at chosen places and read it into a fresh object. They then
// spoil the stored form and read it again. The drawing tests use a derived fixture that installs
// the face fonts first, since the glyphs come from them.
class MontageObjTest : public ObjectTest {
protected:
    static CMontageFace SampleFace()
    {
        CMontageFace f;
        f.race = 1;
        f.feature = CMontageFace::Wide;
        f.style = 7;
        for (int i = 0; i < CMontageFace::PartCount; ++i) {
            f.partRects[i] = RECT(i, 10 + i, 200 + i, 300 + 2 * i);
            // Held to the part's highest number, because the readers hold it too and a larger one
            // would not survive a round trip. The last part would get 14 but is held to 11. The
            // rectangles differ from part to part, so a shifted read shows up.
            f.partNumbers[i] = std::min(i + 2, MontagePartTable[i].highest);
        }
        f.effects[CMontageFace::EffectBright] = 3;
        f.effects[CMontageFace::EffectSunburn] = 1;
        f.effects[CMontageFace::EffectAge] = 5;
        return f;
    }
};

// ---- Defaults -------------------------------------------------------------------------------------

TEST_F(MontageObjTest, DefaultRectanglesComeFromTheFeatureStrings)
{
    struct Case {
        int feature, part;
        RECT rect;
    };
    // Each feature is checked on a different part. The two eye features differ by a shift: the
    // right eye starts at 118 here for EyesClose and at 98 for EyesApart in the profile test, with
    // the same width of 79.
    for (const Case& c : {Case{CMontageFace::Average, CMontageFace::Others, RECT(256, 243, 297, 284)},
                          Case{CMontageFace::Narrow, CMontageFace::Head, RECT(94, 56, 305, 399)},
                          Case{CMontageFace::Wide, CMontageFace::Hair, RECT(0, 1, 399, 399)},
                          Case{CMontageFace::Child, CMontageFace::Eyeblows, RECT(93, 171, 306, 218)},
                          Case{CMontageFace::EyesClose, CMontageFace::Righteye, RECT(118, 187, 197, 231)},
                          Case{CMontageFace::EyesApart, CMontageFace::Lefteye, RECT(223, 187, 302, 231)}}) {
        // Left uninitialised, so the rectangle may be read only after DefaultRects has succeeded.
        RECT rects[CMontageFace::PartCount];
        ASSERT_TRUE(CMontageFace::DefaultRects(c.feature, rects)) << c.feature;
        EXPECT_EQ(rects[c.part], c.rect) << c.feature;
    }

    // A stray character after the last number is ignored; a string short of numbers leaves
    // the rectangles alone, as does a feature without a string.
    QString numbers;
    // Counts from 0 to 51, four numbers a part, so part i gets 4i to 4i + 3 and the last part,
    // index 12, gets 48, 49, 50, 51.
    for (int i = 0; i < 4 * CMontageFace::PartCount; ++i)
        numbers += QString::number(i) + QLatin1Char(',');
    // Cutting the final comma puts the stray character directly behind 51. The first 20 characters
    // are "0,1,2,3,4,5,6,7,8,9,", ten numbers where 52 are needed. Any other id still reaches the
    // previous source.
    const StringOverlay strings({{1060, numbers.chopped(1) + QLatin1Char('x')}, {1061, numbers.left(20)}});
    RECT rects[CMontageFace::PartCount] = {};
    ASSERT_TRUE(CMontageFace::DefaultRects(CMontageFace::Average, rects));
    EXPECT_EQ(rects[CMontageFace::Others], RECT(48, 49, 50, 51));
    EXPECT_FALSE(CMontageFace::DefaultRects(CMontageFace::Narrow, rects));
    EXPECT_FALSE(CMontageFace::DefaultRects(6, rects));
    EXPECT_EQ(rects[CMontageFace::Others], RECT(48, 49, 50, 51));
}

TEST_F(MontageObjTest, NewMontagesTakeTheFaceAndStyleOfTheirPanel)
{
    CMontageObj fresh;
    EXPECT_EQ(fresh.face.race, 1);
    EXPECT_EQ(fresh.face.feature, 0);
    // The three zeros at the end leave those parts out of a new face; the other ten are drawn.
    const int parts[] = {30, 79, 53, 43, 27, 76, 1, 1, 36, 15, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(parts), std::end(parts), fresh.face.partNumbers));
    RECT average[CMontageFace::PartCount];
    ASSERT_TRUE(CMontageFace::DefaultRects(0, average));
    EXPECT_TRUE(std::equal(std::begin(average), std::end(average), fresh.face.partRects));
    EXPECT_EQ(fresh.m_pen.lopnStyle, UINT(PS_INSIDEFRAME));
    EXPECT_EQ(fresh.m_pen.lopnWidth.x, 5);

    // Storing with every group moves the face into the panel; the next montage takes it.
    auto* panel = CLxPanelList::Instance().Singleton<CMontagePanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(fresh.GetPanel(), panel);
    // The panel is a singleton, so what is stored here becomes the starting face of montages built
    // later. The defaults above therefore have to be checked before this step.
    fresh.face = SampleFace();
    fresh.StoreStyleToPanel(LxAttr::RequestAll);
    EXPECT_EQ(panel->face, SampleFace());
    EXPECT_EQ(CMontageObj().face, SampleFace());

    // Loading with a single group takes that group only.
    CMontageObj partial;
    // The constructor has already taken the sample face from the panel. Without this reset, the
    // check after loading the pen alone could not show that the face was left alone.
    partial.face = CMontageFace();
    partial.LoadStyleFromPanel(LxAttr::Pen);
    EXPECT_EQ(partial.face, CMontageFace());
    // All bits set asks for every group, the face among them.
    partial.LoadStyleFromPanel(UINT(-1));
    EXPECT_EQ(partial.face, SampleFace());
}

// ---- Queries and copies -----------------------------------------------------------------------

TEST_F(MontageObjTest, AnswersItsQueriesAndCopiesItsFace)
{
    CMontageObj m(RECT(100, 100, 500, 300));
    // Asked for with a full mask, the answer has bits 0 to 3 and bit 5 set, and bit 4 clear.
    EXPECT_EQ(m.GetCapabilities(0xFFFFFFFF), 0x2Fu);
    EXPECT_EQ(m.QueryContentKind(), 85);
    EXPECT_EQ(m.QueryInt(LxQuery::KeepsAspect), 1);
    EXPECT_EQ(m.QueryInt(LxQuery::ContentExchangeable), 1025);
    RECT shown;
    // The face is shown as a centred square as wide as the shorter side. The frame is 400 by 200,
    // so 100 units are left free on each side: 100 + 100 = 200 to 500 - 100 = 400.
    EXPECT_EQ(m.QueryDisplayRect(shown), 1);
    EXPECT_EQ(shown, RECT(200, 100, 400, 300));
    EXPECT_EQ(m.QueryInt(LxQuery::PlaceholderState),
              CLxObj(RECT(100, 100, 500, 300)).QueryInt(LxQuery::PlaceholderState));
    // Until this flag is set the montage answers as a plain object with the same frame does; with
    // it the answer is 2.
    m.m_bTextSet = 1;
    EXPECT_EQ(m.QueryInt(LxQuery::PlaceholderState), 2);
    QString name;
    m.GetTypeName(name);
    EXPECT_EQ(name, QStringLiteral("Montage"));

    m.face = SampleFace();
    m.m_pen.lopnColor = 0x0000FF;
    LxObjPtr copy = m.Clone();
    // Must hold before the static_cast below, which does not check the type itself.
    ASSERT_TRUE(copy->IsKindOf(RUNTIME_CLASS(CMontageObj)));
    EXPECT_EQ(static_cast<CMontageObj&>(*copy).face, SampleFace());
    EXPECT_EQ(copy->m_pen.lopnColor, 0x0000FFu);
}

// ---- Archive --------------------------------------------------------------------------------------

TEST_F(MontageObjTest, ArchiveRecordFollowsTheBaseAndHoldsNumbersToTheirRanges)
{
    CMontageObj m(RECT(10, 20, 730, 740));
    m.face = SampleFace();
    CLxObj plain;
    // The plain object takes over the montage's base state, so its record is as long as the base
    // part of the montage's. Slicing off that length leaves the face bytes alone.
    plain.CopyFrom(m);
    const QByteArray bytes = WriteBaseRecord(m, 80);
    const QByteArray face = bytes.sliced(WriteBaseRecord(plain, 80).size());
    // A leading word, three words, 13 rectangles of four 32-bit numbers, 13 part numbers and 4
    // effect bytes make 246 bytes. The rectangles thus start at 8, the part numbers at 216 and the
    // effects at 242; the offsets below rest on this.
    ASSERT_EQ(face.size(), 2 + 3 * 2 + 13 * 16 + 13 * 2 + 4);
    const auto* f = reinterpret_cast<const uchar*>(face.constData());
    EXPECT_EQ(qFromLittleEndian<uint16_t>(f), 0);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(f + 4), CMontageFace::Wide);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(f + 6), 7);
    // The bangs are part 2: 8 + 2 * 16 is their rectangle, and 12 more bytes reach the bottom,
    // which the sample sets to 300 + 2 * 2.
    EXPECT_EQ(qFromLittleEndian<int32_t>(f + 8 + 16 * 2 + 12), 304);  // bottom of the bangs
    EXPECT_EQ(qFromLittleEndian<uint16_t>(f + 216), 2);               // the head's number
    EXPECT_EQ(f[242 + CMontageFace::EffectAge], 5);

    for (int version : {66, 81}) {
        std::unique_ptr<CLxObj> read = ArchiveRoundTrip(m, version, &m_doc);
        ASSERT_TRUE(read && read->IsKindOf(RUNTIME_CLASS(CMontageObj))) << version;
        EXPECT_EQ(static_cast<CMontageObj&>(*read).face, SampleFace()) << version;
    }

    // Part numbers past a part's range (they would wrap the glyph byte), a feature past the
    // last and effects past theirs are held to them.
    QByteArray wild = bytes;
    // Start of the face within the whole record, so the offsets worked out above can be reused.
    const qsizetype at = bytes.size() - face.size();
    qToLittleEndian<uint16_t>(0xFFFF, wild.data() + at + 216 + 2 * CMontageFace::Nose);
    // The head cannot be left out: its lowest number is 1, so a stored 0 is raised, where the hair
    // may stay at 0.
    qToLittleEndian<uint16_t>(0, wild.data() + at + 216 + 2 * CMontageFace::Head);
    qToLittleEndian<uint16_t>(9, wild.data() + at + 4);
    wild[at + 242 + CMontageFace::EffectAge] = char(200);
    CMontageObj read;
    ReadBaseRecord(read, wild, 80, &m_doc);
    EXPECT_EQ(read.face.partNumbers[CMontageFace::Nose], 43);
    EXPECT_EQ(read.face.partNumbers[CMontageFace::Head], 1);
    EXPECT_EQ(read.face.feature, CMontageFace::EyesApart);
    EXPECT_EQ(read.face.effects[CMontageFace::EffectAge], 5);

    // A record cut short fails the read and leaves the face as it was.
    for (qsizetype cut : {qsizetype(1), qsizetype(100), face.size() - 1}) {
        CMontageObj kept;
        kept.face = SampleFace();
        // The record holds style 7. Cuts of 1 and 100 bytes still leave that style in the data, so
        // a field copied into the object before the read was complete would turn 99 into 7.
        kept.face.style = 99;
        EXPECT_THROW(ReadBaseRecord(kept, bytes.chopped(cut), 80, &m_doc), CArchiveException) << cut;
        EXPECT_EQ(kept.face.style, 99) << cut;
    }
}

// ---- Package --------------------------------------------------------------------------------------

TEST_F(MontageObjTest, PackageElementRoundTripsAndReadsDamagedPartsSoundly)
{
    CMontageObj m(RECT(10, 20, 730, 740));
    m.face = SampleFace();
    m.face.style = 0;  // not in the package
    PackageWriter writer(&m_doc);
    LxXmlElement element = writer.package.CreateElement(QStringLiteral("image:montage"), writer.body);
    m.XmlSerialize(&writer.package, element, FALSE);
    const QByteArray xml = writer.Bytes();
    EXPECT_TRUE(
        xml.contains("<image:faceStyle race=\"ASIA\" feature=\"WIDE\" effectBright=\"3\" effectSunburn=\"1\" "
                     "effectAge=\"5\" effectAngle=\"0\"/>"))
        << xml.constData();
    // One unit of the design space is written as a tenth of a point: the bangs' rectangle 2, 12,
    // 202, 304 becomes 0.2, 1.2, 20.2 and 30.4.
    EXPECT_TRUE(xml.contains("<image:faceBangs rect=\"0.2pt 1.2pt 20.2pt 30.4pt\" value=\"4\"/>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<image:faceOthers")) << xml.constData();

    CMontageObj back;
    XmlRoundTrip(m, back, &m_doc, QStringLiteral("image:montage"));
    EXPECT_EQ(back.face, m.face);
    ExpectSamePersistent(m, back);

    // A nose of 200 is held to 43; a rectangle partly outside the design space is moved back
    // in; an empty rectangle and a missing part take the default of the feature read.
    QByteArray damaged = xml;
    // The searched text must match the written XML to the letter, or the replacement does nothing.
    // It is part 8 of the sample: rectangle 8, 18, 208, 316 and number 10.
    damaged.replace("<image:faceNose rect=\"0.8pt 1.8pt 20.8pt 31.6pt\" value=\"10\"/>",
                    "<image:faceNose rect=\"-10pt 0pt 20pt 10pt\" value=\"200\"/>");
    damaged.replace("<image:faceHead rect=\"0pt 1pt 20pt 30pt\" value=\"2\"/>",
                    "<image:faceHead rect=\"\" value=\"0\"/>");
    // Changes the feature in the same XML, so the expectations can tell whether a default follows
    // the feature read here or the wide one first written.
    damaged.replace("feature=\"WIDE\"", "feature=\"NARROW\"");
    damaged.replace("effectAge=\"5\"", "effectAge=\"77\"");
    ASSERT_NE(damaged, xml);
    PackageReader reader(&m_doc, damaged);
    ASSERT_TRUE(reader.loaded);
    CMontageObj d;
    d.XmlSerialize(&reader.package, reader.body.FirstChildElement(), TRUE);
    EXPECT_EQ(d.face.partNumbers[CMontageFace::Nose], 43);
    // -10pt to 20pt is -100 to 200. The rectangle keeps its width of 300 and moves right by 100,
    // so it is shifted and not cut.
    EXPECT_EQ(d.face.partRects[CMontageFace::Nose], RECT(0, 0, 300, 100));
    EXPECT_EQ(d.face.partNumbers[CMontageFace::Head], 1);
    // The narrow head, the same rectangle the defaults test expects for that feature.
    EXPECT_EQ(d.face.partRects[CMontageFace::Head], RECT(94, 56, 305, 399));
    EXPECT_EQ(d.face.feature, CMontageFace::Narrow);
    EXPECT_EQ(d.face.effects[CMontageFace::EffectAge], 5);

    // Moving right and down back inside, by the far edges.
    struct Case {
        const char* rect;
        RECT expected;
    };
    // The first is 350, 380, 450, 420 in design units; it passes 400 by 50 and 20 and moves back
    // by that much. The second is 600 wide, more than the space holds, so it keeps its size and
    // starts at 0. The third has two numbers instead of four and falls back to the wide feature's
    // default hair.
    for (const Case& c : {Case{"35pt 38pt 45pt 42pt", RECT(300, 360, 400, 400)},
                          Case{"-10pt -5pt 50pt 10pt", RECT(0, 0, 600, 150)}, Case{"1pt 2pt", RECT(0, 1, 399, 399)}}) {
        QByteArray one = xml;
        // This text is the sample's hair rectangle, 1, 11, 201, 302.
        one.replace("rect=\"0.1pt 1.1pt 20.1pt 30.2pt\"", QByteArray("rect=\"") + c.rect + "\"");
        PackageReader r(&m_doc, one);
        CMontageObj o;
        o.XmlSerialize(&r.package, r.body.FirstChildElement(), TRUE);
        EXPECT_EQ(o.face.partRects[CMontageFace::Hair], c.expected) << c.rect;
    }
}

// ---- Profile --------------------------------------------------------------------------------------

TEST_F(MontageObjTest, ProfileRoundTripsTheFaceAndHoldsWhatItReads)
{
    SampleFace().SaveProfile();
    LxProfile& profile = LxProfile::Instance();
    const QString section = QStringLiteral("Objects\\Montage");
    EXPECT_EQ(profile.GetProfileString(section, QStringLiteral("PartNo"), QString()),
              QStringLiteral("2,3,4,5,6,7,8,9,10,11,12,13,11,"));
    EXPECT_EQ(profile.GetProfileString(section, QStringLiteral("PartRgn2"), QString()), QStringLiteral("2,12,202,304"));
    EXPECT_EQ(profile.GetProfileString(section, QStringLiteral("Effect"), QString()), QStringLiteral("3,1,5,0,"));
    CMontageFace read;
    read.LoadProfile();
    EXPECT_EQ(read, SampleFace());

    // The feature is read from the key Format. The profile keeps what was saved above, so keys not
    // overwritten here still hold the sample's values.
    profile.WriteProfileInt(section, QStringLiteral("Format"), 17);
    // Each number is held to its own part's range: 300 becomes 54 for the head, -4 becomes 0 for
    // the hair and 99 becomes 43 for the nose.
    profile.WriteProfileString(section, QStringLiteral("PartNo"), QStringLiteral("300,-4,0,0,0,0,0,0,99,0,0,0,0"));
    profile.WriteProfileString(section, QStringLiteral("PartRgn4"), QString());
    // Bright 9 is held to 4 and sunburn -1 to 0. The list stops after the age, and the missing
    // angle reads as 0.
    profile.WriteProfileString(section, QStringLiteral("Effect"), QStringLiteral("9,-1,5"));
    CMontageFace held;
    held.LoadProfile();
    EXPECT_EQ(held.feature, CMontageFace::EyesApart);
    EXPECT_EQ(held.partNumbers[CMontageFace::Head], 54);
    EXPECT_EQ(held.partNumbers[CMontageFace::Hair], 0);
    EXPECT_EQ(held.partNumbers[CMontageFace::Nose], 43);
    // An empty string takes the default of the held feature, not of the 17 that was stored.
    EXPECT_EQ(held.partRects[CMontageFace::Righteye], RECT(98, 187, 177, 231));  // EYES_APART's default
    EXPECT_EQ(held.effects[CMontageFace::EffectBright], 4);
    EXPECT_EQ(held.effects[CMontageFace::EffectSunburn], 0);
    EXPECT_EQ(held.effects[CMontageFace::EffectAngle], 0);
}

// ---- Oldest binary record -------------------------------------------------------------------------

QByteArray OldestMontageRecord(int16_t headNumber, int16_t eyeglasses, int16_t feature)
{
    // A 24-byte base part with the object's rectangle in 16-bit numbers from byte 8, followed by
    // the face part of kLegacyRecordSize bytes.
    QByteArray r(24, '\0');
    auto* b = reinterpret_cast<uchar*>(r.data());
    qToLittleEndian<int16_t>(10, b + 8), qToLittleEndian<int16_t>(20, b + 10);
    qToLittleEndian<int16_t>(110, b + 12), qToLittleEndian<int16_t>(120, b + 14);
    QByteArray face(CMontageFace::kLegacyRecordSize, '\0');
    auto* f = reinterpret_cast<uchar*>(face.data());
    for (int i = 0; i < CMontageFace::PartCount; ++i) {
        // Thirteen rectangles of four 16-bit numbers fill bytes 0 to 103 of the face part; the
        // part numbers follow at 104 and end where the feature begins, at 130.
        qToLittleEndian<int16_t>(int16_t(i), f + 8 * i);
        qToLittleEndian<int16_t>(int16_t(-i), f + 8 * i + 2);
        qToLittleEndian<int16_t>(int16_t(300 + i), f + 8 * i + 4);
        qToLittleEndian<int16_t>(400, f + 8 * i + 6);
        qToLittleEndian<int16_t>(4, f + 104 + 2 * i);
    }
    qToLittleEndian<int16_t>(headNumber, f + 104);
    qToLittleEndian<int16_t>(eyeglasses, f + 104 + 2 * CMontageFace::Eyeglasses);
    // Written after the loop, over the 4 it put there; a negative number is expected to read as 0.
    qToLittleEndian<int16_t>(-1, f + 104 + 2 * CMontageFace::Mouth);
    qToLittleEndian<int16_t>(feature, f + 130);
    // This word is read as the race in version 48 and as the style in version 49, which is why the
    // test finds the 6 in different fields.
    qToLittleEndian<int16_t>(6, f + 132);
    f[136] = 2, f[137] = 9, f[138] = 3, f[139] = 1;
    return r + face;
}

TEST_F(MontageObjTest, OldestRecordsRenumberUpToVersion48)
{
    QByteArray context(110, '\0');
    qToLittleEndian<uint32_t>(72, context.data() + 106);
    // Opens a new buffer on each call, so every import starts at byte 0. The result is the number
    // of bytes read, or 0 when the record is too short.
    const auto import = [&context](CMontageObj& m, const QByteArray& bytes, int version) {
        QBuffer file;
        file.setData(bytes);
        file.open(QIODevice::ReadOnly);
        return m.ImportLegacy(file, version, context);
    };
    const QByteArray old = OldestMontageRecord(3, 25, 2);
    ASSERT_EQ(old.size(), 164);
    CMontageObj m;
    EXPECT_EQ(import(m, old, 48), 164);
    // The object's rectangle comes out ten times as large, 10 as 100 and 110 as 1100, while the
    // part rectangles below keep their stored numbers, a negative top included.
    EXPECT_EQ(m.m_rect, RECT(100, 200, 1100, 1200));
    EXPECT_EQ(m.face.partRects[5], RECT(5, -5, 305, 400));
    EXPECT_EQ(m.face.partNumbers[CMontageFace::Head], 8);  // the head's third entry
    EXPECT_EQ(m.face.partNumbers[CMontageFace::Nose], 4);  // no table entries: kept
    EXPECT_EQ(m.face.partNumbers[CMontageFace::Mouth], 0);
    // The stored 25 yields two results: eyeglasses number 20 and, in the effects below, an age of
    // 2. The effect bytes 2, 9, 3, 1 at the end of the record are not used in this version.
    EXPECT_EQ(m.face.partNumbers[CMontageFace::Eyeglasses], 20);
    EXPECT_EQ(m.face.feature, CMontageFace::Wide);
    EXPECT_EQ(m.face.race, 6);
    EXPECT_EQ(m.face.style, 0);
    const int oldEffects[] = {0, 0, 2, 0};  // the age from the eyeglasses number
    EXPECT_TRUE(std::equal(std::begin(oldEffects), std::end(oldEffects), m.face.effects));

    CMontageObj newer;
    // From version 49 on the numbers are taken without renumbering, so the head stays 3. The
    // feature 8 is held to the last one.
    EXPECT_EQ(import(newer, OldestMontageRecord(3, 25, 8), 49), 164);
    EXPECT_EQ(newer.face.partNumbers[CMontageFace::Head], 3);
    EXPECT_EQ(newer.face.style, 6);
    EXPECT_EQ(newer.face.feature, CMontageFace::EyesApart);
    const int effects[] = {2, 4, 3, 0};  // held to 0-4, 0-4, 0-5 and 0
    EXPECT_TRUE(std::equal(std::begin(effects), std::end(effects), newer.face.effects));

    CMontageObj cut;
    // A face unlike the record's shows that a record one byte short changes nothing.
    cut.face = SampleFace();
    EXPECT_EQ(import(cut, old.chopped(1), 48), 0);
    EXPECT_EQ(cut.face, SampleFace());
}

// ---- Drawing --------------------------------------------------------------------------------------

class MontageDrawTest : public MontageObjTest {
protected:
    static int InkedPixels(const QImage& image)
    {
        // Counts every pixel that is not pure white, so anything drawn on the white page is ink,
        // whatever its colour.
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    }
    // The montage at 72 dpi: one device pixel per 10 layout units.
    static QImage Draw(CMontageObj& m)
    {
        return PaintLayoutImage(QSize(120, 120), 72, [&m](LxDC& dc) { m.Draw(&dc, 0); });
    }

    // A member, so the fonts are installed before the test body runs and removed after it.
    FaceFontScope m_fonts;
};

TEST_F(MontageDrawTest, PartBoxesTurnWithTheObject)
{
    CMontageObj m(RECT(0, 0, 800, 400));
    m.face.partRects[CMontageFace::Nose] = RECT(100, 0, 300, 100);
    const LxRect frame(0, 0, 800, 400);
    CMontageObj::PartBox box = m.GetPartBox(CMontageFace::Nose, frame);
    // The 400 design units spread over 800 by 400, doubling x and keeping y: 100 to 300 becomes
    // 200 to 600. The origin is the middle of the box's top edge, (200 + 600) / 2 = 400.
    EXPECT_EQ(box.clip, LxRect(200, 0, 600, 100));
    EXPECT_EQ(box.width, 400);
    EXPECT_EQ(box.height, 100);
    EXPECT_EQ(box.origin, LxPoint(400, 0));

    // At 90 degrees the part lies along the right edge; its glyph's width and height swap and
    // the glyph hangs from the right edge of its box.
    m.m_nAngle = 90;
    box = m.GetPartBox(CMontageFace::Nose, frame);
    // The design's y now runs inward from the right edge over a width of 800, so 0 to 100 covers
    // 800 down to 600. Its x runs down the height of 400, so 100 to 300 stays as it is.
    EXPECT_EQ(box.clip, LxRect(600, 100, 800, 300));
    EXPECT_EQ(box.width, 200);
    EXPECT_EQ(box.height, 200);
    EXPECT_EQ(box.origin, LxPoint(800, 200));
    m.m_nAngle = 270;
    EXPECT_EQ(m.GetPartBox(CMontageFace::Nose, frame).origin, LxPoint(0, 200));
    m.m_nAngle = 180;
    EXPECT_EQ(m.GetPartBox(CMontageFace::Nose, frame).origin, LxPoint(400, 400));
    // This angle is not wrapped round to 40; the box comes back with no width.
    m.m_nAngle = 400;
    EXPECT_EQ(m.GetPartBox(CMontageFace::Nose, frame).width, 0);
}

TEST_F(MontageDrawTest, LeavesOutPartsNumberedZeroAndBoxesUnderThreeDeviceUnits)
{
    // Without the fonts nothing would be drawn, and the checks for zero ink below would hold for
    // the wrong reason.
    ASSERT_TRUE(m_fonts.installed);
    CMontageObj m(RECT(0, 0, 1200, 1200));
    std::fill(std::begin(m.face.partNumbers), std::end(m.face.partNumbers), 0);
    m.face.partNumbers[CMontageFace::Others] = 1;
    // 400 design units are 120 pixels: 10 units are 3 pixels, 6 are 2.
    m.face.partRects[CMontageFace::Others] = RECT(0, 0, 400, 10);
    EXPECT_GT(InkedPixels(Draw(m)), 0);
    m.face.partRects[CMontageFace::Others] = RECT(0, 0, 400, 6);
    EXPECT_EQ(InkedPixels(Draw(m)), 0);
    // The limit applies to the width as well as to the height.
    m.face.partRects[CMontageFace::Others] = RECT(0, 0, 6, 400);
    EXPECT_EQ(InkedPixels(Draw(m)), 0);
    m.face.partRects[CMontageFace::Others] = RECT(0, 0, 400, 400);
    EXPECT_GT(InkedPixels(Draw(m)), 0);
    // The box is still the full one that has just drawn ink, so only the number can be what leaves
    // the part out.
    m.face.partNumbers[CMontageFace::Others] = 0;
    EXPECT_EQ(InkedPixels(Draw(m)), 0);
}

TEST_F(MontageDrawTest, PartsStayInsideTheirBoxesInTheObjectsColour)
{
    CMontageObj m(RECT(0, 0, 1200, 1200));
    m.m_pen.lopnColor = RGB(200, 0, 0);
    std::fill(std::begin(m.face.partNumbers), std::end(m.face.partNumbers), 0);
    m.face.partNumbers[CMontageFace::Mouth] = 1;
    // 400 design units are 120 pixels, a factor of 0.3, so the box covers x from 30 to 90 and y
    // from 60 to 90, the limits checked in the loop.
    m.face.partRects[CMontageFace::Mouth] = RECT(100, 200, 300, 300);
    const QImage image = Draw(m);
    // Guards the loop below, which checks inked pixels only and would pass on a blank image.
    ASSERT_GT(InkedPixels(image), 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            // Drawn without smoothing: only the face colour.
            EXPECT_EQ(image.pixel(x, y), qRgb(200, 0, 0)) << x << "," << y;
            EXPECT_TRUE(x >= 30 && x < 90 && y >= 60 && y < 90) << x << "," << y;
        }
}

}  // namespace

TEST_F(MontageDrawTest, AsManyMontagesAsALayoutHoldsPrintTheirPartsAsTextWithinThePageBound)
{
    // In a group, printed into a PDF page and counted as the page's drawing counts it: each
    // part is a text item, where its outline, written anew for every montage, took a layout of
    // 20,000 montages past the page's bound.
    ASSERT_TRUE(m_fonts.installed);
    // A small sample stands for a full layout: the work of one montage is worked out from it and
    // multiplied by kMaxObjects at the end.
    constexpr int kSample = 16;
    auto group = MakeLxObj<CGrpObj>();
    for (int i = 0; i < kSample; ++i) {
        auto montage = MakeLxObj<CMontageObj>(RECT(36, 36, 756, 756));
        montage->face.SetDefaultRects();
        // The group takes over the montage, so the smart pointer has to let go of it here.
        group->AddObject(montage.release());
    }
    const PaintCounts counts = PrintCounted(*group, QSizeF(90, 90), 300);
    ASSERT_FALSE(counts.stopped);
    EXPECT_EQ(counts.paths, 0);
    EXPECT_GE(counts.texts, kSample * 8);
    EXPECT_LT(counts.pageWork / kSample * PackageLimits::kMaxObjects, LxDC::kMaxPageWork) << counts.pageWork / kSample;
}
