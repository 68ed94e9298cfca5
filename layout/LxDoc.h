// The layout document: the pages of one layout with their objects, sheets, cut lines and undo
// histories, the merge link to a data source, the summary information and the open-file
// lock. Views, tools, the print loop and the layout styles reach the current page through it;
// pages, sheets, cut lines and undo records reach it through LxPageDocument.
#pragma once

#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LxObjList.h"
#include "layout/LxPageDocument.h"
#include "layout/files/LxSymbolBudget.h"
#include "layout/files/PackageLimits.h"
#include "platform/LxFileLock.h"
#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"
#include "platform/Object.h"
#include "platform/framework/Document.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class CCutline;
class CArchive;
class CCmdUI;
class CLayoutPackage;
class CLayoutSheet;
class QIODevice;
class LxStorage;
class CLxObj;
class CLxView;
class CSummaryInfo;
class CUndoList;
class CUndoManager;
class LxDC;
class LxMergeLink;
struct LxSheetDrawing;

// Hints the document passes to its views (CLxView::OnUpdate).
namespace LxHint {
enum : intptr_t {
    None = 0,
    Object = 1,        // the hint object invalidates itself
    AfterUndo = 5,     // undo or redo changed the page
    AutoLength = 8,    // the label length follows the objects
    UserInfo = 9,      // around the refill of user-information objects
};
}

// Undo tags the document opens.
namespace LxUndoTag {
enum : UINT {
    AddObject = 1200,
    Background = 1203,
    PropertyChange = 1204,
    TextEdit = 1205,
    Colour = 1206,
    Refit = 1213,
    SheetChange = 1216,
};
}

// The change mask ApplySheetChange is given after a layout file was loaded.
namespace LxSheetChange {
constexpr DWORD AfterLoad = 0xE1E;
}

// The sheet-change message the document sends to the layout view, and the two kinds of it
// the document sends.
namespace LxSheetChangeMessage {
constexpr WPARAM Theme = 0x800;              // lParam: const LxThemeChange*
constexpr WPARAM WholeSheet = WPARAM(-1);    // lParam: the sheet the printer set-up returned
}  // namespace LxSheetChangeMessage

// What the layout view is told when the background theme changes: where the label goes
// inside the theme (layout units) and the theme's flags.
struct LxThemeChange {
    RECT inside;
    int kind = 0;        // the low four bits of the theme flags
    int flag1000 = 0;    // the flag 0x1000
    int flag2000 = 0;    // the flag 0x2000
};

// Sheet-draw flags of DrawSheet.
namespace LxSheetDraw {
enum : DWORD {
    LabelOutline = 0x01,
    PrintableArea = 0x02,   // printable-area outline, panel divisions, printer-margin corners
    TranslucentShadow = 0x04,
    OutlineShadow = 0x08,
    BackgroundTheme = 0x10,
    CutLines = 0x20,
    CutMarks = 0x40,
    CentreHole = 0x80,
    UnprintableBand = 0x100,
    MediaName = 0x200,
    BackgroundDefault = 0x400,  // the background drawn with object draw flag 0x400000
    TapeEdges = 0x800,
};
}

class CLxDoc : public CDocument, public LxPageDocument {
    DECLARE_DYNAMIC(CLxDoc)
    DECLARE_MESSAGE_MAP()
public:
    CLxDoc();
    ~CLxDoc() override;
    CLxDoc(const CLxDoc&) = delete;
    CLxDoc& operator=(const CLxDoc&) = delete;

    // ---- Framework document -------------------------------------------------------------
    // New-document set-up: contents deleted, one new page, the sheet in line with its
    // printer, a new summary, the text direction of the profile; a new layout takes the
    // loaded media when the profile's "NewSize" asks for it.
    BOOL OnNewDocument() override;
    // Empties the document back to one new page.
    void DeleteContents() override;
    // Every object edit ends here: the auto-length paper is measured again.
    BOOL SetModifiedFlag(BOOL modified = TRUE) override;
    // Ignored once right after an import of the oldest layout format.
    void SetPathName(const QString& path, BOOL addToMRU = TRUE) override;
    // Reaches the framework only when the application allows document events and the
    // document belongs to a template.
    void OnDocumentEvent(DocumentEvent event) override;

