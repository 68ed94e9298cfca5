/*
 * Turns query text into an LxSqlStatement by recursive descent. The Parser constructor tokenises
 * the whole text at once, so a stray character or an open quote fails before any table is looked
 * up; the grammar methods then walk the tokens through one shared position. The condition methods
 * return SQLite text while pushing literals onto m_params, and both must grow in the same
 * left-to-right order because the placeholders are bare question marks. Columns must be set before
 * a name is resolved, which ParseSelect can do only after reading FROM. Parsing ends with
 * ExpectEnd, so leftover text is refused.
 */
#include "platform/db/LxSqlParser.h"

#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbError.h"

#include <QLocale>

namespace {

// Name is a name written in brackets and Word a bare one. AtWord looks at Word only, so a
// bracketed [Order] is not mistaken for the start of a clause.
enum class Tok { End, Name, Word, String, Number, Date, Op, Star, Comma, Open, Close, Semicolon };

// Name, Word and Op tokens fill text; String, Number and Date fill value. The punctuation kinds
// and End are told apart by kind alone.
struct Token {
    Tok kind = Tok::End;
    QString text;
    LxVariant value;
    qsizetype at = 0;
};

[[noreturn]] void SyntaxError(const QString& what)
{
    throw LxDbError(DB_E_ERRORSINCOMMAND, QStringLiteral("Syntax error in query: %1.").arg(what));
}

bool IsWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsSqlWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The list ends with an End token even for empty text, which is why Peek needs no bounds check.
// Text that cannot be read throws; no partial list is returned.
std::vector<Token> Tokenize(const QString& s)
{
    std::vector<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (true) {
        while (i < n && s[i].isSpace())
            ++i;
        Token t;
        t.at = i;
        if (i >= n) {
            out.push_back(t);
            return out;
        }
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        // A name runs to the first closing bracket, with no escape for one inside it. An opening
        // bracket inside is refused: [a[b] reads as a[b and throws.
        if (c == QLatin1Char('[')) {
            const qsizetype end = s.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0)
                SyntaxError(QStringLiteral("unbalanced bracket"));
            t.kind = Tok::Name;
            t.text = s.mid(i + 1, end - i - 1);
            if (t.text.isEmpty() || t.text.contains(QLatin1Char('[')))
                SyntaxError(QStringLiteral("invalid name"));
            i = end + 1;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString text;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                // Either quote character delimits a string, so "City" is a text literal here, not
                // a column. Doubling the delimiter puts it in the text: 'O''Brien' gives O'Brien.
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                text += s[j++];
            }
            if (!closed)
                SyntaxError(QStringLiteral("unbalanced quote"));
            t.kind = Tok::String;
            t.value = LxVariant::Str(text);
            i = j + 1;
        } else if (c == QLatin1Char('#')) {
            const qsizetype end = s.indexOf(QLatin1Char('#'), i + 1);
            if (end < 0)
                SyntaxError(QStringLiteral("unbalanced date"));
            double days = 0;
            if (!LxColumnType::ParseDate(s.mid(i + 1, end - i - 1), days))
                SyntaxError(QStringLiteral("invalid date"));
            t.kind = Tok::Date;
            t.value = LxVariant::Date(days);
            i = end + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            qsizetype j = i;
            bool real = false;
            while (j < n && s[j].isDigit())
                ++j;
            if (j < n && s[j] == QLatin1Char('.')) {
                real = true;
                ++j;
                while (j < n && s[j].isDigit())
                    ++j;
            }
            // The exponent is taken only when a digit follows it: 1e5 and 1e+5 are real numbers,
            // while 1e+ leaves j at the e and the word-character test below refuses it.
            if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                qsizetype k = j + 1;
                if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
                    ++k;
                if (k < n && s[k].isDigit()) {
                    real = true;
                    j = k;
                    while (j < n && s[j].isDigit())
                        ++j;
                }
            }
            if (j < n && IsSqlWordChar(s[j]))
                SyntaxError(QStringLiteral("invalid number"));
            const QString digits = s.mid(i, j - i);
            bool ok = false;
            if (!real) {
                const qlonglong v = digits.toLongLong(&ok);
                if (ok)
                    t.value = LxVariant::I8(v);
            }
            // Reached by real numbers and by whole numbers too large for 64 bits:
            // 9223372036854775808 fails toLongLong and is kept as a double.
            if (!ok) {
                const double v = QLocale::c().toDouble(digits, &ok);
                if (!ok)
                    SyntaxError(QStringLiteral("invalid number"));
                t.value = LxVariant::R8(v);
            }
            t.kind = Tok::Number;
            i = j;
        } else if (IsWordStart(c)) {
            qsizetype j = i;
            while (j < n && IsSqlWordChar(s[j]))
                ++j;
            t.kind = Tok::Word;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // Two hyphens in a row are refused before the single minus is tried, so --5 is an
            // error and not a double negation.
            SyntaxError(QStringLiteral("comment"));
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            SyntaxError(QStringLiteral("comment"));
        } else if (c == QLatin1Char('<') && (next == QLatin1Char('>') || next == QLatin1Char('='))) {
            // Pairs are tested before single characters; otherwise <= would split into < and =,
            // and Comparison would meet an operator where it wants its right operand.
            t.kind = Tok::Op;
            t.text = s.mid(i, 2);
            i += 2;
        } else if (c == QLatin1Char('>') && next == QLatin1Char('=')) {
            t.kind = Tok::Op;
            t.text = s.mid(i, 2);
            i += 2;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
                   c == QLatin1Char('-')) {
            t.kind = Tok::Op;
            t.text = c;
            ++i;
        } else if (c == QLatin1Char('*')) {
            t.kind = Tok::Star;
            ++i;
        } else if (c == QLatin1Char(',')) {
            t.kind = Tok::Comma;
            ++i;
        } else if (c == QLatin1Char('(')) {
            t.kind = Tok::Open;
            ++i;
        } else if (c == QLatin1Char(')')) {
            t.kind = Tok::Close;
            ++i;
        } else if (c == QLatin1Char(';')) {
            t.kind = Tok::Semicolon;
            ++i;
        } else {
            SyntaxError(QStringLiteral("unexpected character '%1'").arg(c));
        }
        out.push_back(t);
    }
}

