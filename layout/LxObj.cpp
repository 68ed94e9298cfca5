/*
 * Holds the base behaviour of layout objects: default state, style exchange with a panel, simple
 * queries and names, and the stored forms of an object. Style moves group by group in one fixed
 * order, and a group the class lacks falls back to defaults. The archive and package loaders set
 * the document first, because merge fields are looked up through it, and pass drawing mode and
 * brush through CorrectDrawingMode, which derives the fill kind. The matching writers go the other
 * way and rebuild the brush style from the fill kind.
 */
#include "layout/LxObj.h"

#include "layout/GeometryHelpers.h"
#include "layout/files/LayoutPackage.h"
#include "layout/LxDoc.h"
#include "layout/LxPanel.h"
#include "layout/LxPanelList.h"
#include "layout/LxProfileCounters.h"
#include "layout/files/LayoutXml.h"
#include "layout/LxMergeField.h"
#include "layout/LxMergeLink.h"
#include "platform/Archive.h"
#include "platform/LxDC.h"
#include "platform/LxFormat.h"
#include "platform/LxFormatVersion.h"
#include "platform/LxIniFile.h"
#include "platform/LxResourceStrings.h"
#include "resources/CnStringIds.h"

#include <QCursor>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <iterator>

IMPLEMENT_SERIAL(CLxObj, CCmdTarget, 1)

namespace {

// Preset object IDs and the strings of their names; searched from the last row.
struct PresetRow {
    int id;
    UINT stringId;
};
constexpr PresetRow kPresets[] = {
    {0, 1307},  {1, 1010},  {2, 1017},  {3, 1018},  {4, 1019},  {10, 1011}, {11, 1012}, {12, 1013}, {13, 1014},
    {14, 1015}, {30, 1025}, {31, 1038}, {32, 1039}, {33, 1040}, {34, 1037}, {35, 1036}, {36, 1035}, {37, 1016},
    {38, 1042}, {40, 1029}, {41, 1026}, {42, 1027}, {43, 1028}, {44, 1030}, {45, 1031}, {46, 1032}, {32767, 1041},
};
constexpr UINT kStringClickToEnter = 1324;
constexpr UINT kStringUserInfoFields = 1470;
constexpr UINT kStringLabelListNames = 17819;

// Load and store take -1 and 0x80000000 as "every panel group".
UINT PanelMask(UINT mask)
{
    return (mask == 0xFFFFFFFFu || mask == LxAttr::RequestAll) ? UINT(LxAttr::AllPanelGroups) : mask;
}

// Template merge identifiers that archives store under other numbers.
constexpr int kPresetTemplateFirst = 12809, kPresetTemplateLast = 12812, kPresetTemplateFile = 20000;
constexpr int kAddressTemplateFirst = 30500, kAddressTemplateLast = 30507, kAddressTemplateFile = 20100;

constexpr int kNoMergeFieldIndex = 0;
// One byte of lock bits, one of anchor and four of template value.
constexpr WORD kExtensionLength = 6;
// Carried in the top byte of the stored background colour, which the colour itself does not use.
// It tells the reader that the extension block and the strings follow.
constexpr DWORD kExtensionBit = 0x80000000u;

// The field a reader of the oldest format marks objects with until the importer binds them.
class LegacyMergeMark : public LxMergeField {
public:
    // The mark carries no data: its texts are empty and a style name is dropped, so only its
    // address says anything.
    QString GetSourceText() const override { return {}; }
    QString GetDisplayText() const override { return {}; }
    QString GetStyleName() const override { return {}; }
    void SetStyleName(const QString&) override {}
};

}  // namespace

// ---- Construction ----------------------------------------------------------------------

CLxObj::CLxObj()
{
    // Reset(FALSE) leaves pen and brush alone, so they get their plain values here, before the
    // panel style is loaded over them.
    m_pen = LOGPEN{PS_INSIDEFRAME, {5, 5}, 0};
    m_brush = LOGBRUSH{BS_NULL, 0, 0};
    Reset(FALSE);
    // During construction this reaches the base operations, and so the base panel; Init
    // applies the class's own panel.
    LoadStyleFromPanel(LxAttr::RequestAll);
}

CLxObj::CLxObj(const RECT& rect)
{
    m_pen = LOGPEN{PS_INSIDEFRAME, {5, 5}, 0};
    m_brush = LOGBRUSH{BS_NULL, 0, 0};
    Reset(FALSE);
    // The rectangle goes in after Reset, which would empty it.
    m_rect = rect;
    LoadStyleFromPanel(LxAttr::RequestAll);
}

CLxObj::~CLxObj() = default;

// Clears identity, geometry, lock, link and merge state and forgets the document and parent
// without touching them. The fill kind goes to none even when the style is kept, so a caller that
// keeps its brush must have the fill kind derived again, as LoadStyleFromPanel does.
void CLxObj::Reset(BOOL withStyle)
{
    m_rect = RECT();
    m_nID = 0;
    m_pMergeField = nullptr;
    m_nRecordOffset = 0;
    m_pDocument = nullptr;
    m_pParent = nullptr;
    m_nAngle = 0;
    m_byMark = 0;
    // A fresh object carries the Created bit, which keeps IsUserInfoField false whatever its name
    // or template value.
    m_nLock = LxLock::Created;
    m_strName.clear();
    m_byAnchor = LxAnchor::TopLeft;
    m_nTemplateMerge = 0;
    m_nLinkStatus = LxLink::None;
    m_nLinkID = 0;
    m_nFlip = LxFlip::None;
    m_nFillKind = LxFill::None;
    m_varMerge.clear();
    m_bTextSet = 0;
    if (withStyle)
        ResetStyle();
}

void CLxObj::ResetStyle()
{
    m_pen = LOGPEN{PS_INSIDEFRAME, {5, 5}, 0};
    m_brush = LOGBRUSH{BS_NULL, 0, 0};
    m_clrBack = 0xFFFFFF;
    m_nRop2 = R2_COPYPEN;
    m_byArrowBegin = 0;
    m_byArrowEnd = 0;
}

