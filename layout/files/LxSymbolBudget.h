// The barcode work one layout may ask for. Every symbol a layout holds is built when the layout
// is read and again when a record is applied, and drawn on every label; the work grows with
// the symbol's data, and sharing a built symbol saves the building but not the drawing. So a
// layout's barcodes may hold so many bytes of data together, each object counting, copies and
// the members of groups, table cells and every sheet among them. A package is measured before
// any of its objects is read; the older formats and each record's application charge every
// barcode before it is built, and no barcode past the budget is built.
#pragma once

#include "platform/LxXmlElement.h"

#include <QString>
#include <QtGlobal>

class LxSymbolBudget {
public:
    // The costliest data per byte is a QR Code of level H in byte mode: 1,200 letters make a
    // version-39 symbol of 173 x 173 modules. 54 of them (64,800 bytes) on a 62 x 100 mm
    // label, all different, open in 0.7 s and print in 1.2 s and 57 MB on one core of the
    // release build; all the same, 0.4 s and 0.9 s. 500 different ones took 8 s to print.
    static constexpr qint64 kMaxBytes = qint64(64) << 10;
    // What a barcode counts at least, however little data it holds: its object is made, built
    // and drawn all the same. 19,990 QR Codes of a few letters each, about as many as a package
    // may hold, took 3.5 s to open and 7.5 s and 300 MB to print; counting each for 32 bytes
    // lets a layout hold at most 2,048 barcodes.
    static constexpr qint64 kMinObjectBytes = 32;

    // The bytes of symbol data that one element of a package holds itself (its children are
    // measured on their own), -1 for an element that is no barcode. The barcode family
    // installs it; without one a package holds no symbol data.
    using ElementMeasure = qint64 (*)(LxXmlElement element);
    static void SetElementMeasure(ElementMeasure measure);
    // Whether the symbol data of the element and everything below it lies within the budget;
    // the walk stops at the element that passes it.
    static bool PackageFits(LxXmlElement root);

    // One read of a layout, or one record's application: the barcodes built while it lasts
    // charge it. Scopes nest; the innermost one is charged.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        // A barcode was refused: the layout is over the budget.
        bool Exceeded() const { return m_exceeded; }
        qint64 Charged() const { return m_charged; }

    private:
        friend class LxSymbolBudget;
        Scope* m_outer;
        qint64 m_charged = 0;
        bool m_exceeded = false;
    };

    // Charges the current scope with the data of a barcode about to be built (at least
    // kMinObjectBytes): false, once the scope's total would pass the budget, and the barcode
    // must stay unbuilt. Outside every scope a build always goes ahead.
    static bool Charge(qint64 bytes);

    // What the user is told when a layout is refused or a print stopped for it.
    static QString Message();
};
