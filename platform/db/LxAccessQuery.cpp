/*
 * Rewrites the text of an Access select query into SQL for SQLite, in one pass from left to right.
 * The text goes in through one of two Translate overloads: the first does the rewriting and asks a
 * callback which bracketed names exist, the second builds that callback from the database's
 * schema, calls the first, then has SQLite prepare the result. Quoted text is copied into the SQL,
 * while dates and truth values are collected as values next to it, so the SQL runs correctly only
 * after the caller has bound both literals and parameters. Whatever cannot be rewritten leaves
 * through Refuse as an exception.
 */
#include "platform/db/LxAccessQuery.h"

#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxSqliteDatabase.h"
#include "platform/db/LxSqliteStatement.h"

#include <QSet>

#include <sqlite3.h>

namespace {

[[noreturn]] void Refuse(const QString& why)
{
    throw LxDbError(DB_E_ERRORSINCOMMAND, QStringLiteral("Syntax error in query. %1").arg(why));
}

// Cuts the declaration at its first parenthesis and compares what is left in upper case, so " Text
// (50)" is looked up as "TEXT". A type not listed here, as in that example, counts as text.
int TypeOf(const QString& declared)
{
    const QString t = declared.trimmed().section(QLatin1Char('('), 0, 0).trimmed().toUpper();
    if (t == u"LONG" || t == u"INT" || t == u"INTEGER4" || t == u"COUNTER")
        return adInteger;
    if (t == u"SHORT" || t == u"INTEGER" || t == u"SMALLINT" || t == u"INTEGER2")
        return adSmallInt;
    if (t == u"BYTE" || t == u"INTEGER1")
        return adUnsignedTinyInt;
    if (t == u"SINGLE" || t == u"REAL" || t == u"IEEESINGLE" || t == u"FLOAT4")
        return adSingle;
    if (t == u"DOUBLE" || t == u"FLOAT" || t == u"IEEEDOUBLE" || t == u"NUMBER" || t == u"FLOAT8")
        return adDouble;
    if (t == u"CURRENCY" || t == u"MONEY")
        return adCurrency;
    if (t == u"DATETIME" || t == u"DATE" || t == u"TIME")
        return adDate;
    if (t == u"BIT" || t == u"YESNO" || t == u"LOGICAL" || t == u"LOGICAL1" || t == u"BOOLEAN")
        return adBoolean;
    return adVarWChar;
}

// The text of a quoted literal starting at i (a quote character); i ends after it.
QString QuotedText(const QString& text, qsizetype& i)
{
    // The caller must have i on the opening quote. That same character has to close the literal,
    // so the other kind of quote inside is plain text.
    const QChar quote = text[i];
    QString out;
    for (++i; i < text.size(); ++i) {
        if (text[i] == quote) {
            // Two quotes in a row stand for one: 'it''s' gives it's. Skipping the second one here
            // keeps it from being taken for the closing quote.
            if (i + 1 < text.size() && text[i + 1] == quote) {
                out += quote;
                ++i;
                continue;
            }
            ++i;
            return out;
        }
        out += text[i];
    }
    Refuse(QStringLiteral("A quotation mark is never closed."));
}

// Puts the text in single quotes whichever quotes the query used, because SQLite takes double
// quotes for names first. "O'Brien" comes out as 'O''Brien'.
QString SqlString(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

// Each branch of the main loop moves i past what it has read and appends the rewritten piece to
// q.sql. With T and a known to isName, SELECT * FROM [T] WHERE [a] Like 'x*' & [Who] becomes
// SELECT * FROM [T] WHERE [a] Like 'x%' || :p1, with Who as the one parameter.
LxAccessQuery LxAccessQuery::Translate(const QString& text, const std::function<bool(const QString&)>& isName)
{
    LxAccessQuery q;
    qsizetype i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && text[i].isSpace())
            ++i;
    };
    // Returns the placeholder for a name, adding the parameter at its first use. A repeated name,
    // in whatever case, gets the same placeholder and keeps the type it was first given, so the
    // caller binds it once.
    auto parameter = [&](const QString& name, int type) -> QString {
        for (const Parameter& p : q.parameters) {
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                return p.placeholder;
        }
        q.parameters.push_back({name, type, QStringLiteral(":p%1").arg(q.parameters.size() + 1)});
        return q.parameters.back().placeholder;
    };
    // Looks a name up without adding it; an empty string means that no such parameter is listed.
    auto declared = [&](const QString& name) -> QString {
        for (const Parameter& p : q.parameters) {
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                return p.placeholder;
        }
        return QString();
    };
    // Unlike parameters, literals are not merged: two uses of True become :l1 and :l2, each with
    // its own value.
    auto literal = [&](const LxVariant& storage) {
        const QString placeholder = QStringLiteral(":l%1").arg(q.literals.size() + 1);
        q.literals.emplace_back(placeholder, storage);
        return placeholder;
    };

