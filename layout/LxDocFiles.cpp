// The file side of the layout document: which container a file is read from and written to,
// the open-file lock, the package body of "label.xml", the older layout archive, the import of
// the oldest binary format, the object-list file of the thumbnails and the load and save
// messages.
#include "layout/LxDoc.h"
#include "resources/CnStringIds.h"

#include "platform/FileHelpers.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/PackageLimits.h"
#include "layout/files/LxArchiveLayout.h"
#include "layout/files/LxLegacyLayout.h"
#include "layout/files/LxSymbolBudget.h"
#include "layout/LxMergeLink.h"
#include "layout/LxObj.h"
#include "layout/LxObjCells.h"
#include "layout/LxObjCodes.h"
#include "layout/LxObjGroup.h"
#include "layout/LxObjList.h"
#include "layout/LxObjTree.h"
#include "layout/files/SummaryInfo.h"
#include "printer/LXPrinter.h"

#include "platform/Archive.h"
#include "platform/FileException.h"
#include "platform/LxFileLock.h"
#include "platform/LxFilePrompt.h"
#include "platform/LxFileTime.h"
#include "platform/LxDC.h"
#include "platform/LxFormatVersion.h"
#include "platform/LxMath.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceStrings.h"
#include "platform/LxStorage.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QWidget>

#include <algorithm>

namespace {
constexpr UINT kSaveCopyTitle = 61444;
// The document template's strings: line-feed separated fields, the fourth the filter's name
// and the fifth its extension with the dot.
constexpr UINT kTemplateStrings = 128;
constexpr int kFilterName = 3;
constexpr int kFilterExtension = 4;
const QString kLastUsedLayout = QStringLiteral("~LastUsed.mbl");
constexpr int kTitleLength = 130;
const QString kUseDefFields = QStringLiteral("UseDefFields");
const QString kEscapedComma = QStringLiteral("&#44;");
constexpr int kLayoutInch = 720;
constexpr int kTenthMmPerInch = 254;
// A page picture is one bitmap of the whole extent: one beyond this is not made.
constexpr qint64 kMaxPagePictureBytes = qint64(512) << 20;
// Objects named in the question before a lossy save of an older layout.
constexpr int kLossyListed = 10;
constexpr int kLossyTextShown = 40;

enum class Container { Missing, Zip, Compound, Other };

// Files are told apart by their first bytes: a saved ".mbl" is as much a package as an
// ".lbx", and an older layout may carry any name.
Container ContainerOf(QFile& file)
{
    if (!file.isOpen())
        return file.exists() ? Container::Other : Container::Missing;
    const QByteArray head = file.seek(0) ? file.read(8) : QByteArray();
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return Container::Zip;
    if (head == QByteArray::fromHex("d0cf11e0a1b11ae1"))
        return Container::Compound;
    return Container::Other;
}

QString DocString(UINT id, int field)
{
    return LxResourceStrings::LoadString(id).split(QLatin1Char('\n')).value(field);
}

bool SamePath(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

bool MainWindowHidden()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(w))
            return !w->isVisible();
    }
    return false;
}

// Whatever link parents an archive read builds pass their text on once it is done; those of a
// read that fails are forgotten, so that the objects the failure deleted are never touched.
void LoadArchive(CLxDoc* doc, const QString& path, const LxArchiveLayout::Serializer& serialize)
{
    CLxDoc::LinkUpdateBatch links(doc);
    try {
        LxArchiveLayout::Load(path, doc, serialize);
    } catch (...) {
        links.Drop();
        throw;
    }
}

}  // namespace

// ---- Opening -------------------------------------------------------------------------------

BOOL CLxDoc::OnOpenDocument(const QString& path)
{
    return OpenLayoutFile(path, 0);
}

