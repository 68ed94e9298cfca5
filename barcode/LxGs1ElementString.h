// GS1 element strings as users type them into GS1 barcodes: application identifiers in
// parentheses ("(01)09501101530003(10)AB12") or raw ("010950110153000310AB12"), turned into the
// bracketed form the symbol encoders take ("[01]09501101530003[10]AB12").
//
// Raw strings are split by the predefined-length table of the GS1 General Specifications and
// by FNC1 marks, which end fields of variable length: the byte 0xD1 in linear data, "@1" in
// two-dimensional data. Used by the linear engine and by the two-dimensional layer.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

class LxGs1ElementString {
public:
    enum FncMark { linearMark, twoDimensionalMark };

    // False when the data is no element string; FaultPosition then gives the byte where it
    // went wrong.
    bool Parse(QByteArrayView data, FncMark mark);
    // The bracketed form of the last successful parse; empty after a refusal.
    const QByteArray& Bracketed() const { return m_bracketed; }
    // Index of the offending byte (the data's length when it ended too early); -1 after success.
    qsizetype FaultPosition() const { return m_fault; }

    // Digits of the application identifier that starts with these two digits; 0 for none.
    static int IdentifierLength(int prefix);
    // Data length fixed by the predefined-length table for the two-digit prefix; 0 when the
    // field ends with an FNC1 mark or the data.
    static int PredefinedDataLength(int prefix);
    // False when an element of the bracketed form carries a wrong GS1 check digit (SSCC, GTIN,
    // GLN and the identifiers that begin with one); elements too short to hold it are left to
    // the encoder.
    static bool CheckDigitsAgree(QByteArrayView bracketed);

private:
    bool Fail(qsizetype position);
    qsizetype MarkLength(qsizetype position) const;
    bool ReadIdentifier(bool parenthesised, int& prefix);
    bool ReadData(bool parenthesised, int prefix);

    QByteArrayView m_data;
    FncMark m_mark = linearMark;
    qsizetype m_pos = 0;
    QByteArray m_bracketed;
    qsizetype m_fault = -1;
};
