// The stored forms of the text object: the archive record of older layouts (record version
// 300, reading every older version), the package's XML element, the INI export and the
// import of the oldest binary records. Every load ends in the same repair and a layout.
#include "text/TextObj.h"

#include "layout/LxDoc.h"
#include "layout/LxEmbeddedObjects.h"
#include "layout/LxObjCells.h"
#include "layout/LxObjList.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxTextBudget.h"
#include "platform/Archive.h"
#include "platform/ArchiveException.h"
#include "platform/LxCodePage.h"
#include "platform/LxFormat.h"
#include "platform/LxFormatVersion.h"
#include "platform/LxIniFile.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <memory>

namespace {

constexpr WORD kRecordVersion = 300;
// Two DWORDs, the fit scale and a zero. The loader takes the first four bytes as the scale and
// skips the rest, so the extension can grow without breaking it.
constexpr DWORD kExtensionSize = 8;

constexpr const char16_t* kControlNames = u"FIXEDFRAME,LONGTEXT,AUTOLEN,FREE,LONGTEXTFIXED";
constexpr const char16_t* kHAlignNames = u"LEFT,CENTER,RIGHT,JUSTIFY,EQUALLEN";
constexpr const char16_t* kVAlignNames = u"TOP,CENTER,BOTTOM";
constexpr const char16_t* kInLineNames = u"BASELINE,TOP,CENTER,BOTTOM";

// Stands alone: ImportLegacy leaves its loop on it before reading a size, while the other tags are
// followed by a size and that many bytes.
constexpr DWORD kTagEnd = 0x80000002u;
constexpr DWORD kTagText = 0x80000011u;
constexpr DWORD kTagFontIndex = 0x80000012u;
constexpr DWORD kTagFont = 0x80000014u;
constexpr DWORD kTagNumbering = 0x80000015u;

// Skips bytes whose count came from the file: more than the archive holds is end of file.
void SkipArchiveBytes(CArchive& ar, uint64_t n)
{
    QByteArray skipped;
    ar.ReadBytes(skipped, n);
}

// Each ASCII or full-width digit or letter becomes the low or high end of its class.
QString NumberingMask(const QString& text, bool high)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Anything outside the six ranges stays as it is: "Ab-07" gives "Aa-00" for the low end
        // and "Zz-99" for the high end.
        char16_t m = u;
        if (u >= u'0' && u <= u'9')
            m = high ? u'9' : u'0';
        else if (u >= u'A' && u <= u'Z')
            m = high ? u'Z' : u'A';
        else if (u >= u'a' && u <= u'z')
            m = high ? u'z' : u'a';
        else if (u >= 0xFF10 && u <= 0xFF19)
            m = high ? 0xFF19 : 0xFF10;
        else if (u >= 0xFF21 && u <= 0xFF3A)
            m = high ? 0xFF3A : 0xFF21;
        else if (u >= 0xFF41 && u <= 0xFF5A)
            m = high ? 0xFF5A : 0xFF41;
        out.append(QChar(m));
    }
    return out;
}

QString Escaped(QString text)
{
    CFontObj::EscapeProfileText(text);
    return text;
}

}  // namespace

// ---- Repair after every load ----------------------------------------------------------------------

void CTextObj::ApplyRunFont(CLxString* run, const CLxFontInfo& font) const
{
    run->SetFontInfo(font, -1);
}

// Brings runs, text and positions into agreement. The runs are split first, the text is rebuilt
// from them, and only then is length known, which the clamps of caret and selection and the check
// of the areas depend on.
void CTextObj::RepairAfterLoad()
{
    // A paragraph end always closes its run. Split in one pass: the run keeps its first
    // paragraph and each further one becomes a copy of it, so a run of many breaks costs its
    // length once.
    std::vector<std::unique_ptr<CLxString>> split;
    split.reserve(runs.size());
    for (auto& owned : runs) {
        CLxString* run = owned.get();
        split.push_back(std::move(owned));
        const QString whole = run->GetString();
        const qsizetype cr = whole.indexOf(QChar(CLxString::kCR));
        // A run without a paragraph end, or whose first one is its last character, needs no split.
        // A run with an embedded object is left whole.
        if (cr < 0 || cr + 1 >= whole.size() || run->GetEmbeddedObject())
            continue;
        // Shortened before it is copied, while whole still has the full string. With / for the
        // paragraph end, "ab/cd/ef" becomes the run "ab/" and the copies "cd/" and "ef".
        run->RemoveChars(int(cr + 1), int(whole.size() - cr - 1));
        for (qsizetype start = cr + 1; start < whole.size();) {
            const qsizetype next = whole.indexOf(QChar(CLxString::kCR), start);
            const qsizetype end = next < 0 ? whole.size() : next + 1;
            auto piece = std::make_unique<CLxString>(*run);
            piece->SetString(whole.mid(start, end - start));
            split.push_back(std::move(piece));
            start = end;
        }
    }
    runs = std::move(split);
    text.clear();
    for (const auto& run : runs)
        text += run->GetString();
    length = int(text.size());
    caret = std::clamp(caret, 0, length);
    selStart = std::clamp(selStart, 0, length);
    selEnd = std::clamp(selEnd, 0, length);
    charSpace = std::clamp(charSpace, CLxString::kMinCharSpace, CLxString::kMaxCharSpace);
    for (const auto& run : runs)
        run->SetCharSpace(run->charSpace);
    lineSpace = std::clamp(lineSpace, -100, 100);
    if (horizontalAlignment < LEFT || horizontalAlignment > EQUALLEN)
        horizontalAlignment = LEFT;
    // An area outside the text would make numbering step outside it.
    std::erase_if(numAreas, [this](const LXNUMAREA& a) { return a.begin < 0 || a.end > length || a.begin >= a.end; });
}