BOOL CLxDoc::OpenLayoutFile(const QString& path, UINT flags)
{
    m_nOpenMode = 0;
    m_readOverBudget = {};
    m_readPastBound = PackageLimits::Passed::None;
    // One look at the file tells the oldest format and the containers apart; the readers
    // open it again themselves.
    QFile file(path);
    const int legacy = file.open(QIODevice::ReadOnly) ? ImportLegacyLayout(file, path, flags) : 0;
    if (legacy > 0)
        return TRUE;
    if (legacy < 0) {
        ReportSaveLoadException(path, nullptr, FALSE, CnStr::FailedToOpen);
        return FALSE;
    }

    NewSummaryInfo();
    m_nOpenMode |= flags & (LxOpenMode::BindStoredPrinter | LxOpenMode::KeepPaperColours);
    DeleteContents();
    CloseLockFile();
    m_bModified = TRUE;

    const Container container = ContainerOf(file);
    file.close();
    BOOL ok = FALSE;
    switch (container) {
    case Container::Missing: ReportSaveLoadException(path, nullptr, FALSE, CnStr::FailedToOpen); break;
    case Container::Zip:
        ok = LoadLbx(path, TRUE);
        break;
    case Container::Compound:
    case Container::Other:
        ok = ArchiveFile(path, FALSE);
        break;
    }
    if (!ok) {
        // What a failed read left behind is no layout.
        DeleteContents();
        m_bModified = FALSE;
        return FALSE;
    }
    m_bModified = FALSE;
    if (!(flags & 4))
        LocateLinkedDatabase(nullptr, path);
    ApplySheetChange(LxSheetChange::AfterLoad, TRUE);
    m_nObjectNumber = GetCurrentPageObjList()->GetCount();
    return TRUE;
}

BOOL CLxDoc::LoadLbx(const QString& path, BOOL lock)
{
    CLayoutPackage package(this);
    if (!package.CreateDomDocument(FALSE)) {
        ReportSaveLoadException(path, nullptr, FALSE, CnStr::NoWorkingFolder);
        return FALSE;
    }
    CloseLockFile();
    BOOL ok = FALSE;
    {
        // The barcodes charge it as they are built, by the read and by its link updates.
        const LxSymbolBudget::Scope budget;
        {
            // The link parents the read builds pass their text on once it is done; those of a
            // read that fails are forgotten, for the failure deletes what it made.
            LinkUpdateBatch links(this);
            try {
                if (package.Load(path)) {
                    package.ApplyProperties(*m_pSummaryInfo);
                    const LxXmlElement root = package.GetRootElement();
                    if (root && root.LocalName() == u"document" &&
                        root.NamespaceURI() == CLayoutPackage::NamespaceURI(QStringLiteral("main")))
                        ok = XmlSerializeBody(&package, root, 0);
                }
                // A group or a cell that passed the object limit, or a table that passed the
                // cell limit, cannot fail its read itself; the whole layout fails, as one over
                // the object limit on its page does.
                const PackageLimits::Passed passed = package.PassedBound();
                if (passed == PackageLimits::Passed::Objects || passed == PackageLimits::Passed::Cells)
                    ok = FALSE;
            } catch (const std::exception&) {
                ok = FALSE;
            }
            if (!ok)
                links.Drop();
        }
        m_readOverBudget = budget.Refusal();
    }
    m_readPastBound = package.PassedBound();
    ok = ok && !m_readOverBudget;
    package.RemoveTempFolder();
    if (!ok) {
        ReportSaveLoadException(path, nullptr, FALSE, CnStr::FailedToOpen);
        return FALSE;
    }
    if (lock)
        m_hLockFile.Lock(path);
    return TRUE;
}