const char* const kKeywords[] = {"SELECT", "FROM", "WHERE", "ORDER", "BY", "ASC", "DESC", "AND",
                                 "OR", "NOT", "LIKE", "IS", "NULL", "TRUE", "FALSE"};

bool IsKeyword(const QString& w)
{
    for (const char* k : kKeywords) {
        if (w.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// One side of a comparison: a checked column, or a literal.
struct Operand {
    // Decides which of the other two members counts: field when true, literal when false.
    bool column = false;
    LxFieldInfo field;
    LxVariant literal;
};

// Holds only a pointer to the column list, so the caller's list must outlive the parse. Methods
// that move m_pos directly do so only after seeing a token other than End.
class Parser {
public:
    Parser(const QString& text, const std::vector<LxFieldInfo>* columns) : m_tokens(Tokenize(text)), m_columns(columns)
    {
    }

    const Token& Peek() const { return m_tokens[m_pos]; }
    // Stays on the final End token instead of stepping past it, so a caller that takes once too
    // often gets End again and reports its own syntax error.
    Token Take() { return m_tokens[m_pos < m_tokens.size() - 1 ? m_pos++ : m_pos]; }
    bool AtWord(const char* w) const
    {
        return Peek().kind == Tok::Word && Peek().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool TakeWord(const char* w)
    {
        if (!AtWord(w))
            return false;
        ++m_pos;
        return true;
    }
    void ExpectWord(const char* w)
    {
        if (!TakeWord(w))
            SyntaxError(QStringLiteral("%1 expected").arg(QLatin1String(w)));
    }
    // One closing semicolon is accepted, also after a bare condition or sort list; a second one or
    // anything behind it is an error.
    void ExpectEnd()
    {
        if (Peek().kind == Tok::Semicolon) {
            ++m_pos;
            if (Peek().kind != Tok::End)
                SyntaxError(QStringLiteral("characters found after end of statement"));
        }
        if (Peek().kind != Tok::End)
            SyntaxError(QStringLiteral("unexpected '%1'").arg(Peek().text));
    }
    void SetColumns(const std::vector<LxFieldInfo>* columns) { m_columns = columns; }

    QString TakeName()
    {
        const Token t = Take();
        if (t.kind == Tok::Name || (t.kind == Tok::Word && !IsKeyword(t.text)))
            return t.text;
        SyntaxError(QStringLiteral("name expected"));
    }

    // Compares without case but returns the table's own entry, so the SQL carries the stored
    // spelling. An unknown name is reported as a missing parameter, not as a syntax error.
    // m_columns must be set by now.
    const LxFieldInfo& Column(const QString& name) const
    {
        for (const LxFieldInfo& f : *m_columns) {
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return f;
        }
        throw LxDbError(DB_E_PARAMNOTOPTIONAL, QStringLiteral("No value given for one or more required parameters."));
    }

    // Lowest precedence of the three levels: a = 1 OR b = 2 AND c = 3 calls Conjunction twice, the
    // second call taking both b and c. SQLite ranks the operators alike, so the text needs no
    // added parentheses.
    QString Expression()
    {
        QString sql = Conjunction();
        while (TakeWord("OR"))
            sql += QLatin1String(" OR ") + Conjunction();
        return sql;
    }
    QString Conjunction()
    {
        QString sql = Negation();
        while (TakeWord("AND"))
            sql += QLatin1String(" AND ") + Negation();
        return sql;
    }
    // NOT covers just the next comparison or group: in NOT a = 1 AND b = 2 it applies to a alone.
    QString Negation()
    {
        if (TakeWord("NOT"))
            return QLatin1String("NOT ") + Negation();
        // Parentheses group whole conditions, not operands: (a) = 1 fails because the inner
        // Comparison finds the closing parenthesis where it wants an operator.
        if (Peek().kind == Tok::Open) {
            ++m_pos;
            const QString inner = Expression();
            if (Take().kind != Tok::Close)
                SyntaxError(QStringLiteral("missing )"));
            return QLatin1Char('(') + inner + QLatin1Char(')');
        }
        return Comparison();
    }

    // Reads a literal, a signed number or a column name; arithmetic is not part of the grammar.
    // Bare TRUE, FALSE and NULL are literals, and other keywords are refused, while the bracketed
    // forms are looked up as columns.
    Operand TakeOperand()
    {
        Operand o;
        const Token t = Take();
        switch (t.kind) {
        case Tok::String: case Tok::Number: case Tok::Date:
            o.literal = t.value;
            return o;
        case Tok::Op:
            if (t.text == QLatin1String("-") && Peek().kind == Tok::Number) {
                const LxVariant v = Take().value;
                // The negation cannot overflow: the tokenizer gives unsigned digits, so the
                // largest VT_I8 value is 9223372036854775807.
                o.literal = v.vt() == VT_I8 ? LxVariant::I8(-v.IntValue()) : LxVariant::R8(-v.RealValue());
                return o;
            }
            break;
        case Tok::Word:
            if (t.text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
                o.literal = LxVariant::Bool(true);
                return o;
            }
            if (t.text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
                o.literal = LxVariant::Bool(false);
                return o;
            }
            if (t.text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
                o.literal = LxVariant::Null();
                return o;
            }
            if (IsKeyword(t.text))
                break;
            [[fallthrough]];
        case Tok::Name:
            o.column = true;
            o.field = Column(t.text);
            return o;
        default:
            break;
        }
        SyntaxError(QStringLiteral("operand expected"));
    }

    // Gives the SQL for one side and, for a literal, pushes its bound value. Text columns name the
    // LXTEXT collation, which SQLite applies to the comparison whichever side it stands on.
    QString Side(const Operand& o, const Operand& other)
    {
        if (o.column) {
            QString sql = LxSqlStatement::QuoteName(o.field.name);
            if (LxColumnType::IsText(o.field.adoType))
                sql += QLatin1String(" COLLATE LXTEXT");
            return sql;
        }
        // A literal takes the type of the column it is compared with, as the engine reads it.
        if (other.column)
            m_params.push_back(LxColumnType::ToStorage(o.literal, other.field.adoType, DB_E_CANTCONVERTVALUE));
        else
            m_params.push_back(NaturalStorage(o.literal));
        return QStringLiteral("?");
    }

    // Used when both sides are literals, as in 1 = 1, and no column supplies a type. Booleans bind
    // as integers and dates as their day number.
    static LxVariant NaturalStorage(const LxVariant& v)
    {
        switch (v.vt()) {
        case VT_BSTR: return v;
        case VT_NULL: return v;
        case VT_I8: case VT_BOOL: return LxVariant::I8(v.IntValue());
        default: return LxVariant::R8(v.RealValue());
        }
    }

    QString Comparison()
    {
        const Operand left = TakeOperand();
        // Is Null binds no value, so a literal on the left, which would need a placeholder, is
        // refused.
        if (AtWord("IS")) {
            ++m_pos;
            const bool negate = TakeWord("NOT");
            ExpectWord("NULL");
            if (!left.column)
                SyntaxError(QStringLiteral("Is Null needs a column"));
            return LxSqlStatement::QuoteName(left.field.name) + (negate ? QLatin1String(" IS NOT NULL")
                                                                        : QLatin1String(" IS NULL"));
        }
        bool negate = false;
        // After an operand NOT can only introduce LIKE; the leading form, NOT a = 1, is handled in
        // Negation.
        if (AtWord("NOT")) {
            ++m_pos;
            negate = true;
            if (!AtWord("LIKE"))
                SyntaxError(QStringLiteral("Like expected"));
        }
        if (TakeWord("LIKE")) {
            const Operand pattern = TakeOperand();
            if (!left.column || pattern.column || pattern.literal.IsEmptyOrNull())
                SyntaxError(QStringLiteral("Like needs a column and a pattern"));
            // The pattern is matched as text whatever the column's type, so a number or date
            // pattern is converted to text first. The column's type goes to lx_like separately.
            const LxVariant text = pattern.literal.vt() == VT_BSTR
                                       ? pattern.literal
                                       : LxColumnType::ToStorage(pattern.literal, adVarWChar, DB_E_CANTCONVERTVALUE);
            m_params.push_back(text);
            return QStringLiteral("%1lx_like(%2,?,%3)")
                .arg(negate ? QStringLiteral("NOT ") : QString(), LxSqlStatement::QuoteName(left.field.name))
                .arg(left.field.adoType);
        }
        const Token op = Take();
        if (op.kind != Tok::Op || op.text == QLatin1String("-"))
            SyntaxError(QStringLiteral("comparison expected"));
        const Operand right = TakeOperand();
        // Two statements fix the order in which Side pushes values. Inside one expression C++
        // could evaluate the right side first, and 1 = 2 would then bind its values swapped.
        const QString l = Side(left, right);
        const QString r = Side(right, left);
        return l + QLatin1Char(' ') + op.text + QLatin1Char(' ') + r;
    }

    // Reads at least one key. Without ASC or DESC a key ascends, and a trailing comma fails
    // because TakeName then finds no name.
    std::vector<LxSqlStatement::SortKey> SortList()
    {
        std::vector<LxSqlStatement::SortKey> keys;
        do {
            const LxFieldInfo& f = Column(TakeName());
            LxSqlStatement::SortKey k;
            k.column = f.name;
            k.adoType = f.adoType;
            if (TakeWord("DESC"))
                k.descending = true;
            else
                TakeWord("ASC");
            keys.push_back(k);
        } while (Peek().kind == Tok::Comma && (++m_pos, true));
        return keys;
    }

    // One value per placeholder, in text order; the entry points move it into the statement once
    // parsing is done.
    std::vector<LxVariant> m_params;

private:
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    const std::vector<LxFieldInfo>* m_columns;
};

}  // namespace

// The chosen names come before the table is known, so they are kept as written and resolved after
// FROM. With * the column list stays empty, which stands for every column.
LxSqlStatement LxSqlParser::ParseSelect(const QString& text, const TableColumns& tableColumns)
{
    Parser p(text, nullptr);
    LxSqlStatement st;
    p.ExpectWord("SELECT");
    QStringList chosen;
    if (p.Peek().kind == Tok::Star) {
        p.Take();
    } else {
        chosen << p.TakeName();
        while (p.Peek().kind == Tok::Comma) {
            p.Take();
            chosen << p.TakeName();
        }
    }
    p.ExpectWord("FROM");
    const QString table = p.TakeName();
    const std::optional<std::vector<LxFieldInfo>> columns = tableColumns(table);
    if (!columns)
        throw LxDbError(DB_E_NOTABLE, QStringLiteral("Cannot find the input table or query '%1'.").arg(table));
    // The parser points into the local optional, which lives until the return; field data kept in
    // operands and sort keys is copied.
    p.SetColumns(&*columns);
    st.table = table;
    for (const QString& c : chosen)
        st.columns << p.Column(c).name;
    if (p.TakeWord("WHERE"))
        st.where = p.Expression();
    if (p.TakeWord("ORDER")) {
        p.ExpectWord("BY");
        st.order = p.SortList();
    }
    p.ExpectEnd();
    st.params = std::move(p.m_params);
    return st;
}

LxSqlStatement LxSqlParser::ParseCondition(const QString& text, const std::vector<LxFieldInfo>& columns)
{
    LxSqlStatement st;
    // Blank text means no condition: the statement returns empty instead of failing on a missing
    // operand.
    if (text.trimmed().isEmpty())
        return st;
    Parser p(text, &columns);
    st.where = p.Expression();
    p.ExpectEnd();
    st.params = std::move(p.m_params);
    return st;
}

std::vector<LxSqlStatement::SortKey> LxSqlParser::ParseSort(const QString& text,
                                                            const std::vector<LxFieldInfo>& columns)
{
    if (text.trimmed().isEmpty())
        return {};
    Parser p(text, &columns);
    std::vector<LxSqlStatement::SortKey> keys = p.SortList();
    // Without this check, text after the last key, such as a second name without a comma, would be
    // dropped silently.
    p.ExpectEnd();
    return keys;
}