// Turns a run that holds nothing but a nested text object into plain text of this object. Nested
// objects tied to a merge field or set as combined characters stay embedded.
void CTextObj::ExpandEmbeddedText()
{
    bool changed = false;
    for (const auto& run : runs) {
        if (run->GetSize() != 1 || run->GetAt(0) != CLxString::kObjectChar)
            continue;
        const auto* nested = dynamic_cast<const CTextObj*>(run->GetEmbeddedObject());
        if (!nested || nested->m_pMergeField || nested->combinedChars)
            continue;
        // Copied before the run gives up the object, since nested must not be used after that.
        const QString inner = nested->text;
        run->SetEmbeddedObject(nullptr);
        run->SetString(inner);
        changed = true;
    }
    // The inserted text can hold paragraph ends and shifts the length: an object of "abc" in a
    // text of 5 characters makes it 7. Runs, text and areas therefore have to be repaired again.
    if (changed)
        RepairAfterLoad();
}

// Shared end of both archive loads. Embedded objects get their owner and fonts are resolved before
// the repair; nested texts are expanded before the layout, so that it works on the final runs.
void CTextObj::AfterLoadRuns(bool rebuildText)
{
    if (rebuildText)
        text.clear();
    for (const auto& run : runs) {
        if (CLxObj* obj = run->GetEmbeddedObject()) {
            obj->m_pParent = this;
            obj->m_pDocument = m_pDocument;
        }
        CLxFontInfo resolved = run->fontInfo;
        resolved.Resolve();
        ApplyRunFont(run.get(), resolved);
        // After the loop the object holds the font of its last run; with no runs it keeps the one
        // it had.
        fontInfo = run->fontInfo;
    }
    RepairAfterLoad();
    editing = 0;
    ExpandEmbeddedText();
    RecalcLayout(TRUE, TRUE, 0);
    CLxString* run = nullptr;
    // Only the colour comes from the run before the caret; the rest of the font stays as the last
    // run left it. At caret 0 nothing changes.
    if (caret > 0 && GetRunAt(caret - 1, run, true) >= 0 && run)
        fontInfo.textColor = run->fontInfo.textColor;
}

// ---- Archive record -----------------------------------------------------------------------------

void CTextObj::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const bool older = ar.GetFormatVersion() < LxFormatVersion::Unicode;
        if (older && dynamic_cast<CTextObj*>(m_pParent)) {
            // An embedded object's outline and fill mean nothing in older layouts.
            const LOGPEN pen = m_pen;
            const LOGBRUSH brush = m_brush;
            const int fill = m_nFillKind;
            m_pen.lopnStyle = PS_NULL;
            m_brush.lbStyle = BS_NULL;
            m_nFillKind = 0;
            // The pen, brush and fill are changed only for the length of the base class's write,
            // so a failed write must put them back as well before the exception goes on.
            try {
                CFontObj::Serialize(ar);
            } catch (...) {
                m_pen = pen, m_brush = brush, m_nFillKind = fill;
                throw;
            }
            m_pen = pen, m_brush = brush, m_nFillKind = fill;
        } else {
            CFontObj::Serialize(ar);
        }
        SerializeStore(ar);
        return;
    }
    CFontObj::Serialize(ar);
    // The archive's format version picks the reader. SerializeStore writes record version 300 in
    // both formats, so the version inside the record could not tell them apart.
    if (ar.GetFormatVersion() >= LxFormatVersion::Unicode)
        SerializeLoadCurrent(ar);
    else
        SerializeLoadOlder(ar);
}

// The order and width of the fields are the format: SerializeLoadCurrent and SerializeLoadOlder
// read them back one by one, and the zeros hold places whose values they do not use.
void CTextObj::SerializeStore(CArchive& ar)
{
    const bool unicode = ar.GetFormatVersion() >= LxFormatVersion::Unicode;
    ar << kRecordVersion << DWORD(0) << DWORD(0) << DWORD(vertical) << DWORD(0) << DWORD(horizontalAlignment)
       << DWORD(verticalAlignment) << DWORD(caret) << DWORD(length) << DWORD(GetTextMode()) << DWORD(charSpace)
       << DWORD(lineSpace) << DWORD(clipFrame) << DWORD(avoidImage) << DWORD(nullBlock) << DWORD(orgPoint)
       << DWORD(combinedChars) << DWORD(aspectNormal) << kExtensionSize << DWORD(fitScale) << DWORD(0);
    // SerializeLoadOlder expects a single DWORD here, so the text and in-line alignment are left
    // out of the older format.
    if (unicode)
        ar << text << DWORD(inLineAlignment);
    else
        ar << DWORD(0);
    ar.WriteCount(DWORD(numAreas.size()));
    for (const LXNUMAREA& area : numAreas)
        ar << DWORD(area.begin) << DWORD(area.end);
    ar.WriteObjectList<CLxString>(RunPointers());
    // Stands for the empty object list that SerializeLoadOlder reads and discards for record
    // versions above 109.
    if (!unicode)
        ar.WriteCount(0);
}

