/*
 * Keeps one table cell: copies it, puts objects into it, places its content and stores it in
 * archives and XML. The cell owns the content, but the content's parent is the table in m_pOwner,
 * and its document comes from that table. The owner must therefore be set before content can be
 * linked or aligned, and neither kind of read sets it. Reads take addresses and spans as stored,
 * without checking them against a grid.
 */
#include "table/TableCell.h"

#include "layout/GeometryHelpers.h"
#include "layout/LxDoc.h"
#include "layout/LxObjGroup.h"
#include "layout/LxObjList.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxArchiveLayout.h"
#include "platform/Archive.h"
#include "platform/LxMath.h"
#include "platform/LxProfile.h"
#include "platform/LxWorkProbe.h"
#include "platform/RuntimeClass.h"
#include "table/TableObj.h"
#include "text/TextObj.h"

#include <cstdint>
#include <memory>

IMPLEMENT_SERIAL(CTableCell, CObject, VERSIONABLE_SCHEMA | 0)

namespace {

constexpr WORD kTableBrushVersion = 110;
constexpr int kTableBackColorFormat = 80;

// An empty group made by its class name: groups belong to a family this folder does not
// build on.
LxObjPtr NewEmptyGroup()
{
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CGrpObj"));
    // The type is tested while the unique_ptr still owns the object, so one of the wrong type is
    // deleted and not leaked.
    if (!dynamic_cast<CLxObj*>(made.get()))
        return nullptr;
    return LxObjPtr(dynamic_cast<CLxObj*>(made.release()));
}

}  // namespace

namespace {
// How many cells have been made, for those who bound the work.
LxWorkProbe g_made("CTableCell.Made");
}  // namespace

CTableCell::CTableCell()
{
    g_made.Add();
}

CTableCell::~CTableCell() = default;

std::unique_ptr<CTableCell> CTableCell::Clone() const
{
    auto copy = std::make_unique<CTableCell>();
    copy->CopyFrom(*this);
    return copy;
}

void CTableCell::CopyFrom(const CTableCell& other)
{
    // Copying a cell onto itself would replace its content with a clone and leave pointers to the
    // old object dangling.
    if (&other == this)
        return;
    m_nColumn = other.m_nColumn;
    m_nRow = other.m_nRow;
    m_nColumnSpan = other.m_nColumnSpan;
    m_nRowSpan = other.m_nRowSpan;
    m_brush = other.m_brush;
    m_clrBack = other.m_clrBack;
    // The copy refers to the same table until the caller changes it, while the content is cloned,
    // so two cells do not share an object.
    m_pOwner = other.m_pOwner;
    m_pContent = other.m_pContent ? other.m_pContent->Clone() : nullptr;
}

LxObjPtr CTableCell::DetachContent()
{
    // The parent is cleared first because m_pContent is null after the move.
    if (m_pContent)
        m_pContent->m_pParent = nullptr;
    return std::move(m_pContent);
}

int CTableCell::SetContent(LxObjPtr obj)
{
    if (m_pContent && obj) {
        // A content that is already a group takes the new object directly; any other content is
        // first wrapped in a new group.
        auto* members = dynamic_cast<LxObjGroup*>(m_pContent.get());
        if (!members) {
            LxObjPtr made = NewEmptyGroup();
            members = dynamic_cast<LxObjGroup*>(made.get());
            // Without the group family the new object has nowhere to go.
            if (!members)
                return 1;
            CLxObj* old = m_pContent.get();
            old->SetDocument(made->m_pDocument);
            old->m_pParent = made.get();
            // The group starts with the old object's rectangle, normalized so that its left and
            // bottom can serve below to place the new object.
            made->m_rect = old->m_rect.Normalized();
            members->AddMember(std::move(m_pContent));
            m_pContent = std::move(made);
        }
        CLxObj* group = m_pContent.get();
        const RECT frame = group->m_rect;
        // Lines up the left edges and puts the new top on the group's bottom. With the group's
        // left at 100 and bottom at 300, an object at left 20 and top 50 moves by 80 and 250.
        obj->Offset(int(int64_t(frame.left) - obj->m_rect.left), int(int64_t(frame.bottom) - obj->m_rect.top));
        obj->SetDocument(group->m_pDocument);
        obj->m_pParent = group;
        RECT grown;
        // The union is taken before obj is moved into the group, after which obj is null.
        UnionNormalizedRect(grown, group->m_rect, obj->m_rect);
        members->AddMember(std::move(obj));
        group->m_rect = grown;
    } else if (obj) {
        m_pContent = std::move(obj);
    }
    // This also runs when obj is null: an existing content is then linked to the owner and its
    // document again.
    if (m_pContent) {
        m_pContent->m_pParent = m_pOwner;
        if (m_pOwner && m_pOwner->m_pDocument)
            m_pContent->SetDocument(m_pOwner->m_pDocument);
    }
    return 1;
}

