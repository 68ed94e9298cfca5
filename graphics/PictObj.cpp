/*
 * Keeps a category and up to four part values, and turns them into artwork items for COutlineList
 * to paint. The category picks a row of kCategories, which names one or two rows of kParts; these
 * give the library set, the first item and the allowed values. The same fields are exchanged with
 * CPictPanel as a style and with three storage forms: the archive, the legacy record and the
 * layout XML. Table lookups by category go through StoredCategory or use a category already passed
 * through it, so an unknown one reads as row 0.
 */
#include "graphics/PictObj.h"

#include "graphics/OutlineList.h"
#include "graphics/PictPanel.h"
#include "layout/GeometryHelpers.h"
#include "layout/LxPanelList.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxBrush.h"
#include "platform/LxDC.h"
#include "platform/LxPen.h"
#include "platform/LxResourceStrings.h"

#include <QIODevice>
#include <QtEndian>

IMPLEMENT_SERIAL(CPictObj, CLxObj, 1)

namespace {

constexpr UINT kPictStringTypeName = 1167;
constexpr UINT kPictCapabilities = 0x29;
// The all-groups mask has this bit set too, so the style methods compare against the whole mask
// value before they test the bit.
constexpr UINT kPictOwnGroupsOnly = 0x80000000u;
constexpr UINT kPictAllGroups = 0xFFFFFFFFu;
constexpr UINT kPictPlaceholderBitmap = 566;
constexpr int kPictLegacyBlock = 20;
constexpr DWORD kSquare = 0x8000;
// A name's place in this list is its category number, so the order has to match the rows of
// kCategories.
const QString kCategoryNames = QStringLiteral(
    "FACECHILD=0,FACEADULT,FACEVAR,PROFILE,HEADBODY,ANIMAL,CREATURE,EVENTS,UTILITIES,VEHICLE,FOOD,SPORTS,BABY,OTHERS");

// Binary formats carry the category unchecked; one past the table reads as the first.
int StoredCategory(int category)
{
    return category >= 0 && category < CPictObj::kCategoryCount ? category : 0;
}

}  // namespace

// The number of parts, then their rows in kParts; in a one-part row the second index is filler.
// Both parts of a two-part category must belong to the same set, because GetLibraryCategory looks
// only at the first.
const CPictObj::CategoryRow CPictObj::kCategories[kCategoryCount] = {
    {2, {0, 3}}, {2, {1, 3}}, {2, {2, 3}}, {2, {4, 5}}, {2, {6, 7}}, {1, {8, 0}},  {1, {9, 0}},
    {1, {10, 0}}, {1, {11, 0}}, {1, {12, 0}}, {1, {13, 0}}, {1, {14, 0}}, {1, {15, 0}}, {1, {16, 0}},
};

// Value v stands for item first + v - 1, so the first row covers items 251 to 286. A smallest
// value of 0 lets a part be left out; the one-part categories start at 1.
const CPictObj::PartRow CPictObj::kParts[kPartRowCount] = {
    {1, 251, 0, 36},  {1, 301, 0, 60},  {1, 401, 0, 20},  {1, 101, 0, 133}, {1, 501, 0, 32},  {1, 551, 0, 24},
    {2, 601, 0, 52},  {2, 701, 0, 78},  {3, 801, 1, 72},  {3, 901, 1, 29},  {3, 951, 1, 20},  {3, 1001, 1, 31},
    {3, 1051, 1, 23}, {3, 1101, 1, 41}, {3, 1151, 1, 35}, {3, 1301, 1, 10}, {3, 1201, 1, 48},
};

// A new object takes its style from the panel. The virtual call made during construction resolves
// to this class's own version.
CPictObj::CPictObj()
{
    LoadStyleFromPanel(kPictAllGroups);
}

CPictObj::CPictObj(const RECT& rect) : CLxObj(rect)
{
    LoadStyleFromPanel(kPictAllGroups);
}

// After the base data come a zero word, the category, all four values whatever the number of
// parts, and a zero double word: 16 bytes. Reader and writer must keep this order, or whatever
// follows in the archive is read out of place.
void CPictObj::Serialize(CArchive& ar)
{
    CLxObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << WORD(0) << WORD(m_nCategory);
        for (int v : m_nValues)
            ar << WORD(v);
        ar << DWORD(0);
    } else {
        WORD reserved = 0, category = 0;
        ar >> reserved >> category;
        m_nCategory = StoredCategory(category);
        for (int& v : m_nValues) {
            WORD value = 0;
            ar >> value;
            v = value;
        }
        DWORD reserved2 = 0;
        ar >> reserved2;
    }
}

void CPictObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(kPictStringTypeName);
}

CLxPanel* CPictObj::GetPanel() const
{
    return CLxPanelList::Instance().Singleton<CPictPanel>();
}

UINT CPictObj::GetCapabilities(UINT mask) const
{
    return mask & kPictCapabilities;
}

// The mask governs only the base part; category and values are taken from any source that is a
// CPictObj. A source of another type leaves them as they were.
int CPictObj::CopyStyle(const CLxObj* source, UINT mask)
{
    if (mask == kPictAllGroups || !(mask & kPictOwnGroupsOnly))
        CLxObj::CopyStyle(source, mask);
    if (const auto* other = dynamic_cast<const CPictObj*>(source)) {
        m_nCategory = other->m_nCategory;
        std::copy(std::begin(other->m_nValues), std::end(other->m_nValues), std::begin(m_nValues));
    }
    return 1;
}

// The own-groups mask skips the base class, the all-groups mask runs both, and any other mask is
// left to the base. With a panel of another type the picture fields stay unchanged and the base
// result is returned.
int CPictObj::LoadStyleFromPanel(UINT mask, int unused, CLxPanel* panel)
{
    const int result = mask != kPictOwnGroupsOnly ? CLxObj::LoadStyleFromPanel(mask, unused, panel) : 0;
    if (!panel)
        panel = GetPanel();
    const auto* own = dynamic_cast<const CPictPanel*>(panel);
    if ((mask == kPictAllGroups || mask == kPictOwnGroupsOnly) && own) {
        m_nCategory = StoredCategory(own->m_nCategory);
        std::copy(std::begin(own->m_nValues), std::end(own->m_nValues), std::begin(m_nValues));
        return 1;
    }
    return result;
}

int CPictObj::StoreStyleToPanel(UINT mask, int colorSelector, CLxPanel* panel)
{
    const int result = mask != kPictOwnGroupsOnly ? CLxObj::StoreStyleToPanel(mask, colorSelector, panel) : 0;
    if (!panel)
        panel = GetPanel();
    auto* own = dynamic_cast<CPictPanel*>(panel);
    if ((mask == kPictAllGroups || mask == kPictOwnGroupsOnly) && own) {
        own->m_nCategory = m_nCategory;
        std::copy(std::begin(m_nValues), std::end(m_nValues), std::begin(own->m_nValues));
        return 1;
    }
    return result;
}

// MakeLxObj default-constructs the copy, which fills it from the panel; copying the style with all
// groups then puts this object's category and values in place.
LxObjPtr CPictObj::Clone()
{
    auto copy = MakeLxObj<CPictObj>();
    copy->CopyFrom(*this);
    copy->CopyStyle(this, kPictAllGroups);
    return copy;
}

int CPictObj::GetLibraryCategory() const
{
    const CategoryRow& row = kCategories[StoredCategory(m_nCategory)];
    return 200 + (row.parts > 0 ? kParts[row.rows[0]].set : 1);
}

void CPictObj::GetItems(int items[2]) const
{
    const CategoryRow& row = kCategories[StoredCategory(m_nCategory)];
    // Both entries are always written. In category 0 the values 3 and 0 give 251 + 3 - 1 = 253 and
    // 0, and a one-part category gets 0 as its second item.
    for (int i = 0; i < 2; ++i)
        items[i] = i < row.parts && m_nValues[i] > 0 ? kParts[row.rows[i]].first + m_nValues[i] - 1 : 0;
}