void CTextObj::ReadRuns(CArchive& ar, std::vector<std::unique_ptr<CLxString>>& out)
{
    // A record that fails half-way leaves nothing behind.
    std::vector<std::unique_ptr<CLxString>> read;
    const DWORD n = ar.ReadCount();
    for (DWORD i = 0; i < n; ++i) {
        std::unique_ptr<CObject> obj(ar.ReadNewObject(RUNTIME_CLASS(CLxString)));
        if (!dynamic_cast<CLxString*>(obj.get()))
            AfxThrowArchiveException(CArchiveException::badClass);
        read.emplace_back(static_cast<CLxString*>(obj.release()));
    }
    out = std::move(read);
}

namespace {

// The numbering areas and runs that follow the fields of either layout.
struct RecordTail {
    std::vector<LXNUMAREA> areas;
    std::vector<std::unique_ptr<CLxString>> runs;
};

void ReadAreas(CArchive& ar, std::vector<LXNUMAREA>& areas)
{
    const DWORD n = ar.ReadCount();
    for (DWORD i = 0; i < n; ++i) {
        DWORD begin = 0, end = 0;
        ar >> begin >> end;
        // A value of 0x80000000 or more turns negative here; RepairAfterLoad later drops such an
        // area, along with empty ones and those past the text.
        areas.push_back({int32_t(begin), int32_t(end)});
    }
}

}  // namespace

// The whole record is read into locals before a member of this class is assigned, so a record that
// ends too early throws while the old runs and fields are still in place. The base class's part
// has been loaded by then.
void CTextObj::SerializeLoadCurrent(CArchive& ar)
{
    WORD version = 0;
    DWORD unused, vert, hAlign, vAlign, caretPos, len, mode, cs, ls, clip, avoid, nullB, org, combined, aspect, extension;
    ar >> version >> unused >> unused >> vert >> unused >> hAlign >> vAlign >> caretPos >> len >> mode >> cs >> ls >> clip >>
        avoid >> nullB >> org >> combined >> aspect >> extension;
    int scale = 10000;
    if (extension >= 5) {
        DWORD value = 0;
        ar >> value;
        scale = int(value);
        SkipArchiveBytes(ar, extension - 4);
    }
    QString stored;
    ar >> stored;
    DWORD inLine = 0;
    ar >> inLine;
    RecordTail tail;
    ReadAreas(ar, tail.areas);
    ReadRuns(ar, tail.runs);

    vertical = int(vert);
    horizontalAlignment = int(hAlign);
    verticalAlignment = int(vAlign);
    caret = int(caretPos);
    charSpace = int(cs);
    lineSpace = int(ls);
    clipFrame = int(clip);
    avoidImage = int(avoid);
    nullBlock = int(nullB);
    orgPoint = int(org);
    combinedChars = int(combined);
    aspectNormal = int(aspect);
    fitScale = scale;
    inLineAlignment = int(inLine);
    numAreas = std::move(tail.areas);
    DeleteRuns();
    runs = std::move(tail.runs);
    layoutPending = 0;
    // The record has no field for control or shrink, just the number from GetTextMode, which
    // SetTextMode takes back.
    SetTextMode(int(mode));
    // The runs define the text; the stored text, length and caret only accompany them.
    AfterLoadRuns(true);
}