    // ---- Own virtual operations ---------------------------------------------------------
    LxMergeLink* GetDBMerge() const { return m_pDBMerge; }
    // Puts the current record's values into the current page's merge-field objects.
    virtual void ApplyMergeToObjects(BOOL showValues, BOOL keepValues);
    // Creates the document's merge link. The data-source layer's documents make theirs; the
    // base has none to make.
    virtual LxMergeLink* CreateDBMerge();
    // Element-to-class look-ups of the package format.
    virtual LxObjPtr CreateObjectFromElement(LxXmlElement element);
    virtual QString GetElementQName(const CLxObj* obj) const;
    virtual QString GetElementNamespace(const CLxObj* obj) const;
    // OnNewDocument without the posted media detection; the text direction comes from the
    // profile only when `flag` is non-zero.
    virtual BOOL InitNewDocument(BOOL flag);

    // Binds the page's objects to the merge link's fields by name, after a layout style or a
    // layout selection was applied (ApplyLayoutStyle calls it while the link's connection is
    // open). The base binds nothing.
    virtual void BindMergeFields();
    // The data-changed message's entry: the link is moved on by the data source, the page
    // shows its current record; FALSE (nothing done) when the link does not follow that
    // database document or is blocked.
    BOOL GoToMergeRecord(CDocument* databaseDocument, BOOL keepValues);
    // After an open: a document of the template whose link is in use drops its bindings.
    int LocateLinkedDatabase(const QString* databasePath, const QString& layoutPath);
    // Every page's objects lose their merge fields and every page its undo history.
    void ResetMergeBindings();
    // After an import of the oldest format: the objects' field marks become the link's fields
    // for the columns their texts name.
    void RebindMergeFieldPointers();
    // Every numbering object of the current page steps by `count` (the print loop, per copy).
    void StepNumbering(int count);
    // Values whenever the merge link has a record to show; the fields' names only when its
    // source has none (an empty address book). The profile's "DrawObject" bit 0x10 draws the
    // fields' marks over the values on the screen instead.
    BOOL ShowsMergeValues();
    // Commands 34100-34199: 34100 no theme, 34101 on the themes of the sheet's set.
    virtual void OnBackgroundTheme(UINT command);
    // Commands 34300-34399, the same from 34301.
    virtual void OnThemeFormat(UINT command);
    // The theme menu: "(None)", then the themes of the sheet's set, the current one checked.
    virtual void OnUpdateBackgroundTheme(CCmdUI* pCmdUI);
    // The theme-format menu ("Normal Format" first), only for tape media (0 and 4).
    virtual void OnUpdateThemeFormat(CCmdUI* pCmdUI);

    // The merge link, or null. A link handed over as an owner goes with the document; a link
    // set as a plain pointer stays its caller's (passing the current link so lets go of it).
    LxMergeLink* GetMergeLink() const { return m_pDBMerge; }
    void SetMergeLink(LxMergeLink* link);
    void SetMergeLink(std::unique_ptr<LxMergeLink> link);

    // Called by an object list after it has read its package element.
    virtual void OnObjectListLoaded(CLxObjList* list);

    // ---- Changed objects ------------------------------------------------------------------
    // Queues an object for change notification; an object is queued once.
    void AddChangedObject(CLxObj* obj);
    // Query 21 to every object of the current page when objects changed since the last call.
    void FlushObjectChanges();

    // ---- The current page -----------------------------------------------------------------
    CLayoutPage* GetCurrentPage() const { return m_pPages->GetCurrentPage(); }
    CLayoutSheet* GetCurrentSheet() const { return &GetCurrentPage()->sheet; }
    CLxObjList* GetCurrentPageObjList() const { return &GetCurrentPage()->objects; }
    CCutline* GetCurrentCutline() const { return &GetCurrentPage()->cutline; }
    CUndoManager* GetCurrentUndoManager() const { return &GetCurrentPage()->undo; }
    CLxObj* GetCurrentBackground() const { return GetCurrentPage()->background.get(); }

