// The table's archive record, its package element and its INI export.
#include "table/TableObj.h"

#include "layout/LxDoc.h"
#include "layout/LxObjList.h"
#include "layout/LxProfileCounters.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxArchiveLayout.h"
#include "layout/files/PackageLimits.h"
#include "platform/Archive.h"
#include "platform/LxFormatVersion.h"
#include "platform/LxMath.h"
#include "table/TableCell.h"
#include "text/TextObj.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr WORD kKeepSizeVersion = 100;

bool IsEmptyText(const CLxObj* obj)
{
    const auto* text = dynamic_cast<const CTextObj*>(obj);
    return text && text->length == 0;
}
// Tables inside tables nest no deeper than the object-tree walkers go.
constexpr int kTableMaxNesting = 64;
// The smallest cell record: address, spans, a null content tag and the reserved word.
constexpr qint64 kTableMinCellBytes = 16 + 2 + 4;

thread_local WORD t_tableReadVersion = CTableObj::kFormatVersion;
thread_local int t_tableNesting = 0;

void CheckTableCount(CArchive& ar, DWORD count, qint64 bytesEach)
{
    const qint64 left = ar.KnownRemaining();
    if (left >= 0 && qint64(count) * bytesEach > left)
        AfxThrowArchiveException(CArchiveException::endOfFile);
}

}  // namespace

WORD CTableObj::ReadingFormatVersion()
{
    return t_tableReadVersion;
}

CTableObj::ReadScope::ReadScope() : m_saved(t_tableReadVersion)
{
    if (++t_tableNesting > kTableMaxNesting) {
        --t_tableNesting;
        AfxThrowArchiveException(CArchiveException::badIndex);
    }
    t_tableReadVersion = CTableObj::kFormatVersion;
}

CTableObj::ReadScope::~ReadScope()
{
    t_tableReadVersion = m_saved;
    --t_tableNesting;
}

void CTableObj::ReadScope::SetVersion(WORD version)
{
    t_tableReadVersion = version;
}

void CTableObj::SerializeGridLines(CArchive& ar, CTableGrid& grid)
{
    if (ar.IsStoring()) {
        ar.WriteCount(DWORD(grid.GetSize()));
        for (int i = 0; i < grid.GetSize(); ++i)
            ar << LONG(grid[i]);
        return;
    }
    const DWORD count = ar.ReadCount();
    CheckTableCount(ar, count, 4);
    grid.RemoveAll();
    for (DWORD i = 0; i < count; ++i) {
        LONG line = 0;
        ar >> line;
        grid.Add(line);
    }
}

void CTableObj::SerializeCellList(CArchive& ar, int columns, int rows)
{
    if (ar.IsStoring()) {
        // The older formats know fewer objects: a content they cannot hold goes as an empty cell
        // (a record the reader could not find the end of would spoil the rest of the file).
        auto kept = TakeOutUnsavedContents(ar.GetFormatVersion());
        try {
            ar.WriteCount(DWORD(m_cells.size()));
            for (const auto& cell : m_cells)
                ar.WriteObject(cell.get());
        } catch (...) {
            PutBackContents(kept);
            throw;
        }
        PutBackContents(kept);
        return;
    }
    DeleteCells();
    // The grid's cells count against the layout's cell limit before any is made (the grid is
    // filled after the read, however few cells the list names); a record the grid does not
    // keep is one cell more.
    LxArchiveLayout::ChargeCells(int64_t(columns) * rows);
    const DWORD cellCount = ar.ReadCount();
    CheckTableCount(ar, cellCount, kTableMinCellBytes);
    // Each content comes inside its cell's record, so the list is repaired as it is read: a
    // cell outside the grid, or at the address of a later one, goes at once with its content.
    // The repair after reading then sees at most one cell per grid position.
    std::vector<int> holder(size_t(columns) * size_t(rows), -1);
    for (DWORD i = 0; i < cellCount; ++i) {
        std::unique_ptr<CTableCell> cell(static_cast<CTableCell*>(ar.ReadNewObject(RUNTIME_CLASS(CTableCell))));
        if (!cell || cell->m_nColumn < 1 || cell->m_nRow < 1 || cell->m_nColumn > columns || cell->m_nRow > rows) {
            LxArchiveLayout::ChargeCells(1);
            continue;
        }
        int& at = holder[size_t(cell->m_nRow - 1) * size_t(columns) + size_t(cell->m_nColumn - 1)];
        if (at >= 0) {
            LxArchiveLayout::ChargeCells(1);
            m_cells[size_t(at)].reset();
        }
        at = int(m_cells.size());
        m_cells.push_back(std::move(cell));
    }
    std::erase(m_cells, nullptr);
}