// Starts the object afresh at the rectangle. The document, merge field, ID and links are cleared
// as well, so a caller has to set them after this call, not before. The style comes from the
// panel, and the two numbers are not used here.
int CLxObj::Init(const RECT& rect, int, int)
{
    Reset(FALSE);
    m_rect = rect;
    LoadStyleFromPanel(LxAttr::RequestAll);
    return 1;
}

// Copies the style first, then the other fields one by one. The copy shares the source's merge
// field, document and parent pointers and carries the same ID and link ID, so a caller must change
// whatever has to differ. Style groups this object's class lacks get their defaults, not the
// source's values.
void CLxObj::CopyFrom(const CLxObj& source)
{
    if (&source == this)
        return;
    CopyStyle(&source, 0xFFFFFFFFu);
    m_rect = source.m_rect;
    m_nAngle = source.m_nAngle;
    m_pDocument = source.m_pDocument;
    m_pMergeField = source.m_pMergeField;
    m_nRecordOffset = source.m_nRecordOffset;
    m_nID = source.m_nID;
    m_pParent = source.m_pParent;
    m_byMark = source.m_byMark;
    m_nLock = source.m_nLock;
    m_strName = source.m_strName;
    m_byAnchor = source.m_byAnchor;
    m_bTextSet = source.m_bTextSet;
    m_varMerge = source.m_varMerge;
    m_nTemplateMerge = source.m_nTemplateMerge;
    m_nLinkStatus = source.m_nLinkStatus;
    m_nLinkID = source.m_nLinkID;
    m_nFlip = source.m_nFlip;
}

// Builds a plain CLxObj, so a derived class needs its own version to keep its type. The panel
// style that the constructor loads is overwritten by CopyFrom.
LxObjPtr CLxObj::Clone()
{
    auto copy = MakeLxObj<CLxObj>(m_rect);
    copy->CopyFrom(*this);
    return copy;
}

// The object must have been created with new, and nothing may use it after this call.
void CLxObj::Delete()
{
    delete this;
}

// ---- Style groups --------------------------------------------------------------------------

UINT CLxObj::GetCapabilities(UINT mask) const
{
    // Answers the part of the asked groups that the class has. The style functions ask for one
    // group at a time and read zero as not supported.
    return mask & LxAttr::ObjectBase;
}

CLxPanel* CLxObj::GetPanel() const
{
    // The panel is shared, so a style stored in it becomes what later objects of this kind start
    // with.
    return CLxPanelList::Instance().Singleton<CLxPanel>();
}

// Expects a single group: a combination matches no case and changes nothing. Colours are a group
// of their own, so the defaults for pen or brush leave their colours as they were.
void CLxObj::ApplyGroupDefaults(UINT group)
{
    switch (group) {
    case LxAttr::Brush:
        m_brush.lbStyle = BS_NULL;
        m_brush.lbHatch = 0;
        m_nFillKind = LxFill::None;
        break;
    case LxAttr::Pen:
        m_pen.lopnStyle = PS_INSIDEFRAME;
        m_pen.lopnWidth = POINT(5, 5);
        break;
    case LxAttr::Arrows:
        m_byArrowBegin = 0;
        m_byArrowEnd = 0;
        break;
    case LxAttr::Colors:
        m_pen.lopnColor = 0;
        m_brush.lbColor = 0;
        m_clrBack = 0xFFFFFF;
        break;
    case LxAttr::DrawMode:
        m_nRop2 = R2_COPYPEN;
        break;
    default:
        break;
    }
}

// Each asked group is either copied or, when this class lacks it, set to its default; what the
// source's class supports is not consulted. Without a source nothing changes, and the answer is 1
// all the same.
int CLxObj::CopyStyle(const CLxObj* source, UINT mask)
{
    if (!source)
        return 1;
    for (UINT group : kStyleGroupOrder) {
        if (!(mask & group))
            continue;
        if (!GetCapabilities(group)) {
            ApplyGroupDefaults(group);
            continue;
        }
        CopyStyleGroup(*this, *source, group);
        // The fill kind is taken from the source itself and not derived from the brush style,
        // because the source's lbStyle is only brought into line with it when the source is
        // stored.
        if (group == LxAttr::Brush)
            m_nFillKind = source->m_nFillKind;
    }
    return 1;
}

// Takes the asked groups from the given panel, or from the class's own when none is given. A group
// the class lacks gets its defaults, and so does every asked group when there is no panel at all.
// The answer is 0 only when the mask names no panel group, and then nothing has changed.
int CLxObj::LoadStyleFromPanel(UINT mask, int, CLxPanel* panel)
{
    mask = PanelMask(mask);
    if (!(mask & LxAttr::AllPanelGroups))
        return 0;
    if (!panel)
        panel = GetPanel();
    for (UINT group : kStyleGroupOrder) {
        if (mask & group) {
            if (GetCapabilities(group) && panel)
                CopyStyleGroup(*this, *panel, group);
            else
                ApplyGroupDefaults(group);
        }
        // The fill kind follows the brush style whether or not the brush was asked for.
        if (group == LxAttr::Brush)
            m_nFillKind = FillKindForBrushStyle(m_brush.lbStyle);
    }
    return 1;
}

// The reverse of LoadStyleFromPanel, with one difference: a group moves only when both object and
// panel support it, and otherwise the panel keeps what it had instead of falling back to defaults.
int CLxObj::StoreStyleToPanel(UINT mask, int colorSelector, CLxPanel* panel)
{
    mask = PanelMask(mask);
    if (!(mask & LxAttr::AllPanelGroups))
        return 0;
    if (!panel)
        panel = GetPanel();
    if (!panel)
        return 1;
    for (UINT group : kStyleGroupOrder) {
        if (!(mask & group) || !GetCapabilities(group) || !panel->GetSupportedMask(group))
            continue;
        // The selector narrows the colours to one: 1 brush, 2 pen, 3 background.
        if (group == LxAttr::Colors && colorSelector == 1)
            panel->m_brush.lbColor = m_brush.lbColor;
        else if (group == LxAttr::Colors && colorSelector == 2)
            panel->m_pen.lopnColor = m_pen.lopnColor;
        else if (group == LxAttr::Colors && colorSelector == 3)
            panel->m_clrBack = m_clrBack;
        else
            CopyStyleGroup(*panel, *this, group);
    }
    return 1;
}

