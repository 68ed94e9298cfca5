// A layout style: an ordinary layout file applied to the current page of the live document.
// The style brings the label type, orientation, background and the arrangement of its
// frames, placeholders and samples; the user's own content moves into the matching objects of
// the style. One application is one undo step 33326 whose first record is the sheet.
#pragma once

#include "layout/LxLayoutStyleApplier.h"
#include "layout/LxObjList.h"
#include "platform/LxTypes.h"

#include <QString>

#include <map>
#include <memory>

class CCnDoc;
class CLxDoc;
class CLxObj;

// Empties `out`, then adds the objects of `source` whose kind code (query 22) equals the
// reference's (all without a reference) in reading order, unfilled placeholders only when
// asked. Answers the count.
int CollectObjectsOfKind(const CLxObjList* source, CLxObjList* out, CLxObj* reference, BOOL includePlaceholders);
// A rectangle for every object of the list, laid out in rows (a portrait target) or columns
// and mapped into `target`; with `keepAspect` the group keeps its proportions and sits at the
// reference's anchor. The objects are not touched.
void ArrangeObjectsInRect(const CLxObjList* objects, const RECT* target, std::map<CLxObj*, RECT>& result, BOOL keepAspect,
                          const CLxObj* reference);
// Inserts before the first entry lower down (or as high with a greater left); equal
// positions keep their arrival order.
void InsertObjectSorted(CLxObjList* list, CLxObj* obj);
// The style's user-defined field indices of the live page's objects become indices of the
// live document's list, which takes the names it lacks; unknown indices become 0. Every
// object changed is recorded in the open undo step.
void RemapUserFields(CLxDoc* styleDoc, CLxDoc* doc);

class CLayoutStyle : public LxLayoutStyleApplier {
public:
    CLayoutStyle();
    ~CLayoutStyle() override;
    CLayoutStyle(const CLayoutStyle&) = delete;
    CLayoutStyle& operator=(const CLayoutStyle&) = delete;

    // Opens the file as the template document; FALSE (the document's load report shown)
    // when it does not load.
    BOOL LoadTemplate(const QString& path) override;
    // Applies the template to the document's current page; `applySheet` non-zero also takes
    // the style's sheet and title. TRUE.
    BOOL Apply(CLxDoc* doc, const QString& path, int applySheet) override;

    CCnDoc* GetTemplateDocument() const { return templateDocument.get(); }

    // Fills `matches` with the page objects (in reading order) the style object takes over
    // and answers their kind code; 0 when it takes none. A style object that is not the last
    // of its kind takes one.
    int FindMatches(CLxObj* style, BOOL last, const CLxObjList& pageObjects, CLxObjList& matches);
    // The style object's place on the page; with matches on an automatic-length sheet a place
    // at the style label's right or bottom edge grows to hold them.
    RECT GetTargetRect(CLxObj* style, const CLxObjList* matches) const;

    // ---- Fields, in declaration order -------------------------------------------------
    int applyOrientation = 1;
    CLxDoc* document = nullptr;
    std::unique_ptr<CCnDoc> templateDocument;
    RECT targetArea;
    RECT templateLabelRect;
    CLxObjList usedObjects;  // not owned

protected:
    // The template document of a load: an address-book layout document whose merge link is
    // never opened. Tests give documents that read their own object classes.
    virtual std::unique_ptr<CCnDoc> CreateTemplateDocument();

private:
    // `where`: null the tail, CLxDoc::AtBottom the head, else in front of that object.
    CLxObj* PlaceClone(CLxObj* style, CLxObj* where, BYTE mark);
    void CopyMergeSettings(CLxObj* source, CLxObj* target);
    // `marker`: -1 first style object, 0 last one, anything else neither.
    void PlaceMatched(CLxObj* style, CLxObjList& matches, intptr_t marker);
    void TransferText(CLxObj* style, CLxObjList& matches);
    void TransferValue(CLxObj* style, CLxObjList& matches);
    // Records the page object as removed and takes it off the page.
    void RemoveRecorded(CLxObj* obj);
    BOOL IsLastOfKind(int index) const;
};
