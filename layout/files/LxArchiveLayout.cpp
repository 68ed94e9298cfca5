/*
 * Writes a layout to a compound file and reads it back: the pages go through a CArchive on the
 * contents stream, the merge data and the summary into the storage beside it. The path versions of
 * Save and Load open the file, build the archive and hand both to a serializer; for Parts that is
 * Serialize, which picks Store or LoadContents. Those two must keep the same field order, as the
 * archive has no field names. While LoadContents runs, ChargeObjects and ChargeCells add to counts
 * of the current thread and end the read with an archive exception past a limit, which PassedBound
 * then names.
 */
#include "layout/files/LxArchiveLayout.h"

#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LxObj.h"
#include "layout/LxObjCodes.h"
#include "layout/LxMergeLink.h"
#include "layout/LxObjTree.h"
#include "layout/LxPageDocument.h"
#include "layout/files/LxSymbolBudget.h"
#include "layout/files/PackageLimits.h"
#include "layout/files/SummaryInfo.h"

#include "platform/Archive.h"
#include "platform/ArchiveException.h"
#include "platform/FileException.h"
#include "platform/LxCompoundFile.h"
#include "platform/LxFormatVersion.h"
#include "platform/LxStorage.h"
#include "platform/LxStream.h"

#include <cstdint>
#include <memory>
#include <utility>

// Both Store and LoadContents find the stream by this name; with another one, the merge data of
// existing files would no longer be found.
const QString LxArchiveLayout::MergeStreamName = QStringLiteral("Lumarix4 Database");

namespace {
constexpr UINT kReadStream = LxStorage::modeRead | LxStorage::shareExclusive;
constexpr UINT kCreateStream = LxStorage::modeCreate | LxStorage::modeReadWrite | LxStorage::shareExclusive;

[[noreturn]] void ThrowStorageError(int32_t code, const QString& name)
{
    throw CFileException(CFileException::StorageErrorToCause(code), code, name);
}

[[noreturn]] void ThrowStorage(LxStorage* storage, const QString& name)
{
    // Without a storage there is no last error to ask for, so access denied stands in.
    ThrowStorageError(storage ? storage->GetLastError() : LxStorage::E_ACCESSDENIED, name);
}

LxArchiveLayout::PagePictureMaker g_pagePictureMaker = nullptr;

// The counts of the layout read in progress on this thread; none outside one.
struct ReadCounts {
    int64_t objects = 0;
    int64_t cells = 0;
};
// Points into the innermost ReadCountScope on this thread, and being null it turns charging off.
thread_local ReadCounts* t_readCounts = nullptr;
// The bound the last read on this thread passed, which its refusal names.
thread_local PackageLimits::Passed t_passed = PackageLimits::Passed::None;

// Each read counts from zero, and the destructor puts the outer read's counts back even when an
// exception ends the inner one. The passed bound is cleared only at the start, so it outlives the
// scope for PassedBound. Copying is barred because the thread's pointer refers to the member.
class ReadCountScope {
public:
    ReadCountScope() : m_outer(std::exchange(t_readCounts, &m_counts)) { t_passed = PackageLimits::Passed::None; }
    ~ReadCountScope() { t_readCounts = m_outer; }
    ReadCountScope(const ReadCountScope&) = delete;
    ReadCountScope& operator=(const ReadCountScope&) = delete;

private:
    ReadCounts m_counts;
    ReadCounts* m_outer;
};

void Charge(int64_t ReadCounts::*count, int64_t amount, int64_t limit, PackageLimits::Passed bound)
{
    // The amount is added before the test, and reaching the limit exactly is still allowed: with a
    // limit of 100, the 101st object throws.
    if (t_readCounts && (t_readCounts->*count += amount) > limit) {
        t_passed = bound;
        AfxThrowArchiveException(CArchiveException::genericException);
    }
}
}  // namespace

void LxArchiveLayout::ChargeObjects(int count)
{
    Charge(&ReadCounts::objects, count, PackageLimits::Current().objects, PackageLimits::Passed::Objects);
    // A read refused for its barcodes, pictures or text goes no further.
    if (t_readCounts && LxSymbolBudget::OperationRefused())
        AfxThrowArchiveException(CArchiveException::genericException);
}

void LxArchiveLayout::ChargeCells(int64_t count)
{
    Charge(&ReadCounts::cells, count, PackageLimits::Current().cells, PackageLimits::Passed::Cells);
}

