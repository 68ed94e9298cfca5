// Find, filter and sort of CDBCtl: the scan copy and its prefilter, the match tests, finding
// forwards and backwards, sorting, finding by key and running a query.
#include "database/DBCtl.h"

#include "database/DBCtlShared.h"
#include "platform/LxLocale.h"
#include "platform/db/LxColumnType.h"
#include "platform/db/LxDbConnection.h"
#include "platform/db/LxDbError.h"
#include "platform/db/LxRecordset.h"
#include "platform/db/LxTextFold.h"
#include "platform/db/LxValueText.h"
#include "platform/framework/WaitCursor.h"

#include <QLocale>

#include <algorithm>

namespace {

using DBCtlShared::Contains;
using DBCtlShared::Quoted;
using DBCtlShared::ReadBatch;

} // namespace

// ---- Find, filter and sort

bool CDBCtl::MatchOptions(const QString& text, const QString& pattern, BOOL matchCase, BOOL matchWidth)
{
    // Each option repeats the containment test with one fold left out. Here case is not folded, so
    // "Abc" no longer contains "abc", while kana and width are still evened out.
    if (matchCase && !Contains(text, pattern, LCMAP_KATAKANA | LCMAP_HALFWIDTH))
        return false;
    // With both options set the two tests run one after the other and both must pass. With neither
    // set the answer is true without a look at the text, so the caller has to make the loose
    // comparison first.
    if (matchWidth && !Contains(text, pattern, LCMAP_KATAKANA | LCMAP_LOWERCASE))
        return false;
    return true;
}

// Tests the formatted text of one field in the scan copy's current row, not its raw value. The
// caller moves the scan copy; without one the answer is FALSE.
BOOL CDBCtl::MatchContains(int index, const QString& pattern, BOOL matchCase, BOOL matchWidth)
{
    return Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        if (!m_scanCopy)
            return FALSE;
        const QString text = FormatValue(1, m_scanCopy->Field(index).Value());
        // The fully folded test goes first, since MatchOptions can only narrow a match and never
        // find one.
        return Contains(text, pattern, LX_FOLD_MATCH) && MatchOptions(text, pattern, matchCase, matchWidth);
    });
}

// Compares the whole formatted text with the pattern, and gives a currency value a second chance
// as a plain amount. An error is reported and counts as no match.
BOOL CDBCtl::MatchEntireField(int index, const QString& pattern, BOOL matchCase, BOOL matchWidth)
{
    return Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        if (!m_scanCopy)
            return FALSE;
        const LxVariant value = m_scanCopy->Field(index).Value();
        const QString text = FormatValue(1, value);
        constexpr uint32_t kFold = LCMAP_KATAKANA | LCMAP_HALFWIDTH;
        const QString foldedPattern = LxTextFold::Fold(pattern, kFold);
        // This comparison ignores case and width, so "ABC" equals "abc" here. MatchOptions then
        // turns the pair down if the caller asked for exact case.
        if (LxTextFold::Fold(text, kFold).compare(foldedPattern, Qt::CaseInsensitive) == 0)
            return MatchOptions(text, pattern, matchCase, matchWidth);
        if (value.vt() != VT_CY)
            return FALSE;
        // A currency typed without its symbol and grouping: the plain amount, with the
        // locale's currency decimals when it has none.
        const QLocale locale;
        // Starting from the folded pattern matters: the currency symbol is folded the same way
        // before it is removed, or a symbol in another width would stay behind.
        QString typed = foldedPattern;
        if (!locale.groupSeparator().isEmpty())
            typed.remove(locale.groupSeparator().at(0));
        typed.remove(QLatin1Char(' '));
        typed.remove(QChar(0x00A0));
        if (!locale.currencySymbol().isEmpty())
            typed.remove(LxTextFold::Fold(locale.currencySymbol(), kFold));
        // A currency is held as an integer scaled by 10000, so 12340000 stands for 1234. With two
        // currency decimals that becomes "1234.00", which a typed "1,234.00" equals once its
        // grouping commas are gone.
        QString amount = LxTextFold::Fold(LxValueText::DoubleText(double(value.IntValue()) / 10000.0), kFold);
        const int decimals = LxLocale::CurrencyDigits(locale);
        if (!amount.contains(locale.decimalPoint()) && decimals > 0)
            amount += locale.decimalPoint() + QString(decimals, QLatin1Char('0'));
        if (amount.compare(typed, Qt::CaseInsensitive) != 0)
            return FALSE;
        // The options are checked on the stripped forms, because the formatted text still has the
        // symbol and grouping that the user left out.
        return MatchOptions(amount, typed, matchCase, matchWidth);
    });
}

