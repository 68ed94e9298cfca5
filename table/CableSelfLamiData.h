// The self-laminating label: one cell, sized to its text when AutoSize is set. The
// heat-shrink record shares its archive integers and INI keys.
#pragma once

#include "table/CableData.h"

class CCableSelfLamiData : public ICableData {
public:
    CCableSelfLamiData() = default;

    void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, bool storing) override;
    void Serialize(CArchive& ar) override;
    BOOL WriteProfile(BOOL write, const QString& iniFile, const QString& section, LxProfileCounters* counters) override;
    void SaveProfile() const;

    int32_t AutoSize = 1;

protected:
    // The element and profile sub-key of the kind.
    CCableSelfLamiData(const char* element, const char* subKey) : m_element(element), m_subKey(subKey) {}

private:
    const char* m_element = "cable:selflaminate";
    const char* m_subKey = "SelfLami";
};
