// The resource library (libcnres.so), loaded at run time from the program's folder and made
// the resource source of the whole run. The library exports one function that answers a
// table of plain records (LxResourceAbi.h); this class checks the table and answers lookups
// from it.
#pragma once

#include "platform/LxResources.h"

#include <QHash>
#include <QString>

#include <memory>

struct LxResTable;
struct LxResImage;

class LxResourceLibrary : public LxResourceSource {
public:
    LxResourceLibrary();
    // Removes itself as the resource source when it is installed, then unloads the library.
    ~LxResourceLibrary() override;
    LxResourceLibrary(const LxResourceLibrary&) = delete;
    LxResourceLibrary& operator=(const LxResourceLibrary&) = delete;

    static QString FileName(); // "libcnres.so"

    // Loads FileName() from the folder. False, with ErrorString() set, when the file cannot be
    // loaded, lacks the entry point or answers a table this program cannot read.
    bool Load(const QString& folder);
    // Loads the library file at `path` (any name), on the same terms.
    bool LoadFile(const QString& path);
    // Loads it from the folder of the running executable.
    bool LoadFromProgramFolder();
    bool IsLoaded() const { return m_table != nullptr; }
    QString ErrorString() const { return m_error; }
    QString Path() const { return m_path; }
    // Makes the library the source of LxResources.
    void Install() const;
    // Decodes these bitmaps on a thread of its own, so that a program starting finds them
    // ready when its windows ask for them: the first Bitmap of each answers that decoding,
    // waiting for it when it is not done; later ones decode again. Another call, or unloading,
    // waits for the decoding first.
    void DecodeAhead(const QList<UINT>& ids);

    // Every id of the string table, ascending.
    QList<UINT> StringIds() const;
    QList<UINT> BitmapIds() const;
    QList<UINT> MenuIds() const;
    // Depth and cell size the bitmap was drawn for; false when absent.
    bool BitmapFormat(UINT id, int* bitsPerPixel, int* cellWidth, int* cellHeight, COLORREF* mask) const;

    bool String(UINT id, QString* out) const override;
    QImage Bitmap(UINT id) const override;
    bool Menu(UINT id, LxMenuTemplate* out) const override;
    bool Accelerators(UINT id, LxAcceleratorTable* out) const override;
    bool Dialog(UINT id, LxDialogTemplate* out) const override;
    QList<QImage> IconImages(UINT id) const override;
    QImage CursorImage(UINT id, QPoint* hotSpot) const override;
    LxVersionInfo VersionInfo() const override;

private:
    bool Fail(const QString& error);
    bool CheckTable(const LxResTable* t);
    void Unload();
    const LxResImage* FindBitmap(UINT id) const;
    bool TakeDecodedAhead(UINT id, QImage* out) const;
    void AwaitDecodeAhead();

    struct Ahead;
    const std::unique_ptr<Ahead> m_ahead;  // what DecodeAhead started; its own lock guards it
    void* m_handle = nullptr;
    const LxResTable* m_table = nullptr;
    QString m_path;
    QString m_error;
    QHash<UINT, QString> m_strings; // copied at load: lookups stay valid from any thread
};
