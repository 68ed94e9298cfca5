/*
 * Holds a face's numbers to what the face-part fonts can show and moves a face between memory and
 * its archive, profile and oldest binary forms. The part table gives each part its glyph range,
 * and the paint order lists the same parts by depth. The three readers end in HoldToRanges,
 * because a part number is later added to a glyph code. The archive and binary readers fill a copy
 * and assign it last, while LoadProfile works on the object itself and needs the feature before
 * the default rectangles.
 */
#include "decor/MontageFace.h"

#include "platform/Archive.h"
#include "platform/LxFormat.h"
#include "platform/LxProfile.h"
#include "platform/LxProfileUtil.h"
#include "platform/LxResourceStrings.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <iterator>

// The glyph codes here are the ones decor/fonts/make-face-fonts.py draws the fonts with.
const MontagePart MontagePartTable[CMontageFace::PartCount] = {
    {1, 191, 1, 54, -1, 41, 1071, u"Head"},
    {3, 128, 0, 109, -1, 42, 1072, u"Hair"},
    {3, 33, 0, 86, -1, 42, 1073, u"Bangs"},
    {2, 33, 0, 65, -1, 78, 1074, u"Eyeblows"},
    {2, 128, 0, 96, CMontageFace::Lefteye, 20, 1075, u"Righteye"},
    {4, 128, 0, 96, CMontageFace::Righteye, 20, 1076, u"Lefteye"},
    {2, 241, 0, 14, CMontageFace::Leftear, 1, 1077, u"Rightear"},
    {4, 241, 0, 14, CMontageFace::Rightear, 1, 1078, u"Leftear"},
    {1, 33, 0, 43, -1, 68, 1079, u"Nose"},
    {4, 33, 0, 72, -1, 68, 1080, u"Mouth"},
    {1, 76, 0, 32, -1, 74, 1081, u"Wmb"},
    {2, 103, 0, 20, -1, 72, 1082, u"Eyeglasses"},
    {4, 109, 0, 11, -1, 0, 1, u"Others"},
};

// Hair and ears come before the head, whose background fill hides what reaches under it; bangs and
// features follow on top.
const int MontagePaintOrder[CMontageFace::PartCount] = {
    CMontageFace::Hair,     CMontageFace::Rightear,   CMontageFace::Leftear,  CMontageFace::Head, CMontageFace::Wmb,
    CMontageFace::Bangs,    CMontageFace::Eyeglasses, CMontageFace::Eyeblows, CMontageFace::Nose, CMontageFace::Mouth,
    CMontageFace::Righteye, CMontageFace::Lefteye,    CMontageFace::Others,
};

namespace {

// Feature f reads string 1060 + f, so features 0 to 5 take strings 1060 to 1065.
constexpr UINT kFirstFeatureRectsString = 1060;
constexpr int kOldestRenumberedVersion = 48;
constexpr int kEyeglassesAgeThreshold = 18;
// One number per part in Part order; the closing zeros leave out Wmb, Eyeglasses and Others.
constexpr char16_t kDefaultPartNumbers[] = u"30,79,53,43,27,76,1,1,36,15,0,0,0";
constexpr char16_t kDefaultEffects[] = u"0,0,0,0";

const QString& MontageSection()
{
    static const QString section = QStringLiteral("Objects\\Montage");
    return section;
}

// The oldest format numbered the variations of some parts differently: entry v - 1 of a
// part's table is the number that variation has now. Only the head's first entries are
// known; every other number stays as it is.
int RenumberOldestPart(int part, int value)
{
    // An old head 3 becomes 8, while head 9 lies past the table and stays 9.
    static constexpr std::array<BYTE, 8> kHead = {1, 3, 8, 9, 2, 7, 6, 5};
    if (part == CMontageFace::Head && value >= 1 && value <= int(kHead.size()))
        return kHead[size_t(value - 1)];
    return value;
}

// The last number gets a comma too: 4 and 5 give "4,5,". LoadProfile asks for a fixed count of
// numbers.
QString NumberList(const int* numbers, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += LxFormat::Sprintf(u"%d,", {numbers[i]});
    return text;
}

}  // namespace

