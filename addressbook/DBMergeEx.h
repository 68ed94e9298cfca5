// The merge link of the address book: it opens (converting, setting aside or creating) the
// contact database on one of its five books, makes and holds the address-book document,
// maps layout merge-field names to contact expressions, and gives merge text trimmed,
// without right-to-left text, or in the ANSI code page with escapes decoded for barcodes.
#pragma once

#include "database/DBMerge.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class CDBDocEx;

// Decodes the barcode escapes of ANSI text: backslash and one character, the standard table
// or (extended) the one that maps digits and letters to 0xB0 and up.
QByteArray DecodeMergeEscapes(const QByteArray& text, bool extended);

class CDBMergeEx : public CDBMerge, public LxMergeExpressions {
public:
    // The current book from the profile ("Database"/"Table").
    CDBMergeEx();
    ~CDBMergeEx() override;

    // ---- The contact database ----
    BOOL OpenAddressBook(const QString& path, const QString& bookName);
    BOOL MigrateOldDatabase(const QString& path);
    BOOL CreateContactDatabase();
    // Sets the older engine's file aside and copies its five books, with INDEX and
    // Temporary, into a new database at the path.
    BOOL ConvertJetDatabase(const QString& path);
    // Copies every book of the reader's open file into the new database `to` has open: its
    // columns by position, then Temporary and, with keepIndex, INDEX. Closes `to`.
    static void CopyBooks(CDBDocEx& from, CDBDocEx& to, int columnCount, bool keepIndex);
    QString GetBookName() const;
    QString GetBookTitle() const;
    void SetCurrentBook(const QString& bookName);
    CDBDocEx* GetAddressBookDocument() const;

    // ---- Merge-field expressions ----
    // From the string table, then "JointField.ini" in the current folder; TRUE when the
    // file was there.
    BOOL LoadMergeExpressions();
    // The names in the order they were added (the string table's, then the file's).
    QString LookupExpression(const QString& name) const override;
    QString GetExpressionName(int index) const override;
    int GetExpressionCount() const override { return int(m_expressions.size()); }
    // The text holds a bracketed name of a field of the open recordset.
    BOOL CheckExpressionFields(const QString& text, BOOL registerField) override;
    LxMergeExpressions* GetExpressions() override { return this; }
    BOOL RegisterJoinedField(const QString& text);

    // ---- Merge text ----
    BOOL BeginPrintRange(const _PRINT_RECORD_RANGE& range) override;
    QString GetMergeFieldTextEx(LxMergeField* field, int rowOffset, int formatMode, BOOL trim,
                                BOOL dropRightToLeft) override;
    QByteArray GetMergeFieldTextA(LxMergeField* field, int rowOffset, int formatMode, BOOL trim, int escapeMode,
                                  BOOL allowSubstitutes, BOOL dropRightToLeft) override;
    QByteArray GetJoinedFieldTextA(const CDBMergeField* field, int rowOffset, int formatMode, int escapeMode);

    // An Arabic, Hebrew or Persian keyboard layout is installed (set at start-up).
    static void SetRightToLeftKeyboard(bool present);
    static bool HasRightToLeftKeyboard();

private:
    CDBDocEx* EnsureDocument();
    // The document's recordset is open and on a row; currentRecord follows it.
    bool OnRow();
    QString FormattedValue(const QString& column, int rowOffset, int formatMode);
    QByteArray ExpandFieldLineA(const QString& line, int rowOffset, int formatMode, int escapeMode);
    void AddExpression(const QString& name, const QString& expression);
    void WriteCurrentBook(const QString& bookName);

    std::vector<std::pair<QString, QString>> m_expressions;  // name, expression
};
