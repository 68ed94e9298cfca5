// Shared pieces of the page, cut-line and undo tests: a layout document that holds a page
// list and records what it is told, a group object, and page printers of their own.
#pragma once

#include "common/PrinterModels.h"
#include "common/TestStrings.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/LxObjList.h"
#include "layout/LxPanelList.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LxObjGroup.h"
#include "layout/LxPageDocument.h"
#include "layout/undo/LxUndoSwap.h"
#include "printer/LXPrinter.h"

#include "platform/Archive.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

inline TestStrings::Add pageTestStrings{{1309, QStringLiteral("Quenral ZL-350")}};

class TestLayoutDoc : public CLxDoc {
public:
    // The reference aliases the list the base class already holds, so pages reached through
    // pageList or through the document's own code are the same ones. It is bound once, after the
    // base constructor has run.
    TestLayoutDoc() : pageList(*m_pPages) {}

    DWORD GetOpenMode() const override { return openMode; }
    void SetOpenMode(DWORD mode) override { openMode = mode; }
    bool HasDocTemplate() const override { return hasTemplate; }
    // Needs a current page, which is used without a check. Either output pointer may be null.
    int GetSheetRects(RECT* paper, RECT* label, BOOL autoLength) override
    {
        CLayoutPage* page = pageList.GetCurrentPage();
        RECT p;
        page->sheet.GetPaperRect(p);
        // The test's paper replaces the sheet's only if the caller asks for automatic length, the
        // sheet uses it and autoPaper has been set. The label is then computed from that
        // replacement too.
        if (autoLength && page->sheet.autoLength && !autoPaper.IsRectNull())
            p = autoPaper;
        if (paper)
            *paper = p;
        if (label)
            page->sheet.GetLabelRect(*label, p);
        return 1;
    }
    void SerializePagePicture(CArchive& ar, CLxObjList&) override { ar << DWORD(0xFEEDF00D); }
    void OnObjectChanged(CLxObj* object) override { changed.push_back(object); }
    void RefreshObjectText(CLxObj* object) override { textRefreshed.push_back(object); }
    void UpdateLinkedObjects(CLxObj* parent) override { linksUpdated.push_back(parent); }
    void RefreshViews() override { ++viewRefreshes; }
    void EmptyInvalidRect() override { ++invalidRectsEmptied; }

    CLayoutPage* Page() { return pageList.GetCurrentPage(); }

    CLayoutPageList& pageList;
    DWORD openMode = 0;
    bool hasTemplate = false;
    RECT autoPaper;
    // The three lists keep raw pointers in call order, repeats included. They own nothing, so an
    // entry may outlast its object.
    std::vector<CLxObj*> changed;
    std::vector<CLxObj*> textRefreshed;
    std::vector<CLxObj*> linksUpdated;
    int viewRefreshes = 0;
    int invalidRectsEmptied = 0;
};

// A group: members in a list of their own, deep copies, content exchanged in place on undo.
class TestGroup : public CLxObj, public LxObjGroup, public LxUndoSwap {
public:
    TestGroup() = default;
    ~TestGroup() override { members.DeleteAll(); }

    CLxObjList& GetMemberList() override { return members; }
    // Takes ownership, since the destructor deletes whatever is in the list. The member must
    // already be out of its former list.
    void Add(CLxObj* member)
    {
        member->m_pParent = this;
        members.AddTail(member);
    }
    LxObjPtr Clone() override
    {
        auto copy = MakeLxObj<TestGroup>();
        copy->CopyFrom(*this);
        // Each member is cloned through its own virtual Clone, so nested groups are copied in
        // depth, and release() hands the clone to the copy's list.
        for (CLxObj* m : members)
            copy->Add(m->Clone().release());
        return copy;
    }
    void SwapWithUndoCopy(CLxObj* inList, CUndoBuf*) override
    {
        auto* group = static_cast<TestGroup*>(inList);
        // Both lists are noted before either is emptied. With A and B here and C in the undo copy,
        // this group ends with C and the copy with A and B. RemoveAll must only detach, as the
        // same objects are added again, and Add points each at its new parent.
        std::vector<CLxObj*> mine(members.begin(), members.end());
        std::vector<CLxObj*> theirs(group->members.begin(), group->members.end());
        members.RemoveAll();
        group->members.RemoveAll();
        for (CLxObj* m : theirs)
            Add(m);
        for (CLxObj* m : mine)
            group->Add(m);
        // A three-way exchange of the base attributes. The qualified calls leave the members
        // alone, and the temporary's own list stays empty, so its destructor deletes no member.
        TestGroup base;
        base.CLxObj::CopyFrom(*group);
        group->CLxObj::CopyFrom(*this);
        CLxObj::CopyFrom(base);
    }

    CLxObjList members;
};

// Every page test starts from empty panels and the fixture printers.
class PageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UsePrinterModels();
        doc = std::make_unique<TestLayoutDoc>();
    }
    void TearDown() override
    {
        // The document goes first, while the panels and the printers its sheets point to still
        // exist.
        doc.reset();
        CLxPanelList::Instance().DeleteAll();
    }

    // Binds the page's sheet to a printer of its own and brings it in step.
    void UsePrinter(CLayoutPage* page, const QString& name)
    {
        printers.push_back(std::make_unique<CLXPrinter>());
        // A failed assertion leaves only this helper: the sheet keeps its former printer and the
        // calling test runs on.
        ASSERT_TRUE(printers.back()->Open(name));
        page->sheet.printer = printers.back().get();
        page->sheet.media = printers.back()->GetModelInfo()->defaultMediaKind;
        page->sheet.SyncWithPrinter(0);
    }

    std::vector<std::unique_ptr<CLXPrinter>> printers;  // outlive the document
    std::unique_ptr<TestLayoutDoc> doc;
};

template <class T>
QByteArray StoreRecord(T& item, CObject* document = nullptr, int formatVersion = 66)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar.SetFormatVersion(formatVersion);
    ar.m_pDocument = document;
    item.Serialize(ar);
    // Closing comes before the bytes are taken, so that nothing is left in the archive's own
    // buffer.
    ar.Close();
    return buffer.data();
}

// The version must match the one the bytes were stored with, as Serialize sees it in the archive.
template <class T>
void LoadRecord(T& item, const QByteArray& bytes, CObject* document = nullptr, int formatVersion = 66)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    ar.SetFormatVersion(formatVersion);
    ar.m_pDocument = document;
    item.Serialize(ar);
}