PackageLimits::Passed LxArchiveLayout::PassedBound()
{
    // Asking also clears the bound, so a second call answers None until another read passes a
    // limit.
    return std::exchange(t_passed, PackageLimits::Passed::None);
}

LxArchiveLayout::PagePictureMaker LxArchiveLayout::SetPagePictureMaker(PagePictureMaker maker)
{
    // The previous maker is returned, so a caller can put it back later.
    return std::exchange(g_pagePictureMaker, maker);
}

LxObjPtr LxArchiveLayout::MakePagePicture(const QImage& bitmap, LxSize dimension, const RECT& rect)
{
    return g_pagePictureMaker ? g_pagePictureMaker(bitmap, dimension, rect) : nullptr;
}

void LxArchiveLayout::Serialize(CArchive& ar, Parts& parts, LxStorage* root)
{
    if (ar.IsStoring())
        Store(ar, parts, root);
    else
        LoadContents(ar, parts, root);
}

void LxArchiveLayout::Store(CArchive& ar, Parts& parts, LxStorage* root)
{
    ar << Magic << Version420;
    ar.WriteStringList(parts.useDefFields);
    // With a merge link its link count decides; without one, the raw bytes that LoadContents kept
    // do, so merge data survives a load and save that cannot interpret it.
    const bool inUse = parts.merge ? parts.merge->GetLinkCount() > 0 : !parts.mergeStream.isEmpty();
    const bool withMerge = inUse && !(parts.openMode & (LxOpenMode::OwnObjectForm | LxOpenMode::NoMergeStream));
    // The flag precedes the stream because the reader opens the stream only when it is set.
    ar << WORD(withMerge ? 1 : 0);
    if (withMerge && parts.merge) {
        if (!root || !parts.merge->WriteStream(root))
            ThrowStorage(root, MergeStreamName);
    } else if (withMerge) {
        std::unique_ptr<LxStream> stream = root ? root->CreateStream(MergeStreamName, kCreateStream) : nullptr;
        if (!stream)
            ThrowStorage(root, MergeStreamName);
        // A short write and a failed commit both end the save, so the flag just written cannot
        // stand for incomplete merge data unnoticed.
        if (stream->write(parts.mergeStream) != parts.mergeStream.size() || !stream->Commit())
            ThrowStorageError(stream->GetLastError(), MergeStreamName);
    }
    CLayoutPage* current = parts.pages.GetCurrentPage();
    ar.WriteUnicodeString(current ? current->name : QString());
    if (parts.openMode & LxOpenMode::OwnObjectForm)
        parts.pages.WriteActivePage(ar);
    else
        parts.pages.Serialize(ar);

    // The default title is set in the caller's summary itself, so it remains there after the save.
    if (parts.summary.GetTitle().isEmpty())
        parts.summary.SetTitle(parts.defaultTitle);
    // A storage is required here even when there is no merge data; loading, in contrast, can do
    // without one.
    if (!root || !parts.summary.WriteToStorage(root))
        ThrowStorage(root, CSummaryInfo::StreamName);
    // No embedded items.
    ar << DWORD(0);
}