    // ---- Objects of the current page (the list's head is drawn first) -----------------------
    // Adds the object: `where` null appends at the top, -1 inserts at the bottom, an object
    // of the page inserts before it (an object not on the page appends). With `recordUndo` a
    // step 1200 is opened. The object is bound to the document and named.
    BOOL AddObject(CLxObj* obj, BOOL recordUndo, CLxObj* where = nullptr);
    static CLxObj* const AtBottom;
    // Puts `newObj` where `oldObj` is, in the step `*pendingTag` opens (when non-zero);
    // `oldObj` goes to the undo record. Without an open step `oldObj` is deleted.
    void ReplaceObject(CLxObj* oldObj, CLxObj* newObj, UINT* pendingTag);
    // Takes the object off the page and out of every view's selection; `deleteIt` deletes it
    // and drops the add step that created it when that step is the newest.
    void RemoveObject(CLxObj* obj, BOOL deleteIt);
    void RemoveObjects(CLxObjList& list);
    // Inserts the listed objects in list order before or after a position of the page.
    void InsertObjectsBefore(CLxObjList& list, int position);
    void InsertObjectsAfter(CLxObjList& list, int position);
    void MoveObjects(int dx, int dy, BOOL recordUndo);

    // Hit-testing in layout coordinates.
    CLxObj* ObjectFromPoint(POINT point) const;
    CLxObj* ObjectFromPointInList(POINT point, const CLxObjList& list) const;
    // The next object under the point after the topmost selected one (cycling through stacks).
    CLxObj* NextObjectAtPoint(POINT point, const CLxObjList& selection, BOOL downwards, int code) const;

    // The first object after `after` (from the start when null) answering query `code`;
    // `descend` searches table cells too. `found` becomes 1 when `after` was met.
    CLxObj* FindObjectByQuery(CLxObjList* list, int code, CLxObj* after, BOOL descend, int* found) const;
    static CLxObj* FindObjectByQueryEx(CLxObjList& list, int code, CLxObj* after, int* found);
    static RECT GetObjectListBounds(const CLxObjList* list);
    // Objects of the page meeting `clip` (all without) and the union of their rectangles.
    int GetObjectsExtent(RECT& rect, const RECT* clip) const;
    int GetRecordOffsetSpan() const;
    struct LayoutStatistics {
        int mergeObjects = 0;
        int numberingObjects = 0;
        int64_t labelArea = 0;
        int64_t imageArea = 0;   // objects answering query 18 with non-zero
        int64_t otherArea = 0;
        int imageObjects = 0;    // of those, the ones answering 2
    };
    void GetLayoutStatistics(LayoutStatistics& stats, BOOL withAreas);

    // Text direction of every object of the current page.
    void SetRightToLeft(BOOL rightToLeft);
    void ReinsertUserInfo();

    // Links.
    void AssignLinkID(CLxObj* obj);
    void UpdateAllLinks(CLxObjList& list);
    void ClearObjectLinks(CLxObjList& list);
    void ValidateObjectLinks(CLxObjList& list, BOOL recordUndo);
    // While one lasts, the parents whose text changes hand it to their children when the last
    // one ends, all with one look at the page: a record, a numbering step or a read changes
    // many parents at once, and a look per parent makes the work grow with their square.
    class LinkUpdateBatch {
    public:
        explicit LinkUpdateBatch(CLxDoc* doc);
        ~LinkUpdateBatch();
        LinkUpdateBatch(const LinkUpdateBatch&) = delete;
        LinkUpdateBatch& operator=(const LinkUpdateBatch&) = delete;
        // A record is applied in page order while it lasts: of a parent and its child bound to
        // a field of its own, the later one keeps its text, as if the parent had passed it on
        // at once.
        void AppliesRecord() const;
        // Forgets the parents waiting (of every batch): a failed read deletes what it made.
        void Drop();

    private:
        CLxDoc* m_doc;
    };

    // Undo steps of the current page.
    CUndoList* BeginUndoStep(UINT tag);
    void OpenUndoStep(UINT* pendingTag);
    void RecordUndoTagged(CLxObj* obj, int kind, UINT tag);
    void RecordUndo(CLxObj* obj, int kind, UINT* pendingTag);
    void RecordChangeUndo(CLxObj* obj);
    void DiscardUndoSteps(UINT tag);

    // Views.
    void SelectObjectInViews(CLxObj* obj, int mode);
    void HideCaretUnlessText(CLxObj* obj);
    CLxView* GetLayoutView() const;
    void RefreshAfterUndo();

