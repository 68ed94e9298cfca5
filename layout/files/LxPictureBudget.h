// The picture work one operation on a layout may do, in pixels. A small file can name a huge
// picture, or one picture from many objects, each with an effect of its own: the work follows
// the pixels, not the file. Every picture taken in charges the innermost scope: its decode (once
// a read, however many objects name its part) and the image drawn from it, and every object
// with an effect the copies its effect works on and its own image. A scope spans the same
// operations as the barcode budget's (LxSymbolBudget::Scope opens one with its own): the read
// of a layout, one record's application. Past the budget a picture stays empty, and the
// operation is refused with a message that names pictures.
#pragma once

#include "layout/files/LxBudgetScope.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <utility>

class LxPictureBudget {
public:
    // The unit is one pixel decoded or worked on. It admits a photo of 48 Mpx with an effect
    // (4 x 48 Mpx: decode, its image, the effect's copy and the effect's image) and a picture of
    // 8000 x 8000 pixels (2 x 64 Mpx), and refuses two of those. Layouts at it, printed to PDF
    // with one record (lxprint), one core of the release build at load 3-5: that photo with
    // Photo Enhance 2.0 s, 342 MB; PNG pictures of 64 and 32 Mpx 1.7 s, 325 MB. Two PNG
    // pictures of 64 Mpx are refused in 0.7 s, the second never decoded.
    static constexpr qint64 kMaxPixels = qint64(192) << 20;

    // One operation on a layout: the pictures taken in while it lasts charge it. Scopes nest;
    // the innermost one is charged.
    class Scope : public LxBudgetScope {
    public:
        Scope();

        // The first picture refused for its format, not its pixels (empty when none was).
        const QString& Unusable() const { return m_unusable; }

    private:
        friend class LxPictureBudget;
        QString m_unusable;
        // What was made of stored picture bytes, by what made it and the bytes.
        QHash<std::pair<QByteArray, QByteArray>, QList<QByteArray>> m_made;
    };

    // So many pixels are about to be decoded or worked on: false, once the innermost scope
    // would pass the budget, and the work must not be done. Outside every scope it always goes
    // ahead.
    static bool Charge(qint64 pixels);
    // Gives back what an estimate charged beyond the work done.
    static void GiveBack(qint64 pixels);
    // A picture too large to hold is refused as one past the budget, so that the operation is
    // refused with the budget's message and never shows it as nothing.
    static void Refuse();
    // A picture in a format no reader here takes (a vector document, say) is refused with the
    // operation, and the user is told which one it is: it is never shown as nothing.
    static void RefuseUnusable(const QString& picture);
    // The innermost scope has refused a picture (false outside every scope).
    static bool Exceeded();

    // Each object of an older layout stores its own picture, so that identical pictures are
    // told by their bytes: what the step `how` made of `stored` earlier in the innermost scope
    // is found (hash, then the bytes compared), and made, decoded and charged once. Outside
    // every scope nothing is kept.
    static bool FindMade(const QByteArray& how, const QByteArray& stored, QList<QByteArray>& made);
    static void KeepMade(const QByteArray& how, const QByteArray& stored, const QList<QByteArray>& made);

    // What the user is told when a layout is refused or a print stopped for its pictures: for
    // their pixels, or for the format of the one named.
    static QString Message(const QString& unusable = QString());
};