void LxArchiveLayout::LoadContents(CArchive& ar, Parts& parts, LxStorage* root)
{
    // Must live until the end of the function, so that everything read below counts against one
    // set of limits.
    const ReadCountScope counts;
    WORD magic = 0, version = 0;
    ar >> magic;
    if (magic != Magic)
        AfxThrowArchiveException(CArchiveException::badIndex);
    ar >> version;
    if (version != Version300 && version != Version400 && version != Version420)
        AfxThrowArchiveException(CArchiveException::badIndex);

    // Cleared before the version is looked at, so that bytes from an earlier load are not written
    // into the next save.
    parts.mergeStream.clear();
    // This version holds a single page laid out inline: sheet, merge record, background, objects.
    // They go into the current page, or into a new one when there is none.
    if (version == Version300) {
        CLayoutPage* page = parts.pages.GetCurrentPage();
        if (!page)
            page = parts.pages.Reset();
        page->sheet.Serialize(ar);
        WORD merge = 0;
        ar >> merge;
        // The merge record of this version lies inline and only the merge link knows its
        // length; without it the rest of the archive cannot be found.
        if (merge && !(parts.merge && parts.merge->ReadInlineRecord(ar)))
            AfxThrowArchiveException(CArchiveException::badIndex);
        page->background->Serialize(ar);
        page->objects.Serialize(ar);
        QueryObjectTree(page->objects, LxQuery::ReplaceAfterLoad);
    } else {
        // Version400 has no such list in its archive, so it ends up empty instead of keeping older
        // names.
        parts.useDefFields.clear();
        if (version == Version420)
            ar.ReadStringList(parts.useDefFields);
        WORD merge = 0;
        ar >> merge;
        // A file whose merge stream is missing still has its pages.
        if (merge && root && parts.merge) {
            // The result is not tested, so a failed merge read does not stop the pages from
            // loading.
            parts.merge->ReadStream(root);
        } else if (merge && root) {
            if (std::unique_ptr<LxStream> stream = root->OpenStream(MergeStreamName, kReadStream))
                parts.mergeStream = stream->readAll();
        }
        const QString current = ar.ReadString();
        parts.pages.Serialize(ar);
        // The name comes ahead of the pages in the archive, but can be selected only once they
        // have been read.
        parts.pages.SelectPage(current);
    }

    // A file without a summary keeps the fresh one.
    if (root)
        parts.summary.ReadFromStorage(root);
    DWORD items = 0;
    ar >> items;
    // Embedded items are the archive's last part; this program has none to read them into.
}

void LxArchiveLayout::Load(const QString& path, Parts& parts, CObject* document)
{
    Load(path, document, [&parts](CArchive& ar, LxStorage* root) { Serialize(ar, parts, root); });
}

void LxArchiveLayout::Save(const QString& path, Parts& parts, CObject* document)
{
    Save(path, document, [&parts](CArchive& ar, LxStorage* root) { Serialize(ar, parts, root); });
}

void LxArchiveLayout::Load(const QString& path, CObject* document, const Serializer& serialize)
{
    LxCompoundFile file;
    // A file whose structure fails a read is a file of a bad format, whatever the read made
    // of the bytes it got.
    const auto damaged = [&file, &path] {
        // Called ahead of each other error, so that a broken structure is reported as a bad format
        // and not as the failure it led to.
        if (file.IsDamaged())
            AfxThrowArchiveException(CArchiveException::badIndex, path);
    };
    if (!file.Open(path)) {
        damaged();
        ThrowStorageError(file.GetLastError(), path);
    }
    LxStorage* root = file.GetRootStorage();
    std::unique_ptr<LxStream> contents = root->OpenStream(LxCompoundFile::ContentsStreamName, kReadStream);
    if (!contents) {
        damaged();
        ThrowStorage(root, LxCompoundFile::ContentsStreamName);
    }
    // Declared before the archive, so it is still in force when the archive is destroyed.
    LxFormatVersion::Scope version(LxFormatVersion::Archive);
    CArchive ar(contents.get(), CArchive::load | CArchive::bNoFlushOnDelete);
    ar.m_pDocument = document;
    try {
        serialize(ar, root);
    } catch (const CException&) {
        damaged();
        throw;
    }
    // A read can finish without an exception on bytes from a broken structure; it is refused here
    // as well.
    damaged();
}

void LxArchiveLayout::Save(const QString& path, CObject* document, const Serializer& serialize)
{
    LxCompoundFile file;
    if (!file.Create(path))
        ThrowStorageError(file.GetLastError(), path);
    LxStorage* root = file.GetRootStorage();
    std::unique_ptr<LxStream> contents = root->CreateStream(LxCompoundFile::ContentsStreamName, kCreateStream);
    if (!contents)
        ThrowStorage(root, LxCompoundFile::ContentsStreamName);
    {
        LxFormatVersion::Scope version(LxFormatVersion::Archive);
        CArchive ar(contents.get(), CArchive::store);
        ar.m_pDocument = document;
        serialize(ar, root);
        // Closing explicitly flushes the buffer while an error can still be thrown. The block then
        // ends the archive and the version scope before the stream is committed.
        ar.Close();
    }
    if (!contents->Commit())
        ThrowStorage(root, LxCompoundFile::ContentsStreamName);
    // The stream lives inside the compound file, so it is let go before the file is closed. Close
    // is checked too, as the last step that can fail the save.
    contents.reset();
    if (!file.Close())
        ThrowStorageError(file.GetLastError(), path);
}
