// The layout object that shows a date or a time: the moment the layout is drawn or printed
// (optionally advanced by a period) or a stored date and time, formatted by one of the
// engine's format ids. It stands on a page by itself or inside a text run as a field
// character. In calendar mode it is the older stored form of a calendar.
#pragma once

#include "decor/DateTimeDraw.h"
#include "layout/LxEmbeddedObjects.h"
#include "text/FontObj.h"

#include <vector>

class CCalendarObj;

class CDateTimeObj : public CFontObj, public LxEmbeddedDateTime {
    DECLARE_SERIAL(CDateTimeObj)
public:
    static constexpr int kModeDate = 0, kModeTime = 1, kModeCalendar = 2;
    static constexpr WORD kRecordVersion = 289;
    static constexpr UINT kCapabilities = 0x312F;

    CDateTimeObj();
    CDateTimeObj(const RECT& rect, int mode);
    // Does not delete a kept calendar: the list slot it came from gets it back.
    ~CDateTimeObj() override = default;
    CDateTimeObj(const CDateTimeObj&) = delete;
    CDateTimeObj& operator=(const CDateTimeObj&) = delete;

    void Serialize(CArchive& ar) override;
    void GetTypeName(QString& name) const override;
    UINT GetCapabilities(UINT mask) const override;
    int CopyStyle(const CLxObj* source, UINT mask) override;
    LxObjPtr Clone() override;
    void DrawTrackingFeedback(LxDC* pDC, int handle, int x, int y, int mode, RECT* out) override;
    BOOL SetRect(const RECT& rect) override;
    int Query(int code, intptr_t param, void* out) override;
    void GetText(QString& text) const override;
    int ImportLegacy(QIODevice& file, int version, QByteArrayView header) override;
    BOOL WriteProfile(BOOL flag, const QString& file, const QString& section, LxProfileCounters* counters) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;
    COLORREF SetFontInfo(const CLxFontInfo& record) override;
    virtual BOOL HasCjkText() const override;

    // What text runs ask of an embedded date and time.
    void RelayoutInRun(BOOL refit) override;
    void SetVerticalInRun(BOOL vertical) override;

    using CLxObj::CopyFrom;
    void CopyFrom(const CDateTimeObj& other);
    // Fits the frame or the text (by fixedFrame) and keeps the anchor point.
    void RecalcLayout();
    void FitFrameToText();
    void FitTextToFrame(const RECT* previous = nullptr);
    // The date text in date mode, the time text otherwise.
    QString GetDisplayText() const;
    void ApplyMultiByteFace(CLxFontInfo& font);
    QString GetProfileText(UINT exportOptions) const;
    QString GetAdditionSuffix(UINT exportOptions) const;

    // Format ids of the older archive and back, by mode.
    static int FormatToArchive(int mode, int format, int formatVersion);
    static int FormatFromArchive(int mode, int stored);
    // The fields that the date/time and calendar records share after their record version,
    // mode to the day marks, with the format as stored.
    static void AppendSheetFields(std::vector<int>& fields, const CDateTimeDraw& e, int storedFormat);
    static void ReadSheetFields(CArchive& ar, CDateTimeDraw& e);
    static int ReadArchiveField(CArchive& ar);
    // The badge's abbreviation of the addition's amount and unit.
    static QString AdditionLabel(int units, int amount);
    // The read of a layout knows the text a date or time draws: one run of it charges the
    // text budget of the operation, as every drawing lays it out.
    void ChargeDrawnText() const;

    CDateTimeDraw engine;
    // Set only between the two conversion queries around storing an older archive.
    CCalendarObj* keptCalendar = nullptr;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;

private:
    // A run of the display text in the current font, shaped without a device.
    void BuildRun(CLxString& run, const CLxFontInfo& font) const;
    void DrawBadge(LxDC* pDC) const;
    void SerializeStore(CArchive& ar);
    void SerializeLoad(CArchive& ar);
};
