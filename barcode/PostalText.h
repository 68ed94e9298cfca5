// The texts of the customer barcode: postal codes, the address number cut out of an address,
// and the characters of the ANSI code page 932 that the rules count in bytes.
#pragma once

#include <QString>
#include <QStringView>

#include <array>

// 7 for a 7-digit code ("1234567", "123-4567"), 3 for an older code of 3 or 5 digits ("123",
// "12345", "123-45"), 0 for anything else.
int PostalCodeKind(QStringView text);
// True when the text begins with a 7-digit code (a hyphen may follow the third digit) and
// goes on with letters, digits and "-" only: such data is a barcode's data as it stands.
bool IsPostalCodeData(QStringView text);
// The 7 digits that begin the text (a hyphen may follow the third), and in `length` how many
// characters they take; empty when the text does not begin so.
QString LeadingPostalCode(QStringView text, int* length = nullptr);
// The address number of what follows the town in an address: "１丁目２番３号" is "1-2-3".
QString NormalizeAddressNumber(const QString& address);

// A character of two bytes in code page 932.
bool IsDoubleByteChar(QChar ch);
// The data cut to at most 99 bytes of code page 932, never inside a double-byte character.
QString CutPostalData(const QString& data);
// The numerals of the address rules: full-width digits and kanji numerals.
bool IsPostalNumeral(QChar ch);
// The text before the run of numerals that ends at `position`; the text unchanged when no
// numeral precedes the position.
QString CutBeforeNumber(const QString& text, qsizetype position);

// The words by which a Kyoto address gives its town area as street directions.
inline constexpr std::array<QStringView, 5> kKyotoDirectionWords = {u"橋東４丁目", u"東入", u"西入", u"上る", u"下る"};
