/*
 * Draws clip art from an outline list, chosen by a category number, and an item number within that
 * list. Both can be found in the comma-separated descriptor m_strOriginalName, whose second field
 * names the category and whose third holds the item. The stored category number is used while it
 * occurs in the table; otherwise DrawClipart looks it up from the descriptor and keeps the result.
 * Page drawing and clipboard rendering share DrawClipart, but only page drawing replaces an empty
 * descriptor with a placeholder.
 */
#include "graphics/ClipartObj.h"

#include "graphics/ClipartPanel.h"
#include "platform/DibHelpers.h"
#include "platform/LxPackedDib.h"
#include "graphics/OutlineList.h"
#include "layout/LxPanelList.h"
#include "layout/drawing/LxGdi.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxDC.h"
#include "platform/LxResourceStrings.h"

#include <QBuffer>
#include <QMimeData>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

// The 42 must agree with kClipartArchiveSchema, which Serialize uses when storing.
// VERSIONABLE_SCHEMA lets records with a different number reach Serialize instead of being
// rejected.
IMPLEMENT_SERIAL(CClipartObj, CImageObj, VERSIONABLE_SCHEMA | 42)

namespace {

constexpr UINT kClipartArchiveSchema = 42;
constexpr UINT kClipartStringTypeName = 1177;
constexpr UINT kClipartPlaceholderBitmap = 566;
// Layout units per clipboard pixel.
constexpr double kUnitsPerPixel = 3.8;

struct CategoryRow {
    const char* name;
    int id;
};

// Numbers repeat, since a name and its MONOCHROME form share one: STAR and STARMONOCHROME both
// give 207. A number therefore cannot be turned back into a single name.
const CategoryRow kClipartCategories[] = {
    {"CLIPSHAPE", 205},
    {"PARTSLX7200", 227},
    {"PARTSLX7200MONOCHROME", 227},
    {"PARTSLX4000", 228},
    {"PARTSLX4000MONOCHROME", 228},
    {"ANIMAL", 216},
    {"ANIMALMONOCHROME", 216},
    {"DIRECTION", 206},
    {"DIRECTIONMONOCHROME", 206},
    {"STAR", 207},
    {"STARMONOCHROME", 207},
    {"BIRD", 217},
    {"BIRDMONOCHROME", 217},
    {"BUILDING", 208},
    {"BUILDINGMONOCHROME", 208},
    {"EVENT", 218},
    {"EVENTMONOCHROME", 218},
    {"FISH", 219},
    {"FISHMONOCHROME", 219},
    {"FOOD", 220},
    {"FOODMONOCHROME", 220},
    {"HOSPITAL", 209},
    {"HOSPITALMONOCHROME", 209},
    {"HUMAN", 224},
    {"HUMANMONOCHROME", 224},
    {"INSECT", 221},
    {"INSECTMONOCHROME", 221},
    {"LABORATORY", 210},
    {"LABORATORYMONOCHROME", 210},
    {"OFFICE", 211},
    {"OFFICEMONOCHROME", 211},
    {"PLANT", 222},
    {"PLANTMONOCHROME", 222},
    {"SPORTS", 212},
    {"SPORTSMONOCHROME", 212},
    {"STORE", 225},
    {"STOREMONOCHROME", 225},
    {"TOOL", 223},
    {"TOOLMONOCHROME", 223},
    {"TOY", 226},
    {"TOYMONOCHROME", 226},
    {"VEHICLE", 213},
    {"VEHICLEMONOCHROME", 213},
    {"VIDEO", 214},
    {"VIDEOMONOCHROME", 214},
    {"WEATHER", 215},
    {"WEATHERMONOCHROME", 215},
    {"SIGN", 229},
    {"SIGNMONOCHROME", 229},
    {"LX4_ADD", 230},
    {"LX4_KIGOU", 231},
    {"LX4_KIGOU2", 232},
    {"ELECTRICAL", 233},
    {"AUDIOVISUAL", 234},
};

bool IsKnownCategory(int id)
{
    return std::any_of(std::begin(kClipartCategories), std::end(kClipartCategories),
                       [id](const CategoryRow& r) { return r.id == id; });
}

// The integer at the start of the text, as a C-style conversion reads it: leading blanks, an
// optional sign, then digits; anything else gives 0.
int LeadingInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    // Capping at INT_MAX after each digit keeps the 64-bit product from overflowing however long
    // the digits run: "-99999999999" gives -2147483647.
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        value = std::min<qint64>(value * 10 + (text[i].unicode() - '0'), INT_MAX);
    return int(negative ? -value : value);
}

}  // namespace

