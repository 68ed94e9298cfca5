/*
 * Keeps the parts of one page together and moves them to and from an archive, a storage stream or
 * an XML element. ReadStream and WriteStream open a stream named after the page number, wrap it in
 * an archive and hand it to Serialize, which starts with SerializeHeader. The archive has no tags
 * between the parts, so loading must take them in the order in which they were stored. The header
 * carries the name but not the number, which comes from the stream name or from the caller.
 */
#include "layout/LayoutPage.h"

#include "layout/files/LayoutPackage.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/files/LayoutXml.h"
#include "layout/LxObjCodes.h"
#include "layout/LxObjTree.h"
#include "layout/LxPageDocument.h"
#include "printer/LXPrinter.h"

#include "platform/Archive.h"
#include "platform/FileException.h"
#include "platform/RuntimeClass.h"
#include "platform/LxNumber.h"
#include "platform/LxStorage.h"
#include "platform/LxStream.h"

IMPLEMENT_SERIAL(CLayoutPage, CObject, 1)

namespace {

// Loading compares both values for equality, so changing either one makes existing pages
// unreadable.
constexpr WORD kPageMagic = 0x4C58;
constexpr WORD kPageVersion = 1;

LxObjPtr NewBackground()
{
    // The graphic-object family's background class; programs built without that family get
    // the bare object base, so that a page always has a background to hand round.
    if (LxObjPtr obj = CreateObjectOf<CLxObj, LxObjDelete>("CBkgrObj"))
        return obj;
    return LxObjPtr(new CLxObj);
}

}  // namespace

CLayoutPage::CLayoutPage() { Init(1); }

CLayoutPage::CLayoutPage(int pageNumber) { Init(pageNumber); }

void CLayoutPage::Init(int pageNumber)
{
    // Serialize and XmlSerialize use the background without a null check, so it has to exist from
    // construction on.
    background = NewBackground();
    number = pageNumber;
    name = QStringLiteral("Sheet%1").arg(pageNumber);
    if (sheet.printer)
        sheet.monochromeDisplay = (sheet.printer->m_dwSupportedOptions & 0x48) == 0;
    sheet.SyncWithPrinter(0);
}

CLayoutPage::~CLayoutPage()
{
    // The objects go first, while the sheet, background and histories still exist; members are
    // destroyed only after this body.
    objects.DeleteAll();
    undo.Clear();
    undo2.Clear();
}

QString CLayoutPage::GetStreamName() const { return QString::number(number); }

BOOL CLayoutPage::GetPrintCounts(int& merged, int& numbered, int& segments)
{
    // An object that answers both queries is counted in both totals.
    merged = numbered = 0;
    for (CLxObj* obj : objects) {
        if (obj->QueryInt(LxQuery::HasMergeField))
            ++merged;
        if (obj->QueryInt(LxQuery::HoldsNumbering))
            ++numbered;
    }
    cutline.Rebuild();
    // Cuts separate segments, so two cuts give three. The rebuild comes first because the count is
    // read from the cut line.
    segments = cutline.GetCutCount(TRUE) + 1;
    return TRUE;
}

void CLayoutPage::SerializeHeader(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kPageMagic << kPageVersion;
        // Loading reads this string and drops it; without it the name would be read from the wrong
        // place.
        ar.WriteUnicodeString(QString());
        ar.WriteUnicodeString(name);
        return;
    }
    WORD magic = 0, version = 0;
    ar >> magic >> version;
    // Thrown before the strings are read, so the page keeps its old name.
    if (magic != kPageMagic || version != kPageVersion)
        AfxThrowArchiveException(CArchiveException::badIndex);
    (void)ar.ReadString();
    name = ar.ReadString();
}

