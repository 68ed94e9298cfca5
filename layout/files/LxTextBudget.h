// The text work one operation on a layout may do. A small file can hold a long text, many
// texts, or a short field whose merged value is long, and every text is shaped and laid out
// character by character: the work follows the characters laid out, not the file. Every
// shaping of a run of text charges the innermost scope its characters and kRunCost, for what
// a run costs however short; every kind that lays out text (text objects, table cells, dates,
// art text, arranged text, a barcode's readable line) comes through it. A scope spans the
// same operations as the barcode budget's (LxSymbolBudget::Scope opens one with its own): the
// read of a layout, one record's application. Past the budget a run is not laid out, and the
// operation is refused with a message that names text.
#pragma once

#include "layout/files/LxBudgetScope.h"

#include <QString>
#include <QtGlobal>

class LxTextBudget {
public:
    // The unit is one character shaped and laid out. One text of 8 million letters (one word),
    // 20,000 texts of 176 letters and 20,000 of 11 letters in groups or table cells, and 20,000
    // arranged or art texts, which read in 3-10 s at 200-800 MB, are refused in 0.5-5 s at
    // 60-260 MB (one core of the release build at load 20), most of it reading their objects;
    // the test layouts all open.
    static constexpr qint64 kMaxCost = qint64(1) << 20;
    // What each shaping of a run counts besides its characters: the font, the item and the
    // run's arrays are made for it however short it is.
    static constexpr qint64 kRunCost = 64;

    // The budget of the scopes opened from now on, kMaxCost unless set (tests make it small);
    // answers the previous one.
    static qint64 SetBound(qint64 cost);

    // One operation on a layout: the text laid out while it lasts charges it. Scopes nest;
    // the innermost one is charged.
    class Scope : public LxBudgetScope {
    public:
        Scope();
    };

    // A run of so many characters is about to be shaped and laid out: false, once the
    // innermost scope would pass the budget, and the run must not be laid out. Outside every
    // scope it always goes ahead.
    static bool ChargeRun(qint64 characters);
    // Work in the same units, measured where it was done before (a layout taken again whole).
    static bool Charge(qint64 cost);
    // A text of so many characters has been read and is to be laid out, which charges each of
    // them at least once: false, once the innermost scope could not take them, and the text
    // must not be laid out (the operation is refused). Nothing stays charged: the layout
    // charges what it does.
    static bool Admits(qint64 characters);
    // The innermost scope has refused a run (false outside every scope).
    static bool Exceeded();
    // What the runs laid out on this thread have been charged since it started, in a scope or
    // not: the work laid out, to be measured.
    static qint64 ChargedInAll();

    // What the user is told when a layout is refused or a print stopped for its text.
    static QString Message();
};