void CTableObj::XmlSerializeCells(CLayoutPackage* package, LxXmlElement element, bool storing, int columns, int rows)
{
    if (storing) {
        auto kept = TakeOutUnsavedContents(LxFormatVersion::Unicode);
        m_cells.XmlSerialize(package, element, true);
        PutBackContents(kept);
        return;
    }
    // A table nested deeper than the walkers go keeps no cells.
    const bool tooDeep = ++t_tableNesting > kTableMaxNesting;
    struct NestingGuard {
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;
        NestingGuard() = default;
        ~NestingGuard() { --t_tableNesting; }
    } guard;
    DeleteCells();
    // The grid's cells count against the layout's cell limit before any is made: the read
    // makes the whole grid, however few cells the element names. A table past the limit
    // keeps one cell, and the read fails.
    if (package && (package->cellsMade += int64_t(columns) * rows) > PackageLimits::Current().cells) {
        ResetGrid(1, 1);
        return;
    }
    if (!tooDeep)
        m_cells.XmlSerialize(package, element, false, columns, rows);
}

std::vector<std::pair<CTableCell*, LxObjPtr>> CTableObj::TakeOutUnsavedContents(int formatVersion)
{
    std::vector<std::pair<CTableCell*, LxObjPtr>> kept;
    for (const auto& cell : m_cells) {
        CLxObj* content = cell->m_pContent.get();
        // A package holds every kind of object; an older archive leaves out those it cannot
        // hold, however empty.
        const bool unsaved = formatVersion < LxFormatVersion::Unicode && content &&
                             !CLxObjList::IsSavable(content, formatVersion) &&
                             CLxObjList::IsSavable(content, LxFormatVersion::Unicode);
        if (IsEmptyText(content) || unsaved)
            kept.emplace_back(cell.get(), cell->DetachContent());
    }
    return kept;
}

void CTableObj::PutBackContents(std::vector<std::pair<CTableCell*, LxObjPtr>>& kept)
{
    for (auto& [cell, obj] : kept) {
        obj->m_pParent = this;
        if (m_pDocument)
            obj->SetDocument(m_pDocument);
        cell->m_pContent = std::move(obj);
    }
}

void CTableObj::RepairAfterRead()
{
    // A pen wider than the table covers all of it: it is drawn as wide as the table, and its
    // half width and gaps stay inside int.
    const RECT frame = m_rect.Normalized();
    const int64_t extent = std::max(int64_t(frame.right) - frame.left, int64_t(frame.bottom) - frame.top);
    m_pen.lopnWidth.x = SaturateInt(std::clamp<int64_t>(m_pen.lopnWidth.x, 0, extent));
    m_nColumns = std::clamp(m_nColumns, 1, kMaxCount);
    m_nRows = std::clamp(m_nRows, 1, kMaxCount);
    const bool columnsUsable = m_columnGrid.IsUsable(m_nColumns);
    const bool rowsUsable = m_rowGrid.IsUsable(m_nRows);
    if (!columnsUsable || !rowsUsable) {
        // An even split of the frame, for the grid that cannot be used only.
        ResetGrid(m_nColumns, m_nRows);
        InitGrid(0, columnsUsable ? m_nColumns : 0, rowsUsable ? m_nRows : 0);
    }
    RebuildCells(false);
}

void CTableObj::FinishRead()
{
    AdoptCells();
    RepairAfterRead();
    const RECT saved = m_rect;
    Invalidate(nullptr);
    Relayout(0);
    if (m_rect != saved)
        SetRect(saved);
}

