// The cable label's archive record, its package element and its INI export.
#include "table/CableObj.h"

#include "layout/LxProfileCounters.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxIniFile.h"
#include "platform/LxResourceStrings.h"
#include "table/TableCell.h"
#include "text/TextObj.h"

#include <algorithm>
#include <vector>

namespace {

// The attribute helpers get only the number of the kind and this list, so the names must stay in
// the order in which the kinds are numbered.
const QString kCableKinds =
    QStringLiteral("GENERAL,FACEPLATE,CABLEWRAP,SELFLAMI,HEATSHRINK,CABLEFLAG,PATCHPANEL,PUNCHDOWN");
constexpr UINT kCableDefaultFontString = 14017;

}  // namespace

// Common to the archive and the package readers, which differ only in the read callback. CableType
// must already be set, because it selects the record that the callback fills. For a kind without a
// record the callback is never run and no kind is applied.
void CCableObj::ReadKindRecord(const std::function<void(ICableData&)>& read)
{
    InitKindFrames(m_rect);
    ICableData* record = GetRecord(CableType);
    if (!record)
        return;
    read(*record);
    // The object's own rectangle replaces whatever the read left in Frame. ApplyKind comes last so
    // that it finds the record both filled and framed.
    record->Frame = m_rect;
    ApplyKind(CableType);
}

// Both directions must keep one order: base class, schema, kind, font name, printer flag, column
// lines, row lines, the record of the kind, cells and a closing DWORD. A value added on one side
// only shifts everything read after it.
void CCableObj::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        CLxObj::Serialize(ar);  // NOLINT(bugprone-parent-virtual-call): the table's record is not used
        ar << kCableSchema << LONG(CableType) << FontName << LONG(PrinterFont);
        SerializeGridLines(ar, m_columnGrid);
        SerializeGridLines(ar, m_rowGrid);
        // The reader takes the record of the stored kind, so that is the one written.
        if (ICableData* record = GetRecord(CableType))
            record->Serialize(ar);
        SerializeCellList(ar);
        ar << DWORD(0);
        return;
    }

    ReadScope scope;
    // In MFC this call also resets the stored schema to -1, so it is made once and before the base
    // class reads.
    const UINT schema = ar.GetObjectSchema();
    CLxObj::Serialize(ar);  // NOLINT(bugprone-parent-virtual-call)
    // A schema of -1 means that none is known and is let through, as are 0 and 1; from 2 on the
    // read stops with an exception.
    if (schema != UINT(-1) && schema > 1)
        AfxThrowArchiveException(CArchiveException::badSchema);
    WORD cableSchema = 0;
    LONG kind = 0, printerFont = 0;
    ar >> cableSchema >> kind >> FontName >> printerFont;
    PrinterFont = printerFont;
    SerializeGridLines(ar, m_columnGrid);
    SerializeGridLines(ar, m_rowGrid);
    // Without a record of its kind the rest of the record cannot be told apart.
    if (kind < 0 || kind >= kKindCount)
        AfxThrowArchiveException(CArchiveException::badSchema);
    // Set only after the range check and before ReadKindRecord, which looks the record up by it.
    CableType = kind;
    ReadKindRecord([&ar](ICableData& record) { record.Serialize(ar); });
    // The kind has set the grid: the cells are read for it.
    SerializeCellList(ar, std::clamp(m_nColumns, 1, kMaxCount), std::clamp(m_nRows, 1, kMaxCount));
    DWORD reserved = 0;
    ar >> reserved;
    FinishRead();
}