    // PARAMETERS name type, ...; declares the parameters in their order.
    skipSpace();
    if (text.mid(i, 10).compare(QLatin1String("PARAMETERS"), Qt::CaseInsensitive) == 0 &&
        (i + 10 >= text.size() || !IsWordChar(text[i + 10]))) {
        const qsizetype end = text.indexOf(QLatin1Char(';'), i);
        if (end < 0)
            Refuse(QStringLiteral("The PARAMETERS clause has no end."));
        const QString clause = text.mid(i + 10, end - i - 10);
        qsizetype k = 0;
        while (k < clause.size()) {
            while (k < clause.size() && (clause[k].isSpace() || clause[k] == QLatin1Char(',')))
                ++k;
            if (k >= clause.size())
                break;
            QString name;
            if (clause[k] == QLatin1Char('[')) {
                const qsizetype close = clause.indexOf(QLatin1Char(']'), k);
                if (close < 0)
                    Refuse(QStringLiteral("A bracket is never closed."));
                name = clause.mid(k + 1, close - k - 1);
                k = close + 1;
            } else {
                const qsizetype start = k;
                while (k < clause.size() && IsWordChar(clause[k]))
                    ++k;
                name = clause.mid(start, k - start);
            }
            // The search starts behind the name, so a comma inside brackets does not split it:
            // "[From, To] DateTime, n Long" gives the names "From, To" and "n".
            const qsizetype comma = clause.indexOf(QLatin1Char(','), k);
            const QString type = clause.mid(k, comma < 0 ? -1 : comma - k);
            if (name.isEmpty() || type.trimmed().isEmpty())
                Refuse(QStringLiteral("A parameter has no name or type."));
            parameter(name, TypeOf(type));
            k = comma < 0 ? clause.size() : comma + 1;
        }
        i = end + 1;
    }

