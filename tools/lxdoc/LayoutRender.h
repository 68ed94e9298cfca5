// Draws one page of a layout document into a PNG file through the document's page drawing,
// as the layout view shows it or (print) as the printer gets it.
#pragma once

#include <QString>

class CLxDoc;

class LayoutRender {
public:
    struct Options {
        int page = 1;      // 1-based
        int dpi = 96;
        bool print = false;
    };
    // False with the reason in *error when the page does not exist or the file cannot be
    // written, or when the page's drawing stopped past its bound (the file then holds the
    // page as far as it was drawn).
    static bool Render(CLxDoc& doc, const Options& options, const QString& path, QString* error);
};
