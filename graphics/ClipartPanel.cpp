/*
 * Registers the panel class for archives; its own stream record is empty.
 */
#include "graphics/ClipartPanel.h"

#include "platform/Archive.h"

IMPLEMENT_SERIAL(CClipartPanel, CLxPanel, 1)

void CClipartPanel::Serialize(CArchive&) {}

void CClipartPanel::SaveProfile() {}
