// The barcode work one operation on a layout may do. The work follows the symbols' size, not
// their data: a symbol is encoded, then drawn module by module on every label, and a file may
// force a symbol far larger than its data (a QR Code version, Aztec layers, PDF417 rows and
// columns, a series). So every build of a barcode charges the innermost scope where it is
// built: its object, and every symbol its encoder makes (an estimate from the forced size or
// the data before encoding, the rest once the symbol's size is known). Copies, linked children
// and the members of groups, tables and every sheet count, and so does every build of one
// object (at the read, at a link update, at a record). A scope spans one whole operation: the
// read of a layout in any format with its link updates, or one record's application. A build
// past the budget is refused before anything of it is drawn, and the operation with it.
#pragma once

#include <QString>
#include <QtGlobal>

class LxSymbolBudget {
public:
    // The unit is one module of a symbol as drawn. Layouts just under the budget, read (lxdoc
    // dump) and printed to PDF with one record (lxprint), one core of the release build on a
    // busy machine (load 20 on 8 cores): 65 QR Codes of version 40 0.95 s / 0.83 s; 89 Aztec
    // Codes of 32 layers 1.06 s / 1.05 s; 39 PDF417s of 30 x 30 0.65 s / 0.53 s; 270 series
    // of 16 QR Codes 1.5 s / 2.6 s; 200 series of 16 Data Matrix 0.6 s / 1.1 s; 20 series of
    // 26 Aztec Codes 0.6 s / 0.65 s; at most 112 MB. Layouts far over it are refused in
    // 1.2-2.5 s, most of it reading their thousands of objects.
    static constexpr qint64 kMaxCost = qint64(2) << 20;
    // What each build of a barcode counts besides its modules: the object is made, built and
    // drawn however small its symbol. A layout holds at most 4,096 barcodes: 4,096 Code 128
    // barcodes read in 2.7 s and print in 2.5 s, 112 MB, in the conditions above.
    static constexpr qint64 kObjectCost = 1 << 9;
    // A MaxiCode hexagon is a polygon of its own where the other symbols fill runs of modules:
    // 248 MaxiCodes counted at 8 modules a hexagon took 4.1 s to print; at 20, 103 MaxiCodes
    // print in 1.2 s and 12 series of 8 in 1.1 s, 70 MB.
    static constexpr qint64 kHexagonCost = 20;

    // What made an operation pass the budget.
    enum Excess { NotExceeded = 0, TooManyBarcodes, TooLarge };

    // One operation on a layout: the barcodes built while it lasts charge it. Scopes nest; the
    // innermost one is charged.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        // A build was refused: the operation passed the budget.
        bool Exceeded() const { return m_excess != NotExceeded; }
        Excess Refusal() const { return m_excess; }
        qint64 Charged() const { return m_charged; }

    private:
        friend class LxSymbolBudget;
        bool Take(qint64 cost, bool object);

        Scope* m_outer;
        qint64 m_charged = 0;
        qint64 m_objects = 0;
        Excess m_excess = NotExceeded;
    };

    // A barcode is about to be built: false, once the scope would pass the budget, and the
    // barcode must stay unbuilt. Outside every scope a build always goes ahead.
    static bool ChargeObject();
    // An encoder is about to make so many modules at least, or has made so many more (fewer,
    // when negative) than it said: false as above, and the symbol must not be used.
    static bool Charge(qint64 modules);
    // The innermost scope has refused a build (false outside every scope).
    static bool Exceeded();

    // What the user is told when a layout is refused or a print stopped for it.
    static QString Message(Excess excess);
};
