/*
 * Connects the contact database to merge fields: it opens, creates or converts the file, keeps the
 * joined-field expressions and turns fields into text for the current row. OpenAddressBook makes
 * the document first, because expressions can be registered only while one exists, then checks the
 * file and opens it. Text requests pass through OnRow, which settles the row, and then read one
 * column or expand a template line by line. BeginPrintRange works out the records to print and
 * switches OnRow to the print position.
 */
#include "addressbook/DBMergeEx.h"

#include "addressbook/ContactDatabase.h"
#include "addressbook/DBDocEx.h"
#include "database/DBCtl.h"
#include "database/DBView.h"
#include "layout/LxObj.h"
#include "platform/FileHelpers.h"
#include "platform/LxCodePage.h"
#include "platform/LxMessageBox.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "platform/db/LxVariant.h"
#include "resources/CnStringIds.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>

namespace {

constexpr UINT IDS_FIRST_EXPRESSION = 20235;
// Ids 20235 to 20284 are tried; LoadMergeExpressions passes over those without an equals sign.
constexpr int kExpressionStrings = 50;
constexpr qint64 kMaxExpressionFile = qint64(1) << 20;
const QString kMergeExSection = QStringLiteral("Database");
const QString kTableEntry = QStringLiteral("Table");
const QString kExpressionFile = QStringLiteral("JointField.ini");
const QString kMigratedName = QStringLiteral("LxCardeno2070n.idx");
const QString kOlderName = QStringLiteral("LxCardeno2070.idx");

// Starts false, so DropRightToLeft leaves text alone until SetRightToLeftKeyboard turns it on. It
// is atomic so that it can be set and read from different threads.
std::atomic<bool> g_rightToLeftKeyboard{false};

// Covers the Hebrew and Arabic blocks, the Arabic supplement and the Arabic presentation forms,
// with both ends included. It looks at one UTF-16 unit at a time, so characters stored as
// surrogate pairs do not match.
bool IsRightToLeft(char16_t c)
{
    return (c >= 0x0590 && c <= 0x05FF) || (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// A single matching character empties the whole text; the rest is not kept.
void DropRightToLeft(QString& text)
{
    if (!g_rightToLeftKeyboard)
        return;
    for (QChar c : std::as_const(text)) {
        if (IsRightToLeft(c.unicode())) {
            // Clearing the string invalidates the loop's iterators, so the function has to return
            // at once.
            text.clear();
            return;
        }
    }
}

template <class Text>
void TrimSpaces(Text& text)
{
    // Only the space character is cut; tabs and line breaks stay. For " ab " b stops at 1 and e at
    // 3, leaving "ab". For text made of spaces b runs up to e and the result is empty.
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b] == ' ')
        ++b;
    while (e > b && text[e - 1] == ' ')
        --e;
    text = text.mid(b, e - b);
}

// The lines of a little-endian UTF-16 file: a line ends at a line feed, or at a carriage
// return together with the character after it. False when the file cannot be read, is too
// large, or is not UTF-16 text (an odd length or a broken surrogate pair).
bool ReadUtf16Lines(const QString& path, QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > kMaxExpressionFile)
        return true;
    const QByteArray bytes = file.read(kMaxExpressionFile + 1);
    if (bytes.size() % 2 != 0 || bytes.size() > kMaxExpressionFile)
        return true;
    QString text(bytes.size() / 2, Qt::Uninitialized);
    // The low byte comes first: the bytes 41 00 give "A". The uchar casts keep bytes above 7F from
    // being sign-extended.
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8)));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() ? i + 1 >= text.size() || !text[i + 1].isLowSurrogate()
                                : c.isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate()))
            return true;
    }
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            lines << line;
            line.clear();
            if (c == u'\r')
                ++i;
        } else {
            line += c;
        }
    }
    // A last line without a line end still counts, while a file ending in a line break adds no
    // empty line.
    if (!line.isEmpty())
        lines << line;
    return true;
}

QByteArray ToAnsi(const QString& text, bool* substituted = nullptr)
{
    return LxCodePage::FromUnicode(text, LxCodePage::CP_ACP, substituted);
}

