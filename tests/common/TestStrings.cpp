/*
 * Answers resource lookups from a borrowed library when there is one. Strings the library lacks
 * come from a shared table; the other resource kinds have no such fallback and yield an empty or
 * false result without a library. Install must run before lookups reach this source.
 */
#include "common/TestStrings.h"
#include "platform/LxVersionInfo.h"
#include "resources/CnStringIds.h"

#include <QImage>

// The function-local static is built on first use, so a static Add in another file can insert
// before main without depending on initialisation order.
std::map<UINT, QString>& TestStrings::Table()
{
    static std::map<UINT, QString> table = {
        {1250, QStringLiteral("%s \"")},
        {1251, QStringLiteral("%s mm")},
        {1252, QStringLiteral("%s pt.")},
        {1402, QStringLiteral("&Folder:")},
        {CnStr::NotEnoughMemory, QStringLiteral("Not enough memory!")},
        {CnStr::FileNotOpened, QStringLiteral("The file could not be opened!")},
        {CnStr::FailedToOpen, QStringLiteral("Failed to open document.")},
        {CnStr::FailedToSave, QStringLiteral("Failed to save document.")},
        {CnStr::BadFormat, QStringLiteral("%1 has a bad format.")},
        {61878, QStringLiteral("%1 contained an unexpected object.")},
    };
    return table;
}

// A second call just swaps the library pointer in the same static object. The library is not owned
// and must outlive its use here.
void TestStrings::Install(const LxResourceSource* library)
{
    static TestStrings source;
    source.m_library = library;
    LxResources::SetSource(&source);
}

bool TestStrings::String(UINT id, QString* out) const
{
    if (m_library && m_library->String(id, out))
        return true;
    // Add uses insert, so the first text stored for an id wins.
    auto it = Table().find(id);
    if (it == Table().end())
        return false;
    *out = it->second;
    return true;
}

QImage TestStrings::Bitmap(UINT id) const { return m_library ? m_library->Bitmap(id) : QImage(); }
bool TestStrings::Menu(UINT id, LxMenuTemplate* out) const { return m_library && m_library->Menu(id, out); }
bool TestStrings::Accelerators(UINT id, LxAcceleratorTable* out) const
{
    return m_library && m_library->Accelerators(id, out);
}
bool TestStrings::Dialog(UINT id, LxDialogTemplate* out) const { return m_library && m_library->Dialog(id, out); }
QList<QImage> TestStrings::IconImages(UINT id) const { return m_library ? m_library->IconImages(id) : QList<QImage>(); }
QImage TestStrings::CursorImage(UINT id, QPoint* hotSpot) const
{
    return m_library ? m_library->CursorImage(id, hotSpot) : QImage();
}
LxVersionInfo TestStrings::VersionInfo() const { return m_library ? m_library->VersionInfo() : LxVersionInfo(); }