// Not const: the content the cell owns is moved.
void CTableCell::AlignContent()  // NOLINT(readability-make-member-function-const)
{
    if (!m_pContent || !m_pOwner)
        return;
    AlignContent(m_pOwner->GetCellRect(this, 0));
}

void CTableCell::AlignContent(const RECT& r)  // NOLINT(readability-make-member-function-const)
{
    if (!m_pContent || !m_pOwner)
        return;
    // Anchors run clockwise from 0 at the top left: 2 is top right, 4 bottom right, 6 bottom left,
    // the odd numbers are the middles of the sides, and 8 is the centre, kept for contents that
    // are not texts.
    int anchor = 8;
    if (const auto* text = dynamic_cast<const CTextObj*>(m_pContent.get())) {
        bool rightToLeft = false;
        if (text->m_pDocument)
            rightToLeft = text->m_pDocument->m_bRightToLeft != 0;
        else
            rightToLeft = LxProfile::Instance().GetProfileInt(QStringLiteral("Layout Settings"),
                                                              QStringLiteral("RTLMode"), 0) != 0;
        const int v = text->vertical || rightToLeft ? 2 : 0;
        // Each 45 of angle moves the anchor one step, and vertical or right-to-left text starts
        // two steps further on. The second modulo keeps negative angles in 0..7: -90 gives -2,
        // then 6, the bottom left.
        anchor = ((text->m_nAngle / 45 + v) % 8 + 8) % 8;
    }
    const RECT c = m_pContent->m_rect;
    int64_t dy = 0;
    int64_t dx = 0;
    // Centring averages the distances between the two pairs of edges, in 64 bits so that far
    // coordinates cannot overflow. For a cell from 0 to 100 and a content from 10 to 50 the
    // distances are -10 and 50, so the move is 20 and the content ends at 30 to 70.
    if (anchor == 3 || anchor == 7 || anchor == 8)
        dy = (int64_t(r.top) - c.top) + ((int64_t(r.bottom) - c.bottom) - (int64_t(r.top) - c.top)) / 2;
    else if (anchor == 4 || anchor == 5 || anchor == 6)
        dy = int64_t(r.bottom) - c.bottom;
    else
        dy = int64_t(r.top) - c.top;
    if (anchor == 1 || anchor == 5 || anchor == 8)
        dx = (int64_t(r.left) - c.left) + ((int64_t(r.right) - c.right) - (int64_t(r.left) - c.left)) / 2;
    else if (anchor == 2 || anchor == 3 || anchor == 4)
        dx = int64_t(r.right) - c.right;
    else
        dx = int64_t(r.left) - c.left;
    m_pContent->Offset(SaturateInt(dx), SaturateInt(dy));
}

CLxObj* CTableCell::CreateTextContent(CTableCell* cell)
{
    if (!cell || cell->m_pContent || !cell->m_pOwner)
        return nullptr;
    CTableObj* table = cell->m_pOwner;
    const RECT r = table->GetCellRect(cell, 0);
    auto made = MakeLxObj<CTextObj>(r);
    // Taken before made is moved away; it stays valid because the cell then owns the object.
    CTextObj* text = made.get();
    text->SetFreeLayout(table->m_bAutoSize != 0);
    text->m_nAngle = table->m_nAngle;
    text->ResetFitScale();
    cell->m_pContent = std::move(made);
    text->m_pParent = table;
    // The document must be set before AlignContent below, which asks it for the reading direction
    // and otherwise falls back to the profile.
    if (table->m_pDocument)
        text->SetDocument(table->m_pDocument);
    text->layoutPending = 0;
    // The rectangle is given again because the constructor got it before the layout mode, angle
    // and document were set.
    text->SetRect(r);
    cell->AlignContent();
    return text;
}