// The text is converted before its escapes are decoded, because the decoded values are raw bytes
// that a code page conversion could change. Mode 0 leaves escapes as they are, 2 uses the extended
// table and 1 the basic one.
QByteArray LiteralA(const QString& text, int escapeMode)
{
    const QByteArray bytes = ToAnsi(text);
    return escapeMode >= 1 ? DecodeMergeEscapes(bytes, escapeMode == 2) : bytes;
}

} // namespace

// Turns a backslash and one character into one byte. In basic mode \1 to \9 give 01 to 09 and \A
// to \V give 0A to 1F; in extended mode they give B1 to B9 and BA to CF. So \C is 0C or BC. An
// unknown escape disappears together with its backslash.
QByteArray DecodeMergeEscapes(const QByteArray& text, bool extended)
{
    if (text.size() < 2)
        return text;
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash at the very end has nothing to escape and is kept as text.
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        // Moving the index here consumes the escaped character, so in "\\\\1" the first pair
        // yields one backslash and the 1 stays a plain digit.
        const char e = text[++i];
        if (e == '\\')
            out += '\\';
        else if (e == 'W')
            out += char(0x7F);
        else if (e == '0')
            out += extended ? QByteArray(1, char(0xB0)) : QByteArrayLiteral("[NUL]");
        else if (e >= '1' && e <= '9')
            out += char((extended ? 0xB1 : 0x01) + (e - '1'));
        else if (e >= 'A' && e <= 'V')
            out += char((extended ? 0xBA : 0x0A) + (e - 'A'));
        else if (extended && e >= 'a' && e <= 'd')
            out += char(0xD1 + (e - 'a'));
    }
    return out;
}

void CDBMergeEx::SetRightToLeftKeyboard(bool present) { g_rightToLeftKeyboard = present; }
bool CDBMergeEx::HasRightToLeftKeyboard() { return g_rightToLeftKeyboard; }

// The profile holds the position of the book last used, with 1, the second book, as the default. A
// position outside the list leaves the table name empty, and GetBookName then falls back to the
// first book.
CDBMergeEx::CDBMergeEx()
{
    QStringList books;
    GetBookNames(books);
    const int index = LxProfile::Instance().GetProfileInt(kMergeExSection, kTableEntry, 1);
    if (index >= 0 && index < books.size())
        SetTableName(books.at(index));
}

// The document is the framework's: it goes with its last view.
CDBMergeEx::~CDBMergeEx() = default;

// The cast gives null when the current document is of another type, so callers have to allow for
// that.
CDBDocEx* CDBMergeEx::GetAddressBookDocument() const { return dynamic_cast<CDBDocEx*>(GetDocument()); }

// Calling this again is harmless: a document is made only when there is none.
CDBDocEx* CDBMergeEx::EnsureDocument()
{
    if (!GetDocument())
        SetDocumentPointers(new CDBDocEx(this));
    return GetAddressBookDocument();
}

// ---- Books

QString CDBMergeEx::GetBookName() const
{
    // A name already set wins; otherwise the first book is used, or an empty string when there are
    // no books.
    if (!GetTableName().isEmpty())
        return GetTableName();
    QStringList books;
    GetBookNames(books);
    return books.value(0);
}

// The document's previous table is looked up by name, and its position in the list selects the
// title. The position is also held below kBooks.
QString CDBMergeEx::GetBookTitle() const
{
    if (!GetDocument())
        return QString();
    QStringList books;
    GetBookNames(books);
    for (int i = 0; i < books.size() && i < CDBDocEx::kBooks; ++i) {
        if (books.at(i) == GetDocument()->GetPreviousTable())
            return ::GetBookTitle(i);
    }
    return QString();
}

// The book is saved by its position, which the constructor reads back, so reordering the list
// would change its meaning. An unknown name leaves the saved entry as it is.
void CDBMergeEx::WriteCurrentBook(const QString& bookName)
{
    QStringList books;
    GetBookNames(books);
    const qsizetype index = books.indexOf(bookName);
    if (index >= 0)
        LxProfile::Instance().WriteProfileInt(kMergeExSection, kTableEntry, int(index));
}

// The merge list, the table name, the linked table and the saved entry all have to name the same
// book, so they are changed together here.
void CDBMergeEx::SetCurrentBook(const QString& bookName)
{
    if (CDBMergeList* list = GetCurrentMergeList())
        list->mergeTable = bookName;
    SetTableName(bookName);
    SetLinkedTable(bookName);
    WriteCurrentBook(bookName);
}

