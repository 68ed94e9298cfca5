// The pages of one layout document, the page in use, and their three stored forms: one
// archive record for all pages, one stream per page in a docfile's "Layouts" storage, and
// one "style:sheet" element per page in a layout package.
#pragma once

#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <QString>

#include <memory>
#include <vector>

class CArchive;
class CLayoutPackage;
class CLayoutPage;
class CLxDoc;
class LxStorage;

class CLayoutPageList {
public:
    explicit CLayoutPageList(CLxDoc* doc = nullptr);
    CLayoutPageList(const CLayoutPageList&) = delete;
    CLayoutPageList& operator=(const CLayoutPageList&) = delete;

    // ---- Virtual operations, in declaration order ---------------------------------------
    virtual ~CLayoutPageList();
    // Replaces the pages by those of the "Layouts" storage, in its order.
    virtual void ReadStorage(LxStorage* root);
    // Writes every page into a new "Layouts" storage, each in a stream of its own.
    virtual void WriteStorage(LxStorage* root);
    // The page-list record: count, four reserved DWORDs, then number and record per page.
    virtual void Serialize(CArchive& ar);
    // One "style:sheet" child of `parent` per page. FALSE when a page's objects could not be
    // written or read.
    virtual BOOL XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing);

    // The page the document works on: the print loop's page while it prints, else the page
    // in use, else the first page.
    CLayoutPage* GetCurrentPage() const;

    void RemoveAllPages();
    // One new page (numbered lastNumber) in use.
    CLayoutPage* Reset();
    // The page of that name, else the first page, in use; a list without pages is reset.
    CLayoutPage* SelectPage(const QString& pageName);
    // The print loop's page (null when the page is not in the list).
    int SetCurrentPage(CLayoutPage* page);
    // Exact, case-sensitive.
    CLayoutPage* FindPage(const QString& pageName) const;
    int CountMergeObjects() const;
    // A page-list record holding the page in use alone.
    void WriteActivePage(CArchive& ar);
    // Gives the page's background and cut line the document.
    void BindPage(CLayoutPage* page);

    int GetCount() const { return int(pages.size()); }
    CLayoutPage* GetAt(int index) const;
    // Appends a page (the list takes it) and binds it.
    CLayoutPage* AddPage(std::unique_ptr<CLayoutPage> page);

    // ---- Fields, in declaration order ------------------------------------------------
    std::vector<std::unique_ptr<CLayoutPage>> pages;
    CLayoutPage* active = nullptr;
    CLayoutPage* printing = nullptr;
    int lastNumber = 1;
    CLxDoc* document = nullptr;
    QString title;

private:
    bool Contains(const CLayoutPage* page) const;
    void WritePageRecord(CArchive& ar, CLayoutPage* page);
};