// Undoes FillKindForBrushStyle for the two pattern kinds. Other kinds become BS_NULL, which reads
// back as no fill.
UINT CLxObj::BrushStyleForFillKind(int fillKind)
{
    switch (fillKind) {
    case LxFill::Pattern:
        return BS_PATTERN;
    case LxFill::PicturePattern:
        return BS_DIBPATTERN;
    default:
        return BS_NULL;
    }
}

// Solid and hatched styles count as no fill here, since only the two pattern styles stand for a
// fill kind.
int CLxObj::FillKindForBrushStyle(UINT style)
{
    switch (style) {
    case BS_PATTERN:
        return LxFill::Pattern;
    case BS_DIBPATTERN:
        return LxFill::PicturePattern;
    default:
        return LxFill::None;
    }
}

// ---- Geometry, handles and drawing ---------------------------------------------------------
// The handle model, hit-testing, tracking feedback and the drawing decorations of the base
// are in LxObjGeometry.cpp.

void CLxObj::DrawShape(LxDC* pDC, const RECT& rect)
{
    // Draws the rectangle it is given and not m_rect, so the caller chooses the coordinates.
    if (pDC)
        pDC->Rectangle(rect);
}

// ---- Simple operations ---------------------------------------------------------------------

int CLxObj::GetHandleCount(int) const
{
    return 8;
}

QCursor CLxObj::GetHandleCursor(int) const
{
    return QCursor(Qt::ArrowCursor);
}

void CLxObj::SetMark(BYTE value)
{
    m_byMark = value;
}

void CLxObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(CnStr::Object);
}

// Only the pointer changes: a merge field already bound is not looked up again in the new
// document's link.
void CLxObj::SetDocument(CLxDoc* document)
{
    m_pDocument = document;
}

BOOL CLxObj::SetRect(const RECT& rect)
{
    // The edges are compared as stored, without normalising, so the same area with left and right
    // swapped counts as a change.
    if (rect == m_rect)
        return FALSE;
    m_rect = rect;
    return TRUE;
}

int CLxObj::Open(CLxView*)
{
    return EditProperties();
}

int CLxObj::EditProperties()
{
    return 0;
}

int CLxObj::Ungroup(CLxObjList*)
{
    return 0;
}

void CLxObj::GetText(QString& text) const
{
    text.clear();
}

void CLxObj::SetText(const QString&, int)
{
    // The base keeps no text, so GetText stays empty; all that remains is the note that a text was
    // given.
    m_bTextSet = 1;
}

QString CLxObj::GetDisplayName(int kind) const
{
    if (kind == LxDisplayName::TypeName)
        return GetTypeNameText();
    if (kind == LxDisplayName::PresetName)
        return GetPresetName(m_nID);
    return {};
}

int CLxObj::ImportData(const QMimeData* data, UINT, int)
{
    // Only image kinds accept the empty call, which shows their placeholder.
    if (!data && QueryContentKind() == LxContentKind::Image) {
        m_bTextSet = 1;
        return 1;
    }
    // Real data is refused by the base whatever the content kind, so a class that can import has
    // to do it itself.
    return 0;
}

int CLxObj::RenderData(UINT, QMimeData*)
{
    return 0;
}

// Stores the pointer without taking ownership: the static mark of the oldest format is kept in the
// same member. Null unbinds the object.
int CLxObj::SetMergeField(LxMergeField* field, UINT)
{
    m_pMergeField = field;
    return 1;
}

// Hands the field's name or the record's text to SetText, so a derived class shows it in its own
// way. Names need no link. Without a field, or without a link when record text is wanted, it
// returns before SetText and the old text stays.
void CLxObj::ApplyMergeRecord(LxMergeLink* link, BOOL showNames)
{
    if (!m_pMergeField)
        return;
    QString text;
    if (showNames)
        text = m_pMergeField->GetDisplayText();
    else if (link)
        text = link->GetMergeFieldText(m_pMergeField, m_nRecordOffset);
    else
        return;
    SetText(text, 0);
}

void CLxObj::StepNumbering(int)
{
}

void CLxObj::UpdateLinked(const QString& text, int linkID)
{
    // The status must be exactly Child. It is a set of bits elsewhere, so an object that is a
    // parent as well is passed over here.
    if (m_nLinkStatus != LxLink::Child || m_nLinkID != linkID)
        return;
    SetText(text, 0);
    Invalidate(nullptr);
}

int CLxObj::ImportLegacy(QIODevice&, int, QByteArrayView)
{
    return 0;
}

void CLxObj::ClearValue()
{
    m_varMerge.clear();
}

// A kind that is neither brush nor pen means the background, here and in SetColor, so an unknown
// kind does not fail but reads or changes that colour.
COLORREF CLxObj::GetColor(int kind) const
{
    if (kind == LxColorKind::Brush)
        return m_brush.lbColor;
    if (kind == LxColorKind::Pen)
        return m_pen.lopnColor;
    return m_clrBack;
}

COLORREF CLxObj::SetColor(int kind, COLORREF color)
{
    COLORREF* target = kind == LxColorKind::Brush ? &m_brush.lbColor
                       : kind == LxColorKind::Pen ? &m_pen.lopnColor
                                                  : &m_clrBack;
    // The old colour is answered so that a caller can put it back.
    COLORREF old = *target;
    *target = color;
    return old;
}

BOOL CLxObj::InsertUserInfo()
{
    // Nothing is inserted here; the base only tells whether the object is a user info field.
    return IsUserInfoField() ? TRUE : FALSE;
}

LOGPEN CLxObj::GetPen() const
{
    return m_pen;
}

void CLxObj::SetPen(const LOGPEN& pen)
{
    m_pen = pen;
}

LOGBRUSH CLxObj::GetBrush() const
{
    return m_brush;
}