BOOL CDBMergeEx::OpenAddressBook(const QString& path, const QString& bookName)
{
    // The document must exist before LoadMergeExpressions runs, because RegisterJoinedField does
    // nothing without one.
    EnsureDocument();
    SetTableName(bookName);
    LoadMergeExpressions();
    // A file an older version made, or one made under a looser umask, is the user's alone
    // from now on; so is a journal a crash left beside it.
    for (const QString& file : {path, path + QStringLiteral("-journal")}) {
        if (QFileInfo::exists(file))
            MakePrivate(file);
    }
    QString reason;
    switch (ProbeContactFile(path, &reason, ContactFileCheck::UnlessUnchanged)) {
    case ContactFileKind::Jet:
        // After a successful conversion the new database lies at the same path, so the open below
        // treats it like any other file.
        ConvertJetDatabase(path);
        break;
    case ContactFileKind::Damaged: {
        // Kept byte for byte so that nothing the user had is lost; a new book is made below.
        const QString aside = SetContactFileAside(path, QStringLiteral("damaged"));
        // The message names the new place of the file, so it is shown only when the move worked.
        if (!aside.isEmpty())
            LxMessageBox::ShowFormat(CnStr::ContactFileDamaged, {path, aside}, MB_OK);
        break;
    }
    case ContactFileKind::Unreadable:
        // Locked, forbidden or failing: the file may be sound, so it stays as it is.
        LxMessageBox::Show(LxResourceStrings::LoadString(CnStr::FileNotOpened) + QLatin1Char('\n') + reason, MB_OK,
                           CnStr::FileNotOpened);
        // Leaving here also keeps the creation further down from running while a file that may be
        // sound still lies at the path.
        return DropDocument();
    case ContactFileKind::Missing:
    case ContactFileKind::Sqlite:
        break;
    }
    // OpenDatabase takes a pointer to the path, so it gets a copy and the constant path stays
    // available for the migration test.
    QString opened = path;
    if (OpenDatabase(&opened, TRUE)) {
        WriteCurrentBook(bookName);
        return TRUE;
    }
    // The position must be above 0, so the file name has to follow a folder part.
    const bool migrated = path.indexOf(kMigratedName) > 0 && MigrateOldDatabase(path);
    // A successful migration has already gone through CreateContactDatabase itself. Only when
    // there was no old file to read is an empty database made here.
    if (migrated || CreateContactDatabase()) {
        EnsureDocument();
        if (OpenDatabase(&opened, TRUE))
            return TRUE;
    }
    return GetDocument() ? DropDocument() : FALSE;
}

BOOL CDBMergeEx::CreateContactDatabase()
{
    QStringList books;
    QStringList columns;
    std::vector<int32_t> types;
    GetBookNames(books);
    GetContactColumnNames(columns);
    GetContactColumnTypes(types);
    if (books.isEmpty())
        return FALSE;
    EnsureDocument();
    // Every book is made before the file is put in place: a crash cannot leave a file that
    // lacks one.
    if (!CreateDatabase(GetContactDatabasePath(), books.at(0), columns, types, books.mid(1)))
        return FALSE;
    // A new file starts on the second book, the same default the constructor takes when nothing is
    // saved.
    if (books.size() > 1)
        SetTableName(books.at(1));
    return TRUE;
}

