#include "decor/MontagePanel.h"

#include "platform/Archive.h"

IMPLEMENT_SERIAL(CMontagePanel, CLxPanel, 1)

// The base panel's constructor gives the style montages start with: an inside-frame pen of
// width 5 in black, no brush, white background, copying.
CMontagePanel::CMontagePanel() = default;

void CMontagePanel::Serialize(CArchive& ar)
{
    face.Serialize(ar);
}

void CMontagePanel::SaveProfile()
{
    face.SaveProfile();
}

void CMontagePanel::LoadProfile()
{
    face.LoadProfile();
    CLxPanel::LoadProfile();
}
