// Before a print: the label a layout was made for against the media the printer holds. A
// layout printed on other media comes out refitted, stretched or cut, so the user is asked
// first, in words that name both ("62 x 29 mm labels", "58 mm round labels", "12 mm tape").
#pragma once

#include "platform/LxTypes.h"

#include <QString>

class CLayoutSheet;
class CLXPrinter;
class CLxDoc;
struct _TAPELIST;

class LxMediaCheck {
public:
    enum class Kind { Unknown, Labels, RoundLabels, Tape };
    // A media in whole millimetres: width and length of labels, the diameter of round ones,
    // the width of continuous tape.
    struct Media {
        Kind kind = Kind::Unknown;
        int width = 0;
        int length = 0;
        // The printer was asked but its answer gave no media: this is what the printer's
        // description and queue say instead.
        bool described = false;
    };

    static Media OfTape(const _TAPELIST& tape);
    // The media of a reported code (width << 16 | length, millimetres): labels, or tape when
    // the length is 0.
    static Media OfCode(DWORD code);
    // The tape the sheet chose from its printer's list, else its label rectangle.
    static Media OfSheet(const CLayoutSheet& sheet);
    static Media OfSheet(CLxDoc& doc);
    // What the printer holds for a layout made for `wanted`: what it reports as loaded when
    // its status can be asked (also media its model does not list); otherwise `wanted` when
    // the printer lists such media (the layout's media goes to it with the layout), else its
    // current media setting, marked as described when the printer was asked and its answer
    // gave no media.
    static Media OfPrinter(CLXPrinter& printer, const Media& wanted);

    // Unknown media never differ; labels turned a quarter are the same labels.
    static bool Differ(const Media& layout, const Media& loaded);
    // "62 x 29 mm labels" and the like, from the resource library.
    static QString Describe(const Media& media);
    // Asks the question, Cancel the default, when the document's sheet and the loaded media
    // differ; TRUE when they agree or the user chose to print anyway.
    static BOOL Confirm(CLxDoc& doc, const Media& loaded);
};