void CTableObj::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        CLxObj::Serialize(ar);
        ar << kFormatVersion << WORD(m_bAutoSize) << WORD(m_bKeepSize) << LONG(m_nColumns) << LONG(m_nRows);
        SerializeGridLines(ar, m_columnGrid);
        SerializeGridLines(ar, m_rowGrid);
        SerializeCellList(ar);
        ar << DWORD(0);
        return;
    }

    ReadScope scope;
    const UINT schema = ar.GetObjectSchema();
    CLxObj::Serialize(ar);
    if (schema != UINT(-1) && schema > 1)
        AfxThrowArchiveException(CArchiveException::badSchema);
    WORD version = 0, autoSize = 0;
    ar >> version >> autoSize;
    ReadScope::SetVersion(version);
    m_bAutoSize = autoSize;
    if (version >= kKeepSizeVersion) {
        WORD keepSize = 0;
        ar >> keepSize;
        m_bKeepSize = keepSize;
    }
    LONG counts[2];
    ar.EnsureRead(counts, sizeof(counts));
    m_nColumns = counts[0];
    m_nRows = counts[1];
    SerializeGridLines(ar, m_columnGrid);
    SerializeGridLines(ar, m_rowGrid);
    SerializeCellList(ar, std::clamp(m_nColumns, 1, kMaxCount), std::clamp(m_nRows, 1, kMaxCount));
    DWORD reserved = 0;
    ar >> reserved;
    FinishRead();
}

void CTableObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);
    if (!loading) {
        if (!package)
            return;
        if (LxXmlElement style = package->CreateElement(QStringLiteral("table:tableStyle"), element)) {
            SetIntAttribute(QStringLiteral("row"), m_nRows, style);
            SetIntAttribute(QStringLiteral("column"), m_nColumns, style);
            SetBoolAttribute(QStringLiteral("autoSize"), m_bAutoSize, style);
            SetBoolAttribute(QStringLiteral("keepSize"), m_bKeepSize, style);
        }
        if (LxXmlElement position = package->CreateElement(QStringLiteral("table:gridPosition"), element)) {
            m_columnGrid.XmlSerialize(package, position, QStringLiteral("x"), true);
            m_rowGrid.XmlSerialize(package, position, QStringLiteral("y"), true);
        }
        XmlSerializeCells(package, element, true);
        return;
    }

    if (LxXmlElement style = GetChildElement(QStringLiteral("table:tableStyle"), element, 0)) {
        m_nRows = std::clamp(GetIntAttribute(QStringLiteral("row"), style, 2), 1, kMaxCount);
        m_nColumns = std::clamp(GetIntAttribute(QStringLiteral("column"), style, 2), 1, kMaxCount);
        m_bAutoSize = GetBoolAttribute(QStringLiteral("autoSize"), style, FALSE);
        m_bKeepSize = GetBoolAttribute(QStringLiteral("keepSize"), style, TRUE);
    }
    if (LxXmlElement position = GetChildElement(QStringLiteral("table:gridPosition"), element, 0)) {
        m_columnGrid.RemoveAll();
        m_rowGrid.RemoveAll();
        m_columnGrid.XmlSerialize(package, position, QStringLiteral("x"), false);
        m_rowGrid.XmlSerialize(package, position, QStringLiteral("y"), false);
    }
    XmlSerializeCells(package, element, false, std::clamp(m_nColumns, 1, kMaxCount), std::clamp(m_nRows, 1, kMaxCount));
    FinishRead();
}

bool CTableObj::NextIniSection(int kind, LxProfileCounters& counters, QString& section)
{
    switch (kind) {
    case 0: return false;
    case LxIniKind::Text: section = QStringLiteral("Text%1").arg(++counters.text); break;
    case LxIniKind::Image: section = QStringLiteral("Image%1").arg(++counters.image); break;
    case LxIniKind::Barcode: section = QStringLiteral("Barcode%1").arg(++counters.barcode); break;
    case LxIniKind::Barcode2D: section = QStringLiteral("2DBarcode%1").arg(++counters.barcode2D); break;
    case LxIniKind::None: section.clear(); break;
    default:
        // Kinds without a counter write into the section named last.
        break;
    }
    return true;
}

BOOL CTableObj::WriteProfile(BOOL flag, const QString& file, const QString&, LxProfileCounters* counters)
{
    if (!counters || !flag)
        return FALSE;
    BOOL result = TRUE;
    QString section;
    for (const auto& cell : m_cells) {
        CLxObj* obj = cell->m_pContent.get();
        if (!obj || obj->Query(LxQuery::IsEmpty, 0, nullptr))
            continue;
        if (!NextIniSection(obj->Query(LxQuery::IniExportKind, intptr_t(counters->exportMode), nullptr), *counters,
                            section))
            continue;
        if (!obj->WriteProfile(TRUE, file, section, counters))
            result = FALSE;
    }
    return result;
}
