// How values of each ADO data type live in SQLite. The declared column type names the ADO
// type; values are stored as: text, integers (Boolean -1/0, currency in ten-thousandths),
// doubles (dates as OLE day numbers) and blobs. Reading converts back to the variant of the
// type; writing converts the caller's variant to the column's storage or refuses it.
#pragma once

#include "platform/db/LxVariant.h"

#include <QString>

struct sqlite3_stmt;
struct sqlite3_value;

// ADO DataTypeEnum values the layer uses.
enum : int {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBoolean = 11,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adNumeric = 131,
    adBinary = 128,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adLongVarBinary = 205,
};

class LxColumnType {
public:
    // The ADO type of a declared column type ("VARWCHAR(50)", "CURRENCY"); 202 when none.
    static int FromDeclared(const QString& declared);
    // The declared type that stands for an ADO type when a table is created.
    static QString Declared(int adoType);
    static int32_t DefinedSize(int adoType, const QString& declared);
    static bool IsText(int adoType) { return adoType == adVarWChar || adoType == adLongVarWChar; }

    // The variant of a stored value; a stored value that the type cannot read comes back as
    // it is stored (text or bytes), never as a wrong number.
    static LxVariant Read(sqlite3_value* stored, int adoType);
    static LxVariant ReadColumn(sqlite3_stmt* statement, int column, int adoType);
    // The storage form of a value for a column of the type (VT_NULL, VT_I8, VT_R8, VT_BSTR or
    // bytes). Throws LxDbError with the given code when the value does not convert, and
    // DISP_E_OVERFLOW when it does not fit.
    static LxVariant ToStorage(const LxVariant& value, int adoType, int32_t mismatchCode);
    // The variant of the type for a storage-form value.
    static LxVariant FromStorage(const LxVariant& storage, int adoType);
    // Binds a storage-form value; returns the SQLite result code.
    static int Bind(sqlite3_stmt* statement, int index, const LxVariant& storage);

    // Text read the way the variant conversion reads it in the user's locale, with the C
    // form as fall-back; dates also as M/d/yyyy and yyyy-MM-dd with an optional time.
    static bool ParseDouble(const QString& text, double& out);
    static bool ParseDate(const QString& text, double& oleDays);
};
