// The text object of a layout: a frame holding rich text made of runs (one font each), laid
// out by one of five frame-control modes, with numbering areas that count on every printed
// copy and embedded objects that stand in the text as one character 127.
#pragma once

#include "text/FontObj.h"
#include "text/LxString.h"

#include <QString>

#include <vector>

class CTextPanel;

// A numbering area: begin and end character index, end exclusive.
struct LXNUMAREA {
    int32_t begin = 0;
    int32_t end = 0;
};

class CTextObj : public CFontObj, public LxEditableText {
    DECLARE_SERIAL(CTextObj)
public:
    enum Control : int { FIXEDFRAME = 0, LONGTEXT = 1, AUTOLEN = 2, FREE = 3, LONGTEXTFIXED = 4 };
    enum HAlign : int { LEFT = 0, CENTER = 1, RIGHT = 2, JUSTIFY = 3, EQUALLEN = 4 };
    static constexpr UINT kCapabilities = 0x333F;

    CTextObj();
    explicit CTextObj(const RECT& rect);
    ~CTextObj() override;
    CTextObj(const CTextObj&) = delete;
    CTextObj& operator=(const CTextObj&) = delete;

    // Until the text object's own record lands, its stored forms are the base record.
    void Serialize(CArchive& ar) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;
    int ImportLegacy(QIODevice& file, int version, QByteArrayView header) override;

    void GetTypeName(QString& name) const override;
    CLxPanel* GetPanel() const override;
    UINT GetCapabilities(UINT mask) const override;
    int CopyStyle(const CLxObj* source, UINT mask) override;
    CLxObj* Clone() override;
    int EditProperties() override { return 0; }
    int Query(int code, intptr_t param, void* out) override;
    int ImportData(const QMimeData*, UINT, int) override { return 1; }
    int RenderData(UINT, QMimeData*) override { return 1; }

    // The text panel, created and loaded on first use and kept in the panel list.
    static CTextPanel* TextPanel();

    void InitDefaults();
    using CLxObj::CopyFrom;
    void CopyFrom(const CTextObj& source);

    int GetTextMode() const;
    void SetTextMode(int mode);
    BOOL IsLongText() const { return control == LONGTEXT || autoLF; }
    BOOL IsShrinkKeepAspect() const { return control == FIXEDFRAME && shrink && !autoLF && aspectNormal; }
    BOOL IsShrinkFreeAspect() const { return control == FIXEDFRAME && shrink && !autoLF && !aspectNormal; }
    BOOL IsFixedNoShrink() const { return control == FIXEDFRAME && !shrink; }
    BOOL IsFixedLongText() const { return control == LONGTEXTFIXED || (control == FIXEDFRAME && autoLF); }

    // ---- Itemisation and line-run order ------------------------------------------------------
    void Itemize();
    // Cuts `run` at `offset` (0 < offset < its length); the index of the second part, -1 when
    // no cut is possible.
    int SplitRunAtItem(CLxString* run, int offset);
    void BuildLineRuns(BOOL reset);
    int ChangeRunSizes(int flags, int mode, int amount);
    // Stand-in until the layout engine lands: itemises and builds the line runs.
    void RecalcLayout(int a = 1, int b = 1, int c = 0);

    // ---- Editing ------------------------------------------------------------------------------
    int InsertChar(WCHAR ch, CLxObj* embedded, WCHAR previous);
    int DeleteSelection();
    void SplitRunAt(int index, int limit);
    // Index in `runs` of the run holding `index`; -1 without runs.
    int FindRun(int index) const;
    int GetRunStart(int runIndex) const;
    int GetRunAt(int index, CLxString*& out, bool logical) const;
    WCHAR GetCharAt(int index) const;
    WCHAR GetChar(int index) const;
    void SetChar(int index, WCHAR ch);
    int NeedsNewRun(int index) const;
    int CheckThaiSequence(int index, WCHAR ch) const;
    void SelectAllText() override;
    void GetTextSelection(int& start, int& end) const override
    {
        start = selStart;
        end = selEnd;
    }
    void MergeLikeRuns();

    // ---- Numbering ----------------------------------------------------------------------------
    void StepNumbering(int n) override;
    void AddNumberingArea();
    void ResetNumberingToAll();
    int StepChar(int index, int direction, int area);
    void ShiftNumberingAreas(int index);
    int CanMakeNumberingArea() const;
    int GetSelectionNumberingState() const;

    // The seven process-wide characters numbering steps through.
    static WCHAR s_fullDigitZero, s_fullDigitNine, s_fullUpperA, s_fullUpperZ, s_fullLowerA, s_fullLowerZ,
        s_ideographicSpace;

    // ---- Fields, in declaration order ------------------------------------------------------
    QString text;
    int vertical = 0;
    int combinedChars = 0;
    int autoLenActive = 0;
    int joinWithLineFeed = 0;
    int orgPoint = 0;
    std::vector<UINT> visualToLogical;
    std::vector<UINT> logicalToVisual;
    int itemCount = 0;
    int reservedA = -1;
    BYTE reservedB = 0;
    int reservedC = 0;
    int horizontalAlignment = LEFT;
    int verticalAlignment = 1;
    int inLineAlignment = 0;
    int caret = 0;
    int length = 0;
    int selStart = 0;
    int selEnd = 0;
    int editing = 0;
    int reservedD = 1;
    std::vector<LXNUMAREA> numAreas;
    std::vector<CLxString*> runs;      // owned, logical order
    std::vector<CLxString*> lineRuns;  // the same runs in placed order, not owned
    int control = FREE;
    int shrink = 0;
    int autoLF = 0;
    int aspectNormal = 0;
    int clipFrame = 0;
    int avoidImage = 0;
    int placeAtOrigin = 0;
    std::vector<RECT> avoidRects;
    int fitScale = 10000;
    int reservedE = 0;
    int reservedF = -1;
    int reservedG = -1;
    RECT textRect{0, 0, 0, 0};
    int nullBlock = 0;
    int layoutPending = 1;
    int reservedH = 0;
    int charSpace = 0;
    int lineSpace = 0;
    int reservedI = 0;

protected:
    void DeleteRuns();
    void InsertNewRun(WCHAR ch, CLxObj* embedded);
    void InsertIntoRun(WCHAR ch, CLxObj* embedded);
    CLxString* NewRun(WCHAR ch, CLxObj* embedded);
    void AdjustNumberingAreasForDelete(int min, int max);
    // The combined-characters block at `index`, if any.
    CTextObj* CombinedBlockAt(int index) const;
    BYTE BaseBidiLevel() const;
    // Takes a copy of `source` into a new run; its embedded object's copy belongs to this object.
    CLxString* CopyRun(const CLxString& source);
};
