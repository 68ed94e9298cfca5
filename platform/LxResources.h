// Access to the user interface's resources by number. The resources live in a separate
// library loaded at start-up (LxResourceLibrary); this class is the one door every subsystem
// goes through.
#pragma once

#include "platform/LxResourceStrings.h"
#include "platform/LxTypes.h"

#include <QList>
#include <QString>

class QCursor;
class QIcon;
class QImage;
class QPoint;
struct LxAcceleratorTable;
struct LxDialogTemplate;
struct LxMenuTemplate;
struct LxVersionInfo;

// What a resource library offers. The program installs one source at start-up; tests may
// install their own. Every lookup of a number the source lacks answers "absent".
class LxResourceSource {
public:
    virtual ~LxResourceSource() = default;
    // False when the string table has no entry for the number.
    virtual bool String(UINT id, QString* out) const = 0;
    // A null image when the bitmap is absent.
    virtual QImage Bitmap(UINT id) const;
    virtual bool Menu(UINT id, LxMenuTemplate* out) const;
    virtual bool Accelerators(UINT id, LxAcceleratorTable* out) const;
    virtual bool Dialog(UINT id, LxDialogTemplate* out) const;
    // The images of an icon group, smallest first; empty when the group is absent.
    virtual QList<QImage> IconImages(UINT id) const;
    // The first image of a cursor group with its hot spot; a null image when absent.
    virtual QImage CursorImage(UINT id, QPoint* hotSpot) const;
    // The version block; not valid when the source has none.
    virtual LxVersionInfo VersionInfo() const;
};

// The strings come from the base class; code that needs only them includes
// LxResourceStrings.h.
class LxResources : public LxResourceStrings {
public:
    // Not owned; pass nullptr to remove. Returns the previous source.
    static const LxResourceSource* SetSource(const LxResourceSource* source);
    static const LxResourceSource* Source();

    static QImage LoadBitmap(UINT id);

    // Each answers false (and leaves `out` empty) when the resource is absent.
    static bool LoadMenu(UINT id, LxMenuTemplate& out);
    static bool LoadAccelerators(UINT id, LxAcceleratorTable& out);
    static bool LoadDialog(UINT id, LxDialogTemplate& out);
    static bool LoadCursor(UINT id, QCursor& out);

    // The icon group with all its sizes; a null icon when absent.
    static QIcon LoadIcon(UINT id);
    // The group's image of this width, else its first image; null when absent.
    static QImage LoadIconImage(UINT id, int size);
    static QImage LoadCursorImage(UINT id, QPoint* hotSpot = nullptr);
    static LxVersionInfo VersionInfo();
};