    // Inside the right-hand side of a Like: its text literals are patterns.
    bool likePattern = false;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString value = QuotedText(text, i);
            // 'b?t*' becomes 'b_t%' after Like; elsewhere the same text keeps its characters.
            if (likePattern)
                value.replace(QLatin1Char('*'), QLatin1Char('%')).replace(QLatin1Char('?'), QLatin1Char('_'));
            q.sql += SqlString(value);
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = text.indexOf(QLatin1Char(']'), i);
            if (close < 0)
                Refuse(QStringLiteral("A bracket is never closed."));
            const QString name = text.mid(i + 1, close - i - 1);
            i = close + 1;
            // A name after a dot is a column of the table before it; one of those is never a
            // parameter.
            const bool qualified = !q.sql.isEmpty() && q.sql.back() == QLatin1Char('.');
            // A listed parameter wins over a column or table of the same name, since isName is
            // asked only when this lookup finds nothing. A name unknown to both becomes a new text
            // parameter.
            const QString placeholder = qualified ? QString() : declared(name);
            if (!placeholder.isEmpty())
                q.sql += placeholder;
            else if (qualified || isName(name))
                q.sql += QLatin1Char('[') + name + QLatin1Char(']');
            else
                q.sql += parameter(name, adVarWChar);
        } else if (c == QLatin1Char('#')) {
            const qsizetype close = text.indexOf(QLatin1Char('#'), i + 1);
            double days = 0;
            if (close < 0 || !LxColumnType::ParseDate(text.mid(i + 1, close - i - 1).trimmed(), days))
                Refuse(QStringLiteral("A date literal cannot be read."));
            q.sql += literal(LxVariant::R8(days));
            i = close + 1;
        } else if (c == QLatin1Char('&')) {
            // likePattern stays as it is, so in Like [x] & '*' the star behind the join is still
            // translated.
            q.sql += QLatin1String("||");
            ++i;
        } else if (c == QLatin1Char(';')) {
            // The statement ends here; only blanks may follow.
            ++i;
            skipSpace();
            if (i < text.size())
                Refuse(QStringLiteral("Characters found after the end of the statement."));
        } else if (IsWordChar(c)) {
            const qsizetype start = i;
            while (i < text.size() && IsWordChar(text[i]))
                ++i;
            const QString word = text.mid(start, i - start);
            // A word ends the pattern unless it is a listed parameter, which restores the flag. In
            // Like 'a*' And b = '*' the word And clears it, and the second star stays a star.
            const bool inPattern = likePattern;
            likePattern = false;
            if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
                q.sql += literal(LxVariant::I8(-1));
            } else if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
                q.sql += literal(LxVariant::I8(0));
            } else if (const QString placeholder = declared(word);
                       !placeholder.isEmpty() && !(q.sql.endsWith(QLatin1Char('.')))) {
                // A bare word is matched only against parameters already listed and is never added
                // as one, since it may just as well be a keyword, a function, a number or a
                // column.
                q.sql += placeholder;
                likePattern = inPattern;
            } else {
                q.sql += word;
                likePattern = word.compare(QLatin1String("Like"), Qt::CaseInsensitive) == 0;
            }
        } else {
            // A Like pattern runs to the end of its expression.
            if (c == QLatin1Char(')') || c == QLatin1Char(','))
                likePattern = false;
            // Blanks, operators and dots pass through unchanged. The copied dot is what the tests
            // for a qualified name find at the end of q.sql.
            q.sql += c;
            ++i;
        }
    }
    return q;
}

LxAccessQuery LxAccessQuery::Translate(const QString& text, const LxSqliteDatabase& db)
{
    QSet<QString> names;
    {
        LxSqliteStatement tables(db.CheckedDb(), QStringLiteral("SELECT name FROM sqlite_schema WHERE type IN "
                                                                "('table','view')"));
        QStringList tableNames;
        while (tables.Step())
            tableNames << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(tables.Get(), 0)));
        for (const QString& table : tableNames) {
            // Names are folded here and again in the callback, so case does not matter. A column
            // of one table counts as known for the whole query, even where that table is not used;
            // a parameter with such a name is recognised only through the PARAMETERS clause.
            names.insert(table.toCaseFolded());
            for (const LxFieldInfo& f : db.TableColumns(table).value_or(std::vector<LxFieldInfo>()))
                names.insert(f.name.toCaseFolded());
        }
    }
    LxAccessQuery q = Translate(text, [&names](const QString& name) { return names.contains(name.toCaseFolded()); });
    LxSqliteStatement probe(db.CheckedDb(), q.sql);  // throws when SQLite does not take it
    // Preparing does not run the query, so unbound placeholders do no harm here. An UPDATE or
    // DELETE prepares just as well, hence this separate test.
    if (sqlite3_stmt_readonly(probe.Get()) == 0)
        Refuse(QStringLiteral("Only select queries can be opened."));
    return q;
}
