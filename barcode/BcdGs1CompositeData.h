// Settings of GS1 Composite symbols (a linear part with a two-dimensional part above it), the
// counts the composite builder leaves for the extent computation, and the data check of
// composite data: the linear line, CR LF, the two-dimensional line.
#pragma once

#include "barcode/BcdRssData.h"

#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <QByteArray>

#include <functional>

class CArchive;
class CLayoutPackage;

// The barcode object's linear data preparation for one linear protocol: TRUE and the
// prepared data, or FALSE.
using BcdPrepareLinearFn = std::function<BOOL(int protocol, const QByteArray& data, QByteArray& prepared)>;

class CBcdGs1CompositeData {
public:
    void LoadProfile();
    void SaveProfile() const;
    void Serialize(CArchive& ar);
    // Writes or reads the child element "barcode:gs1compositeStyle" of the barcode's element.
    void XmlSerialize(CLayoutPackage* package, LxXmlElement parent, BOOL storing);

    // The data check of protocol 788 for `kind` 0-24. DataBar linear parts (kinds 0-13) go
    // through CheckRssData with "[FNC1]" as the byte 0xD1; the others through `prepareLinear`
    // with the linear protocol of the kind. The two-dimensional part takes the PDF417 check.
    BOOL CheckData(const QByteArray& data, QByteArray& output, BOOL check, int kind, BOOL auto01,
                   const BcdPrepareLinearFn& prepareLinear) const;

    // The larger of the linear part's and the two-dimensional part's along extent in 1/720
    // inch for `n` linear modules, with the working counts of the last build.
    int GetSymbolExtent(int n, int index, double module) const;

    int Model = 0;  // 0-13 DataBar, 14-21 EAN/UPC, 22-24 GS1-128 with CC-A, CC-B or CC-C
    int Margin = 1;
    int RemoveParenthesis = 1;
    int Auto01 = 1;
    int Length = 10;
    int LengthAuto = 1;
    int ZeroFill = 0;
    int ExpColum = 4;
    int Width = 1;
    int Char = 1;
    int Align = 1;
    int Aspect = 3;
    // Set by the composite builder: the two-dimensional width, the modules before the linear
    // part and the modules added to the two-dimensional part.
    int work[3] = {};
    // The linear and the two-dimensional part of the last build; not stored.
    CBcdRssData parts[2];
};

// The linear part is the text before the first CR, the two-dimensional part the text after
// the CR LF; TRUE only when there is a CR and neither part is empty.
BOOL SplitCompositeData(const QByteArray& data, QByteArray& linear, QByteArray& composite);
// Row height step of the two-dimensional part: 6, 8, 12 or 16 for the bar-width index 0-3;
// an index outside counts as 1.
int CompositeRowStep(int index);