// Which fields follow depends on the record version v: up to 100 the spacing is given as kinds,
// from 101 as numbers; 110 adds nullBlock and orgPoint, 120 combinedChars and aspectNormal, 210
// the extension with the scale. As in SerializeLoadCurrent, the members are set after the last
// read.
void CTextObj::SerializeLoadOlder(CArchive& ar)
{
    WORD v = 0;
    DWORD lineKind, charKind, vert, unused, hAlign, vAlign, caretPos, len, modeRead;
    ar >> v >> lineKind >> charKind >> vert >> unused >> hAlign >> vAlign >> caretPos >> len >> modeRead;
    int mode = int(modeRead);
    int org = fontInfo.size, cs = 0, ls = 0, clip = clipFrame, avoid = avoidImage, nullB = nullBlock;
    int combined = combinedChars, aspect = aspectNormal, scale = fitScale;
    if (v <= 100) {
        // Two DWORDs are read just to keep the place in the record; the spacing comes from the
        // kinds read earlier. Line kind 0 gives -25, 2 gives 25 and others 0; character kind 1
        // gives 50, 2 gives 100 and others 0.
        ar >> unused >> unused;
        ls = lineKind == 0 ? -25 : lineKind == 2 ? 25 : 0;
        cs = charKind == 1 ? 50 : charKind == 2 ? 100 : 0;
    } else if (v <= 109) {
        DWORD a, b, c, d;
        ar >> a >> b >> c >> d;
        cs = int(a), ls = int(b), clip = int(c), avoid = int(d);
    } else {
        DWORD a, b, c, d, e, f;
        ar >> a >> b >> c >> d >> e >> f;
        cs = int(a), ls = int(b), clip = int(c), avoid = int(d), nullB = int(e), org = int(f);
        if (v >= 120) {
            DWORD g, h;
            ar >> g >> h;
            combined = int(g), aspect = int(h);
        }
        if (v >= 210) {
            DWORD n = 0;
            ar >> n;
            if (n >= 5) {
                DWORD value = 0;
                ar >> value;
                scale = int(value);
                SkipArchiveBytes(ar, n - 4);
            } else {
                scale = 10000;
                SkipArchiveBytes(ar, n);
            }
        }
        // Reached for versions 110 to 209. The sign of org decides between modes 2 and 4: mode 2
        // with org 0 becomes 4, mode 4 with org 240 becomes 2.
        if (v < 210) {
            if (mode == 2 && org <= 0)
                mode = 4;
            else if (mode == 4 && org > 0)
                mode = 2;
        }
    }
    // Where the current layout keeps the text and in-line alignment, this one holds a DWORD.
    DWORD placeholder = 0;
    ar >> placeholder;
    RecordTail tail;
    ReadAreas(ar, tail.areas);
    ReadRuns(ar, tail.runs);
    // The list has to be read although nothing keeps it, or the archive would stand in the wrong
    // place for the next object. DeleteAll runs on success and on failure.
    if (v > 109) {
        CLxObjList discarded;
        try {
            discarded.Serialize(ar);
        } catch (...) {
            discarded.DeleteAll();
            throw;
        }
        discarded.DeleteAll();
    }

    // Overrides what the base class loaded before: objects of these versions show neither outline
    // nor fill.
    if (v < 210) {
        m_pen.lopnStyle = PS_NULL;
        m_brush.lbStyle = BS_NULL;
        m_nFillKind = 0;
    }
    vertical = int(vert);
    horizontalAlignment = int(hAlign);
    verticalAlignment = int(vAlign);
    caret = int(caretPos);
    charSpace = cs;
    lineSpace = ls;
    clipFrame = clip;
    avoidImage = avoid;
    nullBlock = nullB;
    orgPoint = org;
    combinedChars = combined;
    aspectNormal = aspect;
    fitScale = scale;
    numAreas = std::move(tail.areas);
    DeleteRuns();
    runs = std::move(tail.runs);
    layoutPending = 0;
    if (horizontalAlignment < LEFT || horizontalAlignment > EQUALLEN)
        horizontalAlignment = LEFT;
    // mode is the value after the exchange above, so a version 120 record with mode 2 and org 0
    // counts as mode 4 and loses aspectNormal even if it was stored as 1.
    if (v < 210 && (mode == 0 || mode == 4))
        aspectNormal = 0;
    SetTextMode(mode);
    AfterLoadRuns(true);
}

// ---- XML element ----------------------------------------------------------------------------------

void CTextObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CFontObj::XmlSerialize(package, element, loading);
    if (!package || !element)
        return;
    const QString controlNames = QString::fromUtf16(kControlNames), hNames = QString::fromUtf16(kHAlignNames),
                  vNames = QString::fromUtf16(kVAlignNames), inLineNames = QString::fromUtf16(kInLineNames);
    if (!loading) {
        LxXmlElement ctl = package->CreateElement(QStringLiteral("text:textControl"), element);
        SetEnumAttribute(QStringLiteral("control"), control, ctl, controlNames);
        SetBoolAttribute(QStringLiteral("clipFrame"), clipFrame, ctl);
        SetBoolAttribute(QStringLiteral("aspectNormal"), aspectNormal, ctl);
        SetBoolAttribute(QStringLiteral("shrink"), shrink, ctl);
        SetBoolAttribute(QStringLiteral("autoLF"), autoLF, ctl);
        SetBoolAttribute(QStringLiteral("avoidImage"), avoidImage, ctl);
        LxXmlElement align = package->CreateElement(QStringLiteral("text:textAlign"), element);
        SetEnumAttribute(QStringLiteral("horizontalAlignment"), horizontalAlignment, align, hNames);
        SetEnumAttribute(QStringLiteral("verticalAlignment"), verticalAlignment, align, vNames);
        SetEnumAttribute(QStringLiteral("inLineAlignment"), inLineAlignment, align, inLineNames);
        LxXmlElement style = package->CreateElement(QStringLiteral("text:textStyle"), element);
        SetBoolAttribute(QStringLiteral("vertical"), vertical, style);
        SetBoolAttribute(QStringLiteral("nullBlock"), nullBlock, style);
        SetIntAttribute(QStringLiteral("charSpace"), charSpace, style);
        SetIntAttribute(QStringLiteral("lineSpace"), lineSpace, style);
        SetStringAttribute(QStringLiteral("orgPoint"), FormatLength(orgPoint), style);
        SetBoolAttribute(QStringLiteral("combinedChars"), combinedChars, style);
        QString data = text.left(length);
        // An XML parser turns a bare carriage return into a line feed, so the paragraph ends are
        // stored as line feeds and turned back on loading.
        data.replace(QChar(CLxString::kCR), QChar(10));
        package->AddTextElement(QStringLiteral("lx:data"), data, element, QString(), FALSE);
        XmlNumbering(package, element, FALSE);
        XmlRuns(package, element, FALSE);
        return;
    }
    const LxXmlElement ctl = GetChildElement(QStringLiteral("text:textControl"), element, 0);
    // Kept in a local, like shrink, because both members are set again after RecalcLayout; what
    // the file says thus stands whatever the repair and the layout did to them.
    const int controlRead = GetEnumAttribute(QStringLiteral("control"), ctl, controlNames, FREE);
    control = controlRead;
    clipFrame = GetBoolAttribute(QStringLiteral("clipFrame"), ctl, FALSE);
    aspectNormal = GetBoolAttribute(QStringLiteral("aspectNormal"), ctl, TRUE);
    const int shrinkRead = GetBoolAttribute(QStringLiteral("shrink"), ctl, FALSE);
    shrink = shrinkRead;
    autoLF = GetBoolAttribute(QStringLiteral("autoLF"), ctl, FALSE);
    avoidImage = GetBoolAttribute(QStringLiteral("avoidImage"), ctl, FALSE);
    const LxXmlElement align = GetChildElement(QStringLiteral("text:textAlign"), element, 0);
    horizontalAlignment = GetEnumAttribute(QStringLiteral("horizontalAlignment"), align, hNames, LEFT);
    verticalAlignment = GetEnumAttribute(QStringLiteral("verticalAlignment"), align, vNames, 0);
    inLineAlignment = GetEnumAttribute(QStringLiteral("inLineAlignment"), align, inLineNames, 0);
    const LxXmlElement style = GetChildElement(QStringLiteral("text:textStyle"), element, 0);
    vertical = GetBoolAttribute(QStringLiteral("vertical"), style, FALSE);
    nullBlock = GetBoolAttribute(QStringLiteral("nullBlock"), style, FALSE);
    charSpace = std::clamp(GetIntAttribute(QStringLiteral("charSpace"), style, 0), CLxString::kMinCharSpace,
                           CLxString::kMaxCharSpace);
    lineSpace = std::clamp(GetIntAttribute(QStringLiteral("lineSpace"), style, 0), -100, 100);
    orgPoint = ParseLength(GetStringAttribute(QStringLiteral("orgPoint"), style, QStringLiteral("11pt")));
    // Zero is allowed and stays. Any other value below the font size is raised to it: with size
    // 240, an orgPoint of 200 becomes 240.
    if (orgPoint != 0 && orgPoint < fontInfo.size)
        orgPoint = fontInfo.size;
    combinedChars = GetBoolAttribute(QStringLiteral("combinedChars"), style, FALSE);

    QString data;
    GetChildText(QStringLiteral("lx:data"), data, element, 0, FALSE);
    // A text longer than the read may still lay out refuses it here, before its runs and
    // its layout take their arrays of it.
    if (!LxTextBudget::Admits(data.size()))
        return;
    data.replace(QChar(10), QChar(CLxString::kCR));
    text = data;
    // length has to be set before XmlRuns, which hands out the text up to it.
    length = int(text.size());
    caret = selStart = selEnd = 0;
    XmlNumbering(package, element, TRUE);
    XmlRuns(package, element, TRUE);
    // Comes after both reads, because the areas are checked against a length that XmlRuns may have
    // shortened.
    RepairAfterLoad();
    ExpandEmbeddedText();
    layoutPending = 0;
    editing = 0;
    RecalcLayout(TRUE, TRUE, 0);
    control = controlRead;
    shrink = shrinkRead;
}

void CTextObj::XmlNumbering(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    if (!loading) {
        if (numAreas.empty())
            return;
        LxXmlElement numbering = package->CreateElement(QStringLiteral("lx:numbering"), element);
        for (const LXNUMAREA& area : numAreas) {
            LxXmlElement e = package->CreateElement(QStringLiteral("lx:numArea"), numbering);
            SetIntAttribute(QStringLiteral("bgn"), area.begin, e);
            SetIntAttribute(QStringLiteral("end"), area.end, e);
        }
        return;
    }
    numAreas.clear();
    const LxXmlElement numbering = GetChildElement(QStringLiteral("lx:numbering"), element, 0);
    if (!numbering)
        return;
    // An element lacking both positions reads as 0 to 0, an empty area that RepairAfterLoad
    // removes.
    for (LxXmlElement e = GetChildElement(QStringLiteral("lx:numArea"), numbering, 0); e; e = e.NextOfSameName())
        numAreas.push_back(
            {GetIntAttribute(QStringLiteral("bgn"), e, 0), GetIntAttribute(QStringLiteral("end"), e, 0)});
}