BOOL CLxDoc::XmlSerializeBody(CLayoutPackage* package, LxXmlElement root, int mode)
{
    if (mode == 0) {
        m_listUseDefFields.clear();
        const LxXmlElement body = GetChildElement(QStringLiteral("body"), root, 0);
        if (!body)
            return FALSE;
        QString text;
        if (GetChildText(kUseDefFields, text, body, 0, FALSE)) {
            if (text.count(QLatin1Char(',')) >= PackageLimits::kMaxDefaultFields)
                return FALSE;
            for (QString piece : text.split(QLatin1Char(',')))
                m_listUseDefFields.append(piece.replace(kEscapedComma, QStringLiteral(",")));
        }
        if (m_pDBMerge)
            m_pDBMerge->ExchangeXml(package, body, mode);
        const QString current = GetStringAttribute(QStringLiteral("currentSheet"), body, QString());
        const QString direction = GetStringAttribute(QStringLiteral("direction"), body, QString());
        if (direction.compare(u"RTL", Qt::CaseInsensitive) == 0)
            m_bRightToLeft = 1;
        else if (direction.compare(u"LTR", Qt::CaseInsensitive) == 0)
            m_bRightToLeft = 0;
        const BOOL pages = m_pPages->XmlSerialize(package, body, FALSE);
        m_pPages->SelectPage(current);
        return pages;
    }

    const LxXmlElement body = package->CreateElement(QStringLiteral("lx:body"), root);
    if (!body)
        return FALSE;
    if (!m_listUseDefFields.isEmpty()) {
        QStringList pieces;
        for (QString entry : m_listUseDefFields)
            pieces.append(entry.replace(QStringLiteral(","), kEscapedComma));
        if (!package->AddTextElement(kUseDefFields, pieces.join(QLatin1Char(',')), body, QString(), FALSE))
            return FALSE;
    }
    if (MergeLinkInUse() && !(m_nOpenMode & (LxOpenMode::OwnObjectForm | LxOpenMode::NoMergeStream)))
        m_pDBMerge->ExchangeXml(package, body, mode);
    SetStringAttribute(QStringLiteral("currentSheet"), GetCurrentPage()->name, body);
    SetStringAttribute(QStringLiteral("direction"), m_bRightToLeft ? QStringLiteral("RTL") : QStringLiteral("LTR"), body);
    return m_pPages->XmlSerialize(package, body, TRUE);
}

BOOL CLxDoc::ArchiveFile(const QString& path, BOOL saving)
{
    const LxArchiveLayout::Serializer serialize = [this](CArchive& ar, LxStorage* root) {
        m_pRootStorage = root;
        Serialize(ar);
        m_pRootStorage = nullptr;
    };
    // A read's barcodes charge it as they are built, and those past the budget stay unbuilt.
    // A save builds nothing and leaves the last read's state alone.
    const LxSymbolBudget::Scope budget;
    try {
        if (saving)
            LxArchiveLayout::Save(path, this, serialize);
        else
            LoadArchive(this, path, serialize);
    } catch (const CException& e) {
        m_pRootStorage = nullptr;
        if (!saving) {
            m_readOverBudget = budget.Refusal();
            m_readPastBound = LxArchiveLayout::PassedBound();
        }
        ReportSaveLoadException(path, &e, saving, saving ? CnStr::FailedToSave : CnStr::FailedToOpen);
        return FALSE;
    }
    if (saving)
        return TRUE;
    m_readOverBudget = budget.Refusal();
    if (m_readOverBudget)
        ReportSaveLoadException(path, nullptr, FALSE, CnStr::FailedToOpen);
    return m_readOverBudget ? FALSE : TRUE;
}

// ---- Saving --------------------------------------------------------------------------------

