/*
 * Writes a loaded layout as indented plain text: the document's own facts and merge link, then
 * page by page the sheet, cut lines, background and objects. LayoutDump::Dump drives this and
 * passes objects to DumpObject, which writes the lines common to all objects and then the part for
 * the object's class. Table cells and groups lead back into DumpObject, so nesting in the layout
 * becomes depth in the output. Lines go out through Line, which alone decides the indentation,
 * while the small helpers above it only build text. Lists are written in their stored order;
 * nothing is sorted.
 */
#include "LayoutDump.h"

#include "barcode/BcdObj.h"
#include "database/DBMerge.h"
#include "decor/ArrangeObj.h"
#include "graphics/BitmapObj.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LxDoc.h"
#include "layout/LxMergeField.h"
#include "layout/LxObj.h"
#include "layout/LxObjGroup.h"
#include "layout/files/SummaryInfo.h"
#include "printer/LXPrinter.h"
#include "table/CableObj.h"
#include "table/TableCell.h"
#include "table/TableObj.h"
#include "text/TextObj.h"

#include "platform/LxCodePage.h"
#include "platform/RuntimeClass.h"

#include <QStringList>
#include <QStringView>
#include <QTextStream>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>
#include <type_traits>

namespace {

// A line put together piece by piece: a layout of many objects dumps a dozen lines for each,
// and a chain of arg() calls scans and copies its line once for every field.
class Fields {
public:
    // Room for an object's longest usual line, so that it is not grown piece by piece.
    Fields() { m_text.reserve(128); }
    Fields& operator<<(const char* text)
    {
        m_text += QLatin1String(text);
        return *this;
    }
    Fields& operator<<(const QString& text)
    {
        m_text += text;
        return *this;
    }
    template <typename T>
    requires std::is_integral_v<T> Fields& operator<<(T value)
    {
        // char is an integral type too and would be printed as its code, so passing one by mistake
        // stops the build.
        static_assert(!std::is_same_v<T, char>, "a character is not a number here");
        // The longest 64-bit number, -9223372036854775808, takes 20 characters, so the conversion
        // cannot run out of room.
        char digits[24];
        // to_chars does not accept bool, so flags go through int and print as 1 or 0.
        const auto end =
            std::to_chars(digits, digits + sizeof(digits), std::is_same_v<T, bool> ? int(value) : value).ptr;
        m_text += QLatin1String(digits, end - digits);
        return *this;
    }
    // The reference points into this object. With a temporary, as in (Fields() << x).Text(), it
    // lasts only to the end of the full expression, so it must be used or copied there and not
    // kept.
    const QString& Text() const { return m_text; }

private:
    QString m_text;
};

// Prints the value's hexadecimal digits as they stand. A COLORREF holds red in its lowest byte, so
// the order is blue, green, red: pure red, RGB(255, 0, 0), prints as #0000FF and not as #FF0000.
QString Color(COLORREF c)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof(digits), c, 16).ptr;
    const int length = int(end - digits);
    // Filled with zeros first, then overwritten from the right: 0x12AB has four digits, which land
    // at 3 to 6 and give #0012AB. A value with bits above the lower 24 is not cut but widens the
    // text, up to eight digits.
    QString out(1 + std::max(6, length), QLatin1Char('0'));
    out[0] = QLatin1Char('#');
    for (int i = 0; i < length; ++i)
        out[out.size() - length + i] = QLatin1Char(char(std::toupper(static_cast<unsigned char>(digits[i]))));
    return out;
}

QString Rect(const RECT& r)
{
    return (Fields() << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")").Text();
}