bool CPictObj::DrawContent(LxDC* pDC, DWORD flags)
{
    if (m_bTextSet) {
        DrawPlaceholder(pDC, kPictPlaceholderBitmap);
        return true;
    }
    int items[2];
    GetItems(items);
    COutlineList list(GetLibraryCategory());
    const COLORREF color = (flags & LxDraw::MonoMask) ? pDC->GetTextColor() : GetColor(LxColorKind::Brush);
    // The null pen leaves the shapes without an edge, so only the brush colour shows. DrawFitted
    // and DrawOriented rely on the pen and brush selected here.
    const LxPen oldPen = pDC->SelectPen(LxPen(PS_NULL, 1, color));
    const LxBrush oldBrush = pDC->SelectBrush(LxBrush::Solid(color));
    const int oldFill = pDC->SetPolyFillMode(WINDING);
    RECT r = m_rect.Normalized();
    r.InflateRect(-1, -1);
    if (flags & kSquare)
        MakeSquareRect(r);
    // One part is centred in the rectangle; two parts are placed by the angle, so that they share
    // one origin.
    if (kCategories[StoredCategory(m_nCategory)].parts == 1)
        list.DrawFitted(pDC, items[0], m_nAngle, r);
    else
        list.DrawOriented(pDC, items[0], items[1], m_nAngle, r);
    pDC->SetPolyFillMode(oldFill);
    pDC->SelectBrush(oldBrush);
    pDC->SelectPen(oldPen);
    return true;
}

int CPictObj::Query(int code, intptr_t param, void* out)
{
    switch (code) {
    case LxQuery::DisplayRect:
        if (out) {
            // The square is made on a copy; the object's own rectangle stays as it is.
            RECT square = m_rect;
            MakeSquareRect(square);
            *static_cast<RECT*>(out) = square;
        }
        return 1;
    case LxQuery::KeepsOwnPicture:
        return 1;
    case LxQuery::ContentKind:
        return LxContentKind::Image;
    case LxQuery::PlaceholderState:
        if (m_bTextSet)
            return 2;
        break;
    case LxQuery::KeepsAspect:
        return 1;
    case LxQuery::ContentExchangeable:
        return 0x401;
    default:
        break;
    }
    return CLxObj::Query(code, param, out);
}

// The picture block follows the base record: the category is at offset 2 and the values at 4, 6, 8
// and 10, all little-endian. Category and values change only after the whole block was read; a
// short read returns 0.
int CPictObj::ImportLegacy(QIODevice& file, int version, QByteArrayView header)
{
    BYTE record[24];
    const int base = ReadLegacyRecord(file, header, record);
    if (base == 0)
        return 0;
    char block[kPictLegacyBlock];
    if (file.read(block, kPictLegacyBlock) != kPictLegacyBlock)
        return 0;
    const auto* b = reinterpret_cast<const uchar*>(block);
    m_nCategory = StoredCategory(qFromLittleEndian<uint16_t>(b + 2));
    for (int i = 0; i < 4; ++i)
        m_nValues[i] = qFromLittleEndian<uint16_t>(b + 4 + 2 * i);
    return base + kPictLegacyBlock;
}

void CPictObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);
    const CategoryRow* row = &kCategories[StoredCategory(m_nCategory)];
    if (!loading) {
        if (!package)
            return;
        const LxXmlElement e = package->CreateElement(QStringLiteral("image:pictureStyle"), element);
        if (!e)
            return;
        SetEnumAttribute(QStringLiteral("category"), StoredCategory(m_nCategory), e, kCategoryNames);
        // Only the values the category uses are written, for example "3 12" for two parts.
        QStringList values;
        for (int i = 0; i < row->parts; ++i)
            values << QString::number(m_nValues[i]);
        SetStringAttribute(QStringLiteral("value"), values.join(QLatin1Char(' ')), e);
        return;
    }
    const LxXmlElement e = GetChildElement(QStringLiteral("image:pictureStyle"), element, 0);
    m_nCategory = e ? StoredCategory(GetEnumAttribute(QStringLiteral("category"), e, kCategoryNames, 0)) : 0;
    // The row chosen at the top belonged to the category before loading, so it is looked up again.
    row = &kCategories[m_nCategory];
    const QStringList numbers =
        e ? GetStringAttribute(QStringLiteral("value"), e, QString()).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
    for (int i = 0; i < row->parts; ++i) {
        bool ok = false;
        const int value = i < numbers.size() ? numbers[i].toInt(&ok) : 0;
        const PartRow& part = kParts[row->rows[i]];
        // A missing or unreadable number counts as 0 and is then raised to the part's smallest
        // value, so it leaves out a part of a two-part category but becomes 1 in a one-part one.
        // In category 5 a value of 100 is cut to 72.
        m_nValues[i] = std::clamp(ok ? value : 0, part.smallest, part.largest);
    }
}
