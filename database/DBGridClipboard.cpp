/*
 * Turns grid cells, header columns and dropped files into data for the clipboard, a drag or a
 * message. A copy first orders the selection into a rectangle, then builds the plain text and the
 * CSV in one pass over its cells. Merge fields are gathered in a list that writes them as one
 * block. A dropped file's path waits in a table under a number; only the number is posted to the
 * frame, and the receiver has to fetch the path with TakePathAtom.
 */
#include "database/DBGridClipboard.h"

#include "database/DBCtl.h"
#include "database/DBDoc.h"
#include "database/DBMergeList.h"
#include "database/VSFlexGrid.h"
#include "platform/framework/Wnd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

const char* const CDBGridClipboard::kMergeMimeType = "application/x-lxemerge";

namespace {

// The paths of posted drops by atom. A message carries only integers, so the text has to wait here
// until the receiver asks for it.
QHash<WPARAM, QString>& PathAtoms()
{
    static QHash<WPARAM, QString> atoms;
    return atoms;
}

// The cells of the selection: the current cell to the other corner, whole rows reaching
// the last column.
bool SelectedRange(CVSFlexGrid* grid, int& row1, int& col1, int& row2, int& col2)
{
    row1 = grid->GetRow();
    col1 = grid->GetCol();
    row2 = grid->GetRowSel();
    col2 = grid->GetColSel();
    if (row1 < 1 || col1 < 1)
        return false;
    // A selection drawn upwards from row 5 to row 2 becomes 2 to 5. A corner of 0 or less is not
    // swapped in: the max below raises it to the current cell, which leaves a single row or
    // column.
    if (row2 > 0 && row2 < row1)
        std::swap(row1, row2);
    if (col2 > 0 && col2 < col1)
        std::swap(col1, col2);
    if (grid->GetSelectionMode() == CVSFlexGrid::flexSelectionListBox)
        col2 = grid->GetCols() - 1;
    row2 = std::max(row1, row2);
    col2 = std::max(col1, col2);
    return true;
}

}  // namespace

QMimeData* CDBGridClipboard::CopySelection(CVSFlexGrid* grid)
{
    int row1, col1, row2, col2;
    if (!grid || !SelectedRange(grid, row1, col1, row2, col2))
        return nullptr;
    QString text, csv;
    for (int row = row1; row <= row2; ++row) {
        if (row > row1) {
            text += QLatin1Char('\n');
            csv += QLatin1String("\r\n");
        }
        for (int col = col1; col <= col2; ++col) {
            const QString cell = grid->GetTextMatrix(row, col);
            if (col > col1) {
                text += QLatin1Char('\t');
                csv += QLatin1Char(',');
            }
            text += cell;
            // A quote left single would end the cell for every reader of the data.
            csv += QLatin1Char('"') + QString(cell).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        }
    }
    auto* data = new QMimeData;
    if (row1 != row2 || col1 != col2)
        data->setData(QStringLiteral("text/csv"), csv.toUtf8());
    data->setText(text);
    return data;
}

BOOL CDBGridClipboard::Copy(CVSFlexGrid* grid)
{
    QMimeData* data = CopySelection(grid);
    if (!data)
        return FALSE;
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    return TRUE;
}

QMimeData* CDBGridClipboard::MergeFields(CDBDoc* doc, CVSFlexGrid* grid, int firstCol, int lastCol)
{
    CDBCtl* ctl = doc ? doc->GetCtl() : nullptr;
    if (!ctl || !grid)
        return nullptr;
    if (firstCol > lastCol)
        std::swap(firstCol, lastCol);
    CDBMergeList list;
    list.SetFromDocument(doc);
    // The range is cut to the grid's columns: -1 to 2 reads columns 0 to 2.
    for (int col = std::max(firstCol, 0); col <= lastCol && col < grid->GetCols(); ++col) {
        CDBMergeField field;
        ctl->GetFieldDescription(grid->GetColData(col), field);
        field.useCount = 0;
        field.joined = 0;
        list.AddField(field, FALSE);
    }
    auto* data = new QMimeData;
    data->setData(QLatin1String(kMergeMimeType), list.WriteDragBlock());
    return data;
}

void CDBGridClipboard::RemoveMergeDataFromClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* current = clipboard->mimeData();
    if (!current || !current->hasFormat(QLatin1String(kMergeMimeType)))
        return;
    // The clipboard's present data can only be read, so the other formats are copied to a new
    // object. The copy must be complete before setMimeData, which replaces the old data.
    auto* kept = new QMimeData;
    for (const QString& format : current->formats()) {
        if (format != QLatin1String(kMergeMimeType))
            kept->setData(format, current->data(format));
    }
    clipboard->setMimeData(kept);
}

BOOL CDBGridClipboard::DropFiles(const QMimeData* data, CWnd* frame)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return FALSE;
    // Of several dropped files only the first is looked at.
    const QUrl url = data->urls().first();
    if (!url.isLocalFile())
        return FALSE;
    const QString path = url.toLocalFile();
    if (CDBDoc::GetImportFilterIndex(path) < 1 || !frame)
        return FALSE;
    static WPARAM next = 0xC000;
    const WPARAM atom = next++;
    // The path is stored before the post, so that it is there whenever the message is handled.
    // After a failed post nobody would take it, so it is removed again.
    PathAtoms().insert(atom, path);
    if (!frame->PostMessage(WM_DB_FILEDROPPED, atom, 0)) {
        PathAtoms().remove(atom);
        return FALSE;
    }
    return TRUE;
}

QString CDBGridClipboard::TakePathAtom(WPARAM atom)
{
    // Taking removes the entry: a second call with the same atom gets an empty string.
    return PathAtoms().take(atom);
}