void CTableCell::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The order written here is the archive format and must match the reads below: address,
        // spans, content, a zero, brush, background.
        ar << LONG(m_nColumn) << LONG(m_nRow) << LONG(m_nColumnSpan) << LONG(m_nRowSpan);
        ar.WriteObject(m_pContent.get());
        ar << DWORD(0);
        ar << DWORD(m_brush.lbStyle) << DWORD(m_brush.lbColor) << DWORD(m_brush.lbHatch);
        if (ar.GetFormatVersion() >= kTableBackColorFormat)
            ar << DWORD(m_clrBack);
        return;
    }
    LONG address[4];
    // All four numbers are read in one go, so the array order must stay the order of writing.
    ar.EnsureRead(address, sizeof(address));
    m_nColumn = address[0];
    m_nRow = address[1];
    m_nColumnSpan = address[2];
    m_nRowSpan = address[3];
    // A content is owned here: a second mention of an object read before is a damaged file.
    // It is one of the layout's objects, and counts against their limit.
    m_pContent.reset(static_cast<CLxObj*>(ar.ReadOwnedObject(RUNTIME_CLASS(CLxObj))));
    if (m_pContent)
        LxArchiveLayout::ChargeObjects(1);
    DWORD reserved = 0;
    // The value is ignored, but it must be read or the brush would start four bytes early.
    ar >> reserved;
    // Two version numbers decide here: the table's own for the brush and the archive's for the
    // background. When a part is absent its member keeps its value, which in a new cell is no
    // brush and white.
    if (CTableObj::ReadingFormatVersion() >= kTableBrushVersion) {
        DWORD style = 0, color = 0, hatch = 0;
        ar >> style >> color >> hatch;
        m_brush = LOGBRUSH{style, color, hatch};
    }
    if (ar.GetFormatVersion() >= kTableBackColorFormat) {
        DWORD back = 0;
        ar >> back;
        m_clrBack = back;
    }
}

void CTableCell::XmlSerialize(CLayoutPackage* package, LxXmlElement element, bool storing)
{
    if (storing) {
        LxXmlElement cell = package ? package->CreateElement(QStringLiteral("table:cell"), element) : LxXmlElement();
        if (!cell)
            return;
        SetIntAttribute(QStringLiteral("addressX"), m_nColumn, cell);
        SetIntAttribute(QStringLiteral("addressY"), m_nRow, cell);
        SetIntAttribute(QStringLiteral("spanX"), m_nColumnSpan, cell);
        SetIntAttribute(QStringLiteral("spanY"), m_nRowSpan, cell);
        SetColorAttribute(QStringLiteral("backColor"), m_clrBack, cell);
        CLxDoc* document = package->layoutDocument;
        if (m_pContent && document) {
            const QString name = document->GetElementQName(m_pContent.get());
            const QString nsUri = document->GetElementNamespace(m_pContent.get());
            // An object without a registered name or namespace is skipped, and the cell is still
            // written without it.
            if (!name.isEmpty() && !nsUri.isEmpty()) {
                // The flag passed to the content runs opposite to storing: FALSE writes it, and
                // TRUE below reads it.
                if (LxXmlElement content = package->CreateElement(name, cell, nsUri))
                    m_pContent->XmlSerialize(package, content, FALSE);
            }
        }
        // The brush must stay behind the content, since reading takes the first child as the
        // content.
        if (LxXmlElement brush = package->CreateElement(QStringLiteral("brush"), cell)) {
            SetEnumAttribute(QStringLiteral("style"), int(m_brush.lbStyle), brush,
                             QString::fromUtf16(LxKeywords::BrushStyle));
            SetColorAttribute(QStringLiteral("color"), m_brush.lbColor, brush);
            SetIntAttribute(QStringLiteral("id"), int(m_brush.lbHatch), brush);
        }
        return;
    }
    const CTableCellList::Place place = ReadXmlPlace(element);
    m_nColumn = place.column;
    m_nRow = place.row;
    m_nColumnSpan = place.columnSpan;
    m_nRowSpan = place.rowSpan;
    m_clrBack = GetColorAttribute(QStringLiteral("backColor"), element, m_clrBack);
    CLxDoc* document = package ? package->layoutDocument : nullptr;
    if (LxXmlElement first = element.FirstChildElement(); first && document) {
        LxObjPtr obj = document->CreateObjectFromElement(first);
        // A cell's object is one of the layout's: past a limit or a budget it is not read,
        // and the load fails.
        if (obj && !package->ReadsObject())
            obj.reset();
        if (obj) {
            obj->XmlSerialize(package, first, TRUE);
            m_pContent = std::move(obj);
        }
    }
    if (LxXmlElement brush = GetChildElement(QStringLiteral("brush"), element, 0)) {
        // The fallback 1 is BS_NULL, a brush that paints nothing.
        m_brush.lbStyle =
            UINT(GetEnumAttribute(QStringLiteral("style"), brush, QString::fromUtf16(LxKeywords::BrushStyle), 1));
        m_brush.lbColor = GetColorAttribute(QStringLiteral("color"), brush, 0);
        m_brush.lbHatch = uint32_t(GetIntAttribute(QStringLiteral("id"), brush, 0));
    }
}

CTableCellList::Place CTableCell::ReadXmlPlace(LxXmlElement element)
{
    // A missing address or span counts as 1. The list's repair reads places through this method
    // too, so it judges the same numbers the cell will hold.
    return {GetIntAttribute(QStringLiteral("addressX"), element, 1),
            GetIntAttribute(QStringLiteral("addressY"), element, 1),
            GetIntAttribute(QStringLiteral("spanX"), element, 1), GetIntAttribute(QStringLiteral("spanY"), element, 1)};
}
