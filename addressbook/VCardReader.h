// Reads the contacts of a vCard file (versions 2.1, 3.0 and 4.0) into the 52 contact
// properties of the contact reader: lines ending in LF, CR LF or CR CR LF, folded lines,
// quoted-printable values in any CHARSET, backslash escapes, TYPE lists and PREF. A value
// without a CHARSET is read in the file's encoding: UTF-8, unless the file's non-ASCII text is
// mostly not UTF-8, when it is the ANSI code page; a byte the encoding cannot read becomes
// U+FFFD alone. A file in UTF-16, with a byte order mark or without, is read as the same text
// in UTF-8. A card of KIND group (or X-ADDRESSBOOKSERVER-KIND group) is passed over and the
// cards after it are read. Every length and count is bounded.
//
// An ADR without any TYPE is a work address in 2.1 and 3.0 (and in a card without VERSION): it
// is the business address when the card has none typed WORK, and the other address as well.
#pragma once

#include "addressbook/ImportMessage.h"

#include <QByteArrayView>

#include <cstddef>

class CContactValueTable;

class CVCardReader {
public:
    enum class Result { Ok, BadFormat, TooLarge };

    static constexpr qsizetype kMaxFileBytes = qsizetype(64) << 20;
    static constexpr qsizetype kMaxLineBytes = qsizetype(8) << 20;  // one unfolded line
    static constexpr qsizetype kMaxValueChars = qsizetype(64) << 10;
    static constexpr size_t kMaxContacts = 1000000;

    // Appends the cards of the file's bytes to `out`. On BadFormat ErrorLine() names the
    // line (from 1) where the fault lies, on TooLarge PassedBound() the bound the file passed
    // and where; `out` then holds the cards before it.
    Result Read(QByteArrayView bytes, CContactValueTable& out);
    int ErrorLine() const { return m_errorLine; }
    const CImportMessage::Bound& PassedBound() const { return m_bound; }

private:
    int m_errorLine = 0;
    CImportMessage::Bound m_bound;
};
