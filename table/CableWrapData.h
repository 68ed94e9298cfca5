// The cable wrap: a label wound round the cable, its text repeated RepeatCount times along it.
#pragma once

#include "table/CableData.h"

class CCableWrapData : public ICableData {
public:
    static constexpr int kMaxRepeat = 100;
    static constexpr int kUnitLength = 1, kUnitAwg = 5;

    void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing) override;
    void Serialize(CArchive& ar) override;
    BOOL WriteProfile(BOOL write, const QString& iniFile, const QString& section, LxProfileCounters* counters) override;
    void LoadProfile();
    void SaveProfile() const;
    // The copies are the columns: 1..100.
    static int32_t ValidRepeatCount(int32_t value) { return value < 1 ? 1 : value > kMaxRepeat ? kMaxRepeat : value; }

    int32_t UnitOfMeasure = 0;
    int32_t Diameter = 169;
    int32_t AWG = 9;
    int32_t Repeat = 1;
    int32_t RepeatCount = 1;
};