CMontageFace::CMontageFace()
{
    std::fill(std::begin(partRects), std::end(partRects), RECT());
    // 0 is the number CMontageObj::DrawPart skips, so a new face shows nothing until a reader or a
    // copy fills it.
    std::fill(std::begin(partNumbers), std::end(partNumbers), 0);
    std::fill(std::begin(effects), std::end(effects), 0);
}

bool CMontageFace::DefaultRects(int feature, RECT rects[PartCount])
{
    if (feature < 0 || feature >= FeatureCount)
        return false;
    const QString text = LxResourceStrings::LoadString(kFirstFeatureRectsString + UINT(feature));
    // ParseIntList leaves numbers it did not reach at 0: count the items to tell.
    if (text.count(QLatin1Char(',')) < 4 * PartCount - 1)
        return false;
    int numbers[4 * PartCount];
    ParseIntList(text, numbers, 0, 4 * PartCount);
    // Each part owns four numbers in a row: Bangs, part 2, takes numbers 8 to 11.
    for (int i = 0; i < PartCount; ++i)
        rects[i] = RECT(numbers[4 * i], numbers[4 * i + 1], numbers[4 * i + 2], numbers[4 * i + 3]);
    return true;
}

void CMontageFace::SetDefaultRects()
{
    // A failed lookup is not reported: the rectangles then stay as they were.
    DefaultRects(feature, partRects);
}

// The part indexes the table, so the caller must pass a valid one. Head 0 becomes 1 and Hair 200
// becomes 109.
int CMontageFace::HoldPartNumber(int part, int value)
{
    const MontagePart& row = MontagePartTable[part];
    return std::clamp(value, row.lowest, row.highest);
}

void CMontageFace::HoldToRanges()
{
    feature = std::clamp(feature, 0, FeatureCount - 1);
    for (int i = 0; i < PartCount; ++i)
        partNumbers[i] = HoldPartNumber(i, partNumbers[i]);
    // EffectAge stops at 5, which keeps the age glyph that DrawPart picks within five codes;
    // EffectAngle has highest 0 and so becomes 0.
    for (int i = 0; i < EffectCount; ++i)
        effects[i] = std::clamp(effects[i], 0, kEffectHighest[i]);
}

void CMontageFace::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The reading half below takes the fields in this same order and in these widths, so a
        // change here must be made there too.
        ar << WORD(0) << WORD(race) << WORD(feature) << WORD(style);
        for (const RECT& r : partRects)
            ar << LONG(r.left) << LONG(r.top) << LONG(r.right) << LONG(r.bottom);
        for (int v : partNumbers)
            ar << WORD(v);
        for (int e : effects)
            ar << BYTE(e);
        return;
    }
    // Read into a copy: a record that ends early leaves the face as it was.
    CMontageFace f = *this;
    WORD unused, w;
    ar >> unused;
    // The archive holds 16-bit words, so each number passes through w before it widens to int.
    ar >> w, f.race = w;
    ar >> w, f.feature = w;
    ar >> w, f.style = w;
    for (RECT& r : f.partRects) {
        LONG l, t, rr, b;
        ar >> l >> t >> rr >> b;
        r = RECT(l, t, rr, b);
    }
    for (int& v : f.partNumbers) {
        ar >> w;
        v = w;
    }
    for (int& e : f.effects) {
        BYTE b;
        ar >> b;
        e = b;
    }
    f.HoldToRanges();
    *this = f;
}