QString Quoted(const QString& s)
{
    // Escaping keeps a value on one line and makes its end clear: a"b is written as "a\"b".
    // Backslashes go first, or those added for quotes and line ends would be doubled. Tabs are
    // left as they are.
    QString out = s;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    out.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Items deeper than this are indented as far as it and carry their depth as a number, so a
// deeply nested layout dumps in output that grows with its objects, not with their depth.
constexpr int kMaxIndentDepth = 16;

void Line(QTextStream& out, int depth, const QString& text)
{
    // Built once and shared by all calls; the view below takes its first part without a copy.
    // Depth 3 gives six spaces, depth 20 gives 32 spaces and then [20].
    static const QString spaces(kMaxIndentDepth * 2, QLatin1Char(' '));
    if (depth <= kMaxIndentDepth) {
        out << QStringView(spaces).left(depth * 2) << text << '\n';
        return;
    }
    out << spaces << '[' << depth << "] " << text << '\n';
}

// The text object's mode, alignments, spacing, numbering areas, runs and line breaks (the
// character positions after which a line or a string area ends).
// Arranged text: its category and settings, each guide (class, rectangle and its place in
// percent of the frame) and the number of shaped glyphs.
void DumpArrange(QTextStream& out, int d, const CArrangeObj& a)
{
    static const char* const kCategories[] = {"LINE", "POLYLINE", "CIRCLE", "RECTANGLE", "ARC", "SINE"};
    // A category outside the table prints as its number, so odd data still dumps. The bound 6 is
    // the length of kCategories and has to change with it.
    const QString category =
        a.category >= 0 && a.category < 6 ? QLatin1String(kCategories[a.category]) : QString::number(a.category);
    Line(out, d,
         QStringLiteral("arrange category=%1 align=%2 vAlign=%3 orient=%4 reverse=%5 charGap=%6 charWidth=%7 "
                        "range=%8-%9 offset=%10 glyphs=%11")
             .arg(category)
             .arg(a.alignment)
             .arg(a.verticalAlignment)
             .arg(a.orient)
             .arg(a.reverse)
             .arg(a.charGap)
             .arg(a.charWidth)
             .arg(a.beginOfRange)
             .arg(a.endOfRange)
             .arg(a.offsetFromBaseline)
             .arg(a.glyphs.size()));
    // The roles are listed here so that the three guides come out in a fixed order. A guide that
    // is not set still gets its line, marked none, and its percent rectangle is then left out.
    const struct {
        const char* role;
        const CLxObj* guide;
        RECT percent;
    } guides[] = {{"base", a.baseGuide.get(), a.baseRect},
                  {"sub", a.subGuide.get(), a.subRect},
                  {"center", a.centerGuide.get(), a.centerRect}};
    for (const auto& g : guides) {
        if (!g.guide) {
            Line(out, d, QStringLiteral("guide %1 none").arg(QLatin1String(g.role)));
            continue;
        }
        Line(out, d,
             QStringLiteral("guide %1 %2 rect=%3 percent=%4")
                 .arg(QLatin1String(g.role), QString::fromLatin1(g.guide->GetRuntimeClass()->m_lpszClassName),
                      Rect(g.guide->m_rect), Rect(g.percent)));
    }
}

void DumpText(QTextStream& out, int d, const CTextObj& t)
{
    Line(out, d, QStringLiteral("textObj mode=%1 control=%2 shrink=%3 autoLF=%4 aspectNormal=%5 clipFrame=%6 avoidImage=%7 vertical=%8")
                     .arg(t.GetTextMode()).arg(t.control).arg(t.shrink).arg(t.autoLF).arg(t.aspectNormal).arg(t.clipFrame)
                     .arg(t.avoidImage).arg(t.vertical));
    Line(out, d, QStringLiteral("align h=%1 v=%2 inLine=%3 charSpace=%4 lineSpace=%5 fitScale=%6 orgPoint=%7 nullBlock=%8 "
                                "combinedChars=%9")
                     .arg(t.horizontalAlignment).arg(t.verticalAlignment).arg(t.inLineAlignment).arg(t.charSpace)
                     .arg(t.lineSpace).arg(t.fitScale).arg(t.orgPoint).arg(t.nullBlock).arg(t.combinedChars));
    QStringList areas;
    for (const LXNUMAREA& a : t.numAreas)
        areas.append(QStringLiteral("%1-%2").arg(a.begin).arg(a.end));
    Line(out, d, QStringLiteral("numbering [%1] textRect=%2").arg(areas.join(QLatin1Char(' ')), Rect(t.textRect)));
    QStringList breaks;
    // Counts characters over all runs so far, so breaks are places in the whole text and not
    // within a run. With runs of 5 and 3 characters, the first ending by lineEndLogical and the
    // second by lineEndLogicalB, the line reads breaks [5 8|].
    int position = 0;
    for (const CLxString* run : t.RunPointers()) {
        Line(out, d + 1, QStringLiteral("run %1 face=%2 size=%3")
                             .arg(Quoted(run->GetString()), Quoted(run->fontInfo.FaceName())).arg(run->fontInfo.size));
        position += run->GetSize();
        // If a run has both flags set, lineEndLogical wins and the position gets no bar.
        if (run->lineEndLogical)
            breaks.append(QString::number(position));
        else if (run->lineEndLogicalB)
            breaks.append(QString::number(position) + QLatin1Char('|'));
    }
    Line(out, d, QStringLiteral("breaks [%1]").arg(breaks.join(QLatin1Char(' '))));
}

// Declared ahead because DumpTable and DumpObject call each other: a cell's content is a full
// object and may itself be a table or a group.
void DumpObject(QTextStream& out, int depth, CLxObj* obj);

QString GridLines(const CTableGrid& grid)
{
    Fields lines;
    // The space goes before each number but the first, so an empty grid gives an empty text and
    // the caller prints [].
    for (int i = 0; i < grid.GetSize(); ++i)
        lines << (i ? " " : "") << grid[i];
    return lines.Text();
}

// The table's counts and flags, both grids, then every cell with its content.
void DumpTable(QTextStream& out, int d, const CTableObj& t)
{
    Line(out, d,
         (Fields() << "table columns=" << t.m_nColumns << " rows=" << t.m_nRows << " autoSize=" << t.m_bAutoSize
                   << " keepSize=" << t.m_bKeepSize)
             .Text());
    Line(out, d,
         (Fields() << "grid x=[" << GridLines(t.m_columnGrid) << "] y=[" << GridLines(t.m_rowGrid) << "]").Text());
    for (const auto& cell : t.m_cells) {
        Line(out, d + 1,
             (Fields() << "cell " << cell->m_nColumn << "," << cell->m_nRow << " span=" << cell->m_nColumnSpan << "x"
                       << cell->m_nRowSpan << " brush style=" << cell->m_brush.lbStyle
                       << " color=" << Color(cell->m_brush.lbColor) << " hatch=" << cell->m_brush.lbHatch
                       << " back=" << Color(cell->m_clrBack))
                 .Text());
        // A cell may be empty; then its own line is all there is. Content goes one level below the
        // cell's line, which is itself one below the table's.
        if (cell->m_pContent)
            DumpObject(out, d + 2, cell->m_pContent.get());
    }
}

QString IntList(std::initializer_list<int> values)
{
    Fields items;
    for (int v : values)
        items << (items.Text().isEmpty() ? "" : " ") << v;
    return items.Text();
}

// The label's kind and font, then the fields of the record of its kind.
void DumpCable(QTextStream& out, int d, CCableObj& c)
{
    Line(out, d,
         QStringLiteral("cable kind=%1 fontName=%2 printerFont=%3")
             .arg(c.CableType)
             .arg(Quoted(c.FontName))
             .arg(c.PrinterFont));
    const ICableData* record = c.GetRecord(c.CableType);
    // A kind for which the object has no record ends after the first line.
    if (!record)
        return;
    QString fields;
    // The numbers are printed without names, so their order within a kind is their only meaning.
    // Put a new field at the end of its list, or the older places shift.
    switch (c.CableType) {
    case CCableObj::GENERAL: fields = IntList({c.m_general.AutoSize, c.m_general.Orientation}); break;
    case CCableObj::FACEPLATE: fields = IntList({c.m_facePlate.Orientation, c.m_facePlate.BlockNum}); break;
    case CCableObj::CABLEWRAP:
        fields =
            IntList({c.m_wrap.UnitOfMeasure, c.m_wrap.Diameter, c.m_wrap.AWG, c.m_wrap.Repeat, c.m_wrap.RepeatCount});
        break;
    case CCableObj::SELFLAMI: fields = IntList({c.m_selfLami.AutoSize}); break;
    case CCableObj::HEATSHRINK: fields = IntList({c.m_heatShrink.AutoSize}); break;
    case CCableObj::CABLEFLAG:
        fields = IntList({c.m_flag.Dim, c.m_flag.FlagLen, c.m_flag.FlagLayout, c.m_flag.Orientation});
        break;
    case CCableObj::PATCHPANEL: {
        const CCablePatchpanelData& p = c.m_patchPanel;
        Fields list;
        list << IntList({p.BlockLen, p.BlockNum, p.Orientation, p.Separator, p.Reverse});
        // The multipliers follow the five fixed numbers in the same list, so the sixth number is
        // the first multiplier.
        for (int m : p.Multipliers)
            list << " " << m;
        fields = list.Text();
        break;
    }
    case CCableObj::PUNCHDOWN:
        fields = IntList({c.m_punchDown.BlockType, c.m_punchDown.SequenceType, c.m_punchDown.StartValue});
        break;
    // A kind that has a record but no case here still gets its line, with the font size and an
    // empty field list.
    default: break;
    }
    Line(out, d, (Fields() << "record fontSize=" << record->FontSize << " fields=[" << fields << "]").Text());
}

void DumpObject(QTextStream& out, int depth, CLxObj* obj)
{
    // The class name comes from the object at run time, not from the pointer's type, so a derived
    // class shows under its own name.
    Line(out, depth,
         (Fields() << QString::fromLatin1(obj->GetRuntimeClass()->m_lpszClassName) << " rect=" << Rect(obj->m_rect))
             .Text());
    const int d = depth + 1;
    Line(out, d,
         (Fields() << "id=" << obj->m_nID << " angle=" << obj->m_nAngle << " anchor=" << obj->m_byAnchor
                   << " lock=" << obj->m_nLock << " flip=" << obj->m_nFlip)
             .Text());
    Line(out, d,
         (Fields() << "pen style=" << obj->m_pen.lopnStyle << " width=" << obj->m_pen.lopnWidth.x
                   << " color=" << Color(obj->m_pen.lopnColor))
             .Text());
    Line(out, d,
         (Fields() << "brush style=" << obj->m_brush.lbStyle << " color=" << Color(obj->m_brush.lbColor)
                   << " hatch=" << obj->m_brush.lbHatch << " fill=" << obj->m_nFillKind)
             .Text());
    Line(out, d, (Fields() << "back=" << Color(obj->m_clrBack) << " rop=" << obj->m_nRop2).Text());
    Line(out, d, QStringLiteral("name=%1 templateMerge=%2 link=%3/%4")
                     .arg(Quoted(obj->m_strName)).arg(obj->m_nTemplateMerge).arg(obj->m_nLinkStatus).arg(obj->m_nLinkID));
    if (obj->m_pMergeField)
        Line(out, d, QStringLiteral("mergeField=%1 recordOffset=%2")
                         .arg(Quoted(obj->m_pMergeField->GetSourceText())).arg(obj->m_nRecordOffset));
    QString text;
    obj->GetText(text);
    // Objects without text get no line at all, so a missing text line and an empty text mean the
    // same.
    if (!text.isEmpty())
        Line(out, d, QStringLiteral("text=%1").arg(Quoted(text)));
    // The casts from here on are separate tests and not a chain of else. An object that passes
    // more than one of them gets each matching part, in this order.
    if (auto* image = dynamic_cast<CBitmapObj*>(obj)) {
        const LxSize natural = image->GetImageSize();
        Line(out, d, QStringLiteral("image kind=%1 natural=%2x%3 effect=%4 trimming=%5 shape=%6 source=%7")
                         .arg(image->GetImageKind()).arg(natural.cx).arg(natural.cy).arg(image->m_nEffect)
                         .arg(image->m_bTrimming).arg(image->m_nClipShape).arg(Rect(image->m_rcSource)));
    }
    if (auto* textObj = dynamic_cast<CTextObj*>(obj))
        DumpText(out, d, *textObj);
    if (auto* cable = dynamic_cast<CCableObj*>(obj))
        DumpCable(out, d, *cable);
    if (auto* table = dynamic_cast<CTableObj*>(obj))
        DumpTable(out, d, *table);
    if (auto* arranged = dynamic_cast<CArrangeObj*>(obj))
        DumpArrange(out, d, *arranged);
    if (auto* barcode = dynamic_cast<CBcdObj*>(obj)) {
        // The protocol decides which of two strings holds the data: wide protocols use m_strTextW,
        // the others the byte string m_strText, which is converted first. Printing a fixed one of
        // them would show the wrong data for the other protocols.
        const QString data =
            LxBcd::IsWideProtocol(barcode->Protocol()) ? barcode->m_strTextW : AnsiToWideString(barcode->m_strText);
        // Data and rectangle are filled in last and by one arg call. Data that contains something
        // like %1 is therefore not mistaken for a place marker.
        Line(out, d,
             QStringLiteral("barcode protocol=%1 state=%2 data=%3 rect=%4")
                 .arg(barcode->Protocol())
                 .arg(barcode->DataState())
                 .arg(Quoted(data), Rect(barcode->m_rect)));
    }
    if (auto* group = dynamic_cast<LxObjGroup*>(obj)) {
        // The count is written even for an empty group. Members go one level below this line and
        // may be groups themselves, which recurses to the depth of the layout.
        Line(out, d, QStringLiteral("members %1").arg(group->GetMemberList().GetCount()));
        for (CLxObj* member : group->GetMemberList())
            DumpObject(out, d + 1, member);
    }
}

// What both layout formats keep of the link: use counts (raised by each load), the
// remove-empty-line flags and the table kind (the older format at version 66 has neither)
// are left out.
void DumpMergeLink(QTextStream& out, CDBMerge* link)
{
    // A null link also stands for one that is not a CDBMerge, since Dump passes on the result of a
    // cast. A link with a use count of 0 is treated as no link.
    if (!link || link->GetLinkCount() == 0)
        return;
    Line(out, 1, QStringLiteral("mergeLink path=%1 table=%2 currentRecord=%3 header=%4")
                     .arg(Quoted(link->GetDatabasePath()), Quoted(link->GetTableName()))
                     .arg(link->GetCurrentRecord())
                     .arg(link->GetContainsFieldName()));
    // The loop has no count: it ends when GetMergeField returns null for an index. The cast is
    // unchecked and relies on the link holding CDBMergeField objects.
    for (int i = 0; auto* field = static_cast<CDBMergeField*>(link->GetMergeField(i)); ++i)
        Line(out, 2, QStringLiteral("field column=%1 joined=%2").arg(Quoted(field->fieldName)).arg(field->joined));
    // The templates are listed by joined table. Their joined numbers are of the same sort as those
    // in the field lines above, which lets a reader match the two.
    for (const auto& table : link->GetJoint().tables) {
        Line(out, 2, QStringLiteral("joinedTable table=%1").arg(Quoted(table->tableName)));
        for (const auto& joint : table->fields)
            Line(out, 3, QStringLiteral("template %1 joined=%2").arg(Quoted(joint->templateText)).arg(joint->joined));
    }
}

void DumpSheet(QTextStream& out, const CLayoutSheet& s)
{
    // The printer name is asked for only when a printer is set; a sheet without one shows an empty
    // name in quotes.
    Line(out, 1, QStringLiteral("sheet printer=%1 format=%2 media=%3")
                     .arg(Quoted(s.printer ? s.GetPrinterName() : QString())).arg(s.format).arg(s.media));
    Line(out, 2, QStringLiteral("size=%1x%2 margins=%3 orientation=%4 autoLength=%5 split=%6")
                     .arg(s.width).arg(s.height).arg(Rect(s.margins)).arg(s.orientation).arg(s.autoLength).arg(s.split));
    Line(out, 2, QStringLiteral("paper=%1 ink=%2 monochrome=%3 tapeOption=%4 theme=%5 fixedLength=%6")
                     .arg(Color(s.paperColor)).arg(Color(s.paperInk)).arg(s.monochromeDisplay).arg(s.tapeOption)
                     .arg(s.backgroundTheme).arg(s.fixedLength));
}

}  // namespace

