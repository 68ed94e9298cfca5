// A saved select query of an Access file, rewritten for SQLite. Bracketed names stay; "&"
// joins text as "||"; #date# literals, True and False become bound values; in Like
// patterns "*" and "?" become "%" and "_"; the query's parameters (a PARAMETERS clause, or a
// bracketed name that is no column or table) become named parameters that the caller binds.
// Text that cannot be rewritten throws DB_E_ERRORSINCOMMAND; whether SQLite takes the result
// is for the caller to try.
#pragma once

#include "platform/db/LxVariant.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class LxSqliteDatabase;

class LxAccessQuery {
public:
    struct Parameter {
        QString name;
        int adoType = 202;  // declared type; text when undeclared
        QString placeholder;
    };

    // isName answers whether a bracketed name is a column or a table of the database.
    static LxAccessQuery Translate(const QString& text, const std::function<bool(const QString&)>& isName);
    // Against the database's tables and columns; throws as well when SQLite does not
    // prepare the result.
    static LxAccessQuery Translate(const QString& text, const LxSqliteDatabase& db);

    QString sql;
    std::vector<Parameter> parameters;
    std::vector<std::pair<QString, LxVariant>> literals;  // placeholder, storage-form value
};
