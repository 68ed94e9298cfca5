// The text work one operation on a layout may do. A small file can hold a long text, many
// texts, or a short field whose merged value is long, and every text is shaped and laid out
// character by character: the work follows the characters laid out, not the file. A text
// object is charged once in an operation, its characters and kRunCost for each run it has,
// for what a run costs however short, however often it is laid out meanwhile (a fitting's
// trials, a table's relayouts of its cells): those are bounded in number, the texts and their
// lengths are not. It is charged again only for what it grows by, runs a layout parts at its
// line ends among them. Every other shaping of a run (dates, art text, arranged text, a
// barcode's readable line, a text run shaped on its own) charges its characters and kRunCost
// each time it is shaped. A scope spans the same operations as the barcode budget's
// (LxSymbolBudget::Scope opens one with its own): the read of a layout, one record's
// application. Past the budget a run is not laid out, and the operation is refused with a
// message that names text.
#pragma once

#include "layout/files/LxBudgetScope.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class LxTextBudget {
public:
    // The unit is one character of a text laid out in the operation: a text object's once,
    // however often it is laid out, any other run's at each shaping (kRunCost and kLineCost
    // are in the same unit). Layouts just under it, read (lxdoc dump), drawn (lxdoc render)
    // and printed with one record (lxprint), one core of the release build at load 30: 101
    // texts of 10,300 letters 0.53 s / 0.55 s / 0.47 s, 99 MB; 100 texts of 600 letters in
    // cells narrower than a letter (a line a letter) 1.1 s / 1.1 s / 1.05 s, 128 MB; an A4
    // grid of 80 x 100 cells numbered 1 to 8,000 (700,000) 2.0 s / 2.3 s / 1.6 s, 104 MB, most
    // of it the table's; the same grid as the program saves it (each cell's text written
    // whole, a body of 14.1 MB), at load 15-19, 2.4 s / 2.6 s, 267 MB, most of it the
    // body's tree. One text more of either is refused in 0.4-1.1 s.
    static constexpr qint64 kMaxCost = qint64(1) << 20;
    // What each shaping of a run counts besides its characters: the font, the item and the
    // run's arrays are made for it however short it is.
    static constexpr qint64 kRunCost = 64;
    // What each run more that a layout parts a text into at its line ends counts: the piece
    // keeps the glyphs shaped for it (moved off the run, not shaped again), and is made,
    // measured and placed.
    static constexpr qint64 kLineCost = 16;

    // The budget of the scopes opened from now on, kMaxCost unless set (tests make it small);
    // answers the previous one.
    static qint64 SetBound(qint64 cost);

    // One operation on a layout: the text laid out while it lasts charges it. Scopes nest;
    // the innermost one is charged.
    class Scope : public LxBudgetScope {
    public:
        Scope();

    private:
        friend class LxTextBudget;
        quint64 m_serial;  // tells the thread's operations apart
    };

    // What a text has been charged, and in which operation. A copy of a text is a text of its
    // own: it starts charged nothing.
    class Mark {
    public:
        Mark() = default;
        Mark(const Mark& /*other*/) {}
        Mark& operator=(const Mark& /*other*/) { return *this; }

    private:
        friend class LxTextBudget;
        quint64 m_scope = 0;
        qint64 m_characters = 0;
        qint64 m_runs = 0;   // its own, like neighbours joined, when first charged
        qint64 m_lines = 0;  // the most runs more its layouts have kept
    };

    // One text laid out while it lasts (a layout, a fitting, a relayout). It charges the text
    // what `mark` does not hold yet in the innermost scope: its characters and kRunCost for
    // each run `ownRuns` counts when it is first charged (the runs its layout keeps apart: a
    // layout joins like neighbours first, so a text saved as its lines is charged as one
    // run), and kLineCost for each run more that `runs` counts (asked when it starts and when
    // it ends: the most any layout kept). The
    // runs of the text shaped meanwhile charge nothing more: a fitting's trials part a text at
    // sizes it does not keep, and they are bounded in number. A run shaped for an object
    // embedded in the text is no run of it. Outside every scope it charges nothing.
    class Text {
    public:
        Text(Mark& mark, qint64 characters, const std::function<qint64()>& ownRuns, std::function<qint64()> runs);
        ~Text();
        Text(const Text&) = delete;
        Text& operator=(const Text&) = delete;
        // False when the text was refused: it must not be laid out.
        explicit operator bool() const { return m_admitted; }

    private:
        friend class LxTextBudget;
        bool ChargeLines();

        Mark* m_mark = nullptr;  // null outside every scope
        std::function<qint64()> m_runs;
        Text* m_outer;
        bool m_admitted = true;
    };

    // While it lasts, the runs shaped belong to no text being laid out: those of an object
    // embedded in a text are charged as that object's.
    class Apart {
    public:
        Apart();
        ~Apart();
        Apart(const Apart&) = delete;
        Apart& operator=(const Apart&) = delete;

    private:
        Text* m_outer;
    };

    // A run of so many characters is about to be shaped and laid out: false, once the
    // innermost scope would pass the budget, and the run must not be laid out. A run of the
    // text being laid out (Text) was charged with it. Outside every scope it always goes ahead.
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
