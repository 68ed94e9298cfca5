// The layout object that prints a calendar: consecutive month sheets in the cells of a grid
// that fills the frame and turns with the object. Older archives hold it as a date/time
// object in calendar mode; the conversion queries turn one into the other.
#pragma once

#include "decor/DateTimeDraw.h"
#include "text/FontObj.h"

class CDateTimeObj;

class CCalendarObj : public CFontObj {
    DECLARE_SERIAL(CCalendarObj)
public:
    static constexpr WORD kRecordVersion = 290;
    static constexpr UINT kCapabilities = 0x312F;
    // What each month sheet of a calendar charges the text budget where the calendar is read,
    // in its units: a sheet lays out some 40 short texts at every drawing, however small. A
    // layout then holds 2,048 sheets besides its other text (170 one-year calendars, 17 of ten
    // years). One core of the release build, processor time: 2,000 one-month calendars of 48
    // points print to PDF in 0.8-1.3 s, 100 one-year calendars in 0.5-0.7 s; 20,000 calendars,
    // which printed in 2.7-6.5 s, are refused as they are read, in 1-2 s.
    static constexpr qint64 kSheetCost = 512;
    // A sheet drawn with a font effect draws each of its 60-80 characters as outlines, whose
    // cost follows the size of the sheet's characters: a sheet of 48 points took 26 ms to
    // print, one of a one-year calendar on an A4 label (60 x 28 points) 5 ms. So a layout holds
    // 500 such sheets: 24 outlined one-year calendars on an A4 sheet print in 0.6 s, and
    // 60 sheets of 48 points are stopped by the page's drawing after 1.6 s.
    static constexpr qint64 kEffectSheetCost = 4 * kSheetCost;

    // A calendar format and the id a calendar-mode date/time object stores it under; a
    // lookup takes the first row that matches.
    struct FormatPair {
        int calendarFormat;
        int archiveFormat;
    };
    static const FormatPair CalendarFormatPairs[7];

    CCalendarObj();
    explicit CCalendarObj(const RECT& rect);
    ~CCalendarObj() override = default;
    CCalendarObj(const CCalendarObj&) = delete;
    CCalendarObj& operator=(const CCalendarObj&) = delete;

    void Serialize(CArchive& ar) override;
    void GetTypeName(QString& name) const override;
    UINT GetCapabilities(UINT mask) const override;
    int CopyStyle(const CLxObj* source, UINT mask) override;
    LxObjPtr Clone() override;
    BOOL SetRect(const RECT& rect) override;
    int Query(int code, intptr_t param, void* out) override;
    void GetText(QString& text) const override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;

    void CopyToDateTime(CDateTimeObj& target) const;
    void CopyFromDateTime(const CDateTimeObj& source);

    // The grid of month cells: columns and rows before turning.
    void GetGrid(int& columns, int& rows) const;
    // The cell of row i and column j within `area`, laid out as the grid turned with the object.
    RECT GetCell(const RECT& area, int columns, int rows, int i, int j) const;
    int MonthIndexOfCell(int columns, int rows, int i, int j) const;
    // The read of a layout knows what the calendar will draw: its sheets charge the text
    // budget of the operation (kSheetCost each, kEffectSheetCost with a font effect).
    void ChargeSheets() const;

    CDateTimeDraw engine;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;
    bool SelectsDrawingAttributes() const override;
};