BOOL CLxDoc::OnSaveDocument(const QString& path)
{
    // Writing what a stand-in kept would drop the rest of each such object for good: the save
    // fails before anything changes, in the document or on disk.
    if (HoldsUnsavableObjects()) {
        ReportSaveLoadException(path, nullptr, TRUE, CnStr::CannotSaveObjects);
        return FALSE;
    }
    const QString suffix = QFileInfo(path).suffix();
    // The older format knows fewer objects and keeps text in the ANSI code page: the user hears
    // which objects it leaves out or which lose characters, and may keep the file as it is.
    if (suffix.compare(u"lbl", Qt::CaseInsensitive) == 0 && !m_bPreview && !MainWindowHidden()) {
        const QStringList left = ObjectsNotKept();
        const QStringList lossy = ObjectsLosingCharacters();
        if ((!left.isEmpty() || !lossy.isEmpty()) && !ConfirmLossySave(left, lossy))
            return FALSE;
    }
    // What a save stamps on the summary is put back when it fails.
    const QString revision = m_pSummaryInfo->GetRevision();
    const QString lastAuthor = m_pSummaryInfo->GetLastAuthor();
    const uint64_t lastSaved = m_pSummaryInfo->GetLastSavedTime();
    const uint64_t editTime = m_pSummaryInfo->GetEditTime();
    const uint64_t openTime = m_pSummaryInfo->GetOpenTime();
    if (m_bRemember) {
        m_pSummaryInfo->SetLastSaved(LxFileTime::Now());
        m_pSummaryInfo->IncrementRevision();
        m_pSummaryInfo->SetLastAuthor(m_pSummaryInfo->GetAuthor());
        m_pSummaryInfo->UpdateEditTime();
        m_pSummaryInfo->SetOpenTime(LxFileTime::Now());
    }
    // A link whose fields no object uses any more is not worth keeping in the file.
    bool mergeReset = false;
    if (MergeLinkInUse() && m_pPages->CountMergeObjects() == 0) {
        m_pDBMerge->Clear();
        mergeReset = true;
    }

    BOOL ok = FALSE;
    if (suffix.isEmpty()) {
        ReportSaveLoadException(path, nullptr, TRUE, CnStr::FailedToSave);
    } else if (suffix.compare(u"lbl", Qt::CaseInsensitive) == 0) {
        // Another document of ours holds the file: its lock refuses the save.
        if (!SamePath(path, m_hLockFile.GetPath()) && LxFileLock::IsLockedElsewhere(path)) {
            ReportSaveLoadException(path, nullptr, TRUE, CnStr::FailedToSave);
        } else {
            ok = ArchiveFile(path, TRUE);
        }
    } else {
        ok = SaveLbx(path, TRUE);
    }
    if (m_bRemember && ok)
        m_bModified = FALSE;
    if (m_bRemember && !ok) {
        m_pSummaryInfo->SetRevision(revision);
        m_pSummaryInfo->SetLastAuthor(lastAuthor);
        if (lastSaved != 0)
            m_pSummaryInfo->SetLastSaved(lastSaved);
        m_pSummaryInfo->SetEditTime(editTime);
        m_pSummaryInfo->SetOpenTime(openTime);
    }
    // Undo records may still hold objects bound to the fields the reset dropped: they go too,
    // also after a copy was saved.
    if ((m_bRemember && ok) || mergeReset)
        GetCurrentUndoManager()->Clear();
    return ok;
}

BOOL CLxDoc::SaveLbx(const QString& path, BOOL lock)
{
    CLayoutPackage package(this);
    if (!package.CreateDomDocument(FALSE)) {
        ReportSaveLoadException(path, nullptr, TRUE, CnStr::NoWorkingFolder);
        return FALSE;
    }
    const LxXmlElement root = package.CreateDocumentRoot(QStringLiteral("document"));
    // An object's part file or an object that cannot be written fails as an archive does: the
    // save fails as a whole, before the old file is touched, and says only that.
    bool written = false;
    try {
        written = root && XmlSerializeBody(&package, root, 1);
    } catch (const CException&) {
        package.RemoveTempFolder();
        ReportSaveLoadException(path, nullptr, TRUE, CnStr::FailedToSave);
        return FALSE;
    }
    if (!written) {
        package.RemoveTempFolder();
        ReportSaveLoadException(path, nullptr, TRUE, CnStr::FailedToSave);
        return FALSE;
    }
    const QString locked = m_hLockFile.GetPath();
    package.CollectProperties(*m_pSummaryInfo);
    BOOL ok = FALSE;
    if (SamePath(path, locked) || !LxFileLock::IsLockedElsewhere(path)) {
        CloseLockFile();
        ok = package.Save(path);
    }
    package.RemoveTempFolder();
    const QString relock = ok && lock ? path : locked;
    if (!relock.isEmpty() && !m_hLockFile.IsLocked())
        m_hLockFile.Lock(relock);
    if (!ok)
        ReportSaveLoadException(path, nullptr, TRUE, CnStr::FailedToSave);
    return ok;
}