// On loading, the items supply formatting and run lengths, while the characters come from the text
// member, dealt out to the items in order. text and length must therefore be set before the call.
void CTextObj::XmlRuns(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    if (!loading) {
        for (const auto& run : runs) {
            if (LxXmlElement e = package->CreateElement(QStringLiteral("text:stringItem"), element))
                run->XmlSerialize(package, e, FALSE);
        }
        return;
    }
    DeleteRuns();
    int consumed = 0;
    LxXmlElement e = GetChildElement(QStringLiteral("text:stringItem"), element, 0);
    for (; consumed < length && e; e = e.NextOfSameName()) {
        auto run = std::make_unique<CLxString>(*this);
        run->XmlSerialize(package, e, TRUE);
        // With 10 characters of text, items of 6 and 7 get 6 and 4, and later items are ignored;
        // items of 6 and 2 reach just 8, and the text is cut to 8 below.
        const int take = std::min(run->GetSize(), length - consumed);
        if (take <= 0)
            continue;
        const QString chars = text.mid(consumed, take);
        // An embedded object stays only where the text holds its character.
        if (run->GetEmbeddedObject() && (take != 1 || chars.at(0).unicode() != CLxString::kObjectChar))
            run->SetEmbeddedObject(nullptr);
        run->SetString(chars);
        if (CLxObj* obj = run->GetEmbeddedObject()) {
            obj->m_pParent = this;
            obj->m_pDocument = m_pDocument;
        }
        runs.push_back(std::move(run));
        consumed += take;
    }
    if (consumed < length) {
        length = consumed;
        text.truncate(consumed);
    }
    if (!runs.empty())
        fontInfo = runs.back()->fontInfo;
}

// ---- INI export ----------------------------------------------------------------------------------

QString CTextObj::FlatProfileText(int* areaBegin, int* areaEnd) const
{
    // Builds the text for the INI file, with embedded dates and times written out, and maps the
    // first numbering area to positions in it. Further areas are not looked at.
    QString flat;
    const bool hasArea = !numAreas.empty();
    const LXNUMAREA area = hasArea ? numAreas.front() : LXNUMAREA{};
    int begin = -1, end = -1;
    int index = 0;
    for (const auto& run : runs) {
        QString piece;
        const CLxObj* obj = run->GetEmbeddedObject();
        if (obj && IsEmbeddedDateTime(obj))
            obj->GetText(piece);
        else
            piece = run->GetString();
        const int size = run->GetSize();
        // A date object of one character written as 10 gives extra 9. For runs "abc", that object
        // and "d", area 3 to 5 becomes 3 to 14: begin is 3, and end is the 13 characters before
        // "d" plus 1.
        const int extra = obj ? int(piece.size()) - size : 0;
        // Positions inside this run move by what its embedded object's text adds.
        if (hasArea && begin < 0 && area.begin >= index && area.begin < index + size)
            begin = int(flat.size()) + (area.begin - index) + (area.begin > index ? extra : 0);
        // An end on a run boundary counts to the earlier run, unlike a begin, which counts to the
        // later one. An area that ends right behind an object thus takes in the object's whole
        // text.
        if (hasArea && end < 0 && area.end > index && area.end <= index + size)
            end = int(flat.size()) + (area.end - index) + extra;
        flat += piece;
        index += size;
    }
    // A position behind the last run moves to the end of the text. Without an area both stay -1,
    // and the clamps below make them 0.
    if (hasArea && begin < 0)
        begin = int(flat.size());
    if (hasArea && end < 0)
        end = int(flat.size());
    *areaBegin = std::clamp(begin, 0, int(flat.size()));
    *areaEnd = std::clamp(end, *areaBegin, int(flat.size()));
    return flat;
}

