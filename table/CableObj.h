// A cable label: a table whose grid, pen and sizing follow the kind of label it is (general,
// face plate, cable wrap, self-laminating, heat-shrink, flag, patch panel, punch-down). It
// keeps one parameter record of every kind and works with the one of its current kind.
#pragma once

#include "table/CableFacePlateData.h"
#include "table/CableFlagData.h"
#include "table/CableGeneralData.h"
#include "table/CableHeatShrinkData.h"
#include "table/CablePatchpanelData.h"
#include "table/CablePunchDownData.h"
#include "table/CableSelfLamiData.h"
#include "table/CableWrapData.h"
#include "table/TableObj.h"

#include <QString>

#include <cstdint>

class CCablePanel;

class CCableObj : public CTableObj {
    DECLARE_SERIAL(CCableObj)
public:
    enum Kind : int {
        GENERAL = 0,
        FACEPLATE = 1,
        CABLEWRAP = 2,
        SELFLAMI = 3,
        HEATSHRINK = 4,
        CABLEFLAG = 5,
        PATCHPANEL = 6,
        PUNCHDOWN = 7,
    };
    static constexpr int kKindCount = 8;
    // The schema word after the base record of the archive form.
    static constexpr WORD kCableSchema = 100;

    CCableObj();
    explicit CCableObj(const RECT& rect);
    ~CCableObj() override = default;
    CCableObj(const CCableObj&) = delete;
    CCableObj& operator=(const CCableObj&) = delete;

    // ---- The layout-object contract -------------------------------------------------------
    void Serialize(CArchive& ar) override;
    BOOL MoveHandleTo(int handle, int x, int y, int mode) override;
    void GetTypeName(QString& name) const override;
    CLxPanel* GetPanel() const override;
    UINT GetCapabilities(UINT mask) const override;
    int LoadStyleFromPanel(UINT mask, int unused = 0, CLxPanel* panel = nullptr) override;
    int StoreStyleToPanel(UINT mask, int colorSelector = 0, CLxPanel* panel = nullptr) override;
    LxObjPtr Clone() override;
    void DrawTrackingFeedback(LxDC* pDC, int handle, int x, int y, int mode, RECT* out) override;
    BOOL SetRect(const RECT& rect) override;
    BOOL Rotate(int angle) override;
    int Query(int code, intptr_t param, void* out) override;
    BOOL WriteProfile(BOOL flag, const QString& file, const QString& section, LxProfileCounters* counters) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;

    // ---- Own drawing operations -------------------------------------------------------------
    // `address` is the cell's column, row, last column and last row (from 1).
    virtual void DrawCellBorder(LxDC* pDC, const RECT& rect, DWORD flags, const LxPen& pen, const RECT* address);
    virtual void DrawCellBorderLines(LxDC* pDC, const RECT& rect, DWORD flags, const LxPen& pen, const RECT* address);
    virtual void DrawPatchPanelSeparators(LxDC* pDC, int left, int top, int right, int bottom, int wx, int wy,
                                          const RECT* address);
    virtual void DrawPunchDownBlocks(LxDC* pDC, int left, int top, int right, int bottom, int wx, int wy,
                                     const RECT* address);
    // Builds the cells for the present counts, keeping contents by address.
    virtual void RebuildCells();
    // Moves the grid line of a hit code towards (x, y); 0 for a code that is no grid line.
    virtual int MoveGridLine(int code, int x, int y, bool relayout);

    // ---- Kinds ------------------------------------------------------------------------------
    void CopyFrom(const CCableObj& other);
    ICableData* GetRecord(int kind);
    const ICableData* GetRecord(int kind) const { return const_cast<CCableObj*>(this)->GetRecord(kind); }
    ICableData* GetCurrentRecord() const { return m_pCurrent; }
    void ApplyKind(int kind);
    void InitKindFrames(const RECT& rect);
    void StoreKindFrame(int kind);
    void SetSeparatorPen(int separator);

    // ---- The repeated text of a cable wrap ----------------------------------------------------
    void SetWrapRepeat(BOOL repeat);
    int CountRepeats();
    BOOL MeasureCellText(SIZE& size, int column, int row) const;
    LxObjPtr MakeLinkedCopy(CLxObj* master);
    void PrepareWrapText(CLxObj* obj) const;

    // ---- Fields, in declaration order -------------------------------------------------------
    int32_t CableType = GENERAL;
    QString FontName;
    int32_t PrinterFont = 1;
    CCableGeneralData m_general;
    CCableFacePlateData m_facePlate;
    CCableSelfLamiData m_selfLami;
    CCableHeatShrinkData m_heatShrink;
    CCableWrapData m_wrap;
    CCableFlagData m_flag;
    CCablePatchpanelData m_patchPanel;
    CCablePunchDownData m_punchDown;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;

private:
    // The flag's drags of its ends and of its two inner lines; each answers the change.
    int MoveFlagEdge(int line, POINT point);
    int MoveFlagDivider(int line, POINT point);
    bool IsThreeColumnFlag() const;
    // The length of the frame along the label.
    int GetLength(const RECT& rect) const;
    // Reads the kind's record and applies the kind after InitKindFrames (both readers).
    void ReadKindRecord(const std::function<void(ICableData&)>& read);
    void TakeRecordsFrom(const CCablePanel& panel);

    ICableData* m_pCurrent = nullptr;  // one of the records, or none before the first load
};