// Brush and fill kind must agree, because storing rebuilds lbStyle from the fill kind: a
// BS_PATTERN brush passed with LxFill::None would be written as BS_NULL.
void CLxObj::SetBrush(const LOGBRUSH& brush, int fillKind)
{
    m_brush = brush;
    m_nFillKind = fillKind;
}

void CLxObj::SetRightToLeft(BOOL)
{
}

// ---- Query protocol --------------------------------------------------------------------

int CLxObj::Query(int code, intptr_t param, void* out)
{
    // What param and out mean depends on the code. An unknown code answers 0, so a derived class
    // can handle its own codes and pass the others down.
    switch (code) {
    case LxQuery::Usable:
    case LxQuery::Supported:
        return 1;
    // The rectangle comes back through out and the answer is 0 even then, so the return value says
    // nothing about success.
    case LxQuery::DisplayRect:
        if (out)
            *static_cast<RECT*>(out) = m_rect;
        return 0;
    case LxQuery::HasMergeField:
        return m_pMergeField ? 1 : 0;
    case LxQuery::IsEmpty:
        // Normalised first, or a rectangle with swapped edges would pass for empty.
        return m_rect.Normalized().IsRectEmpty() ? 1 : 0;
    case LxQuery::SavablePackage:
    case LxQuery::SavableOldArchive:
        // An object without area is still worth saving when it has a merge field, since the
        // binding would be lost with it.
        return (!m_rect.Normalized().IsRectEmpty() || m_pMergeField) ? 1 : 0;
    case LxQuery::LinkStatus:
        // A param of 0 matches every link ID: an object with link ID 7 answers its status to 0 and
        // to 7, and 0 to 8.
        return (param == 0 || param == m_nLinkID) ? m_nLinkStatus : 0;
    default:
        return 0;
    }
}

int CLxObj::QueryReplace(CLxObj** slot, int code)
{
    if (!slot || !*slot)
        return 0;
    // Passes the address of the slot itself, so the object asked can put another in its place. The
    // caller must read the slot again afterwards and not go on with the pointer it had.
    return (*slot)->Query(code, reinterpret_cast<intptr_t>(slot), nullptr);
}

// ---- Names ---------------------------------------------------------------------------------

QString CLxObj::GetPresetName(int id)
{
    // An ID without a row and a row whose string cannot be loaded both end at the string for none.
    QString name;
    for (auto it = std::rbegin(kPresets); it != std::rend(kPresets); ++it) {
        if (it->id == id) {
            if (LxResourceStrings::LoadString(it->stringId, name))
                return name;
            break;
        }
    }
    return LxResourceStrings::LoadString(CnStr::None);
}

QString CLxObj::GetTypeNameText() const
{
    QString name;
    GetTypeName(name);
    return name;
}

QString CLxObj::GetObjectName() const
{
    // A preset ID wins over the stored name, which then does not show here, although
    // MatchesIdOrName still accepts it.
    if (m_nID != 0)
        return GetPresetName(m_nID);
    return m_strName;
}

// ID, preset name and own name are alternatives, and one match is enough. An object without an ID
// does not match an id of 0, and an empty own name matches nothing, so unnamed objects are not
// mistaken for one another.
bool CLxObj::MatchesIdOrName(int id, const QString& name) const
{
    if (m_nID != 0 && (m_nID == id || GetPresetName(m_nID) == name))
        return true;
    return !m_strName.isEmpty() && m_strName == name;
}

QString CLxObj::GetTemplateMergeName() const
{
    // The unsigned comparison turns away negative values together with those that use a bit above
    // the low 26.
    if (UINT(m_nTemplateMerge) > 0x3FFFFFFu)
        return {};
    // From here the type chooses the source of the name and, for fields, the target chooses the
    // list. The lists are read with value(), so an index past the end gives an empty name and
    // needs no check of its own.
    const int id = LxTemplateMerge::IdOf(m_nTemplateMerge);
    switch (LxTemplateMerge::TypeOf(m_nTemplateMerge)) {
    case LxTemplateMerge::UserDef:
        return m_pDocument ? m_pDocument->m_listUseDefFields.value(id) : QString();
    case LxTemplateMerge::Preset: return LxResourceStrings::LoadString(UINT(id));
    case LxTemplateMerge::Field:
        switch (LxTemplateMerge::TargetOf(m_nTemplateMerge)) {
        case LxTemplateMerge::AddressBook: {
            // The address field names are spread over two strings and joined before splitting, so
            // the index runs on from the first into the second.
            const QString list = LxResourceStrings::LoadString(CnStr::AddressFields1) +
                                 LxResourceStrings::LoadString(CnStr::AddressFields2);
            return LxResourceStrings::SplitList(list, QLatin1Char('|')).value(id);
        }
        case LxTemplateMerge::Database: {
            LxMergeLink* link = MergeLink();
            return link ? link->GetFieldName(id) : QString();
        }
        case LxTemplateMerge::UserInfo:
            return LxResourceStrings::LoadStringList(kStringUserInfoFields, QLatin1Char('|')).value(id);
        case LxTemplateMerge::LabelList:
            return LxResourceStrings::LoadStringList(kStringLabelListNames, QLatin1Char(',')).value(id);
        }
        return {};
    default:
        return {};
    }
}

QString CLxObj::GetClickToEnterText() const
{
    // The type name steps in only when the object has neither a preset name nor one of its own, so
    // the prompt does not go out with a gap.
    QString name = GetObjectName();
    if (name.isEmpty())
        name = GetTypeNameText();
    return LxFormat::Message(LxResourceStrings::LoadString(kStringClickToEnter), {name});
}

bool CLxObj::IsUserInfoField() const
{
    // Either lock bit rules the object out before its template value or name is looked at. After
    // that one of the two is enough: a field value aimed at the user info, or the reserved name in
    // any letter case.
    if (m_nLock & (LxLock::User | LxLock::Created))
        return false;
    if (LxTemplateMerge::TargetOf(m_nTemplateMerge) == LxTemplateMerge::UserInfo
        && LxTemplateMerge::TypeOf(m_nTemplateMerge) == LxTemplateMerge::Field)
        return true;
    return m_strName.compare(QLatin1String("[@INS_1]"), Qt::CaseInsensitive) == 0;
}