BOOL CLxDoc::DoSave(const QString& path, BOOL replace)
{
    const QString oldTitle = m_strTitle;
    if (m_strPathName.isEmpty()) {
        QString title = GetDefaultTitle();
        title.remove(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")));
        if (!title.isEmpty())
            m_strTitle = title;
    }
    QString target = path;
    if (target.isEmpty()) {
        target = m_strPathName;
        if (replace && target.isEmpty()) {
            target = m_strTitle;
            const qsizetype bad = target.indexOf(QRegularExpression(QStringLiteral("[:/\\\\]")));
            if (bad >= 0)
                target.truncate(bad);
            target += DocString(kTemplateStrings, kFilterExtension);
        }
        if (!PromptFileName(target, replace)) {
            m_strTitle = oldTitle;
            return FALSE;
        }
    }
    if (!OnSaveDocument(target)) {
        m_strTitle = oldTitle;
        return FALSE;
    }
    if (replace)
        SetPathName(target);
    return TRUE;
}

BOOL CLxDoc::PromptFileName(QString& fileName, BOOL replace)
{
    LxFileRequest request;
    request.title = LxResourceStrings::LoadString(replace ? CnStr::SaveAsTitle : kSaveCopyTitle);
    request.fileName = fileName;
    const QString name = DocString(kTemplateStrings, kFilterName);
    const QString extension = DocString(kTemplateStrings, kFilterExtension);
    if (!name.isEmpty() && !extension.isEmpty()) {
        const QString pattern = QLatin1Char('*') + extension;
        request.filters.append(name.contains(pattern) ? name : name + QStringLiteral(" (") + pattern + QLatin1Char(')'));
        request.defaultSuffix = extension.mid(1);
    }
    request.filters.append(LxResourceStrings::LoadString(CnStr::AllFiles) + QStringLiteral(" (*)"));
    if (!LxFilePrompt::Ask(request))
        return FALSE;
    fileName = request.fileName;
    return TRUE;
}

BOOL CLxDoc::SaveModified()
{
    if (!IsModified())
        return TRUE;
    QString name = QFileInfo(m_strPathName).fileName();
    if (name.isEmpty())
        name = m_strTitle;
    if (name.isEmpty())
        name = LxResourceStrings::LoadString(CnStr::Untitled);
    switch (LxMessageBox::ShowFormat(CnStr::AskToSave, {name}, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        // The framework's save: a document without a path asks for one.
        return DoSave(m_strPathName, TRUE);
    default:
        return TRUE;
    }
}

bool CLxDoc::MergeLinkInUse() const
{
    return m_pDBMerge && m_pDBMerge->GetLinkCount() > 0;
}

void CLxDoc::OnRestoreLastUsed()
{
    if (!SaveModified())
        return;
    const QString folder = GetTempFolderPath();
    if (folder.isEmpty())
        return;
    const QString path = folder + kLastUsedLayout;
    {
        // Another document holding the file is as good as a file that cannot be written.
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadWrite) || LxFileLock::IsLockedElsewhere(path))
            return;
    }
    if (!OnOpenDocument(path))
        return;

    if (!m_strTempFile.isEmpty())
        QFile::remove(m_strTempFile);
    m_strTempFile.clear();
    CloseLockFile();
    QTemporaryFile temp(folder + QStringLiteral("LXAXXXXXX.tmp"));
    temp.setAutoRemove(false);
    if (!temp.open())
        return;
    m_strTempFile = temp.fileName();
    temp.close();
    m_bRemember = FALSE;
    OnSaveDocument(m_strTempFile);
    m_bRemember = TRUE;
}

