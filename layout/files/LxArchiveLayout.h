// The older layout format: a framework archive in the "Contents" stream of a compound file,
// with the summary information and the merge link's data in streams of their own beside it.
//
// Contents: WORD 0x4C58, WORD version (0x300, 0x400 or 0x420; written as 0x420), then for
// 0x400/0x420 the default-field list (0x420 only), the merge flag, the current page's name
// and the page-list record; for 0x300 one page's sheet, merge flag and record, background and
// objects. The framework's count of embedded items (a DWORD, 0 when there are none) ends it.
#pragma once

#include "layout/LxObj.h"
#include "layout/files/PackageLimits.h"
#include "platform/LxTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class CArchive;
class CLayoutPageList;
class CObject;
class CSummaryInfo;
class LxMergeLink;
class LxStorage;
class QImage;

class LxArchiveLayout {
public:
    static constexpr WORD Magic = 0x4C58;
    static constexpr WORD Version300 = 0x300;
    static constexpr WORD Version400 = 0x400;
    static constexpr WORD Version420 = 0x420;
    // The merge link's stream; its content belongs to the merge link, which reads and writes
    // it. Without a merge link the bytes are kept as they were read and written back unchanged.
    static const QString MergeStreamName;

    // What the format holds of a document.
    struct Parts {
        CLayoutPageList& pages;
        QStringList& useDefFields;
        CSummaryInfo& summary;
        QByteArray& mergeStream;  // without a merge link; empty: none in use
        DWORD openMode = 0;       // LxOpenMode: OwnObjectForm and NoMergeStream leave the merge link out
        QString defaultTitle;     // the summary title of a save that has none
        LxMergeLink* merge = nullptr;
    };

    // Reads or writes the contents archive; the summary and merge streams go to or come from
    // `root`. Failures travel as archive, file and storage exceptions.
    static void Serialize(CArchive& ar, Parts& parts, LxStorage* root);

    // The whole file. Load leaves what it read in `parts` also when it fails part way (the
    // caller starts afresh then); Save writes a new file and replaces the old one only when
    // everything was written. Both throw on failure.
    static void Load(const QString& path, Parts& parts, CObject* document);
    static void Save(const QString& path, Parts& parts, CObject* document);
    // The same containers around a serialiser of the caller's (a document's Serialize, which
    // calls Serialize above with its parts and the root storage it is given).
    using Serializer = std::function<void(CArchive& ar, LxStorage* root)>;
    static void Load(const QString& path, CObject* document, const Serializer& serialize);
    static void Save(const QString& path, CObject* document, const Serializer& serialize);

    // What the read of a layout in progress on this thread has made, held to the layout
    // package's object and cell limits (PackageLimits): a charge past either fails the read
    // with the archive exception of no particular cause, so that the document shows its own
    // message. Outside such a read (an object from the clipboard) nothing is charged. An
    // object of a read its barcodes, pictures or text have refused fails it the same way.
    static void ChargeObjects(int count);
    static void ChargeCells(int64_t count);
    // The bound of the two that the last read on this thread passed, if any; asked once.
    static PackageLimits::Passed PassedBound();

    // A page written as one picture (LxOpenMode::OwnObjectForm) is an image object holding the
    // bitmap, its size in 0.1 mm recorded with it, framed by the rectangle. The image class
    // installs the maker; without one, or when it answers null, the page keeps its objects.
    using PagePictureMaker = LxObjPtr (*)(const QImage& bitmap, LxSize dimension, const RECT& rect);
    // Returns the previous maker.
    static PagePictureMaker SetPagePictureMaker(PagePictureMaker maker);
    static LxObjPtr MakePagePicture(const QImage& bitmap, LxSize dimension, const RECT& rect);

private:
    static void Store(CArchive& ar, Parts& parts, LxStorage* root);
    static void LoadContents(CArchive& ar, Parts& parts, LxStorage* root);
};
