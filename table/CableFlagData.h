// The cable flag: two flag parts joined by the middle part that wraps round the cable.
#pragma once

#include "table/CableData.h"

class CCableFlagData : public ICableData {
public:
    // The middle part is this much longer than the cable's circumference.
    static constexpr int kWrapAllowance = 112;

    void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing) override;
    void Serialize(CArchive& ar) override;
    BOOL WriteProfile(BOOL write, const QString& iniFile, const QString& section, LxProfileCounters* counters) override;
    void LoadProfile();
    void SaveProfile() const;
    // The length of the middle part for the diameter.
    int32_t GetFlagCenter() const;

    int32_t Dim = 170;
    int32_t FlagLen = 864;
    int32_t FlagLayout = 1;
    int32_t Orientation = 0;
};