    // Commands of the document.
    BOOL CanUndo() const;
    BOOL CanRedo() const;
    void OnEditUndo();
    void OnEditRedo();
    // Edits the page background in a step 1203 (33205); a cancelled edit leaves no step.
    void OnEditBackground();
    // Toggles the current sheet's monochrome display (33014).
    void OnMonochromeDisplay();
    // Toggles the profile's "Grid" (32914).
    void OnToggleGrid();
    // The "Printer Setup" sheet (57605, 57606) of the printing folder (LxViewHooks); FALSE
    // when nothing is installed.
    virtual BOOL OnPageSetup(UINT nID);

    // ---- Page drawing -------------------------------------------------------------------
    struct DrawProgress {
        int total = 0;     // objects that meet the clip
        int count = 0;     // objects drawn so far
        std::function<void(DrawProgress&)> callback;  // after each drawn object
    };
    // The paper, label shape, page background, cut lines, shadows and guides.
    void DrawSheet(LxDC* dc, const RECT* clip, DWORD sheetFlags);
    // Every object of `list` (the current page's when null) meeting `clip`, clipped to the
    // label shape on printers; `drawFlags` -1 takes the profile's default. False when the
    // page's drawing stopped past its bound (LxDC::Stopped): what was drawn until then stays,
    // and no later object is drawn.
    bool DrawObjects(LxDC* dc, CLxObjList* list, const RECT* clip, DWORD drawFlags, DrawProgress* progress = nullptr);
    // Sheet and objects together, for previews; false as DrawObjects.
    bool DrawLayout(LxDC* dc, const RECT* clip, DWORD drawFlags, DWORD dropMask);
    // Text and background colours of the page.
    void SetPageColours(LxDC* dc) const;
    // The printer's horizontal resolution against the screen's, in per mille.
    int GetZoomFactorForPrinter() const;
    // The profile's "DrawObject".
    static DWORD GetProfileDrawFlags();

    // ---- Sheet changes, fitting, themes, layout styles, cuts (LxDocSheet.cpp) ------------
    // Brings the current sheet in line with its printer after a change (`mask`: 0 after a new
    // document, LxSheetChange::AfterLoad after a load, else the view's change): keeps the
    // objects on the label, rebuilds the cut lines and drops a theme the sheet may not show.
    // The sheet's answer. A layout just `opened` on a printer that holds other media keeps
    // its own label and objects (printing it then asks first); the answer is 0 then.
    DWORD ApplySheetChange(DWORD mask, BOOL opened = FALSE);
    // Maps the objects from the old label into the changed one; FALSE when nothing had to move.
    BOOL FitObjectsToLabel(const RECT& oldLabel, BOOL keepAspect, BOOL recordUndo);
    // Maps every object of the current page proportionally from one area into the other,
    // with `recordUndo` in one step 1213.
    void MapObjectsToRect(const RECT& oldArea, const RECT& newArea, BOOL keepAspect, BOOL recordUndo);
    // Tells the layout view where the label goes inside the theme, then makes `id` the
    // current theme setting and the current sheet's theme.
    void SetBackgroundTheme(int id);
    // The sheet's theme after a layout style: `id` when the sheet's set holds it, else the
    // set's theme for the sheet's media.
    void SelectSheetTheme(int id);
    // Applies a layout-style file to the current page as one undo step; FALSE, the page
    // untouched, for an empty or missing path or a file that does not load.
    BOOL ApplyLayoutStyle(const QString& path, int mode);
    // Every text-bearing object of the current page and of its tables' cells settles after a
    // layout style.
    void UpdateFontObjects();
    // The copies rule of printers that cut: one label per copy without cuts (TRUE); with cuts
    // the device makes one copy and the print loop repeats the label (FALSE).
    BOOL ApplyCutCount(int count);
    // The change a fresh sheet of the current label printer reports for one attribute.
    DWORD ProbeSheetAttribute(int type, intptr_t value);