CLxObj* CLxObj::GetRootParent()
{
    // An object without a parent is its own root. The chain of parents must not form a ring, or
    // the walk would not end.
    CLxObj* root = this;
    while (root->m_pParent)
        root = root->m_pParent;
    return root;
}

LxMergeLink* CLxObj::MergeLink() const
{
    // The link is reached through the document, so an object outside a document has none and
    // callers must be ready for null.
    return m_pDocument ? m_pDocument->GetMergeLink() : nullptr;
}

LxMergeField* CLxObj::LegacyMergeFieldMark()
{
    // One shared instance, made on first use and alive until the program ends: it can be compared
    // by address and must not be deleted.
    static LegacyMergeMark mark;
    return &mark;
}

// ---- Template merge file form -------------------------------------------------------------

int CLxObj::TemplateMergeToFile(int value)
{
    // Only the ID in the low 16 bits is renumbered; the bits above it are carried over. ID 12810
    // becomes 20001 and 30507 becomes 20107, while an ID outside both ranges is stored as it is.
    const int id = LxTemplateMerge::IdOf(value);
    const int high = int(UINT(value) & 0xFFFF0000u);
    if (id >= kPresetTemplateFirst && id <= kPresetTemplateLast)
        return high | (id - kPresetTemplateFirst + kPresetTemplateFile);
    if (id >= kAddressTemplateFirst && id <= kAddressTemplateLast)
        return high | (id - kAddressTemplateFirst + kAddressTemplateFile);
    return value;
}

int CLxObj::TemplateMergeFromFile(int value)
{
    const int id = LxTemplateMerge::IdOf(value);
    const int high = int(UINT(value) & 0xFFFF0000u);
    // Despite their names these are the distances from first to last, 3 and 7, so the comparisons
    // below include the upper end: 20000 to 20003 and 20100 to 20107 are turned back.
    constexpr int presetCount = kPresetTemplateLast - kPresetTemplateFirst;
    constexpr int addressCount = kAddressTemplateLast - kAddressTemplateFirst;
    if (id >= kPresetTemplateFile && id <= kPresetTemplateFile + presetCount)
        return high | (id - kPresetTemplateFile + kPresetTemplateFirst);
    if (id >= kAddressTemplateFile && id <= kAddressTemplateFile + addressCount)
        return high | (id - kAddressTemplateFile + kAddressTemplateFirst);
    return value;
}

// ---- Archive record ------------------------------------------------------------------------

void CLxObj::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring())
        SerializeStore(ar);
    else
        SerializeLoad(ar);
}

// The order and width of the writes are the file format and must mirror SerializeLoad field by
// field. Link values and flip go out only from the Unicode version on, and the record offset only
// from the RecordOffset version on; for an earlier version they are left out.
void CLxObj::SerializeStore(CArchive& ar)
{
    const int version = ar.GetFormatVersion();
    // The fill kind decides, so the brush style is brought into line with it before writing.
    // Storing therefore changes the object.
    m_brush.lbStyle = BrushStyleForFillKind(m_nFillKind);

    ar << int32_t(m_rect.left) << int32_t(m_rect.top) << int32_t(m_rect.right) << int32_t(m_rect.bottom);
    ar << WORD(m_nID);
    ar << uint32_t(m_pen.lopnStyle) << int32_t(m_pen.lopnWidth.x) << int32_t(m_pen.lopnWidth.y)
       << uint32_t(m_pen.lopnColor);
    ar << uint32_t(m_brush.lbStyle) << uint32_t(m_brush.lbColor) << uint32_t(m_brush.lbHatch);
    ar << uint32_t(m_clrBack | kExtensionBit);
    ar << WORD(m_nRop2);
    ar << WORD(m_nAngle);

    int fieldNumber = kNoMergeFieldIndex;
    if (m_pMergeField) {
        LxMergeLink* link = MergeLink();
        const int index = link ? link->IndexOfMergeField(m_pMergeField) : -1;
        // Stored numbers start at 1 so that 0 can mean no field: index 2 is written as 3. A field
        // the link does not know, or one without a link to ask, is written as none.
        fieldNumber = index >= 0 ? index + 1 : kNoMergeFieldIndex;
    }
    ar << int32_t(fieldNumber);

    ar << kExtensionLength;
    const uint32_t templateFile = uint32_t(TemplateMergeToFile(m_nTemplateMerge));
    // The template value is laid down low byte first by hand, the order in which the loader picks
    // it up, whatever the byte order of the machine.
    const BYTE extension[kExtensionLength] = {
        BYTE(m_nLock & 0xFF), m_byAnchor,
        BYTE(templateFile), BYTE(templateFile >> 8), BYTE(templateFile >> 16), BYTE(templateFile >> 24),
    };
    ar.Write(extension, kExtensionLength);

    if (version < LxFormatVersion::Unicode) {
        ar.WriteAnsiString(m_strName);
        // A second string belongs to the record although it is empty. The loader reads and drops
        // it, and without it every later value would be read from the wrong place.
        ar.WriteAnsiString(QString());
    } else {
        ar.WriteUnicodeString(m_strName);
        ar.WriteUnicodeString(QString());
        ar << int32_t(m_nLinkStatus) << int32_t(m_nLinkID) << int32_t(m_nFlip);
    }
    if (version >= LxFormatVersion::RecordOffset)
        ar << int32_t(m_nRecordOffset);
}

