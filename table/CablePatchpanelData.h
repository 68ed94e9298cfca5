// The patch-panel label: BlockNum blocks along the label, each Multipliers[i] tenths of
// BlockLen long, with separators of the chosen kind between them.
#pragma once

#include "table/CableData.h"

#include <array>

class CCablePatchpanelData : public ICableData {
public:
    static constexpr int kMaxBlocks = 50;
    static constexpr int kMinMultiplier = 10, kMaxMultiplier = 95;
    enum SeparatorKind : int { NONE = 0, TIC = 1, DASH = 2, LINE = 3, BOLD = 4, FRAME = 5 };

    void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing) override;
    void Serialize(CArchive& ar) override;
    BOOL WriteProfile(BOOL write, const QString& iniFile, const QString& section, LxProfileCounters* counters) override;
    void LoadProfile();
    void SaveProfile() const;
    // Values every form reads through: block numbers outside 1..50 are 4, multipliers
    // outside 10..95 are 10.
    static int32_t ValidBlockNum(int32_t value) { return value < 1 || value > kMaxBlocks ? 4 : value; }
    static int32_t ValidMultiplier(int32_t value)
    {
        return value < kMinMultiplier || value > kMaxMultiplier ? kMinMultiplier : value;
    }

    int32_t BlockLen = 425;
    int32_t BlockNum = 4;
    int32_t Orientation = 0;
    int32_t Separator = TIC;
    int32_t Reverse = 0;
    std::array<int32_t, kMaxBlocks> Multipliers = MakeInitialMultipliers();

private:
    static constexpr std::array<int32_t, kMaxBlocks> MakeInitialMultipliers()
    {
        std::array<int32_t, kMaxBlocks> m{};
        m.fill(kMinMultiplier);
        return m;
    }
};