// Mode 0 means that no scan is under way. The closed object stays in m_scanCopy until the next
// clone replaces it, so a non-null pointer does not prove an open copy; Find checks its state as
// well.
BOOL CDBCtl::CloseScanCopy()
{
    if (m_scanMode == 0)
        return TRUE;
    if (m_scanCopy)
        m_scanCopy->Close();
    m_scanMode = 0;
    return TRUE;
}

// Makes a clone of the main recordset and narrows it with a LIKE prefilter, so that the match
// tests read fewer rows. It returns FALSE, with the copy closed, when no field yields a clause or
// the filter is refused.
BOOL CDBCtl::OpenScanCopy(const QString& pattern, const std::vector<int32_t>& fields, BOOL entireField)
{
    CloseScanCopy();
    const auto undo = [&] { m_scanMode = 0; };
    const BOOL cloned = Guarded(OnError::ReportFirst, FALSE, undo, [&]() -> BOOL {
        if (!m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        m_scanCopy = m_recordset->Clone(adLockReadOnly);
        m_scanCopy->SetFilter(m_recordset->Filter());
        // Mode 3 is a clone with the main filter alone. It becomes 1 or 2 below once the prefilter
        // is in place, which is findMode + 1, the value Find checks before it continues a search.
        m_scanMode = 3;
        return TRUE;
    });
    if (!cloned)
        return FALSE;
    QStringList clauses;
    for (int32_t index : fields) {
        const int type = GetFieldType(index);
        if (type == -1)
            continue;
        const QString name = GetFieldName(index);
        // These are ADO type codes. Dates count as numbers here, and so does adBoolean, which is
        // why it is singled out before the number branch below.
        const bool number = (type >= 2 && type <= 7) || type == 11 || type == 14 || (type >= 16 && type <= 21) ||
                            type == 131 || (type >= 133 && type <= 135);
        if (!entireField) {
            // A number field adds no clause to a search within text. For field City and pattern
            // O'Neil the clause is [City] LIKE '%O''Neil%'; both parts are filled in by one arg
            // call, so a percent sign in the name is not taken for a placeholder.
            if (!number)
                clauses << QStringLiteral("[%1] LIKE '%%2%'").arg(name, Quoted(pattern));
            continue;
        }
        bool keep = true;
        if (type == adBoolean) {
            keep = false;
        } else if (number) {
            // Kept when the pattern reads as a value of the field's type.
            const int as = type == 20 ? adInteger : type == 21 ? 19 : (type >= 133 ? int(adDate) : type);
            // The conversion is made only to see whether it throws. A pattern such as "abc"
            // against an integer field is an ordinary case, so the error stays quiet and the field
            // just loses its clause.
            keep = Guarded(OnError::Quiet, false, [&] {
                LxColumnType::ToStorage(LxVariant::Str(pattern), as, DISP_E_TYPEMISMATCH);
                return true;
            });
        }
        if (keep)
            clauses << QStringLiteral("[%1] LIKE '%2'").arg(name, Quoted(pattern));
    }
    const BOOL filtered = Guarded(OnError::Quiet, FALSE, [&]() -> BOOL {
        if (!clauses.isEmpty()) {
            // The new filter replaces the one copied from the main recordset, so that one is
            // repeated here. The brackets are needed because AND binds tighter than OR: without
            // them a row could pass on one clause alone.
            m_scanCopy->SetFilter(m_recordset->Filter().isEmpty()
                                      ? clauses.join(QStringLiteral(" OR "))
                                      : QStringLiteral("(%1) AND (%2)")
                                            .arg(m_recordset->Filter(), clauses.join(QStringLiteral(" OR "))));
            m_scanMode = entireField ? 2 : 1;
            return TRUE;
        }
        return FALSE;
    });
    if (filtered)
        return TRUE;
    m_scanCopy->Close();
    m_scanMode = 0;
    return FALSE;
}

// Searches row by row and field by field. An empty start opens a new scan copy; otherwise the
// search goes on from that bookmark in the copy left by the previous call. A hit returns TRUE with
// bookmark and fieldCursor set.
BOOL CDBCtl::Find(bool forward, LxVariant& bookmark, const QString& pattern, const std::vector<int32_t>& fields,
                  int& fieldCursor, BOOL matchCase, BOOL matchWidth, int firstRow, int lastRow,
                  const std::vector<int>* rowList, std::vector<int>* collected, int findMode, const LxVariant& start)
{
    // The index counts within fields, not within the recordset's columns, and fieldCursor holds
    // the same kind of index. Mode 2 tests like mode 0 but on rows without a prefilter.
    auto test = [&](size_t i) {
        return findMode == 1 ? MatchEntireField(fields[i], pattern, matchCase, matchWidth)
                             : MatchContains(fields[i], pattern, matchCase, matchWidth);
    };
    auto atEnd = [&] { return forward ? m_scanCopy->IsEOF() : m_scanCopy->IsBOF(); };
    auto step = [&] { forward ? m_scanCopy->MoveNext() : m_scanCopy->MovePrevious(); };
    const auto undo = [&] {
        fieldCursor = -1;
        bookmark.Clear();
    };
    return Guarded(OnError::ReportFirst, FALSE, undo, [&]() -> BOOL {
        if (!m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        if (start.IsEmptyOrNull()) {
            if (findMode == 2) {
                CloseScanCopy();
                m_scanCopy = m_recordset->Clone(adLockReadOnly);
                m_scanCopy->SetFilter(m_recordset->Filter());
                m_scanMode = 3;
            } else if (!OpenScanCopy(pattern, fields, findMode == 1)) {
                return FALSE;
            }
            // An empty copy ends the search before any move. Mode 0 makes a later attempt to
            // continue return FALSE at once.
            if (m_scanCopy->RecordCount() < 1) {
                m_scanMode = 0;
                fieldCursor = -1;
                return FALSE;
            }
            forward ? m_scanCopy->MoveFirst() : m_scanCopy->MoveLast();
        } else {
            // The order of these checks counts: atEnd and State both use the scan copy, so the
            // null test has to come before them.
            if (m_scanMode != findMode + 1 || !m_scanCopy || m_scanCopy->State() == adStateClosed || atEnd())
                return FALSE;
            // The copy must stand on the last hit before its remaining fields are tested. With
            // fieldCursor 1 and four fields the tests resume at index 2; with -1 they start at 0.
            // Fields are taken in ascending order in both directions.
            m_scanCopy->SetBookmark(start);
            // The rest of the row's fields come first.
            for (size_t i = size_t(std::max(fieldCursor + 1, 0)); i < fields.size(); ++i) {
                if (test(i)) {
                    fieldCursor = int(i);
                    bookmark = m_scanCopy->Bookmark();
                    return TRUE;
                }
            }
            step();
        }
        // Nothing was found: the cursor says so.
        if (atEnd()) {
            fieldCursor = -1;
            return FALSE;
        }
        // Positions are the main recordset's. The plain clone of mode 2 has the same rows in
        // the same order, so its own position serves; a filtered scan copy asks a probe.
        std::unique_ptr<LxRecordset> probe;
        if (findMode != 2) {
            // A clone of its own is used so that asking for positions leaves the main recordset's
            // current row alone.
            probe = m_recordset->Clone(adLockReadOnly);
            probe->SetFilter(m_recordset->Filter());
        }
        auto position = [&] {
            if (!probe)
                return m_scanCopy->AbsolutePosition();
            probe->SetBookmark(m_scanCopy->Bookmark());
            return probe->AbsolutePosition();
        };
        int p = position();
        if (p <= 0) {
            bookmark.Clear();
            fieldCursor = -1;
            return FALSE;
        }
        // Declared inside the operation so that its destructor ends the transaction on each way
        // out, a thrown error included. If no transaction can be started, the scan goes on without
        // one.
        ReadBatch batch(m_connection.get());
        // Going backwards the range is turned round: firstRow is the higher number. For rows 10
        // down to 3, position 12 is still before the range and position 2 is past it.
        auto beforeRange = [&] { return forward ? p < firstRow : p > firstRow; };
        auto inRange = [&] { return forward ? p <= lastRow : p >= lastRow; };
        if (beforeRange()) {
            if (!probe) {
                // The signed difference serves both directions: from 1 to firstRow 5 it is +4,
                // from 20 back to 10 it is -10.
                m_scanCopy->Move(firstRow - p);
            } else {
                // The row at the first position may not pass the scan filter: go on to the
                // first one that does.
                while (!atEnd() && beforeRange()) {
                    // Suppose the prefilter lets through main positions 2, 7 and 12 and firstRow
                    // is 5: this stops at 7. A move by a count would go wrong, as the scan copy's
                    // rows are not consecutive in the main recordset.
                    step();
                    if (!atEnd())
                        p = position();
                }
            }
            if (!atEnd())
                p = position();
        }
        // The end test comes first because p is not refreshed past the last row and would still
        // hold the previous position.
        while (!atEnd() && inRange()) {
            for (size_t i = 0; i < fields.size(); ++i) {
                if (!test(i))
                    continue;
                if (rowList && std::find(rowList->begin(), rowList->end(), p) == rowList->end())
                    continue;
                bookmark = m_scanCopy->Bookmark();
                // When collecting, the break takes a row once even if several of its fields match,
                // and the scan carries on to the end of the range.
                if (collected) {
                    collected->push_back(p);
                    break;
                }
                fieldCursor = int(i);
                return TRUE;
            }
            step();
            if (!atEnd())
                p = position();
        }
        // A collecting scan also ends here with FALSE, so its caller must look at the vector and
        // not at the result.
        fieldCursor = -1;
        return FALSE;
    });
}

// Forward search: firstRow is the lower end of the range.
BOOL CDBCtl::FindNext(LxVariant& bookmark, const QString& pattern, const std::vector<int32_t>& fields,
                      int& fieldCursor, BOOL matchCase, BOOL matchWidth, int firstRow, int lastRow,
                      const std::vector<int>* rowList, std::vector<int>* collected, int findMode,
                      const LxVariant& start)
{
    return Find(true, bookmark, pattern, fields, fieldCursor, matchCase, matchWidth, firstRow, lastRow, rowList,
                collected, findMode, start);
}

// Backward search: firstRow is the higher end of the range and lastRow the lower.
BOOL CDBCtl::FindPrevious(LxVariant& bookmark, const QString& pattern, const std::vector<int32_t>& fields,
                          int& fieldCursor, BOOL matchCase, BOOL matchWidth, int firstRow, int lastRow,
                          const std::vector<int>* rowList, std::vector<int>* collected, int findMode,
                          const LxVariant& start)
{
    return Find(false, bookmark, pattern, fields, fieldCursor, matchCase, matchWidth, firstRow, lastRow, rowList,
                collected, findMode, start);
}

// Direction 0 leaves a key out, 1 sorts descending and other values ascending. Keys Name and City
// with directions 2 and 1 give "[Name] ASC, [City] DESC".
BOOL CDBCtl::SortBy(const QString& key1, const QString& key2, const QString& key3, int16_t direction1,
                    int16_t direction2, int16_t direction3)
{
    CWaitCursor wait;
    const QString keys[3] = {key1, key2, key3};
    const int16_t directions[3] = {direction1, direction2, direction3};
    QStringList sort;
    for (int i = 0; i < 3; ++i) {
        if (!keys[i].isEmpty() && directions[i] != 0)
            sort << QLatin1Char('[') + keys[i] + (directions[i] == 1 ? QStringLiteral("] DESC") : QStringLiteral("] ASC"));
    }
    // With no usable key the recordset is not touched, so an earlier sort stays in force.
    if (sort.isEmpty())
        return TRUE;
    return Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        if (!m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        m_recordset->SetSort(sort.join(QStringLiteral(", ")));
        return TRUE;
    });
}

// Moves the main recordset itself: to the row found, or back to the first row when there is none,
// so that it is not left at the end.
BOOL CDBCtl::FindByKey(const QString& field, int key)
{
    return Guarded(OnError::Report, FALSE, [&]() -> BOOL {
        if (!m_recordset)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        // The recordset's Find starts at the current row, so rows before it would be missed
        // without this move.
        m_recordset->MoveFirst();
        m_recordset->Find(QStringLiteral("[%1] = '%2'").arg(field).arg(key));
        if (!m_recordset->IsEOF())
            return TRUE;
        m_recordset->MoveFirst();
        return FALSE;
    });
}

// Replaces the main recordset by the result of the statement. The old one is closed first, and if
// that fails the statement is not run.
BOOL CDBCtl::ExecuteQuery(const QString& sql)
{
    CWaitCursor wait;
    if (!CloseRecordset())
        return FALSE;
    const auto undo = [&] { m_recordsetOpen = FALSE; };
    return Guarded(OnError::Report, FALSE, undo, [&]() -> BOOL {
        if (!m_connection)
            throw LxDbError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
        m_recordset = m_connection->Execute(sql);
        // A statement that returns no rows leaves a closed recordset. The result is then FALSE
        // although nothing failed and no error was reported.
        if (m_recordset->State() > adStateClosed) {
            m_recordsetOpen = TRUE;
            // The result is a new recordset object, so the observer has to be attached again.
            AdviseEvents();
            return TRUE;
        }
        m_recordsetOpen = FALSE;
        return FALSE;
    });
}
