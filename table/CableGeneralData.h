// The general cable label: one cell, sized to its text when AutoSize is set.
#pragma once

#include "table/CableData.h"

class CCableGeneralData : public ICableData {
public:
    void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing) override;
    void Serialize(CArchive& ar) override;
    BOOL WriteProfile(BOOL write, const QString& iniFile, const QString& section, LxProfileCounters* counters) override;
    void LoadProfile();
    void SaveProfile() const;

    int32_t AutoSize = 1;
    int32_t Orientation = 0;
};
