// What the barcode code asks of the printer a layout prints on: whether barcodes can be made
// at all, and whether it prints fine enough for the narrowest bars.
#pragma once

class CLxDoc;

// Whether a barcode object may be made: the printer of the current layout (else the printer
// list's current printer) supports linear barcodes and a usable linear engine lies in the
// program folder. Without any printer the engine alone decides.
bool IsBarcodeEngineUsable();

// Whether the document's printer prints above 225 dots per inch; a page without a printer
// counts as such. Without a document it asks the layout the program shows; without one,
// false.
bool IsHighResolutionPrinter(const CLxDoc* document);

// The document the program shows: that of the main frame's layout pane, else the active
// layout document; null when there is none.
CLxDoc* GetShownLayoutDocument();
