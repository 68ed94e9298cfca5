/*
 * Owns the pages of a document and tracks which one is in use, through two borrowed pointers:
 * `printing`, set by SetCurrentPage, overrides `active`. Pages enter through AddPage, which also
 * binds them to the document. The list is stored as a counted archive record, as one stream per
 * page in a storage, or as sheet elements of a package; the readers of all three first empty the
 * list. While a page is being read it is already the active one, and after a successful load the
 * last page read stays active until another is selected. `lastNumber` follows the page numbers as
 * pages are read or renumbered.
 */
#include "layout/LayoutPageList.h"

#include "layout/files/LayoutPackage.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/LayoutPage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/PackageLimits.h"
#include "layout/LxObjCodes.h"
#include "layout/LxPageDocument.h"

#include "platform/Archive.h"
#include "platform/OleException.h"
#include "platform/LxNumber.h"
#include "platform/LxStorage.h"

#include <QSet>

#include <climits>
#include <optional>
#include <vector>

namespace {
// This name is used for both writing and reading, so a change would hide the pages of existing
// files.
const QString kLayoutsStorage = QStringLiteral("Layouts");
const QString kSheetElement = QStringLiteral("style:sheet");
}  // namespace

CLayoutPageList::CLayoutPageList(CLxDoc* doc) : document(doc) {}

CLayoutPageList::~CLayoutPageList()
{
    // Both pointers are borrowed from `pages`, so they are cleared before the pages are destroyed.
    active = nullptr;
    printing = nullptr;
    // Newest first, as pages are added.
    while (!pages.empty())
        pages.pop_back();
}

bool CLayoutPageList::Contains(const CLayoutPage* page) const
{
    // Compares addresses only and does not dereference the argument; null is never contained.
    return page && std::any_of(pages.begin(), pages.end(), [page](const auto& p) { return p.get() == page; });
}

CLayoutPage* CLayoutPageList::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? pages[size_t(index)].get() : nullptr;
}

CLayoutPage* CLayoutPageList::GetCurrentPage() const
{
    // The printed page comes first, then the active one, then the first in the list; an empty list
    // with neither pointer set gives null.
    if (printing)
        return printing;
    if (active)
        return active;
    return pages.empty() ? nullptr : pages.front().get();
}

// Gives the background and the cut line their document. Repeating it for the same page is
// harmless, and SelectPage does so.
void CLayoutPageList::BindPage(CLayoutPage* page)
{
    if (!page)
        return;
    if (page->background)
        page->background->SetDocument(document);
    page->cutline.document = document;
}

CLayoutPage* CLayoutPageList::AddPage(std::unique_ptr<CLayoutPage> page)
{
    if (!page)
        return nullptr;
    // The list holds owning pointers, so the returned address stays valid when more pages are
    // added, until the page is removed.
    CLayoutPage* added = pages.emplace_back(std::move(page)).get();
    BindPage(added);
    return added;
}

void CLayoutPageList::RemoveAllPages()
{
    active = nullptr;
    // The print loop's page goes with the others; a pointer to it must not outlive it.
    printing = nullptr;
    while (!pages.empty())
        pages.pop_back();
    lastNumber = 1;
}

CLayoutPage* CLayoutPageList::Reset()
{
    RemoveAllPages();
    // RemoveAllPages has just set lastNumber back to 1, so the new page is "Sheet1".
    active = AddPage(std::make_unique<CLayoutPage>(lastNumber));
    return active;
}

CLayoutPage* CLayoutPageList::SelectPage(const QString& pageName)
{
    if (pages.empty())
        return Reset();
    CLayoutPage* page = FindPage(pageName);
    // An unknown name falls back to the first page instead of failing.
    active = page ? page : pages.front().get();
    BindPage(active);
    return active;
}

int CLayoutPageList::SetCurrentPage(CLayoutPage* page)
{
    // Null or a page outside this list ends the override, and GetCurrentPage returns to the active
    // page.
    printing = Contains(page) ? page : nullptr;
    if (LxPageDocument* doc = LxPageDocument::Of(document))
        doc->EmptyInvalidRect();
    return 0;
}

CLayoutPage* CLayoutPageList::FindPage(const QString& pageName) const
{
    // Names need not be unique; the first match in list order wins.
    for (const auto& p : pages) {
        if (p->name == pageName)
            return p.get();
    }
    return nullptr;
}

int CLayoutPageList::CountMergeObjects() const
{
    int n = 0;
    for (const auto& p : pages) {
        for (CLxObj* obj : p->objects) {
            // An object counts once, however many merge fields it holds.
            if (obj->QueryInt(LxQuery::HasMergeField))
                ++n;
        }
    }
    return n;
}

// ---- Archive ---------------------------------------------------------------------------

void CLayoutPageList::WritePageRecord(CArchive& ar, CLayoutPage* page)
{
    // The number goes ahead of the page as text, because the page's own header does not hold it.
    // Serialize reads the two in this order.
    ar.WriteUnicodeString(QString::number(page->number));
    page->Serialize(ar);
}

void CLayoutPageList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The page count and four reserved zeros; loading reads all five values before the first
        // page.
        ar << DWORD(pages.size()) << DWORD(0) << DWORD(0) << DWORD(0) << DWORD(0);
        for (const auto& p : pages)
            WritePageRecord(ar, p.get());
        return;
    }
    RemoveAllPages();
    DWORD count = 0, reserved = 0;
    ar >> count >> reserved >> reserved >> reserved >> reserved;
    for (DWORD i = 0; i < count; ++i) {
        auto page = std::make_unique<CLayoutPage>();
        CLayoutPage* previous = active;
        // The page becomes active before it is read, so GetCurrentPage returns it during loading;
        // RemoveAllPages has already cleared `printing`.
        active = page.get();
        try {
            page->number = int(LxNumber::StrToL(ar.ReadString()));
            page->Serialize(ar);
        } catch (...) {
            // The pages read so far stay; the one that failed goes.
            active = previous;
            throw;
        }
        AddPage(std::move(page));
        lastNumber = std::max(lastNumber, active->number);
    }
}