// Fields count from 1. Each pass drops one leading field, and once the commas run out the text
// stays as it is, so a number past the end gives the last field, not an empty string: field 3 of
// "a,b" is "b".
QString GetCommaField(int n, const QString& text)
{
    QString rest = text;
    for (int i = 1; i < n; ++i) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        if (comma >= 0)
            rest = rest.mid(comma + 1);
    }
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    return comma >= 0 ? rest.left(comma) : rest;
}

QString GetCategoryField(const QString& text)
{
    return GetCommaField(2, text);
}

int LookUpClipartCategory(const QString& descriptor)
{
    return CClipartObj::LookUpCategoryName(GetCategoryField(descriptor));
}

// The match is exact, including case, and a name outside the table gives -1. The scan starts at
// the end, so if a name were ever entered twice, the later row would win.
int CClipartObj::LookUpCategoryName(const QString& name)
{
    for (auto row = std::rbegin(kClipartCategories); row != std::rend(kClipartCategories); ++row)
        if (name == QLatin1String(row->name))
            return row->id;
    return -1;
}

CClipartObj::CClipartObj() { m_pen.lopnStyle = PS_NULL; }

CClipartObj::CClipartObj(const RECT& rect) : CImageObj(rect) { m_pen.lopnStyle = PS_NULL; }

void CClipartObj::Serialize(CArchive& ar)
{
    // The number is taken before the base part runs, because MFC's GetObjectSchema hands it out
    // once per object and then resets it to -1.
    UINT schema = ar.IsLoading() ? ar.GetObjectSchema() : kClipartArchiveSchema;
    // A record serialised directly carries no schema: it is the current one.
    if (schema == UINT(-1))
        schema = kClipartArchiveSchema;
    CLxObj::Serialize(ar);
    // CLxObj's part and the image part are called separately, bypassing CImageObj::Serialize, so
    // that the image part gets clip art's own schema number. The category number and name follow,
    // in the same order both ways.
    SerializeImageBase(ar, schema);
    if (ar.IsStoring()) {
        ar << DWORD(m_nCategoryId);
        ar.WriteUnicodeString(m_strCategoryName);
        return;
    }
    DWORD id = 0;
    ar >> id;
    m_nCategoryId = int32_t(id);
    m_strCategoryName = ar.ReadString();
}

void CClipartObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(kClipartStringTypeName);
}

CLxPanel* CClipartObj::GetPanel() const
{
    return CLxPanelList::Instance().Singleton<CClipartPanel>();
}

// Only these exact masks give 1. A combination such as 0x05 gives 0, although 0x01 and 0x04 each
// succeed alone.
UINT CClipartObj::GetCapabilities(UINT mask) const
{
    return mask == 0x01 || mask == 0x04 || mask == 0x08 || mask == 0x20 ? 1 : 0;
}

LxObjPtr CClipartObj::Clone()
{
    auto copy = MakeLxObj<CClipartObj>();
    copy->CopyBaseFrom(*this);
    // The pen is no style group of clip art, so copying the style reset it: the copy keeps ours.
    copy->m_pen = m_pen;
    // Members declared by this class are copied one by one, so a new one must be added here too.
    copy->m_nCategoryId = m_nCategoryId;
    copy->m_strCategoryName = m_strCategoryName;
    return copy;
}

bool CClipartObj::DrawContent(LxDC* pDC, DWORD flags)
{
    // This changes the stored frame itself, so a frame dragged out backwards is put in order by
    // its first drawing.
    m_rect.NormalizeRect();
    if (m_rect.Width() != 0 && m_rect.Height() != 0) {
        if (!m_strOriginalName.isEmpty()) {
            DrawClipart(pDC, flags, nullptr, m_rect);
        } else {
            // Within a text run the placeholder keeps to the text's frame.
            const int saved = pDC->SaveDC();
            // The parent is compared by its exact class name, so a class derived from CTextObj
            // would not match. RestoreDC below removes the clipping again.
            if (m_pParent && std::strcmp(m_pParent->GetRuntimeClass()->m_lpszClassName, "CTextObj") == 0)
                pDC->IntersectClipRect(m_pParent->m_rect.Normalized());
            DrawPlaceholder(pDC, kClipartPlaceholderBitmap);
            pDC->RestoreDC(saved);
        }
    }
    return true;
}

