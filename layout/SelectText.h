// The text selection of a layout view: the text object being edited in place (null when
// none) and its selected character range, as a record of five words.
#pragma once

class CLxObj;

struct CSelectText {
    CLxObj* textObj = nullptr;
    int reserved1 = 0;
    int start = 0;
    int end = 0;
    int reserved2 = 0;
};