void CLxObj::SerializeLoad(CArchive& ar)
{
    const int version = ar.GetFormatVersion();
    // Must come before the merge field below, which is found through the document's link. A
    // document of another class leaves the pointer null, and the object then loads unbound.
    m_pDocument = DYNAMIC_DOWNCAST(CLxDoc, ar.m_pDocument);

    int32_t l, t, r, b;
    ar >> l >> t >> r >> b;
    m_rect = StoredRect(l, t, r, b);
    ar >> m_nID;
    uint32_t penStyle, penColor, brushStyle, brushColor, brushHatch, background;
    int32_t penWidthX, penWidthY;
    ar >> penStyle >> penWidthX >> penWidthY >> penColor;
    ar >> brushStyle >> brushColor >> brushHatch;
    ar >> background;
    WORD rop2, angle;
    ar >> rop2 >> angle;
    m_pen = LOGPEN{penStyle, POINT(StoredLength(penWidthX), StoredLength(penWidthY)), penColor};
    m_brush = LOGBRUSH{brushStyle, brushColor, brushHatch};
    m_nRop2 = rop2;
    m_nAngle = angle;
    // Needs the drawing mode and the brush in place, since it may change both.
    CorrectDrawingMode();

    int32_t fieldNumber;
    ar >> fieldNumber;
    if (fieldNumber != kNoMergeFieldIndex) {
        LxMergeLink* link = MergeLink();
        // Turns the stored number back into an index, so 3 asks for index 2. A number the link has
        // no field for gives null, and the object loads unbound.
        m_pMergeField = link ? link->GetMergeField(fieldNumber - 1) : nullptr;
    } else {
        m_pMergeField = nullptr;
    }

    // A record without the extension block thus ends up with no lock bits, not even the Created
    // bit of a new object. Anchor and template value, in contrast, keep what they held before
    // loading.
    m_nLock = 0;
    if (background & kExtensionBit) {
        WORD length;
        ar >> length;
        if (length > 0) {
            // The block is read by its stored length, so a longer one is consumed whole and the
            // strings after it are still found; bytes past the sixth are ignored.
            QByteArray extension(length, Qt::Uninitialized);
            ar.EnsureRead(extension.data(), length);
            const auto* bytes = reinterpret_cast<const uchar*>(extension.constData());
            // Only the three lowest lock bits are taken over from the file.
            m_nLock = bytes[0] & 7;
            if (length > 1)
                m_byAnchor = bytes[1];
            // The template value needs all four of its bytes; a shorter block carries none.
            if (length >= kExtensionLength)
                m_nTemplateMerge = TemplateMergeFromFile(int(qFromLittleEndian<uint32_t>(bytes + 2)));
        }
        // Both string forms are read; older records hold ANSI text in the ANSI code page.
        m_strName = ar.ReadString();
        ar.ReadString();
        if (version >= LxFormatVersion::Unicode) {
            int32_t status, linkID, flip;
            ar >> status >> linkID >> flip;
            m_nLinkStatus = status;
            // A link ID means nothing without a link status, so a stray one is dropped. XmlLoad
            // keeps the same rule.
            m_nLinkID = status == LxLink::None ? 0 : linkID;
            m_nFlip = flip;
        }
        if (version >= LxFormatVersion::RecordOffset) {
            int32_t offset;
            ar >> offset;
            m_nRecordOffset = offset;
        }
    }
    // Strips the extension flag, which would otherwise stay in the colour.
    m_clrBack = background & 0x00FFFFFFu;
    // IDs 20 to 24 are read as 10 to 14, so 22 becomes 12. The preset table has rows for the lower
    // set only.
    if (m_nID >= 20 && m_nID <= 24)
        m_nID -= 10;
}

// Stored masked drawing modes read as their plain forms; a pattern brush without a pattern
// is then no brush at all.
void CLxObj::CorrectDrawingMode()
{
    if (m_nRop2 == R2_MASKPEN || m_nRop2 == R2_NOTMASKPEN) {
        m_nRop2 = m_nRop2 == R2_MASKPEN ? R2_COPYPEN : R2_NOTCOPYPEN;
        if (m_brush.lbStyle == BS_PATTERN && m_brush.lbHatch == 0)
            m_brush.lbStyle = BS_NULL;
    }
    // Derived last, so that a brush just turned into BS_NULL also counts as no fill. A pattern
    // brush without a pattern is left alone when the mode was not a masked one.
    m_nFillKind = FillKindForBrushStyle(m_brush.lbStyle);
}

// ---- Package element -----------------------------------------------------------------------

void CLxObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    if (loading)
        XmlLoad(package, element);
    else
        XmlStore(package, element);
}