// Copies every book row by row, reading from the open source and adding to the open target, which
// is closed at the end. With keepIndex the source's row numbers are collected per book and put
// back afterwards.
void CDBMergeEx::CopyBooks(CDBDocEx& from, CDBDocEx& toDoc, int columnCount, bool keepIndex)
{
    CDBDocEx* to = &toDoc;
    CDBCtl* source = from.GetCtl();
    CDBCtl* target = to->GetCtl();
    QStringList books;
    GetBookNames(books);
    // The source is read by position but the target is written by name, so the first columnCount
    // columns must stand in the same order in both.
    QStringList fields = to->m_lstColumns.mid(0, columnCount);
    const int temporaryField = int(fields.size());
    // This extra column is read by name, since it need not follow directly after the copied ones
    // in the source.
    fields << QStringLiteral("Temporary");
    std::vector<std::vector<int64_t>> indexes(books.size());
    for (qsizetype b = 0; b < books.size(); ++b) {
        from.SetTable(books.at(b));
        to->SetTable(books.at(b));
        // A book the source cannot query is skipped, and the remaining books are still copied.
        if (!from.Requery())
            continue;
        if (source->GetRecordCount() > 0 && to->Requery()) {
            for (source->MoveFirst(); !source->IsEOF(); source->MoveNext()) {
                QStringList names;
                std::vector<LxVariant> values;
                for (int i = 0; i < fields.size(); ++i) {
                    LxVariant value;
                    const bool read = i < temporaryField ? source->GetFieldValue(i, 0, value, FALSE)
                                                          : source->GetFieldValueByName(fields.at(i), 0, value, FALSE);
                    // A value that cannot be read leaves the new column empty.
                    if (read && !value.IsEmptyOrNull()) {
                        names << fields.at(i);
                        values.push_back(value);
                    }
                }
                // A contact with no values still becomes a row, so empty contacts are not lost and
                // the rows keep their count.
                const bool added = names.isEmpty() ? target->AddEmptyRecord() : target->AddRecord(names, values);
                LxVariant index;
                // A number is noted only for a row that was really added, so entry n belongs to
                // the nth new row. One that cannot be read is noted as 0.
                if (added && keepIndex)
                    indexes[b].push_back(source->GetFieldValueByName(QStringLiteral("INDEX"), 0, index, FALSE)
                                             ? index.ToInt64().value_or(0)
                                             : 0);
            }
            source->CloseRecordset();
        }
        target->CloseRecordset();
    }
    target->Close();
    // The database numbers new rows itself; kept numbers are put back once it is closed.
    for (qsizetype b = 0; b < books.size(); ++b) {
        if (!indexes[b].empty())
            RestoreContactIndexes(to->GetPath(), books.at(b), indexes[b]);
    }
}

// FALSE means that there was no old file to read, and the caller then creates an empty database.
// Rows are copied without their old numbers, so the new database numbers them afresh.
BOOL CDBMergeEx::MigrateOldDatabase(const QString& path)
{
    QStringList oldColumns;
    GetOldContactColumnNames(oldColumns);
    if (oldColumns.isEmpty())
        return FALSE;
    QString oldPath = path;
    // Only the file name changes: the old file is looked for in the same folder, as
    // LxCardeno2070.idx instead of LxCardeno2070n.idx.
    oldPath.replace(kMigratedName, kOlderName);
    CDBDocEx reader;
    reader.m_lstColumns = oldColumns;
    if (!reader.OpenFile(oldPath, TRUE))
        return FALSE;
    if (CreateContactDatabase()) {
        CDBDocEx* doc = EnsureDocument();
        if (doc->OpenFile(path, FALSE))
            CopyBooks(reader, *doc, int(oldColumns.size()), false);
        else
            doc->GetCtl()->Close();
    }
    return TRUE;
}

// The old file has to be moved away first, because the new database is created under the same
// path.
BOOL CDBMergeEx::ConvertJetDatabase(const QString& path)
{
    const QString aside = SetContactFileAside(path, QStringLiteral("jet"));
    // An empty name means the file could not be moved, so nothing has been changed yet.
    if (aside.isEmpty())
        return FALSE;
    CDBDocEx reader;
    GetContactColumnNames(reader.m_lstColumns);
    // The kept file's name no longer ends in the contact extension: open it as one.
    const QString fileName = QFileInfo(aside).fileName();
    // The old file is opened before the new one is created, so a file that cannot be read does not
    // lead to an empty database here.
    if (!reader.GetCtl()->Open(aside, fileName, QStringLiteral("idx"), TRUE, TRUE) || !CreateContactDatabase()) {
        // Nothing was converted: the file goes back under its own name.
        QFile::rename(aside, path);
        return FALSE;
    }
    CDBDocEx* doc = EnsureDocument();
    if (!doc->OpenFile(path, FALSE))
        return FALSE;
    // Both sides use the same column list, so all columns are copied, and the contacts keep their
    // INDEX numbers.
    CopyBooks(reader, *doc, int(reader.m_lstColumns.size()), true);
    return TRUE;
}

// ---- Merge-field expressions

