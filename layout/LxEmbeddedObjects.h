// What a text run asks of the objects that stand in its text as character 127 beyond the
// object contract. The date and time and symbol families implement these; text/ calls them
// without including those families.
#pragma once

#include "platform/LxTypes.h"

#include <QString>

class CLxObj;

class LxEmbeddedDateTime {
public:
    virtual ~LxEmbeddedDateTime() = default;
    // Lays its text out again (the run is about to be measured); `refit` asks it to refit its
    // frame to the text.
    virtual void RelayoutInRun(BOOL refit) = 0;
    virtual BOOL HasCjkText() const = 0;
    virtual void SetVerticalInRun(BOOL vertical) = 0;
};

class LxEmbeddedSymbol {
public:
    virtual ~LxEmbeddedSymbol() = default;
    // Refits the frame to the symbol's glyph at a font size in 1/10 point.
    virtual void FitFrameToGlyph(int size) = 0;
    // The character code and face an older (ANSI) record stores in place of the object.
    virtual WCHAR GetSymbolCode() const = 0;
    virtual QString GetSymbolFaceName() const = 0;
};

// The embedded object's kind by class, whether its family has landed or its stand-in is used.
bool IsEmbeddedDateTime(const CLxObj* obj);
bool IsEmbeddedSymbol(const CLxObj* obj);
bool IsEmbeddedTextObject(const CLxObj* obj);