void CLxObj::XmlStore(CLayoutPackage* package, LxXmlElement element)
{
    if (!package)
        return;
    m_brush.lbStyle = BrushStyleForFillKind(m_nFillKind);
    // XmlLoad finds the field again by this name, so a field without one takes its source text.
    // The field itself is changed, for every object bound to it.
    if (m_pMergeField && m_pMergeField->GetStyleName().isEmpty())
        m_pMergeField->SetStyleName(m_pMergeField->GetSourceText());

    LxXmlElement style = package->CreateElement(QStringLiteral("objectStyle"), element, QString());
    if (!style)
        return;
    SetStringAttribute(QStringLiteral("x"), FormatLength(m_rect.left), style);
    SetStringAttribute(QStringLiteral("y"), FormatLength(m_rect.top), style);
    // The element holds origin and size instead of edges; XmlLoad adds them up again.
    SetStringAttribute(QStringLiteral("width"), FormatLength(m_rect.right - m_rect.left), style);
    SetStringAttribute(QStringLiteral("height"), FormatLength(m_rect.bottom - m_rect.top), style);

    // Pen, brush and expanded are independent: one that cannot be created is left out and the
    // others are still written.
    if (LxXmlElement pen = package->CreateElement(QStringLiteral("pen"), style, QString())) {
        SetEnumAttribute(QStringLiteral("style"), int(m_pen.lopnStyle), pen, QString::fromUtf16(LxKeywords::PenStyle));
        SetStringAttribute(QStringLiteral("widthX"), FormatLength(m_pen.lopnWidth.x), pen);
        SetStringAttribute(QStringLiteral("widthY"), FormatLength(m_pen.lopnWidth.y), pen);
        SetColorAttribute(QStringLiteral("color"), m_pen.lopnColor, pen);
    }
    if (LxXmlElement brush = package->CreateElement(QStringLiteral("brush"), style, QString())) {
        SetEnumAttribute(QStringLiteral("style"), int(m_brush.lbStyle), brush, QString::fromUtf16(LxKeywords::BrushStyle));
        SetColorAttribute(QStringLiteral("color"), m_brush.lbColor, brush);
        SetIntAttribute(QStringLiteral("id"), int(m_brush.lbHatch), brush);
    }
    SetColorAttribute(QStringLiteral("backColor"), m_clrBack, style);
    SetEnumAttribute(QStringLiteral("ropMode"), m_nRop2, style, QString::fromUtf16(LxKeywords::DrawingMode));
    SetIntAttribute(QStringLiteral("angle"), m_nAngle, style);
    SetEnumAttribute(QStringLiteral("anchor"), m_byAnchor, style, QString::fromUtf16(LxKeywords::Anchor));

    if (LxXmlElement expanded = package->CreateElement(QStringLiteral("expanded"), style, QString())) {
        SetStringAttribute(QStringLiteral("objectName"), m_strName, expanded);
        SetIntAttribute(QStringLiteral("ID"), m_nID, expanded);
        // The lock goes out as a whole number, whereas the archive record has room for its low
        // byte only.
        SetIntAttribute(QStringLiteral("lock"), m_nLock, expanded);
        SetEnumAttribute(QStringLiteral("templateMergeTarget"), LxTemplateMerge::TargetOf(m_nTemplateMerge), expanded,
                         QString::fromUtf16(LxKeywords::TemplateMergeTarget));
        SetEnumAttribute(QStringLiteral("templateMergeType"), LxTemplateMerge::TypeOf(m_nTemplateMerge), expanded,
                         QString::fromUtf16(LxKeywords::TemplateMergeType));
        SetIntAttribute(QStringLiteral("templateMergeID"), LxTemplateMerge::IdOf(m_nTemplateMerge), expanded);
        if (m_pMergeField) {
            SetStringAttribute(QStringLiteral("dbMergeFieldStyleName"), m_pMergeField->GetStyleName(), expanded);
            SetIntAttribute(QStringLiteral("dbRecordOffset"), m_nRecordOffset, expanded);
        }
        SetEnumAttribute(QStringLiteral("linkStatus"), m_nLinkStatus, expanded, QString::fromUtf16(LxKeywords::LinkStatus));
        SetIntAttribute(QStringLiteral("linkID"), m_nLinkID, expanded);
    }
    // Belongs to objectStyle and not to expanded, where the link values sit; XmlLoad looks for it
    // in the same place.
    SetEnumAttribute(QStringLiteral("flip"), m_nFlip, style, QString::fromUtf16(LxKeywords::Flip));
}

void CLxObj::XmlLoad(CLayoutPackage* package, LxXmlElement element)
{
    // Set first because the merge field below is found through the document. Without a package the
    // object keeps the document it had.
    if (package)
        m_pDocument = package->layoutDocument;
    // The read defaults are those of the format, not those of a new object.
    LxXmlElement style = GetChildElement(QStringLiteral("objectStyle"), element, 0);
    const int x = ParseLength(GetStringAttribute(QStringLiteral("x"), style, QStringLiteral("10pt")));
    const int y = ParseLength(GetStringAttribute(QStringLiteral("y"), style, QStringLiteral("10pt")));
    const int width = ParseLength(GetStringAttribute(QStringLiteral("width"), style, QStringLiteral("100pt")));
    const int height = ParseLength(GetStringAttribute(QStringLiteral("height"), style, QStringLiteral("100pt")));
    // The sums are made in 64 bits, so a large x with a large width cannot overflow before
    // StoredRect receives the edges.
    m_rect = StoredRect(x, y, int64_t(x) + width, int64_t(y) + height);

    LxXmlElement pen = GetChildElement(QStringLiteral("pen"), style, 0);
    // A pen without a style is no pen at all, while a new object starts with PS_INSIDEFRAME.
    m_pen.lopnStyle = UINT(GetEnumAttribute(QStringLiteral("style"), pen, QString::fromUtf16(LxKeywords::PenStyle), PS_NULL));
    m_pen.lopnWidth.x = StoredLength(ParseLength(GetStringAttribute(QStringLiteral("widthX"), pen, QStringLiteral("0.5pt"))));
    m_pen.lopnWidth.y = StoredLength(ParseLength(GetStringAttribute(QStringLiteral("widthY"), pen, QStringLiteral("0.5pt"))));
    m_pen.lopnColor = GetColorAttribute(QStringLiteral("color"), pen, 0);

    LxXmlElement brush = GetChildElement(QStringLiteral("brush"), style, 0);
    m_brush.lbStyle = UINT(GetEnumAttribute(QStringLiteral("style"), brush, QString::fromUtf16(LxKeywords::BrushStyle), BS_NULL));
    m_brush.lbColor = GetColorAttribute(QStringLiteral("color"), brush, 0);
    m_brush.lbHatch = uint32_t(GetIntAttribute(QStringLiteral("id"), brush, 0));

    m_clrBack = GetColorAttribute(QStringLiteral("backColor"), style, 0xFFFFFF);
    // The default is a masked mode, which CorrectDrawingMode turns into R2_COPYPEN. A missing
    // attribute thus ends as plain drawing, and a pattern brush with id 0 as no brush.
    m_nRop2 = GetEnumAttribute(QStringLiteral("ropMode"), style, QString::fromUtf16(LxKeywords::DrawingMode), R2_MASKPEN);
    // Drawing works in tenths of a degree: an angle is kept within one turn, the same rotation.
    m_nAngle = ((GetIntAttribute(QStringLiteral("angle"), style, 0) % 360) + 360) % 360;
    m_byAnchor = BYTE(GetEnumAttribute(QStringLiteral("anchor"), style, QString::fromUtf16(LxKeywords::Anchor), LxAnchor::TopLeft));
    CorrectDrawingMode();

    LxXmlElement expanded = GetChildElement(QStringLiteral("expanded"), style, 0);
    m_strName = GetStringAttribute(QStringLiteral("objectName"), expanded, QString());
    m_nID = WORD(GetIntAttribute(QStringLiteral("ID"), expanded, 0));
    m_nLock = GetIntAttribute(QStringLiteral("lock"), expanded, 0);
    const int target = GetEnumAttribute(QStringLiteral("templateMergeTarget"), expanded,
                                        QString::fromUtf16(LxKeywords::TemplateMergeTarget), 0);
    const int type = GetEnumAttribute(QStringLiteral("templateMergeType"), expanded,
                                      QString::fromUtf16(LxKeywords::TemplateMergeType), 0);
    const int id = GetIntAttribute(QStringLiteral("templateMergeID"), expanded, 0);
    // Target, type and ID are kept apart in the element and the ID is written unchanged, so the
    // renumbering of the archive form has no place here.
    m_nTemplateMerge = LxTemplateMerge::Make(target, type, id);

    const QString fieldName = GetStringAttribute(QStringLiteral("dbMergeFieldStyleName"), expanded, QString());
    m_nRecordOffset = GetIntAttribute(QStringLiteral("dbRecordOffset"), expanded, 0);
    if (!fieldName.isEmpty()) {
        LxMergeLink* link = MergeLink();
        // Bound by style name and not by number as in the archive. A name the link does not have
        // leaves the object unbound.
        m_pMergeField = link ? link->FindMergeField(fieldName) : nullptr;
    } else {
        m_pMergeField = nullptr;
    }
    m_nLinkStatus = GetEnumAttribute(QStringLiteral("linkStatus"), expanded, QString::fromUtf16(LxKeywords::LinkStatus), 0);
    m_nLinkID = m_nLinkStatus != LxLink::None ? GetIntAttribute(QStringLiteral("linkID"), expanded, 0) : 0;

    m_nFlip = GetEnumAttribute(QStringLiteral("flip"), style, QString::fromUtf16(LxKeywords::Flip), 0);
    if (m_nID >= 20 && m_nID <= 24)
        m_nID -= 10;
}