QString CLxDoc::GetDefaultTitle() const
{
    if (m_pSummaryInfo && !m_pSummaryInfo->GetTitle().isEmpty())
        return m_pSummaryInfo->GetTitle();
    CLxObjList* list = GetCurrentPageObjList();
    if (CLxObj* withText = FindObjectByQuery(list, LxQuery::AutoContentReplaceable, nullptr, TRUE, nullptr)) {
        QString text;
        withText->GetText(text);
        const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n\\f]")));
        if (end >= 0)
            text.truncate(end);
        text.truncate(kTitleLength);
        if (!text.isEmpty())
            return text;
    }
    if (CLxObj* first = list->GetHead())
        return first->GetTypeNameText();
    return QString();
}

namespace {

// An object as the user knows it: its type name, then the start of its text (a table's: the
// first text in its cells).
QString ObjectCaption(CLxObj* obj)
{
    QString text;
    obj->GetText(text);
    if (auto* table = dynamic_cast<LxObjCells*>(obj)) {
        for (int i = 0; i < table->GetCellCount() && text.simplified().isEmpty(); ++i) {
            if (CLxObj* content = table->GetCellObject(i))
                content->GetText(text);
        }
    }
    text = text.simplified();
    if (text.size() > kLossyTextShown)
        text = text.left(kLossyTextShown) + QStringLiteral("...");
    const QString type = obj->GetTypeNameText();
    if (text.isEmpty() || type.isEmpty())
        return text.isEmpty() ? type : text;
    return QStringLiteral("%1: %2").arg(type, text);
}

// The object, or what its groups and table cells hold, that a package keeps and the older
// format leaves out (an empty object goes from both and is not worth a word).
void CollectNotKept(CLxObj* obj, QStringList& found)
{
    if (!CLxObjList::IsSavable(obj, LxFormatVersion::Archive)) {
        if (CLxObjList::IsSavable(obj, LxFormatVersion::Unicode))
            found.append(ObjectCaption(obj));
        return;
    }
    if (auto* group = dynamic_cast<LxObjGroup*>(obj)) {
        for (CLxObj* member : group->GetMemberList())
            CollectNotKept(member, found);
    } else if (auto* table = dynamic_cast<LxObjCells*>(obj)) {
        for (int i = 0; i < table->GetCellCount(); ++i) {
            if (CLxObj* content = table->GetCellObject(i))
                CollectNotKept(content, found);
        }
    }
}

QString ListedObjects(const QStringList& objects)
{
    QStringList listed = objects.mid(0, kLossyListed);
    if (objects.size() > kLossyListed)
        listed.append(QStringLiteral("... (%1 more)").arg(objects.size() - kLossyListed));
    return listed.join(QLatin1Char('\n'));
}

}  // namespace

QStringList CLxDoc::ObjectsNotKept() const
{
    QStringList found;
    // A layout saved as one picture keeps none of its objects as objects anyway.
    if (m_nOpenMode & LxOpenMode::OwnObjectForm)
        return found;
    for (int i = 0; i < m_pPages->GetCount(); ++i) {
        for (CLxObj* obj : m_pPages->GetAt(i)->objects)
            CollectNotKept(obj, found);
    }
    return found;
}

QStringList CLxDoc::ObjectsLosingCharacters() const
{
    QStringList found;
    // A layout saved as one picture keeps no text of its objects.
    if (m_nOpenMode & LxOpenMode::OwnObjectForm)
        return found;
    // Each object is written as the save would write it, into memory.
    LxFormatVersion::Scope version(LxFormatVersion::Archive);
    for (int i = 0; i < m_pPages->GetCount(); ++i) {
        for (CLxObj* obj : m_pPages->GetAt(i)->objects) {
            if (!CLxObjList::IsSavable(obj, LxFormatVersion::Archive))
                continue;
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            CArchive ar(&buffer, CArchive::store);
            try {
                ar.WriteObject(obj);
            } catch (const CException&) {
                continue;  // the save itself reports it
            }
            ar.Abort();
            if (ar.LostCharacters())
                found.append(ObjectCaption(obj));
        }
    }
    return found;
}

