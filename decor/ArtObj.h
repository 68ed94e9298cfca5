// Art text, the older decorative-text object: a short text whose characters sit in a band of
// one of six shapes. It is kept so that older layouts that hold it can be read; whenever an
// object list is read from or written to the archive form, it replaces itself with arranged
// text (query 37).
#pragma once

#include "text/FontObj.h"

#include <QString>

class QIODevice;
class CLxObjList;

class CArtObj : public CFontObj {
    DECLARE_SERIAL(CArtObj)
public:
    enum Shape : int { StraightBand = 0, BentBand = 1, Circle = 2, Rectangle = 3, ArchBand = 4, WaveBand = 5 };
    static constexpr int kHandleValues = 6;
    static constexpr int kFirstShapeHandle = 9;
    static constexpr int kMaxLaidOut = 100;

    CArtObj();
    explicit CArtObj(const RECT& rect);

    void Serialize(CArchive& ar) override;
    POINT GetHandlePoint(int handle, int mode) const override;
    int GetHandleCount(int mode) const override;
    BOOL MoveHandleTo(int handle, int x, int y, int mode) override;
    void GetTypeName(QString& name) const override;
    UINT GetCapabilities(UINT mask) const override;
    int CopyStyle(const CLxObj* source, UINT mask) override;
    int LoadStyleFromPanel(UINT mask, int selector = 0, CLxPanel* panel = nullptr) override;
    LxObjPtr Clone() override;
    BOOL Offset(int dx, int dy) override;
    BOOL SetRect(const RECT& rect) override;
    int EditProperties() override;
    BOOL Rotate(int angle) override;
    int Query(int code, intptr_t param, void* out) override;
    void GetText(QString& out) const override;
    void SetText(const QString& value, int flag) override;
    int SetMergeField(LxMergeField* field, UINT mask) override;

    // Holds the handle values of the shape to their limits; `moved` is the handle (9-14) whose
    // value was just set, 0 for none.
    void LimitHandleValues(int moved);

    uint8_t shape = StraightBand;
    int32_t orientation = 0;
    int32_t spacing = 0;
    int32_t reverseOrder = 0;
    int32_t fitToGuide = 0;
    int32_t naturalProportion = 0;
    int32_t showGuide = 0;
    QString text;
    int32_t handleValues[kHandleValues] = {0, 0, 0, 0, 0, 0};
    int32_t charCount = 0;
    uint32_t layoutState = 3;

private:
    void InitArt();
};

// Reads the art-text entries of a type-10 record of the oldest layouts. The class refuses such
// records, so nothing reaches the list; answers 0.
int ImportLegacyArtObjects(QIODevice& file, int version, QByteArrayView data, CLxObjList& list, CLxDoc* doc);
