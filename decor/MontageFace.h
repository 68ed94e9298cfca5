// The face of a face montage: thirteen parts, each a variation number drawn as one glyph of a
// face-part font inside a part rectangle of a 400 x 400 design space. The montage object and
// its defaults panel each hold one; it knows its archive, profile and oldest-format forms.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

class CArchive;
class QIODevice;

// One row of MontagePartTable.
struct MontagePart {
    int font;         // face-part font number: face "RU Riva D<font>"
    BYTE firstGlyph;  // the character of variation 1; variation v is firstGlyph + v - 1
    int lowest;       // part numbers are held to lowest..highest
    int highest;
    int partner;    // the part on the other side, -1 for none (read by nothing here)
    UINT flags;     // MontagePartFlag
    int reference;  // read by nothing here
    const char16_t* xmlName;
};

namespace MontagePartFlag {
enum : UINT {
    Filled = 1,          // a fill glyph in the background colour goes under the part
    KeepsTextColor = 2,  // drawn in the current text colour, not the object's
    Recentred = 8,       // the glyph is moved by half the difference of its side bearings
};
}

class CMontageFace {
public:
    enum Part : int {
        Head,
        Hair,
        Bangs,
        Eyeblows,
        Righteye,
        Lefteye,
        Rightear,
        Leftear,
        Nose,
        Mouth,
        Wmb,
        Eyeglasses,
        Others,
        PartCount
    };
    enum Feature : int { Average, Narrow, Wide, Child, EyesClose, EyesApart, FeatureCount };
    enum Effect : int { EffectBright, EffectSunburn, EffectAge, EffectAngle, EffectCount };
    static constexpr int kDesignSize = 400;
    static constexpr int kRaceAsia = 1;
    // Effects are held to 0..these.
    static constexpr int kEffectHighest[EffectCount] = {4, 4, 5, 0};
    // Bytes of the face record of the oldest binary layouts.
    static constexpr int kLegacyRecordSize = 140;

    CMontageFace();

    // The part rectangles of a feature, from its resource string; false, leaving `rects`
    // alone, when the string holds fewer than 52 numbers.
    static bool DefaultRects(int feature, RECT rects[PartCount]);
    void SetDefaultRects();

    // Holds the part numbers to their parts' ranges, the feature to 0..5 and the effects to
    // theirs: every reader calls it, since a stored number picks a glyph byte.
    void HoldToRanges();
    static int HoldPartNumber(int part, int value);

    void Serialize(CArchive& ar);
    void LoadProfile();
    void SaveProfile() const;
    // Reads the face record of the oldest binary layouts; the bytes consumed, 0 after a short
    // read (the face is then left as it was).
    int ImportLegacy(QIODevice& file, int version);

    bool operator==(const CMontageFace& other) const;

    int race = kRaceAsia;
    int feature = Average;
    int style = 0;
    RECT partRects[PartCount];
    int partNumbers[PartCount];
    int effects[EffectCount];
};

extern const MontagePart MontagePartTable[CMontageFace::PartCount];
// The parts from the back to the front.
extern const int MontagePaintOrder[CMontageFace::PartCount];