BOOL CTextObj::WriteProfile(BOOL flag, const QString& file, const QString& section, LxProfileCounters* counters)
{
    // A block that consists of a single date or time object is exported as that object, without
    // the keys written below. The size test comes first, as front() needs a run.
    if (runs.size() == 1 && text == QString(QChar(CLxString::kObjectChar)) && runs.front()->GetEmbeddedObject() &&
        IsEmbeddedDateTime(runs.front()->GetEmbeddedObject()))
        return runs.front()->GetEmbeddedObject()->WriteProfile(flag, file, section, counters);
    if (!CLxObj::WriteProfile(flag, file, section, counters) || !flag)
        return FALSE;
    auto write = [&](const char* key, const QString& value) {
        return LxIniFile::WritePrivateProfileString(section, QString::fromLatin1(key), value, file);
    };

    int begin = 0, end = 0;
    const QString flat = FlatProfileText(&begin, &end);
    QString value = QStringLiteral("\"");
    if (numAreas.empty()) {
        value += Escaped(flat);
    } else {
        // For "No. 007 A" with the area 4 to 7 the value reads "No. {{Num,000,999,007,1}} A": the
        // low mask, the high mask, then the present characters. The parts are escaped one by one,
        // so the braces and commas around them do not go through the escaping.
        const QString inside = flat.mid(begin, end - begin);
        value += Escaped(flat.left(begin));
        value += QStringLiteral("{{Num,") + Escaped(NumberingMask(inside, false)) + QLatin1Char(',') +
                 Escaped(NumberingMask(inside, true)) + QLatin1Char(',') + Escaped(inside) + QStringLiteral(",1}}");
        value += Escaped(flat.mid(end));
    }
    value += QLatin1Char('"');
    if (!write("Text", value))
        return FALSE;

    const LOGFONTW& lf = fontInfo.logFont;
    const int effect = fontInfo.effect >= 0 && fontInfo.effect <= 7 ? fontInfo.effect : 0;
    const QString font = LxFormat::Sprintf(u"%s,%d,%d,%d,%d,%d,%d,%d",
                                           {fontInfo.FaceName(), vertical ? 1 : 0, lf.lfWeight > 499 ? 1 : 0, lf.lfItalic ? 1 : 0,
                                            fontInfo.underline ? 1 : 0, fontInfo.strikeout ? 1 : 0, fontInfo.size, effect});
    if (!write("Font", font) || !write("Alignment", LxFormat::Sprintf(u"%d", {horizontalAlignment})))
        return FALSE;

    const bool inCell = dynamic_cast<const LxObjCells*>(m_pParent) != nullptr;
    const char* textControl = inCell ? "0" : control == FREE ? "1" : (control == FIXEDFRAME && !shrink) ? "2" : "0";
    const int mode = GetTextMode();
    // The order of the tests counts: modes 2 and 4 give "0" before the control is looked at, and
    // IsFixedLongText is asked before control is compared with LONGTEXT.
    const char* textControl2 = (mode == 2 || mode == 4) ? "0"
                               : IsFixedLongText()      ? "1"
                               : control == LONGTEXT    ? "2"
                               : control == AUTOLEN     ? "3"
                               : control == FREE        ? "4"
                                                        : "5";
    if (!write("TextControl", QString::fromLatin1(textControl)) || !write("TextControl2", QString::fromLatin1(textControl2)) ||
        !write("CharInterval", LxFormat::Sprintf(u"%d", {charSpace})) ||
        !write("LineInterval", LxFormat::Sprintf(u"%d", {lineSpace})) || !write("Rotate", LxFormat::Sprintf(u"%d", {m_nAngle})) ||
        !write("VerticalAlignment", LxFormat::Sprintf(u"%d", {verticalAlignment})))
        return FALSE;
    return TRUE;
}

// ---- Oldest binary record ---------------------------------------------------------------------------