void CMontageFace::LoadProfile()
{
    const LxProfile& profile = LxProfile::Instance();
    const QString& section = MontageSection();
    // The feature is held here already, because SetDefaultRects below picks its string by it and
    // DefaultRects refuses one outside 0 to 5.
    feature = std::clamp(profile.GetProfileInt(section, QStringLiteral("Format"), feature), 0, FeatureCount - 1);
    style = profile.GetProfileInt(section, QStringLiteral("Style"), style);
    QString text = ReadProfileString(section, QStringLiteral("PartNo"));
    ParseIntList(text.isEmpty() ? QString::fromUtf16(kDefaultPartNumbers) : text, partNumbers, 0, PartCount);
    SetDefaultRects();
    for (int i = 0; i < PartCount; ++i) {
        int edges[4];
        // A stored rectangle replaces the feature's default; a part without one keeps that
        // default.
        if (ReadMontageProfileInts(LxFormat::Sprintf(u"PartRgn%d", {i}), edges))
            partRects[i] = RECT(edges[0], edges[1], edges[2], edges[3]);
    }
    text = ReadProfileString(section, QStringLiteral("Effect"));
    ParseIntList(text.isEmpty() ? QString::fromUtf16(kDefaultEffects) : text, effects, 0, EffectCount);
    HoldToRanges();
}

// Race is not written, and LoadProfile leaves the object's race alone.
void CMontageFace::SaveProfile() const
{
    LxProfile& profile = LxProfile::Instance();
    const QString& section = MontageSection();
    profile.WriteProfileInt(section, QStringLiteral("Format"), feature);
    profile.WriteProfileInt(section, QStringLiteral("Style"), style);
    profile.WriteProfileString(section, QStringLiteral("PartNo"), NumberList(partNumbers, PartCount));
    for (int i = 0; i < PartCount; ++i) {
        const RECT& r = partRects[i];
        profile.WriteProfileString(section, LxFormat::Sprintf(u"PartRgn%d", {i}),
                                   LxFormat::Sprintf(u"%d,%d,%d,%d", {r.left, r.top, r.right, r.bottom}));
    }
    profile.WriteProfileString(section, QStringLiteral("Effect"), NumberList(effects, EffectCount));
}

int CMontageFace::ImportLegacy(QIODevice& file, int version)
{
    const QByteArray record = file.read(kLegacyRecordSize);
    if (record.size() != kLegacyRecordSize)
        return 0;
    const auto* r = reinterpret_cast<const uchar*>(record.constData());
    // Offsets are bytes into the record; words are signed, so 0xFFFF reads as -1.
    const auto word = [r](int at) { return int(qFromLittleEndian<int16_t>(r + at)); };
    CMontageFace f = *this;
    // Thirteen rectangles of four words fill bytes 0 to 103, the part numbers 104 to 129; part
    // 12's rectangle starts at 96.
    for (int i = 0; i < PartCount; ++i)
        f.partRects[i] = RECT(word(8 * i), word(8 * i + 2), word(8 * i + 4), word(8 * i + 6));
    for (int i = 0; i < PartCount; ++i)
        f.partNumbers[i] = word(104 + 2 * i);
    f.feature = word(130);
    f.race = f.style = word(132);
    for (int i = 0; i < EffectCount; ++i)
        f.effects[i] = r[136 + i];
    if (version <= kOldestRenumberedVersion) {
        f.style = 0;
        std::fill(std::begin(f.effects), std::end(f.effects), 0);
        // In these versions an Eyeglasses number of 18 or more also gives an age: 25 becomes age
        // 2. This must come before HoldToRanges, which cuts the number to 20; 60 would give 6 and
        // is held to 5.
        if (f.partNumbers[Eyeglasses] >= kEyeglassesAgeThreshold)
            f.effects[EffectAge] = f.partNumbers[Eyeglasses] / 10;
        for (int i = 0; i < PartCount; ++i)
            f.partNumbers[i] = RenumberOldestPart(i, f.partNumbers[i]);
    }
    f.HoldToRanges();
    *this = f;
    return kLegacyRecordSize;
}

// A new field must join this comparison, or faces that differ in it alone count as equal.
bool CMontageFace::operator==(const CMontageFace& other) const
{
    return race == other.race && feature == other.feature && style == other.style &&
           std::equal(std::begin(partRects), std::end(partRects), std::begin(other.partRects)) &&
           std::equal(std::begin(partNumbers), std::end(partNumbers), std::begin(other.partNumbers)) &&
           std::equal(std::begin(effects), std::end(effects), std::begin(other.effects));
}