    // ---- LxPageDocument -------------------------------------------------------------------
    CLayoutPageList* GetPageList() const override { return m_pPages.get(); }
    DWORD GetOpenMode() const override { return m_nOpenMode; }
    void SetOpenMode(DWORD mode) override { m_nOpenMode = mode; }
    bool HasDocTemplate() const override { return m_pDocTemplate != nullptr; }
    int GetSheetRects(RECT* paper, RECT* label, BOOL autoLength) override;
    // The objects as one picture (RenderPagePicture); objects that cannot be drawn are written
    // as they are.
    void SerializePagePicture(CArchive& ar, CLxObjList& objects) override;
    // The objects' extent drawn at the printer's smaller resolution (720 without a printer) on
    // white, as one image object bound to the document; null when it cannot be drawn (no
    // extent, a bitmap too large to make, no image class).
    LxObjPtr RenderPagePicture(CLxObjList& objects);
    void OnObjectChanged(CLxObj* object) override;
    void RefreshObjectText(CLxObj* object) override;
    void UpdateLinkedObjects(CLxObj* parent) override;
    void RefreshViews() override;
    void EmptyInvalidRect() override;

    // ---- Application hooks ----------------------------------------------------------------
    // Whether bidirectional text support is available (set by the application at start-up).
    static void SetBidiSupport(bool available);
    static bool HasBidiSupport();

    // How far past the paper's end, in device pixels, the "Auto" caption of an
    // automatic-length sheet may reach on either axis.
    static int AutoLengthCaptionReach();

    // The open-file lock: releases the file and forgets its path.
    void CloseLockFile();

    // ---- Layout files -------------------------------------------------------------------------
    // The container is chosen by the file's content: the oldest binary format by its header,
    // then a zip (layout package) or a compound file (older layout); saving chooses by the
    // extension ("lbl" older layout, any other a package).
    BOOL OnOpenDocument(const QString& path) override;
    // Flags: 4 leaves the merge link alone; 8 and 0x10 go to the open mode for the sheet reader.
    BOOL OpenLayoutFile(const QString& path, UINT flags);
    BOOL OnSaveDocument(const QString& path) override;
    // Saves under the path; without one the user is asked for a file name (proposing the
    // document's path, else its title). `replace` makes it the document's path.
    BOOL DoSave(const QString& path, BOOL replace = TRUE) override;
    // Asks whether a modified document is saved: FALSE when the user cancels.
    BOOL SaveModified() override;
    // Shows the load or save failure (nothing for previews or while the main window is hidden).
    void ReportSaveLoadException(const QString& path, const std::exception* e, BOOL saving, UINT defaultId) override;
    virtual BOOL LoadLbx(const QString& path, BOOL lock);
    virtual BOOL SaveLbx(const QString& path, BOOL lock);
    // Reads (mode 0) or writes the body of "label.xml".
    virtual BOOL XmlSerializeBody(CLayoutPackage* package, LxXmlElement root, int mode);
    // The older layout's contents archive (the summary and merge streams go to the file being
    // loaded or saved).
    virtual void Serialize(CArchive& ar) override;
    // The object-list file of the thumbnails; `list` null means the current page's objects.
    void SerializeObjectList(QIODevice* file, CLxObjList* list);
    // 1 imported, -1 failed, 0 the file is not of the oldest format. `file` is the file of
    // `path`, open for reading.
    int ImportLegacyLayout(QIODevice& file, const QString& path, UINT flags);
    // Restores the last used layout (32805): opens "~LastUsed.mbl" of the temporary folder and
    // keeps a copy of it under a new temporary name; the path and title stay as they are.
    void OnRestoreLastUsed();
    // The merge link has a data source (its link count is above 0).
    bool MergeLinkInUse() const;
    // One step of BindMergeFields; `changed` is set when a joined field was bound.
    void BindObjectMergeField(CLxObj* obj, bool& changed);
    // The title a save without one takes: the summary title, else the first text of the page,
    // else the type name of its first object.
    QString GetDefaultTitle() const;
    // Clear while a copy is saved: the document keeps its modified flag, summary and undo
    // history.
    BOOL m_bRemember = TRUE;
    // Thumbnail renderers mark their documents as previews: no messages.
    BOOL m_bPreview = FALSE;
    // Set by an import of the oldest format that had to leave records out, because their class
    // is still a stand-in or their type has no reader yet; cleared with the contents.
    BOOL m_bObjectsLeftOut = FALSE;
    // Set, with what was too much, when the last read passed the barcode budget and was
    // refused; the failed read is reported with the budget's message. Only a read sets it.
    LxSymbolBudget::Refused m_readOverBudget;
    // The same when the last read passed a bound of the package's limits.
    PackageLimits::Passed m_readPastBound = PackageLimits::Passed::None;
    // The same for the current record's application: its barcodes past the budget were left
    // unbuilt, and the record must not print.
    LxSymbolBudget::Refused m_recordOverBudget;
    // Not empty when the current record was refused for a value longer than a merged value
    // may be: the message naming its field and the bound. Such a record must not print.
    QString m_strRecordRefusal;
    // A save would lose what the document holds: records an import left out, or a pattern
    // background whose class is missing. Such a layout is not written in any format.
    bool HoldsUnsavableObjects() const;
    // The objects whose text the older format's code page cannot hold, each as the user knows
    // it (type name, then the start of its text); a save there writes those characters as "?".
    QStringList ObjectsLosingCharacters() const;
    // The objects a package keeps and the older format cannot (cable labels, some barcode
    // symbologies), named as above; a save there leaves them out of the file.
    QStringList ObjectsNotKept() const;
    // Asks whether to save anyway, naming the objects left out and those losing characters;
    // true for OK.
    bool ConfirmLossySave(const QStringList& notKept, const QStringList& losingCharacters) const;
    // The merge link's stream of an older layout, kept as read until a merge link takes it.
    QByteArray m_mergeStream;
    // The compound file's root storage while an older layout is read or written.
    LxStorage* m_pRootStorage = nullptr;