void CDBMergeEx::AddExpression(const QString& name, const QString& expression)
{
    // A name given again keeps its place and takes the later expression.
    auto it = std::find_if(m_expressions.begin(), m_expressions.end(), [&](const auto& e) { return e.first == name; });
    // Replacing in place keeps the positions that GetExpressionName hands out.
    if (it != m_expressions.end())
        it->second = expression;
    else
        m_expressions.emplace_back(name, expression);
    RegisterJoinedField(expression);
}

// Starts from nothing, adds the built-in expressions and then those of the file. Because the file
// comes last, its entry replaces a built-in one of the same name. By the time FALSE can be
// returned the built-in expressions are already in place.
BOOL CDBMergeEx::LoadMergeExpressions()
{
    GetJoint().RemoveAll();
    m_expressions.clear();
    const QString none = LxResourceStrings::LoadString(CnStr::None);
    for (int i = 0; i < kExpressionStrings; ++i) {
        const QString entry = LxResourceStrings::LoadString(IDS_FIRST_EXPRESSION + UINT(i));
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString head = entry.left(equals);
        const qsizetype comma = head.indexOf(QLatin1Char(','));
        // An entry reads name, comma, id, equals sign, expression. "Text,12=[Name]" gives id 12
        // and "[Name]". Section 0 stops at a further equals sign, so "Text,12=a=b" gives just "a".
        const QString expression = entry.mid(equals + 1).section(QLatin1Char('='), 0, 0);
        bool ok = false;
        const int id = comma < 0 ? -1 : head.mid(comma + 1).toInt(&ok);
        // Entries with a negative preset id name no layout field: skipped.
        if (!ok || id < 0 || expression.isEmpty())
            continue;
        const QString key = CLxObj::GetPresetName(id);
        // A preset name equal to the "none" text stands for no field, so the entry is dropped.
        if (key == none)
            continue;
        AddExpression(key, expression);
    }
    QStringList lines;
    if (!ReadUtf16Lines(kExpressionFile, lines))
        return FALSE;
    // Lines come in pairs, the name and then its expression. With five lines the pairs start at 0
    // and 2, and the fifth, having no partner, is ignored.
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
        AddExpression(lines.at(i), lines.at(i + 1));
    return TRUE;
}

// The name must match exactly, including case; an unknown one gives an empty string.
QString CDBMergeEx::LookupExpression(const QString& name) const
{
    for (const auto& [key, expression] : m_expressions) {
        if (key == name)
            return expression;
    }
    return QString();
}

QString CDBMergeEx::GetExpressionName(int index) const
{
    if (index < 0 || index >= int(m_expressions.size()))
        return QString();
    return m_expressions[size_t(index)].first;
}

// One known field name in brackets is enough for TRUE; other bracketed names may be unknown. With
// a field called Name, "[Name] [Other]" passes, while text without a closed pair of brackets does
// not. The text is registered only after it passed.
BOOL CDBMergeEx::CheckExpressionFields(const QString& text, BOOL registerField)
{
    QStringList names;
    const int count = GetFieldCount();
    for (int i = 0; i < count; ++i)
        names << GetFieldName(i);
    bool matched = false;
    for (qsizetype p = 0;;) {
        const qsizetype open = text.indexOf(QLatin1Char('['), p);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        matched = matched || names.contains(text.mid(open + 1, close - open - 1));
        p = close + 1;
    }
    if (!matched)
        return FALSE;
    if (registerField)
        RegisterJoinedField(text);
    return TRUE;
}

// Adds the template to the joint table of every book, making a table where none is found, so that
// the field does not depend on which book is current.
BOOL CDBMergeEx::RegisterJoinedField(const QString& text)
{
    if (!GetDocument())
        return FALSE;
    const QString trimmed = text.trimmed();
    QStringList books;
    GetBookNames(books);
    for (const QString& book : std::as_const(books)) {
        CDBJointCtl* table = GetJoint().FindTable(GetDatabasePath(), book);
        if (!table)
            table = GetJoint().Append(std::make_unique<CDBJointCtl>(GetDocument()->GetPath(), book, QString()));
        // Templates are compared after trimming, so registering the same one again adds nothing.
        const bool known = std::any_of(table->fields.begin(), table->fields.end(),
                                       [&](const auto& f) { return f->templateText == trimmed; });
        if (!known)
            table->AddField(trimmed, 1, 1);
    }
    return TRUE;
}

