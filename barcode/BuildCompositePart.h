// The encoding of a GS1 Composite symbol for the composite builder: the linear part, the
// two-dimensional part and the separator in the layout of LxCode2D's composite output.
#pragma once

#include <QByteArray>
#include <QString>

// `kind` 0-24 (CC-A, CC-B or CC-C over a DataBar, EAN/UPC or GS1-128 linear part), `segments`
// the segments per row of expanded stacked DataBar (2-20; other values leave the default).
// In the texts "[FNC1]" is the GS1 function character. False, with `modules` empty, when zint
// refuses the data or the output lacks the two-dimensional part's sizes; `text` (when given)
// gets the human-readable text on success, `offset` (when given) the two-dimensional part's
// first column less the linear part's. On failure `error` (when given) gets the reason and
// `wrongCheckDigit` (when given) whether a GS1 element carries a wrong check digit.
bool BuildCompositePart(const QByteArray& linear, const QByteArray& composite, int kind, int segments,
                        QByteArray& modules, QString* text, int* offset = nullptr, QString* error = nullptr,
                        bool* wrongCheckDigit = nullptr);