void CLayoutPage::Serialize(CArchive& ar)
{
    SerializeHeader(ar);
    sheet.Serialize(ar);
    cutline.Serialize(ar);
    background->Serialize(ar);
    if (ar.IsStoring()) {
        LxPageDocument* doc = LxPageDocument::Of(ar.m_pDocument);
        // In this open mode the document writes its page picture in place of the object list.
        if (doc && (doc->GetOpenMode() & LxOpenMode::OwnObjectForm)) {
            doc->SerializePagePicture(ar, objects);
            return;
        }
        // Objects receive the same query before a save as after a load, and ReplaceAfterSave once
        // the list is written.
        QueryObjectTree(objects, LxQuery::ReplaceAfterLoad);
        objects.Serialize(ar);
        QueryObjectTree(objects, LxQuery::ReplaceAfterSave);
    } else {
        objects.Serialize(ar);
        QueryObjectTree(objects, LxQuery::ReplaceAfterLoad);
    }
}

void CLayoutPage::ReadStream(LxStorage* storage, const QString& streamName, CLxDoc* doc, BOOL full)
{
    if (!storage)
        AfxThrowArchiveException(CArchiveException::badSchema);
    std::unique_ptr<LxStream> stream = storage->OpenStream(streamName, LxStorage::modeRead | LxStorage::shareExclusive);
    // A missing stream is created empty. The size check below then skips reading, and the page
    // keeps its constructed contents and takes only its number from the name.
    if (!stream)
        stream = storage->CreateStream(streamName, LxStorage::modeCreate | LxStorage::shareExclusive);
    if (!stream) {
        const int32_t code = storage->GetLastError();
        if (code == LxStorage::E_FILENOTFOUND)
            AfxThrowArchiveException(CArchiveException::badSchema);
        throw CFileException(CFileException::StorageErrorToCause(code), code, streamName);
    }
    try {
        if (stream->size() > 0) {
            // The archive lives in this inner block, so it is gone before the stream is aborted or
            // released.
            CArchive ar(stream.get(), CArchive::load | CArchive::bNoFlushOnDelete, 4096);
            ar.m_pDocument = doc;
            if (full)
                Serialize(ar);
            else
                SerializeHeader(ar);
        }
    } catch (...) {
        stream->Abort();
        throw;
    }
    // Reverses GetStreamName: stream "12" gives page number 12. It is reached only after a
    // successful read.
    number = int(LxNumber::StrToL(streamName));
}

void CLayoutPage::WriteStream(LxStorage* storage, CLxDoc* doc)
{
    if (!storage)
        AfxThrowArchiveException(CArchiveException::genericException);
    const QString streamName = GetStreamName();
    std::unique_ptr<LxStream> stream =
        storage->CreateStream(streamName, LxStorage::modeCreate | LxStorage::shareExclusive | LxStorage::modeReadWrite);
    if (!stream) {
        const int32_t code = storage->GetLastError();
        throw CFileException(CFileException::StorageErrorToCause(code), code, streamName);
    }
    try {
        CArchive ar(stream.get(), CArchive::store, 4096);
        ar.m_pDocument = doc;
        Serialize(ar);
        // Closing flushes the buffer inside the try block, so a failed last write still aborts the
        // stream; Commit must come after it.
        ar.Close();
    } catch (...) {
        stream->Abort();
        throw;
    }
    if (!stream->Commit()) {
        const int32_t code = stream->GetLastError();
        throw CFileException(CFileException::StorageErrorToCause(code), code, streamName);
    }
}

void CLayoutPage::XmlSerializeName(LxXmlElement element, BOOL storing)
{
    if (storing)
        SetStringAttribute(QStringLiteral("name"), name, element);
    else
        name = GetStringAttribute(QStringLiteral("name"), element, QString());
}

BOOL CLayoutPage::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL storing)
{
    XmlSerializeName(element, storing);
    sheet.XmlSerialize(package, element, storing);
    cutline.XmlSerialize(package, element, storing);
    background->XmlSerialize(package, element, !storing);
    // The result is that of the objects alone.
    return objects.XmlSerialize(package, element, storing);
}