int CTextObj::ImportLegacy(QIODevice& file, int version, QByteArrayView header)
{
    // The result counts from here and so includes the eight skipped bytes; 0 means the record
    // could not be read.
    const qint64 startPos = file.pos();
    auto left = [&file]() { return file.size() - file.pos(); };
    char skipped[8];
    if (file.read(skipped, 8) != 8)
        return 0;
    BYTE base[24];
    if (ReadLegacyRecord(file, header, base) <= 0)
        return 0;
    const WORD flags = qFromLittleEndian<uint16_t>(base + 2);
    // Bit 0x04 wins over 0x01: flags 0x05 give mode 0, 0x01 alone gives 1, neither gives 2.
    const int mode = (flags & 0x04) ? 0 : (flags & 0x01) ? 1 : 2;
    const bool rotated = (flags & 0x10) != 0;

    // Version 1 has a header 6 bytes shorter, and the font and the caret fields sit 6 bytes
    // earlier in it: 14 against 20 and 168 against 174.
    const int headerSize = version == 1 ? 204 : 210;
    const QByteArray h = file.read(headerSize);
    if (h.size() != headerSize)
        return 0;
    const auto* hb = reinterpret_cast<const uchar*>(h.constData());
    const int lineKind = hb[7];
    lineSpace = lineKind == 1 ? -25 : lineKind == 2 ? 0 : 25;
    charSpace = 0;
    vertical = qFromLittleEndian<uint16_t>(hb + 8) != 0 ? 1 : 0;
    const int align = qFromLittleEndian<uint16_t>(hb + 10);
    horizontalAlignment = align == 2 ? LEFT : align == 1 ? CENTER : RIGHT;
    const int fontAt = version == 1 ? 14 : 20;
    if (!ImportLegacyFont(QByteArrayView(h).sliced(fontAt, kLegacyFontSize)))
        return 0;
    fontInfo.SetSize(fontInfo.size);
    const int fieldsAt = version == 1 ? 168 : 174;
    caret = qFromLittleEndian<int16_t>(hb + fieldsAt);
    selStart = qFromLittleEndian<int16_t>(hb + fieldsAt + 4);
    selEnd = qFromLittleEndian<int16_t>(hb + fieldsAt + 6);
    verticalAlignment = 0;
    // Vertical and rotated together give 180, one of the two alone 270, neither 0.
    m_nAngle = vertical && rotated ? 180 : (vertical || rotated) ? 270 : 0;
    textRect = m_rect;
    editing = 0;
    reservedB = 0;

    QByteArray ansi, fontIndex;
    std::map<int, CLxFontInfo> fonts;
    std::vector<std::pair<int, int>> numbering;
    for (;;) {
        uchar tagBytes[4];
        if (file.read(reinterpret_cast<char*>(tagBytes), 4) != 4)
            return 0;
        const DWORD tag = qFromLittleEndian<uint32_t>(tagBytes);
        if (tag == kTagEnd)
            break;
        uchar sizeBytes[4];
        if (file.read(reinterpret_cast<char*>(sizeBytes), 4) != 4)
            return 0;
        const DWORD size = qFromLittleEndian<uint32_t>(sizeBytes);
        // The size comes from the file: it must fit what is left before anything is read.
        if (qint64(size) > left())
            return 0;
        const QByteArray chunk = file.read(qint64(size));
        if (chunk.size() != qint64(size))
            return 0;
        // By now the chunk has been consumed in full, so an unknown tag is passed over by ignoring
        // it. A repeated text or index chunk replaces the earlier one, while numbering chunks add
        // up.
        switch (tag) {
        case kTagText:
            ansi = chunk;
            break;
        case kTagFontIndex:
            fontIndex = chunk;
            break;
        case kTagFont: {
            // Byte 8 is the index the font is filed under and the font record starts at byte 9, so
            // nine bytes more than the record are needed.
            if (chunk.size() < 9 + kLegacyFontSize)
                return 0;
            CFontObj reader;
            if (!reader.ImportLegacyFont(QByteArrayView(chunk).sliced(9, kLegacyFontSize)))
                return 0;
            // Multiplied before dividing: width 7 gives 5040 / 180 = 28, while dividing first
            // would make it 0.
            reader.fontInfo.logFont.lfWidth = reader.fontInfo.logFont.lfWidth * 720 / 180;
            fonts[uchar(chunk.at(8))] = reader.fontInfo;
            break;
        }
        case kTagNumbering:
            if (chunk.size() < 12)
                return 0;
            numbering.emplace_back(qFromLittleEndian<uint16_t>(chunk.constData() + 8),
                                   qFromLittleEndian<uint16_t>(chunk.constData() + 10));
            break;
        default:
            break;
        }
    }

    fontInfo.Resolve();
    DeleteRuns();
    // Copied because appendRun overwrites fontInfo with the font of the run it adds.
    const CLxFontInfo current = fontInfo;
    auto appendRun = [this](const QByteArray& bytes, const CLxFontInfo& font) {
        auto run = std::make_unique<CLxString>(*this);
        run->SetString(LxCodePage::ToUnicode(bytes));
        fontInfo = font;
        ApplyRunFont(run.get(), font);
        run->backColor = m_clrBack;
        runs.push_back(std::move(run));
    };
    if (!fontIndex.isEmpty()) {
        qsizetype i = 0;
        while (i < ansi.size()) {
            const uchar index = i < fontIndex.size() ? uchar(fontIndex.at(i)) : 0;
            qsizetype j = i;
            // A run ends where the index changes or after a paragraph end. With / for the
            // paragraph end, "AB/C" with indices 1, 1, 1, 1 gives "AB/" and "C". At j == i the
            // index matches itself, so at least one byte is taken and the outer loop advances.
            while (j < ansi.size() && (j < fontIndex.size() ? uchar(fontIndex.at(j)) : 0) == index) {
                ++j;
                if (ansi.at(j - 1) == char(CLxString::kCR))
                    break;
            }
            const auto found = fonts.find(index);
            appendRun(ansi.mid(i, j - i), found != fonts.end() ? found->second : current);
            i = j;
        }
    } else if (!ansi.isEmpty()) {
        // Without font indices the whole text takes the object's font.
        qsizetype i = 0;
        while (i < ansi.size()) {
            qsizetype j = ansi.indexOf(char(CLxString::kCR), i);
            j = j < 0 ? ansi.size() : j + 1;
            appendRun(ansi.mid(i, j - i), current);
            i = j;
        }
    }
    text.clear();
    for (const auto& run : runs)
        text += run->GetString();
    length = int(text.size());
    // Byte offsets become character indices: a character above U+00FF took two bytes.
    auto byteToChar = [this](int byte) {
        // With a two-byte character followed by "12", byte 2 gives index 1 and byte 3 gives index
        // 2. An offset inside the character goes to the one after it, an offset past the end to
        // length.
        int bytes = 0, index = 0;
        while (index < length && bytes < byte) {
            bytes += text.at(index).unicode() > 0xFF ? 2 : 1;
            ++index;
        }
        return index;
    };
    numAreas.clear();
    for (const auto& [b, e] : numbering)
        numAreas.push_back({byteToChar(b), byteToChar(e)});
    selStart = selEnd = 0;
    layoutPending = 0;
    SetTextMode(mode);
    // The areas and the caret still hold values from the file; the repair brings them into range
    // before the layout runs.
    RepairAfterLoad();
    RecalcLayout(mode == 0 ? TRUE : FALSE, TRUE, 0);
    m_pen.lopnStyle = PS_NULL;
    m_brush.lbStyle = BS_NULL;
    m_nFillKind = 0;
    return int(file.pos() - startPos);
}