// ---- Merge text

bool CDBMergeEx::OnRow()
{
    // Besides testing that the recordset stands on a row, this updates the current record number
    // as a side effect. A negative position leaves that number alone but does not make the test
    // fail.
    CDBDoc* doc = GetDocument();
    if (!doc)
        return false;
    CDBCtl* ctl = doc->GetCtl();
    if (!ctl->IsConnected() || !ctl->IsRecordsetOpen() || ctl->IsBOF() || ctl->IsEOF())
        return false;
    // An active range walks through the print copy, so its position is taken instead of the
    // grid's.
    const int position = IsRangeActive() ? ctl->GetPrintPosition() : ctl->GetPosition();
    if (position >= 0)
        SetCurrentRecord(position);
    return true;
}

// Finds the column by its exact name and formats its value; a missing column or a failed read
// gives empty text. The document is not tested here, so callers must have done that.
QString CDBMergeEx::FormattedValue(const QString& column, int rowOffset, int formatMode)
{
    CDBCtl* ctl = GetDocument()->GetCtl();
    const int count = ctl->GetFieldCount();
    for (int i = 0; i < count; ++i) {
        if (ctl->GetFieldName(i) != column)
            continue;
        LxVariant value;
        return ctl->GetFieldValue(i, rowOffset, value, TRUE) ? ctl->FormatValue(formatMode, value) : QString();
    }
    return QString();
}

QString CDBMergeEx::GetMergeFieldTextEx(LxMergeField* mergeField, int rowOffset, int formatMode, BOOL trim,
                                        BOOL dropRightToLeft)
{
    const auto* field = dynamic_cast<const CDBMergeField*>(mergeField);
    if (!field || !OnRow())
        return QString();
    // The two kinds of field use different options: trim applies to joined fields, dropRightToLeft
    // to plain ones.
    if (field->joined) {
        QString text = GetJoinedFieldText(field, rowOffset, formatMode);
        if (trim)
            TrimSpaces(text);
        return text;
    }
    if (field->fieldName.isEmpty())
        return QString();
    QString text = FormattedValue(field->fieldName, rowOffset, formatMode);
    if (dropRightToLeft)
        DropRightToLeft(text);
    return text;
}

QByteArray CDBMergeEx::GetMergeFieldTextA(LxMergeField* mergeField, int rowOffset, int formatMode, BOOL trim,
                                          int escapeMode, BOOL allowSubstitutes, BOOL dropRightToLeft)
{
    const auto* field = dynamic_cast<const CDBMergeField*>(mergeField);
    if (!field || !OnRow())
        return QByteArray();
    // The escape mode reaches only joined fields, whose templates hold literal text. A plain
    // field's value is converted as it stands.
    if (field->joined) {
        QByteArray text = GetJoinedFieldTextA(field, rowOffset, formatMode, escapeMode);
        if (trim)
            TrimSpaces(text);
        return text;
    }
    if (field->fieldName.isEmpty())
        return QByteArray();
    QString text = FormattedValue(field->fieldName, rowOffset, formatMode);
    if (dropRightToLeft)
        DropRightToLeft(text);
    bool substituted = false;
    const QByteArray bytes = ToAnsi(text, &substituted);
    // If the code page lacks even one character and substitutes are not allowed, the whole value
    // is given up instead of being returned with replacements in it.
    return substituted && !allowSubstitutes ? QByteArray() : bytes;
}

