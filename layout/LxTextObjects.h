// What the layout view asks of text-bearing objects beyond the object contract. The text
// family implements these; layout/ calls them without including that family.
#pragma once

class LxDC;

// Every text-bearing object: the frame it shows while selected.
class LxTextBearing {
public:
    virtual ~LxTextBearing() = default;
    // Draws the object's tracker (a one-pixel frame) into a context mapped for the view.
    virtual void DrawTracker(LxDC* pDC) = 0;
};

// A text object whose characters can be edited in place.
class LxEditableText {
public:
    virtual ~LxEditableText() = default;
    virtual void SelectAllText() = 0;
    // The selected character range, start and end.
    virtual void GetTextSelection(int& start, int& end) const = 0;
};