void CLayoutPageList::WriteActivePage(CArchive& ar)
{
    if (!ar.IsStoring() || !active)
        return;
    // The same five values as in Serialize, with a count of 1, so the record loads as a list of
    // one page.
    ar << DWORD(1) << DWORD(0) << DWORD(0) << DWORD(0) << DWORD(0);
    WritePageRecord(ar, active);
}

// ---- Docfile storage -------------------------------------------------------------------

void CLayoutPageList::WriteStorage(LxStorage* root)
{
    if (!root)
        throw COleException(LxStorage::E_ACCESSDENIED);
    std::unique_ptr<LxStorage> layouts = root->CreateStorage(
        kLayoutsStorage, LxStorage::modeCreate | LxStorage::shareExclusive | LxStorage::modeReadWrite);
    if (!layouts)
        throw COleException(root->GetLastError());
    // Every page gets a stream of its own: a number already taken (pages read from a package
    // all carry 1) moves above the highest, or to the lowest free one when a stream name read
    // from a file already holds the highest int.
    QSet<int> taken, used;
    int highest = 0;
    // All numbers are collected before one is changed, so a new number cannot collide with a page
    // further down the list.
    for (const auto& p : pages) {
        highest = std::max(highest, p->number);
        taken.insert(p->number);
    }
    for (const auto& p : pages) {
        // Pages numbered 1, 1, 5 become 1, 6, 5: the first holder keeps its number and the second
        // takes one above the highest. Numbers below 1 are replaced too.
        if (used.contains(p->number) || p->number < 1) {
            int next = 1;
            if (highest < INT_MAX)
                next = ++highest;
            else
                while (taken.contains(next))
                    ++next;
            p->number = next;
            taken.insert(next);
            lastNumber = std::max(lastNumber, next);
        }
        used.insert(p->number);
        // The stream is named after the number, so the number must be settled by now.
        p->WriteStream(layouts.get(), document);
    }
    // Reached only when every page was written; an exception from a page skips the commit.
    if (!layouts->Commit())
        throw COleException(layouts->GetLastError());
}

void CLayoutPageList::ReadStorage(LxStorage* root)
{
    RemoveAllPages();
    if (!root)
        return;
    // Opened for writing too, because CLayoutPage::ReadStream creates a stream it cannot open.
    std::unique_ptr<LxStorage> layouts =
        root->OpenStorage(kLayoutsStorage, LxStorage::modeReadWrite | LxStorage::shareExclusive);
    if (!layouts)
        throw COleException(root->GetLastError());
    std::vector<LxStorageElement> elements;
    if (!layouts->EnumElements(elements))
        AfxThrowArchiveException(CArchiveException::badIndex);
    // Pages take the order of the enumeration; they are not sorted by number.
    for (const LxStorageElement& element : elements) {
        if (element.type != LxStorage::typeStream)
            continue;
        auto page = std::make_unique<CLayoutPage>();
        CLayoutPage* previous = active;
        active = page.get();
        try {
            page->ReadStream(layouts.get(), element.name, document, TRUE);
        } catch (...) {
            active = previous;
            throw;
        }
        AddPage(std::move(page));
        lastNumber = std::max(lastNumber, active->number);
    }
}

// ---- Package ---------------------------------------------------------------------------

BOOL CLayoutPageList::XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing)
{
    BOOL ok = TRUE;
    if (storing) {
        if (!package)
            return FALSE;
        for (const auto& p : pages) {
            const LxXmlElement element = package->CreateElement(kSheetElement, parent);
            // A failed page does not stop the others; the result is FALSE if one of them failed.
            if (!element || !p->XmlSerialize(package, element, TRUE))
                ok = FALSE;
        }
        return ok;
    }
    RemoveAllPages();
    // The sheets are gathered in one walk over the children: finding each by its index would
    // scan from the first child every time.
    std::vector<LxXmlElement> sheets;
    // Sheets are matched by namespace and local name, so a sheet with another prefix for the same
    // namespace is found. If "style" cannot be resolved, the list stays empty and the result is
    // TRUE.
    const std::optional<QString> styleUri = parent.ResolvePrefix(u"style");
    for (LxXmlElement child = parent.FirstChildElement(); styleUri && child; child = child.NextSiblingElement()) {
        if (child.LocalName() != u"sheet" || child.NamespaceURI() != *styleUri)
            continue;
        // Exactly kMaxSheets sheets are accepted. One more refuses the package before a page is
        // added, which leaves the list empty.
        if (int(sheets.size()) == PackageLimits::kMaxSheets)
            return FALSE;
        sheets.push_back(child);
    }
    // Three sheets give 3, none gives 1. The pages themselves all keep the constructor's number 1
    // until WriteStorage gives each its own.
    lastNumber = std::max(int(sheets.size()), 1);
    for (const LxXmlElement& element : sheets) {
        // Here the page is added and bound before it is read, and it stays in the list even when
        // reading it fails.
        CLayoutPage* page = AddPage(std::make_unique<CLayoutPage>());
        active = page;
        if (!page->XmlSerialize(package, element, FALSE))
            ok = FALSE;
    }
    return ok;
}
