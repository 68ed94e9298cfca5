// The face-plate label: one block per port, BlockNum blocks in a row.
#pragma once

#include "table/CableData.h"

class CCableFacePlateData : public ICableData {
public:
    static constexpr int kMaxBlocks = 5;

    void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing) override;
    void Serialize(CArchive& ar) override;
    BOOL WriteProfile(BOOL write, const QString& iniFile, const QString& section, LxProfileCounters* counters) override;
    void LoadProfile();
    void SaveProfile() const;
    // Block numbers outside 1..5 read as 1, whatever form they came from.
    static int32_t ValidBlockNum(int32_t value) { return value < 1 || value > kMaxBlocks ? 1 : value; }

    int32_t Orientation = 0;
    int32_t BlockNum = 1;
};
