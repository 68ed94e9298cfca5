/*
 * Manages a barcode object's settings and data and answers the layout's questions about it.
 * ResetSymbol gives a new object the panel's defaults and a bar height within limits. SetText
 * stores new data in the form the protocol needs, drops the numbering and starts a build; CopyFrom
 * takes over settings and data and builds again instead of copying modules. Protocol decides which
 * text member counts: the wide one for QR Code and Micro QR, the byte string for the others.
 */
#include "barcode/BcdObj.h"

#include "barcode/BcdDataTokens.h"
#include "barcode/BcdPanel.h"
#include "barcode/BcdPrinterSupport.h"
#include "barcode/LxBarcodeEngine.h"
#include "layout/drawing/HandleGeometry.h"
#include "layout/LxDoc.h"
#include "layout/LxPanelList.h"
#include "layout/LxReturnAddress.h"
#include "platform/Archive.h"
#include "platform/LxCodePage.h"
#include "platform/LxResourceStrings.h"
#include "platform/RuntimeClass.h"
#include "resources/CnStringIds.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_SERIAL(CBcdObj, CLxObj, 1)

namespace {

constexpr UINT kBarcodeTypeName = 9501;
// The order is that of m_characterRanges, which LoadCharacterRanges fills by index; both must keep
// seven entries in step.
constexpr UINT kCharacterRangeStrings[7] = {
    CnStr::RangeLowestDigit, CnStr::RangeHighestDigit, CnStr::RangeLowestUpper, CnStr::RangeHighestUpper,
    CnStr::RangeLowestLower, CnStr::RangeHighestLower, CnStr::RangeBlank};
constexpr int kBcdCapabilityMask = 0x7F;
constexpr int kBcdContentKind = 197;
constexpr int kBcdMergeKinds = 0x40AFF;
constexpr int kMinBarHeight = 128;
constexpr int kMaxBarHeight = 720;

struct BcdProtocolName {
    int protocol;
    UINT name;
};
constexpr BcdProtocolName kBcdProtocolNames[] = {
    {0, 9301},   {1, 9302},   {2, 9303},   {3, 9304},   {4, 9305},   {5, 9306},   {6, 9307},   {7, 9308},
    {8, 9309},   {9, 9310},   {10, 9311},  {11, 9312},  {12, 9313},  {18, 9318},  {269, 9314}, {782, 9315},
    {783, 9316}, {784, 9536}, {785, 9317}, {787, 9319}, {788, 9320}, {789, 9321},
};

// Tests one UTF-16 unit for the Hebrew and Arabic blocks and Arabic presentation forms. Halves of
// surrogate pairs lie outside these ranges and do not match.
bool IsRightToLeftChar(char16_t c)
{
    return (c >= 0x0590 && c <= 0x05FF) || (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

}  // namespace

CBcdObj::CBcdObj()
{
    Construct();
}

// The base takes the rectangle first, because ResetSymbol, reached through Construct, reads m_rect
// and may change its height or width.
CBcdObj::CBcdObj(const RECT& rect) : CLxObj(rect)
{
    Construct();
}

CBcdObj::~CBcdObj() = default;

void CBcdObj::Construct()
{
    // The PDF417 blocks get their room when a symbol is built: ten of them ahead would be 66 KB
    // for each barcode of a layout, whatever its protocol.
    ResetSymbol();
}

// The order matters: the engine record exists before anything asks for the data state, and the
// defaults are loaded before the protocol and the bar height are settled from them. During
// construction the virtual LoadStyleFromPanel resolves to this class's own version.
void CBcdObj::ResetSymbol()
{
    m_nVersion = 2;
    m_pBcdData = std::make_unique<_BCDDATA>();
    m_moduleCounts.assign(3, 0);

    m_pCustomerCodes.reset();
    m_nCustomerCount = 0;
    m_nLookupState = 0;
    m_strLookupText.clear();
    m_nSymbolCount = 0;
    m_nSeriesWidth = m_nSeriesHeight = 0;
    m_nPdfSeriesWidth = m_nPdfSeriesHeight = 0;
    m_nAztecCount = m_nAztecSeriesWidth = m_nAztecSeriesHeight = 0;
    m_nLock = 0;
    ClearNumbering();
    m_strTextW.clear();
    m_strMergeW.clear();
    m_strText.clear();
    m_strMerge.clear();

    LoadCharacterRanges();
    LoadStyleFromPanel(LxAttr::RequestAll);
    // Defaults without a chosen protocol carry 255; a fresh object starts as Code 39 instead.
    if (m_style.Protocol == LxBcd::NoProtocol)
        m_style.Protocol = LxBcd::Code39;

    // The bars are never lower than 128 nor higher than 720 or the defaults' height.
    const bool turned = m_nAngle == 90 || m_nAngle == 270;
    const int across = turned ? m_rect.Width() : m_rect.Height();
    // The lower limit is applied last and wins. An extent of 900 with a default height of 1000
    // gives 720; an extent of 900 with a default of 100 gives 128.
    const int height = std::max(std::min({across, m_style.Height, kMaxBarHeight}), kMinBarHeight);
    if (turned)
        m_rect.right = m_rect.left + height;
    else
        m_rect.bottom = m_rect.top + height;

    m_symbols.clear();
}

void CBcdObj::LoadCharacterRanges()
{
    for (size_t i = 0; i < m_characterRanges.size(); ++i)
        m_characterRanges[i] = WideToAnsiString(LxResourceStrings::LoadString(kCharacterRangeStrings[i]));
}

// A pair of -1 marks an unused range; m_nRangeCount says how many are in use.
void CBcdObj::ClearNumbering()
{
    m_nRangeCount = 0;
    for (auto& range : m_ranges)
        range = {-1, -1};
}

// ---- The object contract ------------------------------------------------------------------

void CBcdObj::GetTypeName(QString& name) const
{
    name = LxResourceStrings::LoadString(kBarcodeTypeName);
}

CBcdPanel* CBcdObj::DefaultsPanel()
{
    return CLxPanelList::Instance().Singleton<CBcdPanel>();
}

// Callers must expect null, both when there is no panel and when the panel has not loaded its
// engine.
const LxBarcodeEngine* CBcdObj::Engine()
{
    const CBcdPanel* panel = DefaultsPanel();
    return panel && panel->m_bEngineLoaded ? &panel->Engine() : nullptr;
}

CLxPanel* CBcdObj::GetPanel() const
{
    return DefaultsPanel();
}

UINT CBcdObj::GetCapabilities(UINT mask) const
{
    return mask & kBcdCapabilityMask;
}

// Only the two "everything" masks replace the symbology records; for any other mask the base
// class's result stands. A panel of another type also leaves the records alone. The protocol may
// come out as 255 here, which ResetSymbol corrects for itself.
int CBcdObj::LoadStyleFromPanel(UINT mask, int unused, CLxPanel* panel)
{
    int result = CLxObj::LoadStyleFromPanel(mask, unused, panel);
    if (mask != 0xFFFFFFFFu && mask != LxAttr::RequestAll)
        return result;
    const auto* defaults = dynamic_cast<const CBcdPanel*>(panel ? panel : GetPanel());
    if (!defaults)
        return result;
    m_style = defaults->StyleData();
    m_pdf417 = defaults->Pdf417Data();
    m_qrCode = defaults->QrCodeData();
    m_aztec = defaults->AztecData();
    m_rss = defaults->RssData();
    m_gs1Composite = defaults->Gs1CompositeData();
    m_maxiCode = defaults->MaxiCodeData();
    m_dataMatrix = defaults->DataMatrixData();
    return 1;
}

// Answers null when the barcode engine is not usable, so callers must check. The new object first
// gets the panel's defaults from its constructor, then CopyFrom lays the source's settings over
// them.
LxObjPtr CBcdObj::Clone()
{
    if (!IsBarcodeEngineUsable())
        return nullptr;
    auto copy = MakeLxObj<CBcdObj>(m_rect);
    copy->CopyFrom(*this);
    return copy;
}

void CBcdObj::CopyRecords(const CBcdObj& source)
{
    m_style = source.m_style;
    m_pdf417 = source.m_pdf417;
    m_qrCode = source.m_qrCode;
    m_aztec = source.m_aztec;
    m_dataMatrix = source.m_dataMatrix;
    m_maxiCode = source.m_maxiCode;
    m_rss = source.m_rss;
    m_gs1Composite = source.m_gs1Composite;
    // Only the settings travel; what the source built is built again here.
    m_rss.rowBytes.clear();
    m_rss.text.clear();
    // The parts of a composite symbol are DataBar records of their own, so their built rows and
    // text are cleared just like those of m_rss.
    for (CBcdRssData& part : m_gs1Composite.parts) {
        part.rowBytes.clear();
        part.text.clear();
    }
}

void CBcdObj::CopyFrom(const CBcdObj& source)
{
    // Copying onto itself would make CopyRecords clear the object's own built rows.
    if (&source == this)
        return;
    CLxObj::CopyFrom(source);
    CopyRecords(source);
    m_strLookupText = source.m_strLookupText;
    m_nLookupState = source.m_nLookupState;
    m_nReadProtocol = source.m_nReadProtocol;
    m_nSymbolCount = source.m_nSymbolCount;
    // Only the state code is taken from the engine record, so a copy that is not rebuilt still
    // reports the source's state.
    m_pBcdData->protocol = source.m_pBcdData->protocol;
    m_nRangeCount = source.m_nRangeCount;
    m_ranges = source.m_ranges;
    m_strTextW = source.m_strTextW;
    m_strMergeW = source.m_strMergeW;
    m_strText = source.m_strText;
    m_strMerge = source.m_strMerge;
    // Only the own text triggers the build; an object holding nothing but a merge value is copied
    // without one.
    const bool hasText = LxBcd::IsWideProtocol(Protocol()) ? !m_strTextW.isEmpty() : !m_strText.isEmpty();
    if (hasText)
        BuildSymbol();
}

int CBcdObj::Query(int code, intptr_t param, void* out)
{
    switch (code) {
    case LxQuery::HoldsNumbering: return DefaultsPanel()->IsProtocolAvailable(Protocol()) && m_nRangeCount > 0 ? 1 : 0;
    case LxQuery::MergeKinds: return (m_nLinkStatus & 1) ? 0 : kBcdMergeKinds;
    case LxQuery::ContentKind: return kBcdContentKind;
    case LxQuery::IniExportKind: {
        const int p = Protocol();
        // Bit 0x10 in `param` refuses the export for every protocol. Two-dimensional symbols also
        // need bit 0x200: QR Code answers Barcode2D for 0x200, but 0 for 0x210. The customer
        // barcode, 269, is in neither group and answers 0.
        if (param & 0x10)
            return 0;
        if ((p >= LxBcd::Code39 && p <= LxBcd::Isbn5) || p == LxBcd::DataBar)
            return LxIniKind::Barcode;
        if (((p >= LxBcd::Pdf417 && p <= LxBcd::MicroQr) || (p >= LxBcd::MaxiCode && p <= LxBcd::Aztec)) &&
            (param & 0x200))
            return LxIniKind::Barcode2D;
        return 0;
    }
    case LxQuery::Code34:
    case LxQuery::CableLabelPart: return 1;
    case LxQuery::SavablePackage:
        // Unsavable means empty and without a merge field; a bound object can be saved even while
        // it has no text.
        return Query(LxQuery::IsEmpty, 0, nullptr) && !Query(LxQuery::HasMergeField, 0, nullptr) ? 0 : 1;
    case LxQuery::SavableOldArchive: {
        const int p = Protocol();
        // These four protocols are refused for the old archive whatever their data; the others
        // follow the package rule.
        if (p == LxBcd::DataBar || p == LxBcd::MaxiCode || p == LxBcd::Gs1Composite || p == LxBcd::Aztec)
            return 0;
        return Query(LxQuery::SavablePackage, param, out);
    }
    default: return CLxObj::Query(code, param, out);
    }
}

void CBcdObj::GetText(QString& text) const
{
    const bool wide = LxBcd::IsWideProtocol(Protocol());
    if (m_pMergeField && !m_strMerge.isEmpty())
        text = wide ? m_strMergeW : TextOfStoredData(m_strMerge);
    else
        text = wide ? m_strTextW : TextOfStoredData(m_strText);
}

void CBcdObj::SetText(const QString& text, int)
{
    // Both own texts are cleared before one is filled, so a change between wide and byte protocols
    // leaves no stale data in the other.
    const int protocol = Protocol();
    m_strTextW.clear();
    m_strText.clear();
    // The bit is set in 269 and in 782 to 789, so the customer barcode takes this branch too;
    // DataBar, 18, does not.
    if (protocol & LxBcd::TwoDimensionalBit) {
        QString copy = text;
        // Two-dimensional symbols carry no reordered right-to-left text.
        if (CLxDoc::HasBidiSupport() &&
            std::any_of(copy.cbegin(), copy.cend(), [](QChar c) { return IsRightToLeftChar(c.unicode()); }))
            copy.clear();
        if (LxBcd::IsWideProtocol(protocol))
            m_strTextW = copy;
        else
            m_strText = StoredTwoDimensionalData(copy);
    } else if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; })) {
        // Latin-1 characters keep their byte whatever the ANSI code page is.
        m_strText = text.toLatin1();
    } else {
        // No linear symbology carries the text; it is kept whole and the symbol is invalid.
        m_strText = Utf8StoredData(text);
    }
    // The ranges described the replaced text. They go before the build, which comes last because
    // it works from the text stored above.
    ClearNumbering();
    BuildSymbol();
}

QString CBcdObj::GetDisplayName(int kind) const
{
    if (kind != 1)
        return CLxObj::GetDisplayName(kind);
    // A protocol without an entry, such as 255, gets an empty name.
    for (const BcdProtocolName& entry : kBcdProtocolNames)
        if (entry.protocol == Protocol())
            return LxResourceStrings::LoadString(entry.name);
    return {};
}

BOOL CBcdObj::InsertUserInfo()
{
    return InsertReturnAddress(*this);
}

bool CBcdObj::ModuleAt(int symbol, int x, int y) const
{
    // The symbol index is checked before m_symbols is read; Get answers light for x and y outside
    // the matrix.
    return symbol >= 0 && size_t(symbol) < m_symbols.size() && m_symbols[size_t(symbol)].Get(x, y);
}