    // ---- Fields, in declaration order -----------------------------------------------------
    QString m_strTempFile;
    QString m_strText;
    std::unique_ptr<CSummaryInfo> m_pSummaryInfo;
    DWORD m_nOpenMode = 0;
    QStringList m_listUseDefFields;
    int m_bRightToLeft = 0;
    LxFileLock m_hLockFile;          // the open layout file, held as a lock; knows its path
    LxMergeLink* m_pDBMerge = nullptr;
    RECT m_rcAutoPaper;
    BYTE m_bSheetChanged = 0;
    BYTE m_bObjectsChanged = 0;
    int m_nChangeStep = -1;
    int m_nObjectNumber = 0;
    COLORREF m_clrShadow = 0;
    CLxObjList m_changedObjects;     // not owned
    // The objects of m_changedObjects, so that queueing one looks it up at once: a table read
    // queues each of thousands of objects several times.
    std::unordered_set<const CLxObj*> m_changedIndex;
    std::unique_ptr<CLayoutPageList> m_pPages;

protected:
    // Posts a command to the application's main window; false when there is none.
    virtual bool PostToMainWindow(UINT command);
    // The page list back to one new page with its background bound to the document.
    void ResetPages();
    // The summary of a new document.
    void NewSummaryInfo();
    // Reads or writes the older layout's compound file; failures are reported.
    BOOL ArchiveFile(const QString& path, BOOL saving);
    // Asks for the file name of a save (`replace`) or of a copy; FALSE when cancelled.
    BOOL PromptFileName(QString& fileName, BOOL replace);

    // The band beyond the paper's end up to the printer's longest length, with the "Auto"
    // caption on automatic-length sheets; device units.
    void DrawAutoLengthBand(LxDC* dc, const RECT& paper, const RECT& band) const;
    // The media name across the paper; device units.
    void DrawMediaName(LxDC* dc, const RECT& paper) const;
    // The page background in the printable area, clipped to the cut segments when printing
    // and to the round label's shape.
    void DrawPageBackground(LxDC* dc, const LxSheetDrawing& s, DWORD sheetFlags);
    // Draws the sheet's background theme when it is shown and may be; true when drawn.
    bool DrawSheetTheme(LxDC* dc, const RECT& paper, const RECT* clip, bool round);

private:
    // The logical resolution of the screen (96 without one).
    static int ScreenResolution();
    // The layout views among the document's views.
    std::vector<CLxView*> LayoutViews() const;
    void ForgetObject(CLxView* view, CLxObj* obj);
    void UndoOrRedo(bool redo);

    std::unique_ptr<LxMergeLink> m_ownedMerge;  // m_pDBMerge when the document owns it
    int m_nAutoObjects = 1;          // objects measured for m_rcAutoPaper
    // Open link-update batches, and the parents waiting for them, each once, in order.
    int m_nLinkBatches = 0;
    std::vector<CLxObj*> m_pendingLinkParents;
    bool m_bLinkRecordApplied = false;
    void FlushLinkUpdates();
    void DropLinkUpdates();
};
