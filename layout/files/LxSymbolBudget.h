// The barcode work one operation on a layout may do. The work follows the symbols' size, not
// their data: a symbol is encoded, then drawn module by module on every label, and a file may
// force a symbol far larger than its data (a QR Code version, Aztec layers, PDF417 rows and
// columns, a series, a long linear symbol). So every build of a barcode charges the innermost
// scope where it is built: the object (kObjectCost), and each symbol it makes by its modules,
// a two-dimensional, GS1 DataBar or GS1 Composite symbol's width by its rows (a MaxiCode's
// places at kHexagonCost each), a linear symbol's run, a customer barcode's bars, and each
// character of the human-readable text that a linear, DataBar or Composite symbol shows
// (kGlyphCost). An encoder charges what a request makes at least before it encodes, and the
// rest once the size is known; a request the same build has charged is not charged again,
// but one kept from another object or another build is, as it is drawn again. Copies, linked
// children and the members of groups, tables and every sheet count, and so does every build
// of one object (at the read, at a link update, at a record). A scope spans one whole
// operation: the read of a layout in any format with its link updates, or one record's
// application. A build past the budget is refused before anything of it is drawn, and the
// operation with it.
#pragma once

#include "layout/files/LxBudgetScope.h"
#include "layout/files/LxPictureBudget.h"
#include "layout/files/LxTextBudget.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <utility>

class LxSymbolBudget {
public:
    // The unit is one module of a symbol as drawn (of a linear symbol, one module of its run
    // at the built bar width). Layouts just under the budget, read (lxdoc dump) and printed to
    // PDF with one record (lxprint), one core of the release build on a busy machine (load 20
    // on 8 cores): 65 QR Codes of version 40 0.95 s / 0.83 s; 89 Aztec Codes of 32 layers
    // 1.06 s / 1.05 s; 270 series of 16 QR Codes 1.5 s / 2.6 s; 200 series of 16 Data Matrix
    // 0.6 s / 1.1 s; 20 series of 26 Aztec Codes 0.6 s / 0.65 s; at most 112 MB. At load 9,
    // with each symbol charged once a build: 117 PDF417s of 30 x 30 0.35 s / 0.63 s; 65 QR
    // Codes of version 40 fitted to the label 0.65 s / 1.21 s, 4 fitted series of 16 of them
    // 0.66 s / 1.06 s. Layouts far over it are refused in 1.0-2.5 s, most of it reading
    // their thousands of objects.
    static constexpr qint64 kMaxCost = qint64(2) << 20;
    // What each build of a barcode counts besides its modules: the object is made, built and
    // drawn however small its symbol. A layout holds at most 4,096 barcodes: 4,096 Code 128
    // barcodes read in 2.7 s and print in 2.5 s, 112 MB, in the conditions above; 2,529 Code
    // 128 of 5 digits, each charged its modules and text too, 1.00 s / 1.10 s at load 9.
    static constexpr qint64 kObjectCost = 1 << 9;
    // A MaxiCode hexagon is a polygon of its own where the other symbols fill runs of modules:
    // 248 MaxiCodes counted at 8 modules a hexagon took 4.1 s to print; at 20, 103 MaxiCodes
    // print in 1.2 s and 12 series of 8 in 1.1 s, 70 MB.
    static constexpr qint64 kHexagonCost = 20;
    // A character of a linear symbol's human-readable text is shaped and filled at every
    // drawing: at 16 modules, long symbols with their text and without it take alike. Layouts
    // just under the budget, as above at load 9 (each symbol's text shown unless said): 475
    // Interleaved 2 of 5 of 90 digits 0.43 s / 0.53 s, 706 without text 0.45 s / 0.74 s; 589
    // Code 128 of 60 letters 0.53 s / 0.90 s, 807 without text 0.60 s / 1.13 s; 464 Code 128
    // of 120 digits 0.65 s / 0.77 s; 346 Code 39 of 85 characters 0.34 s / 0.60 s; 592
    // Codabar of 58 0.46 s / 0.71 s; 2,086 EAN-13 0.75 s / 0.92 s; 3,302 POSTNET 1.13 s /
    // 1.41 s; 3,622 customer barcodes 1.31 s / 1.47 s; 2,340 GS1 DataBar 0.89 s / 1.11 s;
    // 1,338 GS1 DataBar Expanded of 42 characters 0.73 s / 0.95 s; 1,487 GS1 Composites of
    // CC-A 1.06 s / 1.35 s; at most 110 MB. 4,096 Interleaved 2 of 5 of 500 digits (90
    // encoded), which printed in 3.1 s (6.4 s with different data), and 4,096 Code 128 of 200
    // letters, 7.0 s, are refused in 1.0-1.2 s. A printer or PDF takes the text as text: as
    // outlines, which each symbol wrote anew, the largest layouts of each kind that the budget
    // admits printed in 1.3-2.2 s, most of it compressing them, or passed the page's drawing
    // bound. As text, read / printed at load 10: 2,093 Code 128 0.30 s / 0.36 s; 2,185 Code
    // 39 0.31 s / 0.40 s, 443 of the longest data 0.22 s / 0.50 s; 2,392 Interleaved 2 of 5
    // 0.41 s / 0.51 s, 569 of the longest data 0.31 s / 0.43 s; 2,737 Codabar 0.37 s /
    // 0.42 s; 2,300 EAN-13 0.44 s / 0.59 s; 2,323 GS1 DataBar 0.37 s / 0.47 s; 1,329 GS1
    // Composites 0.35 s / 0.71 s; at most 78 MB.
    static constexpr qint64 kGlyphCost = 16;

