// The punch-down block label: two rows over the block's 25 positions, split into blocks of
// BlockType positions.
#pragma once

#include "table/CableData.h"

class CCablePunchDownData : public ICableData {
public:
    static constexpr int kPositions = 25;
    static constexpr int kMaxBlockType = 5;
    enum Sequence : int { NONE = 0, HORIZONTAL = 1, BACKBONE = 2 };

    void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing) override;
    void Serialize(CArchive& ar) override;
    BOOL WriteProfile(BOOL write, const QString& iniFile, const QString& section, LxProfileCounters* counters) override;
    void LoadProfile();
    void SaveProfile() const;
    // Block types outside 0..5 read as 4.
    static int32_t ValidBlockType(int32_t value) { return value < 0 || value > kMaxBlockType ? 4 : value; }
    // The columns the block type and sequence give.
    int GetColumnCount() const;

    int32_t BlockType = 4;
    int32_t SequenceType = NONE;
    int32_t StartValue = 1;
};