bool CLxDoc::ConfirmLossySave(const QStringList& notKept, const QStringList& losingCharacters) const
{
    QStringList parts;
    if (!notKept.isEmpty())
        parts.append(QStringLiteral("This file format cannot keep these objects; they will be left out of the "
                                    "file:\n\n%1")
                         .arg(ListedObjects(notKept)));
    if (!losingCharacters.isEmpty())
        parts.append(QStringLiteral("This file format cannot hold some characters of these objects; they will "
                                    "be saved as \"?\":\n\n%1")
                         .arg(ListedObjects(losingCharacters)));
    parts.append(QStringLiteral("Save anyway?"));
    return LxMessageBox::Show(parts.join(QStringLiteral("\n\n")), MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
}

// ---- Messages ------------------------------------------------------------------------------

void CLxDoc::ReportSaveLoadException(const QString& path, const std::exception* e, BOOL saving, UINT defaultId)
{
    if (m_bPreview || MainWindowHidden())
        return;
    if (!saving && m_readPastBound != PackageLimits::Passed::None) {
        LxMessageBox::Show(PackageLimits::Message(m_readPastBound), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!saving && m_readOverBudget) {
        LxMessageBox::Show(LxSymbolBudget::Message(m_readOverBudget), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const QString name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
    if (const auto* archive = dynamic_cast<const CArchiveException*>(e)) {
        if (archive->ReportError(name))
            return;
    }
    LxMessageBox::ShowId(defaultId ? defaultId : (saving ? CnStr::FailedToSave : CnStr::FailedToOpen),
                         MB_ICONEXCLAMATION);
}

// ---- Older layouts -------------------------------------------------------------------------

void CLxDoc::Serialize(CArchive& ar)
{
    LxArchiveLayout::Parts parts{*m_pPages, m_listUseDefFields, *m_pSummaryInfo, m_mergeStream, m_nOpenMode,
                                 ar.IsStoring() ? GetDefaultTitle() : QString(), m_pDBMerge};
    LxArchiveLayout::Serialize(ar, parts, m_pRootStorage);
    if (ar.IsLoading())
        m_pPages->BindPage(GetCurrentPage());
}

void CLxDoc::SerializePagePicture(CArchive& ar, CLxObjList& objects)
{
    if (LxObjPtr picture = RenderPagePicture(objects)) {
        CLxObjList list;
        list.AddTail(picture.get());
        list.Serialize(ar);
        return;
    }
    QueryObjectTree(objects, LxQuery::ReplaceAfterLoad);
    objects.Serialize(ar);
    QueryObjectTree(objects, LxQuery::ReplaceAfterSave);
}

LxObjPtr CLxDoc::RenderPagePicture(CLxObjList& objects)
{
    const RECT extent = GetObjectListBounds(&objects);
    if (extent.IsRectEmpty())
        return nullptr;
    const CLayoutSheet* sheet = GetCurrentSheet();
    int resolution =
        sheet->printer ? int(std::min(sheet->printer->m_resolution.cx, sheet->printer->m_resolution.cy)) : kLayoutInch;
    if (resolution <= 0)
        resolution = 96;
    const int width = MulDiv(extent.Width(), resolution, kLayoutInch);
    const int height = MulDiv(extent.Height(), resolution, kLayoutInch);
    if (width <= 0 || height <= 0 || qint64(width) * height * 4 > kMaxPagePictureBytes)
        return nullptr;
    QImage bitmap(width, height, QImage::Format_RGB32);
    if (bitmap.isNull())
        return nullptr;
    bitmap.fill(Qt::white);
    {
        // A context like the screen's, mapped to the printer's resolution.
        const int screen = ScreenResolution();
        LxDC dc = LxDC::ForImage(bitmap, screen, screen);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowOrg(extent.left, extent.top);
        dc.SetWindowExt(kLayoutInch, kLayoutInch);
        dc.SetViewportExt(resolution, resolution);
        DWORD flags = GetProfileDrawFlags();
        if (sheet->monochromeDisplay) {
            flags |= LxDraw::MonoMask | LxDraw::MaskSecondPass;
        } else {
            dc.SetTextColor(RGB(0, 0, 0));
            dc.SetBkColor(RGB(255, 255, 255));
        }
        DrawObjects(&dc, &objects, nullptr, flags);
    }
    const LxSize dimension(MulDiv(extent.Width(), kTenthMmPerInch, kLayoutInch),
                           MulDiv(extent.Height(), kTenthMmPerInch, kLayoutInch));
    LxObjPtr picture = LxArchiveLayout::MakePagePicture(bitmap, dimension, extent);
    if (picture)
        picture->SetDocument(this);
    return picture;
}

void CLxDoc::SerializeObjectList(QIODevice* file, CLxObjList* list)
{
    CLxObjList& objects = list ? *list : *GetCurrentPageObjList();
    LxFormatVersion::Scope keep;
    if (file->isWritable() && !file->isReadable()) {
        LxFormatVersion::Set(LxFormatVersion::Archive);
        CArchive ar(file, CArchive::store);
        ar.m_pDocument = this;
        ar << WORD(64);
        ar.WriteUnicodeString(QString());
        QueryObjectTree(objects, LxQuery::ReplaceAfterLoad);
        objects.Serialize(ar);
        QueryObjectTree(objects, LxQuery::ReplaceAfterSave);
        ar.Close();
        return;
    }
    CArchive ar(file, CArchive::load);
    ar.m_pDocument = this;
    WORD version = 0;
    ar >> version;
    const int format = (version == LxFormatVersion::Unicode || version == LxFormatVersion::RecordOffset)
                           ? int(version) : LxFormatVersion::Archive;
    LxFormatVersion::Set(format);
    ar.SetFormatVersion(format);
    if (version > 64 && format == LxFormatVersion::Archive)
        AfxThrowArchiveException(CArchiveException::badSchema);
    (void)ar.ReadString();
    objects.Serialize(ar);
    QueryObjectTree(objects, LxQuery::ReplaceAfterLoad);
}

int CLxDoc::ImportLegacyLayout(QIODevice& file, const QString& path, UINT flags)
{
    LxLegacyLayout::Header header;
    if (!LxLegacyLayout::ReadHeader(file, header))
        return 0;
    // Every length of the file is scaled by the resolution: without one nothing can be read.
    if (header.resolution == 0)
        return -1;
    if (!OnNewDocument())
        return -1;
    int leftOut = 0;
    // Art-text records are dropped by design: the user is told, but nothing stops a save.
    int dropped = 0;
    qint64 end = 0;
    {
        // The barcodes charge it as they are read, and those past the budget stay unbuilt.
        const LxSymbolBudget::Scope budget;
        end = LxLegacyLayout::ImportPages(file, header, *GetCurrentPage(), this, &leftOut, &dropped);
        m_readOverBudget = budget.Refusal();
    }
    if (m_readOverBudget) {
        DeleteContents();
        return -1;
    }
    // The old database record after the pages belongs to the merge link, which converts it
    // (after asking) into a data file beside the old layout; the objects keep their merge-field
    // marks until it binds them.
    if (flags & 4) {
        ResetMergeBindings();
    } else if (header.selectPage && end < file.size() && m_pDBMerge && !m_pDBMerge->ConvertOldDatabase(path)) {
        ResetMergeBindings();
        return -1;
    }
    RebindMergeFieldPointers();
    SetModifiedFlag(TRUE);
    m_strTitle = QFileInfo(path).completeBaseName();
    m_nOpenMode |= LxOpenMode::OldestFormatImport;
    m_nObjectNumber = GetCurrentPageObjList()->GetCount();
    if (leftOut > 0)
        m_bObjectsLeftOut = TRUE;
    if (leftOut > 0 || dropped > 0)
        ReportSaveLoadException(path, nullptr, FALSE, CnStr::ObjectsLeftOut);
    return 1;
}
