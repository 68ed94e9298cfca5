#include "text/TextObj.h"

#include "layout/LxObjCodes.h"
#include "layout/LxPanelList.h"
#include "platform/Archive.h"
#include "platform/LxResources.h"
#include "text/TextPanel.h"

IMPLEMENT_SERIAL(CTextObj, CFontObj, 1)

namespace {

constexpr UINT kStringText = 14000;

}  // namespace

WCHAR CTextObj::s_fullDigitZero = 0;
WCHAR CTextObj::s_fullDigitNine = 0;
WCHAR CTextObj::s_fullUpperA = 0;
WCHAR CTextObj::s_fullUpperZ = 0;
WCHAR CTextObj::s_fullLowerA = 0;
WCHAR CTextObj::s_fullLowerZ = 0;
WCHAR CTextObj::s_ideographicSpace = 0;

CTextObj::CTextObj()
{
    layoutPending = 1;
    InitDefaults();
    orgPoint = fontInfo.size;
    textRect = RECT{0, 0, 0, 0};
}

CTextObj::CTextObj(const RECT& rect) : CFontObj(rect)
{
    vertical = 0;
    InitDefaults();
    textRect = m_rect;
    orgPoint = fontInfo.size;
    autoLF = 0;
    shrink = 1;
    clipFrame = 0;
    layoutPending = 1;
    m_pen.lopnStyle = PS_NULL;
    m_brush.lbStyle = BS_NULL;
    m_nFillKind = 0;
}

CTextObj::~CTextObj()
{
    DeleteRuns();
}

void CTextObj::DeleteRuns()
{
    lineRuns.clear();
    for (CLxString* run : runs)
        delete run;
    runs.clear();
}

CTextPanel* CTextObj::TextPanel()
{
    return CLxPanelList::Instance().Singleton<CTextPanel>();
}

void CTextObj::InitDefaults()
{
    text.clear();
    vertical = 0;
    combinedChars = 0;
    autoLenActive = 0;
    joinWithLineFeed = 0;
    orgPoint = 0;
    visualToLogical.clear();
    logicalToVisual.clear();
    itemCount = 0;
    reservedA = -1;
    reservedB = 0;
    reservedC = 0;
    horizontalAlignment = LEFT;
    verticalAlignment = 1;
    inLineAlignment = 0;
    caret = length = selStart = selEnd = 0;
    editing = 0;
    reservedD = 1;
    numAreas.clear();
    control = FREE;
    placeAtOrigin = 0;
    avoidRects.clear();
    fitScale = 10000;
    reservedE = 0;
    reservedF = reservedG = -1;
    nullBlock = 0;
    reservedH = 0;
    charSpace = lineSpace = 0;
    reservedI = 0;
    m_nLock = 0;

    const CTextPanel* panel = TextPanel();
    const TextModeOption option = panel ? panel->modeOptions[control] : TextModeOption{};
    shrink = option.shrink;
    autoLF = option.autoLF;
    aspectNormal = option.fontAspect;
    avoidImage = option.avoidImage;
    clipFrame = control == FIXEDFRAME && !option.shrink ? 1 : 0;

    if (!s_fullDigitZero) {
        s_fullDigitZero = 0xFF10;
        s_fullDigitNine = 0xFF19;
        s_fullUpperA = 0xFF21;
        s_fullUpperZ = 0xFF3A;
        s_fullLowerA = 0xFF41;
        s_fullLowerZ = 0xFF5A;
        s_ideographicSpace = 0x3000;
    }
}

int CTextObj::GetTextMode() const
{
    switch (control) {
    case FIXEDFRAME:
        if (autoLF)
            return shrink ? 6 : 3;
        if (clipFrame)
            return 1;
        return aspectNormal ? 2 : 4;
    case LONGTEXT:
        return 3;
    case AUTOLEN:
        return 5;
    case LONGTEXTFIXED:
        return 7;
    default:
        return 0;
    }
}

void CTextObj::SetTextMode(int mode)
{
    auto set = [this](int c, int s, int lf, int aspect, int clip) {
        control = c;
        shrink = s;
        autoLF = lf;
        aspectNormal = aspect;
        clipFrame = clip;
    };
    switch (mode) {
    case 1: set(FIXEDFRAME, 0, 0, 1, 1); break;
    case 2: set(FIXEDFRAME, 1, 0, 1, 0); break;
    case 3: set(clipFrame ? FIXEDFRAME : LONGTEXT, 0, 1, 1, clipFrame); break;
    case 4: set(FIXEDFRAME, 1, 0, 0, 0); break;
    case 5: set(AUTOLEN, 1, 0, 1, 0); break;
    case 6: set(FIXEDFRAME, 1, 1, 1, 0); break;
    case 7: set(LONGTEXTFIXED, 1, 1, 1, 0); break;
    default: set(FREE, 0, 0, aspectNormal, 0); break;
    }
}