QByteArray CDBMergeEx::GetJoinedFieldTextA(const CDBMergeField* field, int rowOffset, int formatMode, int escapeMode)
{
    CDBDoc* doc = GetDocument();
    if (!doc || !doc->GetCtl()->IsRecordsetOpen() || !field || !field->jointField || IsBeforeRange() ||
        IsAfterRange() || field->jointField->templateText.isEmpty())
        return QByteArray();
    QList<QByteArray> added;
    // The separator is a backslash followed by the letter n, two characters typed in the template,
    // not a line feed. Splitting comes before the escapes are decoded.
    for (const QString& line : field->jointField->templateText.split(QStringLiteral("\\n"))) {
        const qsizetype close = line.indexOf(QLatin1Char(']'));
        // Only a line with brackets is expanded. A line of plain text is kept even when it is
        // empty, whatever removeEmptyLine says.
        if (line.contains(QLatin1Char('[')) && close > 0) {
            const QByteArray expanded = ExpandFieldLineA(line, rowOffset, formatMode, escapeMode);
            QByteArray trimmed = expanded;
            TrimSpaces(trimmed);
            // The test uses a trimmed copy, but the line is added untrimmed. With
            // "[Name]\\n[Company]\\n[City]" and an empty Company, two lines remain when
            // removeEmptyLine is set.
            if (field->jointField->removeEmptyLine && trimmed.isEmpty())
                continue;
            added << expanded;
        } else {
            added << LiteralA(line, escapeMode);
        }
    }
    return added.join(QByteArrayLiteral("\r\n"));
}

// Alternates between literal text and bracketed fields. Spaces after an empty field are dropped so
// that no gap remains: "[First] [Middle] [Last]" with Ann, nothing and Lee gives "Ann Lee", not
// two spaces between the names.
QByteArray CDBMergeEx::ExpandFieldLineA(const QString& line, int rowOffset, int formatMode, int escapeMode)
{
    QByteArray out;
    bool previousEmpty = false;
    for (qsizetype p = 0;;) {
        const qsizetype open = line.indexOf(QLatin1Char('['), p);
        // Without a further bracket the length is -1, which makes mid return the rest of the line.
        QString literal = line.mid(p, open < 0 ? -1 : open - p);
        if (previousEmpty) {
            qsizetype spaces = 0;
            while (spaces < literal.size() && literal[spaces] == u' ')
                ++spaces;
            literal.remove(0, spaces);
        }
        out += LiteralA(literal, escapeMode);
        if (open < 0)
            break;
        const qsizetype close = line.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0) {
            // A "[" that is never closed starts no token: the rest of the line is text.
            out += LiteralA(line.mid(open), escapeMode);
            break;
        }
        const QString value = FormattedValue(line.mid(open + 1, close - open - 1), rowOffset, formatMode);
        // The value is converted without decoding escapes, so a backslash in a contact's data
        // stays a backslash.
        out += ToAnsi(value);
        // A name that matches no column also counts as empty and takes the following spaces with
        // it.
        previousEmpty = value.isEmpty();
        p = close + 1;
    }
    return out;
}

// ---- The print range

BOOL CDBMergeEx::BeginPrintRange(const _PRINT_RECORD_RANGE& range)
{
    CDBDoc* doc = GetDocument();
    if (!doc || !doc->GetCtl()->IsConnected() || !doc->GetCtl()->IsRecordsetOpen() || range.mode < 0 ||
        range.mode > 3)
        return FALSE;
    CDBCtl* ctl = doc->GetCtl();
    const int count = ctl->GetRecordCount();
    if (count < 1)
        return FALSE;
    int first = 0;
    // Records are counted from 0, so five contacts give 0 to 4. Mode 3 keeps this full range.
    int last = count - 1;
    int step = 1;
    switch (range.mode) {
    case 0: {
        CDBView* view = doc->GetGridView();
        if (!view) {
            SetRangeMode(0);
            return FALSE;
        }
        // Without a marked contact there is nothing to print: the range does not begin.
        first = -1;
        const int rows = view->GetRows();
        // Grid row 1 shows record 0, hence the subtraction. With ten contacts and the first mark
        // on grid row 4 the range is 3 to 9, because last stays at the end.
        for (int g = 1; g < rows && first < 0; ++g) {
            if (view->IsRowMarked(g))
                first = g - 1;
        }
        if (first < 0)
            return FALSE;
        break;
    }
    case 1:
        first = range.first;
        last = range.last;
        // A step below 1 would never leave its record.
        step = std::max(range.step, 1);
        break;
    case 2:
        first = last = GetCurrentRecord() - 1;
        break;
    default:
        break;
    }
    // The copy is opened before the range is activated, since OnRow reads the print position as
    // soon as a range is active. If opening fails, no range is started.
    if (!ctl->OpenPrintCopy(FALSE))
        return FALSE;
    SetRangeMode(range.mode);
    ActivateRange(first, last, step);
    return TRUE;
}