    // The budget of the scopes opened from now on, kMaxCost unless set (tests make it small);
    // answers the previous one.
    static qint64 SetBound(qint64 cost);

    // What made an operation pass the budget.
    enum Excess { NotExceeded = 0, TooManyBarcodes, TooLarge, PicturesTooLarge, TextTooLong };

    // A refused operation: what was too much and how many barcodes like those it built, each
    // charged the mean of its builds up to the refusal, one layout holds; for its pictures, the
    // one refused for its format, when that was why.
    struct Refused {
        Refused(Excess why = NotExceeded, qint64 most = 0, QString unusable = QString())
            : excess(why), barcodes(most), picture(std::move(unusable))
        {
        }
        explicit operator bool() const { return excess != NotExceeded; }
        Excess excess;
        qint64 barcodes;
        QString picture;
    };

    // One operation on a layout: the barcodes built while it lasts charge it. Scopes nest; the
    // innermost one is charged.
    class Scope : public LxBudgetScope {
    public:
        Scope();

        // What the operation passed first: its barcodes, else its pictures, else its text.
        Refused Refusal() const;

    private:
        friend class LxSymbolBudget;
        bool Take(qint64 cost, bool object);

        qint64 m_objects = 0;
        Refused m_refused;
        // The pictures and the text of the same operation, bounded on their own.
        LxPictureBudget::Scope m_pictures;
        LxTextBudget::Scope m_text;
    };

    // One build of one barcode object: the symbols it has charged. Its encoders may ask for a
    // symbol again (a series search takes its trial symbols whole, a builder checks the
    // first and the last before it takes them all), which draws nothing more. Builds nest, as
    // a build updates its linked children, each a build of its own; the innermost one holds.
    class Build {
    public:
        Build();
        ~Build();
        Build(const Build&) = delete;
        Build& operator=(const Build&) = delete;

    private:
        friend class LxSymbolBudget;
        Build* m_outer;
        QSet<QByteArray> m_charged;
    };

    // A barcode is about to be built: false, once the scope would pass the budget, and the
    // barcode must stay unbuilt. Outside every scope a build always goes ahead.
    static bool ChargeObject();
    // A symbol of so many modules is to be drawn, or an encoder has made so many more (fewer,
    // when negative) than it said: false as above, and the symbol must not be used.
    static bool Charge(qint64 modules);
    // The symbol that `request` names (every input of the encoder, byte for byte) is found or
    // made by `make`, which answers its modules, or nothing when it made none: `least` is
    // charged before, the rest after, and nothing when the current build has charged the
    // request already. False as above, and the symbol must not be used.
    static bool ChargeSymbol(const QByteArray& request, qint64 least,
                             const std::function<std::optional<qint64>()>& make);
    // The innermost scope has refused a build (false outside every scope).
    static bool Exceeded();
    // The innermost operation was refused, for its barcodes, its pictures or its text (false
    // outside every scope): a read or a record's application goes no further.
    static bool OperationRefused();

    // What the user is told when a layout is refused or a print stopped for it.
    static QString Message(const Refused& refused);
};