void LayoutDump::Dump(CLxDoc& doc, QTextStream& out)
{
    CLayoutPageList* pages = doc.GetPageList();
    // The document must have a current page at this point, because its name is read without a test
    // for null.
    Line(out, 0, QStringLiteral("document currentSheet=%1 pages=%2")
                     .arg(Quoted(doc.GetCurrentPage()->name)).arg(pages->GetCount()));
    QStringList fields;
    for (const QString& f : doc.m_listUseDefFields)
        fields.append(Quoted(f));
    Line(out, 1, QStringLiteral("useDefFields [%1]").arg(fields.join(QLatin1String(", "))));
    if (const CSummaryInfo* info = doc.m_pSummaryInfo.get()) {
        // All five texts go in by one arg call, which does not look again at what it has put in. A
        // title holding %2 therefore prints as it is and does not swallow the subject.
        Line(out, 1, QStringLiteral("summary title=%1 subject=%2 author=%3 keywords=%4 comments=%5")
                         .arg(Quoted(info->GetTitle()), Quoted(info->GetSubject()), Quoted(info->GetAuthor()),
                              Quoted(info->GetKeywords()), Quoted(info->GetComments())));
    }
    // Another kind of link, or none, turns into null here, and DumpMergeLink then writes nothing.
    DumpMergeLink(out, dynamic_cast<CDBMerge*>(doc.GetMergeLink()));
    for (int i = 0; i < pages->GetCount(); ++i) {
        CLayoutPage* page = pages->GetAt(i);
        Line(out, 0, QStringLiteral("page %1").arg(Quoted(page->name)));
        DumpSheet(out, page->sheet);
        QStringList cuts;
        for (DWORD c : page->cutline.freeCuts)
            cuts.append(QString::number(c));
        Line(out, 1, QStringLiteral("cutline pitch=%1 cuts=[%2]").arg(page->cutline.pitch).arg(cuts.join(QLatin1Char(' '))));
        // This heading is written even when the page has no background object, so each page has
        // the same outline.
        Line(out, 1, QStringLiteral("background"));
        if (page->background)
            DumpObject(out, 2, page->background.get());
        Line(out, 1, QStringLiteral("objects %1").arg(page->objects.GetCount()));
        for (CLxObj* obj : page->objects)
            DumpObject(out, 2, obj);
    }
}
