/*
 * Searches the recordset for a text and moves the grid's current cell to the hit. FindInGrid takes
 * its settings from the find dialog and can collect the matching rows for SelectFoundRows; Step
 * repeats a search in either direction with the settings stored in this object. Both turn the
 * grid's columns into a list of fields, choose a search mode and leave the comparing to the
 * connection. They share searchPosition, the bookmark of the last hit, which is handed to the next
 * search and cleared when a search ends without one.
 */
#include "database/DBGridFind.h"

#include "database/DBCtl.h"
#include "database/DBDoc.h"
#include "database/DBLocaleValue.h"
#include "database/DBSearchDlg.h"
#include "database/VSFlexGrid.h"
#include "platform/LxMessageBox.h"
#include "platform/db/LxColumnType.h"
#include "platform/framework/WaitCursor.h"
#include "resources/CnStringIds.h"

#include <QLocale>

#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/translit.h>

#include <algorithm>
#include <memory>

namespace {

// The length is passed along because ICU's buffer need not end with a zero.
QString FromIcu(const icu::UnicodeString& text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

QString HalfWidth(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    // Built on the first call and kept, as creating a transliterator is slow. Full-width digits
    // come out as ordinary ones; when ICU cannot supply the transform the text is used unchanged.
    static const std::unique_ptr<icu::Transliterator> toHalf(
        icu::Transliterator::createInstance("Fullwidth-Halfwidth", UTRANS_FORWARD, status));
    if (!toHalf)
        return text;
    icu::UnicodeString mapped(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    toHalf->transliterate(mapped);
    return FromIcu(mapped);
}

// The first character of a form that is no letter: the separator between its fields.
QString FirstSeparator(const QString& format)
{
    // For d/M/yyyy this gives the slash and for HH:mm the colon. Spaces and quotes are passed
    // over, so d. M. yyyy gives the full stop.
    for (const QChar c : format) {
        if (!c.isLetter() && c != QLatin1Char(' ') && c != QLatin1Char('\''))
            return QString(c);
    }
    return QString();
}

}  // namespace

// Goes through the text character by character: a digit or a separator of the locale passes at
// once, and anything else needs a mark or a successful parse of the whole text. With a full stop
// as decimal separator, 12.5 passes on its characters alone, while 12x gets to the parsers at the
// x. Empty text counts as numeric.
BOOL CDBGridFind::IsNumericText(const QString& text)
{
    const QString mapped = HalfWidth(text);
    if (mapped.isEmpty())
        return TRUE;
    const QLocale locale;
    const icu::Locale icuLocale(locale.name().toLatin1().constData());
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(icuLocale, status);
    if (U_FAILURE(status))
        return FALSE;
    using S = icu::DecimalFormatSymbols;
    QString digits;
    for (const S::ENumberFormatSymbol digit :
         {S::kZeroDigitSymbol, S::kOneDigitSymbol, S::kTwoDigitSymbol, S::kThreeDigitSymbol, S::kFourDigitSymbol,
          S::kFiveDigitSymbol, S::kSixDigitSymbol, S::kSevenDigitSymbol, S::kEightDigitSymbol, S::kNineDigitSymbol})
        digits += FromIcu(symbols.getSymbol(digit));
    // In the order they are tried.
    const QString separators[] = {
        FromIcu(symbols.getSymbol(S::kMonetaryGroupingSeparatorSymbol)),
        FromIcu(symbols.getSymbol(S::kMonetarySeparatorSymbol)),
        FromIcu(symbols.getSymbol(S::kMinusSignSymbol)),
        FromIcu(symbols.getSymbol(S::kGroupingSeparatorSymbol)),
        FromIcu(symbols.getSymbol(S::kDecimalSeparatorSymbol)),
        FirstSeparator(locale.dateFormat(QLocale::ShortFormat)),
        FirstSeparator(locale.timeFormat(QLocale::ShortFormat)),
    };
    QStringList marks{FromIcu(symbols.getSymbol(S::kCurrencySymbol)).toLower()};
    icu::DateFormatSymbols dateSymbols(icuLocale, status);
    // Without the date symbols the currency sign is the only mark; that is not treated as a
    // failure.
    if (U_SUCCESS(status)) {
        int32_t count = 0;
        const icu::UnicodeString* amPm = dateSymbols.getAmPmStrings(count);
        for (int32_t i = 0; i < count && i < 2; ++i)
            marks << FromIcu(amPm[i]).toLower();
    }
    const QString lower = mapped.toLower();
    // Whether the whole text reads as a value: asked at most once.
    int converts = -1;
    for (qsizetype i = 0; i < mapped.size(); ++i) {
        if (digits.contains(mapped[i]))
            continue;
        bool accepted = false;
        for (const QString& separator : separators) {
            if (!separator.isEmpty() && QStringView(mapped).mid(i).startsWith(separator)) {
                accepted = true;
                break;
            }
        }
        if (accepted)
            continue;
        for (const QString& mark : marks) {
            // The mark has to contain the whole text, not the other way round. With the mark pm
            // the texts p and pm pass here, while 5 pm is left to the parsers.
            if (!mark.isEmpty() && mark.contains(lower)) {
                accepted = true;
                break;
            }
        }
        if (accepted)
            continue;
        // The value -1 means not asked yet. The parsers get the text as it was typed, not the
        // half-width form. A yes lets the remaining characters pass, and a no ends the test at
        // once.
        if (converts < 0) {
            QString raw;
            QDateTime when;
            converts = CDBLocaleValue::ParseNumber(text, raw) || CDBLocaleValue::ParseCurrency(text, raw) ||
                       CDBLocaleValue::ParseDate(text, when);
        }
        if (!converts)
            return FALSE;
    }
    return TRUE;
}

BOOL CDBGridFind::HasNumericField(CDBCtl* ctl, const std::vector<int32_t>& fields)
{
    if (!ctl)
        return FALSE;
    // One field of a listed type is enough. The ranges have gaps: type 8, for one, does not count.
    // An empty list gives FALSE.
    for (const int32_t field : fields) {
        const int type = ctl->GetFieldType(field);
        if ((type >= 2 && type <= 7) || type == 14 || (type >= 16 && type <= 21) || type == 131 ||
            (type >= 133 && type <= 135))
            return TRUE;
    }
    return FALSE;
}

// Fills the list in search order, backwards when first is greater than last, and sets position to
// the entry where the search begins. With columns 2 to 5, column 3 hidden and column 4 current,
// the list holds the fields of columns 2, 4 and 5, and position is 1.
void CDBGridFind::SearchedFields(int first, int last, std::vector<int32_t>& fields, int& position) const
{
    fields.clear();
    position = 0;
    CDBCtl* ctl = m_doc->GetCtl();
    const int current = m_grid->GetCol();
    const int step = first <= last ? 1 : -1;
    for (int col = first; step > 0 ? col <= last : col >= last; col += step) {
        const int32_t field = m_grid->GetColData(col);
        const bool searched = !m_grid->GetColHidden(col) && ctl->GetFieldType(field) != adBoolean;
        if (searched)
            fields.push_back(field);
        // When the current column is itself left out, position names the searched column before
        // it, or 0 when there is none. A current column outside the range also leaves 0.
        if (col == current)
            position = std::max(0, int(fields.size()) - 1);
    }
}

// Whole-field comparison gives mode 1 and wins over the rest. Otherwise the mode is 2 when the
// text reads as a value and at least one searched field has a numeric type, else 0: 12 over a text
// field alone stays 0.
int CDBGridFind::SearchMode(const QString& text, BOOL entireFields, const std::vector<int32_t>& fields) const
{
    if (entireFields)
        return 1;
    return IsNumericText(text) && HasNumericField(m_doc->GetCtl(), fields) ? 2 : 0;
}

void CDBGridFind::SelectFieldColumn(int fieldIndex)
{
    // The field index is matched against the column data, starting at the first field column.
    // Without a match the current column stays.
    for (int col = 2; col < m_grid->GetCols(); ++col) {
        if (m_grid->GetColData(col) == fieldIndex) {
            m_grid->SetCol(col);
            return;
        }
    }
}

// A fieldIndex of -1 keeps the current column. The grid's row is set from the recordset's
// position, and only if the bookmark could be reached.
void CDBGridFind::GoTo(const LxVariant& bookmark, int fieldIndex)
{
    CDBCtl* ctl = m_doc->GetCtl();
    if (fieldIndex >= 0)
        SelectFieldColumn(fieldIndex);
    if (ctl->SetBookmark(FALSE, bookmark))
        m_grid->SetRow(ctl->GetPosition());
}

BOOL CDBGridFind::FindInGrid(BOOL fromStart, BOOL collect)
{
    CDBCtl* ctl = m_doc ? m_doc->GetCtl() : nullptr;
    // Being at the beginning and at the end at once means that the recordset is empty.
    if (!ctl || !m_grid || (ctl->IsBOF() && ctl->IsEOF()) || !findDialog || findDialog->m_searchText.isEmpty())
        return FALSE;
    int firstCol = 2, lastCol = m_grid->GetCols() - 1;
    int firstRow = 1, lastRow = m_grid->GetRows() - 1;
    const std::vector<int>* rowList = nullptr;
    if (findDialog->m_selectedOnly) {
        if (!findDialog->m_selectedRows.empty()) {
            // Whole selected rows win over the rectangle. The first and last entries become the
            // bounds, so the list has to be in ascending order.
            rowList = &findDialog->m_selectedRows;
            firstRow = rowList->front();
            lastRow = rowList->back();
        } else {
            // The rectangle holds row, column, row, column of two opposite corners in either
            // order: 5, 4, 2, 3 searches rows 2 to 5 and columns 3 to 4.
            firstRow = std::min(findDialog->m_rect[0], findDialog->m_rect[2]);
            lastRow = std::max(findDialog->m_rect[0], findDialog->m_rect[2]);
            firstCol = std::min(findDialog->m_rect[1], findDialog->m_rect[3]);
            lastCol = std::max(findDialog->m_rect[1], findDialog->m_rect[3]);
        }
    }
    std::vector<int32_t> fields;
    int position = 0;
    SearchedFields(firstCol, lastCol, fields, position);
    // A new search forgets the last hit and the collected rows and begins with the first field of
    // the list, not with the current column. A continued search keeps all three.
    if (fromStart) {
        searchPosition.Clear();
        position = 0;
        foundRows.clear();
    }
    const int mode = SearchMode(findDialog->m_searchText, findDialog->m_entireFields, fields);
    LxVariant found;
    // position goes in as the field to begin with and is read afterwards as the field of the hit.
    // An index outside the list is not treated as a hit.
    const BOOL hit = ctl->FindNext(found, findDialog->m_searchText, fields, position, findDialog->m_matchCase,
                                   findDialog->m_option, firstRow, lastRow, rowList, collect ? &foundRows : nullptr,
                                   mode, searchPosition);
    if (hit && position >= 0 && position < int(fields.size())) {
        GoTo(found, fields[size_t(position)]);
        searchPosition = found;
        return TRUE;
    }
    // While rows are collected, found can hold a bookmark although no single hit is reported. The
    // grid then goes to that row and keeps its column.
    if (collect && !found.IsEmptyOrNull())
        GoTo(found, -1);
    // The next search must not go on from an old hit. A collecting search still succeeds when it
    // has gathered a row.
    searchPosition.Clear();
    return collect && !foundRows.empty();
}

void CDBGridFind::SelectFoundRows(BOOL mark)
{
    // With nothing collected the grid returns to free selection, and no row is marked.
    if (foundRows.empty()) {
        m_grid->SetSelectionMode(CVSFlexGrid::flexSelectionFree);
        return;
    }
    m_grid->SetSelectionMode(CVSFlexGrid::flexSelectionListBox);
    m_grid->SetSelectedRows(foundRows);
    if (mark) {
        for (const int row : foundRows)
            m_grid->SetCellChecked(row, row, CVSFlexGrid::flexChecked);
    }
}

BOOL CDBGridFind::Step(bool forward, QWidget* parent)
{
    if (!m_grid)
        return FALSE;
    CWaitCursor wait;
    CDBCtl* ctl = m_doc ? m_doc->GetCtl() : nullptr;
    if (!ctl || !ctl->IsConnected() || !ctl->IsRecordsetOpen() || (ctl->IsBOF() && ctl->IsEOF()) ||
        findText.isEmpty())
        return FALSE;
    std::vector<int32_t> fields;
    int position = 0;
    const int last = m_grid->GetCols() - 1;
    // Backwards the list runs from the last column to column 2, and position counts in that order.
    // With columns 2 to 5 searched and column 4 current, position is 2 forwards and 1 backwards.
    SearchedFields(forward ? 2 : last, forward ? last : 2, fields, position);
    const int mode = SearchMode(findText, findEntireFields, fields);
    // The header is one of the grid's rows, so a grid of 11 rows is searched from 1 to 10, or from
    // 10 to 1 backwards.
    const int rows = m_grid->GetRows() - 1;
    LxVariant found;
    const BOOL hit = forward ? ctl->FindNext(found, findText, fields, position, findMatchCase, findOption, 1, rows,
                                             nullptr, nullptr, mode, searchPosition)
                             : ctl->FindPrevious(found, findText, fields, position, findMatchCase, findOption, rows,
                                                 1, nullptr, nullptr, mode, searchPosition);
    if (hit && position >= 0 && position < int(fields.size())) {
        GoTo(found, fields[size_t(position)]);
        searchPosition = found;
        return TRUE;
    }
    // A backward search may leave a bookmark in found without a hit. The grid is moved there
    // before the message appears, and its column stays.
    if (!forward && !found.IsEmptyOrNull())
        GoTo(found, -1);
    LxMessageBox::ShowId(CnStr::AllSearched, MB_OK, parent);
    // Cleared so that the next step, in either direction, does not start from the old hit.
    searchPosition.Clear();
    return FALSE;
}

BOOL CDBGridFind::FindNext(QWidget* parent)
{
    return Step(true, parent);
}

BOOL CDBGridFind::FindPrevious(QWidget* parent)
{
    return Step(false, parent);
}