void CClipartObj::DrawClipart(LxDC* pDC, DWORD flags, const COLORREF* background, const RECT& rect)
{
    // Packages written without "categoryId" read 0: any identifier outside the table is
    // looked up again from the descriptor.
    if (m_nCategoryId < 0 || !IsKnownCategory(m_nCategoryId))
        m_nCategoryId = LookUpClipartCategory(m_strOriginalName);
    // A failed look-up leaves -1 in the member, so the next drawing tries again. Nothing is
    // painted in this case, not even the background.
    if (m_nCategoryId < 0)
        return;
    COutlineList list(m_nCategoryId);
    if (background)
        pDC->FillSolidRect(rect, *background);
    // The background covers the whole rectangle, but the outline keeps one unit clear on each
    // side: (0, 0, 100, 50) becomes (1, 1, 99, 49).
    RECT r = rect;
    r.InflateRect(-1, -1);
    // The descriptor "X,STAR,12" gives category 207 and item 12. With "X,STAR" the third field
    // falls back to "STAR", which reads as 0, so no outline is drawn.
    const int item = LeadingInt(GetCommaField(3, m_strOriginalName));
    if (item <= 0)
        return;
    const int mode = (flags & LxDraw::MonoMask) ? 1 : 0;
    list.DrawColored(pDC, item, mode, m_nAngle, GetColor(LxColorKind::Brush), GetColor(LxColorKind::Background), r);
}

int CClipartObj::Query(int code, intptr_t param, void* out)
{
    switch (code) {
    case 2:
    case 14:
    case 16:
    case 18:
    case 27:
    case 33:
        return 0;
    case 3:
        return 1;
    case LxQuery::DisplayRect:
        if (out)
            *static_cast<RECT*>(out) = m_rect.Normalized();
        return 1;
    case LxQuery::PlaceholderState:
        return m_strOriginalName.isEmpty() ? 2 : 0;
    // Without a merge field the answer is settled here; with one, the break passes the question on
    // to CImageObj.
    case LxQuery::ContentExchangeable:
        if (!QueryInt(LxQuery::HasMergeField))
            return LxContentExchange::Exchangeable;
        break;
    default:
        break;
    }
    return CImageObj::Query(code, param, out);
}

// Only a null pointer is accepted, and it clears the descriptor, so that DrawContent shows the
// placeholder and the placeholder query answers 2. Real data is refused with 0. The category
// number and name stay as they were.
int CClipartObj::ImportData(const QMimeData* data, UINT, int)
{
    if (data)
        return 0;
    m_strOriginalName.clear();
    return 1;
}

int CClipartObj::RenderData(UINT, QMimeData* out)
{
    const RECT r = m_rect.Normalized();
    // The division truncates: 400 units give 105 pixels, and a side of 3 units gives 0, which ends
    // the rendering below.
    const int cx = int(r.Width() / kUnitsPerPixel), cy = int(r.Height() / kUnitsPerPixel);
    if (!out || cx <= 0 || cy <= 0)
        return 0;
    QImage bitmap(cx, cy, QImage::Format_RGB32);
    if (bitmap.isNull())
        return 0;
    {
        // The device context lives only in this inner block, so drawing on the bitmap has ended
        // before it is converted and saved.
        LxDC dc = LxDC::ForImage(bitmap, 96, 96);
        CLxGdi gdi;
        gdi.Select(&dc, this, 0);
        // A new QImage holds undefined pixels, so a background colour is passed here, whereas page
        // drawing passes null and leaves what lies beneath.
        const COLORREF white = 0xFFFFFF;
        DrawClipart(&dc, 0, &white, RECT(0, 0, cx, cy));
        gdi.Restore(&dc);
    }
    const LxPackedDib dib = CreateDibFromBitmap(bitmap);
    if (dib.IsNull())
        return 0;
    out->setData(QStringLiteral("image/bmp"), dib.Bytes());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // PNG is an extra: if encoding fails, the BMP data already set still counts as success.
    if (bitmap.save(&buffer, "PNG"))
        out->setData(QStringLiteral("image/png"), png);
    return 1;
}

// The category element is nested inside the style element, and loading must follow the same path.
// Saving without a package ends after the base part.
void CClipartObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);
    const QString styleName = QStringLiteral("image:clipartStyle");
    const QString categoryName = QStringLiteral("image:category");
    const QString idAttribute = QStringLiteral("categoryId");
    const QString nameAttribute = QStringLiteral("categoryName");
    if (!loading) {
        if (!package)
            return;
        const LxXmlElement style = package->CreateElement(styleName, element);
        XmlImageAttributes(style, FALSE);
        const LxXmlElement category = package->CreateElement(categoryName, style);
        SetIntAttribute(idAttribute, m_nCategoryId, category);
        SetStringAttribute(nameAttribute, m_strCategoryName, category);
        return;
    }
    const LxXmlElement style = GetChildElement(styleName, element, 0);
    XmlImageAttributes(style, TRUE);
    const LxXmlElement category = GetChildElement(categoryName, style, 0);
    m_nCategoryId = GetIntAttribute(idAttribute, category, 0);
    m_strCategoryName = GetStringAttribute(nameAttribute, category, QString());
}

// Reports 1 but ignores the image, as clip art is drawn from its category and descriptor alone.
int CClipartObj::TakeLegacyImageData(const LegacyImage&)
{
    return 1;
}