// Storing needs a package and writes nothing of the cable label without one. When loading, a
// missing cable:cableStyle element leaves kind, font name and printer flag as they are, while a
// missing attribute inside it gets its default.
void CCableObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);  // NOLINT(bugprone-parent-virtual-call)
    if (!loading) {
        if (!package)
            return;
        if (LxXmlElement style = package->CreateElement(QStringLiteral("cable:cableStyle"), element)) {
            SetEnumAttribute(QStringLiteral("cableType"), CableType, style, kCableKinds);
            SetStringAttribute(QStringLiteral("fontName"), FontName, style);
            SetBoolAttribute(QStringLiteral("printerFont"), PrinterFont, style);
        }
        if (LxXmlElement position = package->CreateElement(QStringLiteral("cable:gridPosition"), element)) {
            m_columnGrid.XmlSerialize(package, position, QStringLiteral("x"), true);
            m_rowGrid.XmlSerialize(package, position, QStringLiteral("y"), true);
        }
        if (ICableData* record = GetRecord(CableType))
            record->XmlSerialize(package, element, true);
        XmlSerializeCells(package, element, true);
        return;
    }

    if (LxXmlElement style = GetChildElement(QStringLiteral("cable:cableStyle"), element, 0)) {
        CableType = GetEnumAttribute(QStringLiteral("cableType"), style, kCableKinds, GENERAL);
        // Unlike the archive reader, which throws, an unusable kind becomes GENERAL here, so that
        // the record read further down has a kind to work on.
        if (!GetRecord(CableType))
            CableType = GENERAL;
        FontName = GetStringAttribute(QStringLiteral("fontName"), style,
                                      LxResourceStrings::LoadString(kCableDefaultFontString));
        PrinterFont = GetBoolAttribute(QStringLiteral("printerFont"), style, TRUE);
    }
    if (LxXmlElement position = GetChildElement(QStringLiteral("cable:gridPosition"), element, 0)) {
        // The old lines are dropped only when the element is there; without it both grids reach
        // ReadKindRecord unchanged.
        m_columnGrid.RemoveAll();
        m_rowGrid.RemoveAll();
        m_columnGrid.XmlSerialize(package, position, QStringLiteral("x"), false);
        m_rowGrid.XmlSerialize(package, position, QStringLiteral("y"), false);
    }
    ReadKindRecord([package, element](ICableData& record) { record.XmlSerialize(package, element, false); });
    XmlSerializeCells(package, element, false, std::clamp(m_nColumns, 1, kMaxCount), std::clamp(m_nRows, 1, kMaxCount));
    FinishRead();
}

// Exports the label's own keys, then the data of the current kind, then the cells in two passes. A
// key that cannot be written makes the result FALSE but does not stop the export.
BOOL CCableObj::WriteProfile(BOOL flag, const QString& file, const QString& section, LxProfileCounters* counters)
{
    if (!counters)
        return FALSE;
    // Called ahead of the flag test, so the base class gets its call even when the flag is off.
    BOOL result = CLxObj::WriteProfile(flag, file, section, counters);  // NOLINT(bugprone-parent-virtual-call)
    if (!flag)
        return FALSE;
    // A null font name is exchanged for an empty one, because a null value would delete the key
    // instead of writing it blank.
    const std::pair<const char*, QString> keys[] = {
        {"CableType", QString::number(CableType)},
        {"Row", QString::number(m_nRows)},
        {"Column", QString::number(m_nColumns)},
        {"Rotate", QString::number(m_nAngle)},
        {"FontName", FontName.isNull() ? QStringLiteral("") : FontName},
    };
    for (const auto& [key, value] : keys) {
        if (!LxIniFile::WritePrivateProfileString(section, QString::fromLatin1(key), value, file))
            result = FALSE;
    }
    if (m_pCurrent)
        m_pCurrent->WriteProfile(flag, file, section, counters);

    // Empty content is normally left out unless it is a text object, which still gets a section.
    // On a backbone punch-down label empty text is left out too.
    const bool backbone = CableType == PUNCHDOWN && m_punchDown.SequenceType == CCablePunchDownData::BACKBONE;
    auto takesPart = [backbone](CLxObj* obj) {
        if (!obj)
            return false;
        const bool empty = obj->Query(LxQuery::IsEmpty, 0, nullptr) != 0;
        if (empty && backbone)
            return false;
        return !empty || dynamic_cast<CTextObj*>(obj) != nullptr;
    };
    // The cell keys name the sections first; the contents then write their own sections.
    LxProfileCounters names = *counters;
    QString name;
    // This pass counts on a copy, so the caller's counters still stand at the same start for the
    // second pass. Both loops must keep the same filter and cell order, or a key could name a
    // section that belongs to another cell.
    for (const auto& cell : m_cells) {
        CLxObj* obj = cell->m_pContent.get();
        if (!takesPart(obj) ||
            !NextIniSection(obj->Query(LxQuery::IniExportKind, intptr_t(names.exportMode), nullptr), names, name))
            continue;
        // Column first, then row: the content at column 2, row 1 is listed under Cell2-1.
        const QString key = QStringLiteral("Cell%1-%2").arg(cell->m_nColumn).arg(cell->m_nRow);
        if (!LxIniFile::WritePrivateProfileString(section, key, name, file))
            result = FALSE;
    }
    for (const auto& cell : m_cells) {
        CLxObj* obj = cell->m_pContent.get();
        if (!takesPart(obj) ||
            !NextIniSection(obj->Query(LxQuery::IniExportKind, intptr_t(counters->exportMode), nullptr), *counters,
                            name))
            continue;
        if (!obj->WriteProfile(TRUE, file, name, counters))
            result = FALSE;
    }
    return result;
}