void CTextObj::Serialize(CArchive& ar)
{
    CLxObj::Serialize(ar);
}

void CTextObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);
}

int CTextObj::ImportLegacy(QIODevice& file, int, QByteArrayView header)
{
    BYTE record[24];
    return ReadLegacyRecord(file, header, record);
}

void CTextObj::GetTypeName(QString& name) const
{
    name = LxResources::LoadString(kStringText);
}

CLxPanel* CTextObj::GetPanel() const
{
    return TextPanel();
}

UINT CTextObj::GetCapabilities(UINT mask) const
{
    return mask & kCapabilities;
}

int CTextObj::Query(int code, intptr_t param, void* out)
{
    if (code == LxQuery::ContentKind)
        return LxContentKind::Text;
    return CFontObj::Query(code, param, out);
}

CLxString* CTextObj::CopyRun(const CLxString& source)
{
    auto* run = new CLxString;
    run->Assign(source);
    if (CLxObj* obj = run->GetEmbeddedObject()) {
        obj->m_pParent = this;
        obj->m_pDocument = m_pDocument;
    }
    return run;
}

CLxObj* CTextObj::Clone()
{
    auto* copy = new CTextObj(m_rect);
    copy->CopyFrom(*this);
    return copy;
}

void CTextObj::CopyFrom(const CTextObj& source)
{
    if (&source == this)
        return;
    CLxObj::CopyFrom(source);
    fontInfo = source.fontInfo;
    singleByteFont = source.singleByteFont;
    multiByteFont = source.multiByteFont;
    complexFont = source.complexFont;
    mergeFieldFlag = source.mergeFieldFlag;
    CopyStyle(&source, 0xFFFFFFFFu);
    text = source.text;
    avoidRects = source.avoidRects;
    textRect = source.textRect;
    numAreas = source.numAreas;
    caret = source.caret;
    length = source.length;
    selStart = source.selStart;
    selEnd = source.selEnd;
    nullBlock = source.nullBlock;
    layoutPending = source.layoutPending;
    orgPoint = source.orgPoint;
    combinedChars = source.combinedChars;
    control = source.control;
    shrink = source.shrink;
    autoLF = source.autoLF;
    aspectNormal = source.aspectNormal;
    clipFrame = source.clipFrame;
    avoidImage = source.avoidImage;
    reservedA = source.reservedA;
    reservedI = source.reservedI;
    DeleteRuns();
    runs.reserve(source.runs.size());
    for (const CLxString* run : source.runs)
        runs.push_back(CopyRun(*run));
    visualToLogical = source.visualToLogical;
    logicalToVisual = source.logicalToVisual;
    itemCount = source.itemCount;
    lineRuns = runs;
    m_rect = source.m_rect;
    layoutPending = 0;
}

int CTextObj::CopyStyle(const CLxObj* source, UINT mask)
{
    int result = 0;
    if (mask == 0xFFFFFFFFu || !(mask & 0x80000000u))
        result = CFontObj::CopyStyle(source, mask);
    const auto* other = dynamic_cast<const CTextObj*>(source);
    if (!other)
        return result;
    vertical = other->vertical;
    reservedC = other->reservedC;
    horizontalAlignment = other->horizontalAlignment;
    verticalAlignment = other->verticalAlignment;
    inLineAlignment = other->inLineAlignment;
    control = other->control;
    shrink = other->shrink;
    autoLF = other->autoLF;
    aspectNormal = other->aspectNormal;
    clipFrame = other->clipFrame;
    avoidImage = other->avoidImage;
    charSpace = other->charSpace;
    lineSpace = other->lineSpace;
    orgPoint = other->orgPoint;
    fitScale = other->fitScale;
    reservedB = 0;
    editing = 0;
    reservedH = 0;
    selStart = 0;
    selEnd = length;
    for (CLxString* run : runs) {
        if (mask != 0xFFFFFFFFu && (mask & 0x400)) {
            CLxFontInfo font = run->fontInfo;
            font.SetFaceName(fontInfo.FaceName());
            font.SetSize(fontInfo.size);
            run->SetFontInfo(font, 1);
        } else {
            run->SetFontInfo(fontInfo, -1);
        }
    }
    layoutPending = 0;
    return 1;
}