// ---- INI export ---------------------------------------------------------------------------

BOOL CLxObj::WriteProfile(BOOL flag, const QString& file, const QString& section, LxProfileCounters* counters)
{
    // The answer is FALSE both when nothing was asked for and when a write failed.
    if (!flag)
        return FALSE;
    bool ok = true;
    auto write = [&](const char* key, const QString& value) {
        // The write stands before the && so that it runs even after an earlier failure: the
        // remaining keys still reach the file, and the result remembers the failure.
        ok = LxIniFile::WritePrivateProfileString(section, QString::fromLatin1(key), value, file) && ok;
    };
    const RECT r = m_rect.Normalized();
    write("Rect", LxFormat::Sprintf(u"%d,%d,%d,%d", {r.left, r.top, r.right, r.bottom}));
    if (m_pMergeField) {
        write("FieldName", m_pMergeField->GetSourceText());
        write("RecordOffset", LxFormat::Sprintf(u"%d", {m_nRecordOffset}));
    }
    if (!m_strName.isEmpty())
        write("ObjectName", m_strName);
    if (m_nLock & LxLock::User)
        write("Lock", QStringLiteral("1"));
    const UINT mode = counters ? counters->exportMode : 0;
    // The base answers 0 to this query and so writes its anchor; only a class that answers 1
    // leaves the key out.
    if (Query(LxQuery::IniExportKind, intptr_t(mode), nullptr) != 1)
        write("Anchor", LxFormat::Sprintf(u"%d", {int(m_byAnchor)}));
    return ok ? TRUE : FALSE;
}

// ---- Oldest binary record ---------------------------------------------------------------

int CLxObj::ReadLegacyRecord(QIODevice& file, QByteArrayView header, BYTE record[24])
{
    // Reads one 24-byte record, places and colours the object from it and hands the raw bytes to
    // the caller in `record`. The answer is 24, or 0 when the header is too short, the resolution
    // is zero or the file ends early, and then the object is unchanged. The header must reach byte
    // 110 because the four bytes of the resolution start at 106.
    constexpr qsizetype kBackgroundAt = 78, kColorsAt = 82, kResolutionAt = 106, kHeaderNeeded = 110;
    constexpr int kRecordSize = 24, kColorCount = 5;
    if (header.size() < kHeaderNeeded)
        return 0;
    const auto* h = reinterpret_cast<const uchar*>(header.data());
    const uint32_t resolution = qFromLittleEndian<uint32_t>(h + kResolutionAt);
    // Every length of the file is scaled by it; without one nothing can be placed.
    if (resolution == 0)
        return 0;

    BYTE buffer[kRecordSize];
    if (file.read(reinterpret_cast<char*>(buffer), kRecordSize) != kRecordSize)
        return 0;
    std::copy(buffer, buffer + kRecordSize, record);

    const WORD flags = qFromLittleEndian<uint16_t>(buffer + 2);
    // Capped at the last of the five colours: an index of 9 reads colour 4, at header offset 98,
    // instead of running past the table.
    const int colorIndex = std::min<int>(qFromLittleEndian<uint16_t>(buffer + 4), kColorCount - 1);
    // With a resolution of 1000 the scale is 0.72, so a stored 101 becomes 72.72 and is cut to 72.
    // Cutting goes toward zero, so -101 becomes -72.
    const double scale = 720.0 / double(resolution);
    auto edge = [&](int at) { return int(std::trunc(double(qFromLittleEndian<int16_t>(buffer + at)) * scale)); };
    m_rect = RECT(edge(8), edge(10), edge(12), edge(14));
    m_nAngle = (flags & 0x10) ? 270 : 0;
    // The mark makes the object count as bound, so it answers HasMergeField and counts as savable
    // even with an empty rectangle.
    m_pMergeField = (flags & 0x20) ? LegacyMergeFieldMark() : nullptr;
    const COLORREF color = qFromLittleEndian<uint32_t>(h + kColorsAt + 4 * colorIndex);
    // The record names a single colour, which serves both pen and brush.
    m_pen.lopnColor = color;
    m_brush.lbColor = color;
    m_clrBack = qFromLittleEndian<uint32_t>(h + kBackgroundAt);
    return kRecordSize;
}
