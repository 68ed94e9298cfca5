// The barcode's stored forms: its record of the older layouts' archive and its element of the
// layout package. Both end in the same checks: a protocol of an extended set fails the file,
// and a document whose printer makes no barcodes shows the barcode without a protocol.
#include "barcode/BcdObj.h"

#include "barcode/BcdDataEscape.h"
#include "barcode/BcdDataTokens.h"
#include "layout/LayoutPage.h"
#include "layout/LxDoc.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/LxCodePage.h"
#include "platform/LxFormatVersion.h"
#include "printer/LXPrinter.h"
#include "printer/ModelInfo.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

constexpr WORD kBcdRecordVersion = 2;

// Protocols the archive cannot hold below format version 80.
bool IsUnicodeOnlyProtocol(int protocol)
{
    return protocol == LxBcd::DataBar || protocol == LxBcd::MaxiCode || protocol == LxBcd::Gs1Composite ||
           protocol == LxBcd::Aztec;
}

// The byte position in the code page of every UTF-16 position of the text and of its end; the
// second half of a surrogate pair shares the position of the first.
std::vector<int> BcdByteOffsets(const QString& text, int codePage)
{
    std::vector<int> offsets(size_t(text.size()) + 1, 0);
    // Each character is converted alone, and only once: a long text repeats its characters.
    QHash<QStringView, int> lengths;
    int bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        for (qsizetype k = 0; k < n; ++k)
            offsets[size_t(i + k)] = bytes;
        const QStringView character = QStringView(text).sliced(i, n);
        auto length = lengths.constFind(character);
        if (length == lengths.cend())
            length = lengths.insert(character, int(WideToMultiByte(character.toString(), nullptr, codePage).size()));
        bytes += *length;
        i += n;
    }
    offsets.back() = bytes;
    return offsets;
}

int BcdCharToByte(const std::vector<int>& offsets, int position)
{
    return position >= 0 && size_t(position) < offsets.size() ? offsets[size_t(position)] : position;
}

// A byte inside a character counts from that character; positions past the end stay past it.
int BcdByteToChar(const std::vector<int>& offsets, int position)
{
    const int total = offsets.back();
    const int length = int(offsets.size()) - 1;
    if (position < 0)
        return position;
    if (position > total)
        return length + (position - total);
    return int(std::lower_bound(offsets.begin(), offsets.end(), position) - offsets.begin());
}

// The code page whose byte positions the package gives the ranges of QR text in: the one its
// symbol is encoded in. The automatic code page takes Latin-1 text as the ANSI code page
// would, and other text as UTF-8, or Shift-JIS in Micro QR.
int PackageRangeCodePage(const CBcdObj& obj, int protocol)
{
    if (obj.m_qrCode.Mbcs != 0 ||
        std::all_of(obj.m_strTextW.cbegin(), obj.m_strTextW.cend(), [](QChar c) { return c.unicode() < 0x100; }))
        return obj.m_qrCode.Mbcs;
    return protocol == LxBcd::MicroQr ? 932 : 65001;
}

// The object's ranges as the files hold them: byte positions of the QR text in `codePage`;
// for ANSI strings that hold UTF-8, positions in the UTF-8 when the file does not keep the
// mark (`markless`).
std::vector<std::array<int32_t, 2>> StoredRanges(const CBcdObj& obj, int protocol, int codePage, bool markless)
{
    const int count = std::clamp(obj.m_nRangeCount, 0, CBcdObj::kNumberingRanges);
    std::vector<std::array<int32_t, 2>> ranges(obj.m_ranges.begin(), obj.m_ranges.begin() + count);
    if (LxBcd::IsWideProtocol(protocol) && !ranges.empty()) {
        const std::vector<int> offsets = BcdByteOffsets(obj.m_strTextW, codePage);
        for (auto& range : ranges)
            range = {BcdCharToByte(offsets, range[0]), BcdCharToByte(offsets, range[1])};
    } else if (markless) {
        const int mark = int(StoredDataOffset(obj.m_strText));
        for (auto& range : ranges)
            range = {range[0] - mark, range[1] - mark};
    }
    return ranges;
}

// Takes the ranges read for the text now held, converting QR byte positions back to
// characters; a range that does not lie inside the text is dropped.
void TakeStoredRanges(CBcdObj& obj, int protocol, const std::vector<std::array<int32_t, 2>>& read, int codePage,
                      bool markless)
{
    const bool wide = LxBcd::IsWideProtocol(protocol);
    const std::vector<int> offsets =
        wide && !read.empty() ? BcdByteOffsets(obj.m_strTextW, codePage) : std::vector<int>();
    const int length = int(wide ? obj.m_strTextW.size() : obj.m_strText.size());
    const int mark = markless && !wide ? int(StoredDataOffset(obj.m_strText)) : 0;
    obj.m_nRangeCount = 0;
    for (auto& range : obj.m_ranges)
        range = {-1, -1};
    for (auto range : read) {
        if (wide)
            range = {BcdByteToChar(offsets, range[0]), BcdByteToChar(offsets, range[1])};
        else if (mark > 0)
            range = {range[0] + mark, range[1] + mark};
        if (range[0] >= 0 && range[0] < range[1] && range[1] <= length && obj.m_nRangeCount < CBcdObj::kNumberingRanges)
            obj.m_ranges[size_t(obj.m_nRangeCount++)] = range;
    }
}

void SerializeProtocolRecord(CBcdObj& obj, CArchive& ar, int protocol, int version)
{
    switch (protocol) {
    case LxBcd::DataBar: obj.m_rss.Serialize(ar); break;
    case LxBcd::Pdf417: obj.m_pdf417.Serialize(ar); break;
    case LxBcd::QrCode: obj.m_qrCode.Serialize(ar, version); break;
    case LxBcd::DataMatrix: obj.m_dataMatrix.Serialize(ar); break;
    case LxBcd::MaxiCode: obj.m_maxiCode.Serialize(ar); break;
    case LxBcd::Gs1Composite: obj.m_gs1Composite.Serialize(ar); break;
    case LxBcd::Aztec: obj.m_aztec.Serialize(ar); break;
    default: break;
    }
}

void XmlSerializeProtocolRecord(CBcdObj& obj, CLayoutPackage* package, LxXmlElement element, int protocol, BOOL storing)
{
    switch (protocol) {
    case LxBcd::DataBar: obj.m_rss.XmlSerialize(package, element, storing); break;
    case LxBcd::Pdf417: obj.m_pdf417.XmlSerialize(package, element, storing); break;
    case LxBcd::QrCode: obj.m_qrCode.XmlSerialize(package, element, storing); break;
    case LxBcd::DataMatrix: obj.m_dataMatrix.XmlSerialize(package, element, storing); break;
    case LxBcd::MaxiCode: obj.m_maxiCode.XmlSerialize(package, element, storing); break;
    case LxBcd::Gs1Composite: obj.m_gs1Composite.XmlSerialize(package, element, storing); break;
    case LxBcd::Aztec: obj.m_aztec.XmlSerialize(package, element, storing); break;
    default: break;
    }
}

// The style as the files get it: the stored protocol, and no extended protocol while bound.
CBcdStyleData StoredStyle(const CBcdObj& obj)
{
    CBcdStyleData style = obj.m_style;
    style.Protocol = obj.StoredProtocol();
    if (obj.HasMergeField())
        style.ExtBarcode = -1;
    return style;
}

// Characters that an XML 1.0 element's text cannot hold.
bool IsXmlCarriable(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            return false;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return false;
    }
    return true;
}

// The escaped data as the element's text; a byte the text cannot carry back fails the save.
QString StoredDataText(const CBcdObj& obj, int protocol)
{
    const BcdEscapeFamily family = BcdEscapeFamilyOf(protocol);
    QString text;
    bool kept = true;
    if (family == BcdEscapeFamily::Wide) {
        text = EscapeBcdDataW(obj.m_strTextW);
    } else if (IsUtf8StoredData(obj.m_strText)) {
        // Text that the ANSI string holds as UTF-8 is written as the text it is.
        text = EscapeBcdDataW(TextOfStoredData(obj.m_strText));
    } else {
        const QByteArray bytes = EscapeBcdData(obj.m_strText, family == BcdEscapeFamily::Linear);
        text = LxCodePage::ToUnicode(bytes, LxCodePage::CP_ACP);
        kept = !text.isNull() && LxCodePage::FromUnicode(text, LxCodePage::CP_ACP) == bytes;
    }
    if (!kept || !IsXmlCarriable(text))
        AfxThrowArchiveException(CArchiveException::genericException);
    return text;
}

// The element's data text unescaped into the wide text (QR Code and Micro QR) or the ANSI text.
void UnescapeDataText(int protocol, const QString& text, QString& wide, QByteArray& narrow)
{
    const BcdEscapeFamily family = BcdEscapeFamilyOf(protocol);
    wide.clear();
    narrow.clear();
    if (family == BcdEscapeFamily::Wide) {
        wide = UnescapeBcdDataW(text);
        return;
    }
    // Text that the ANSI code page does not hold is kept as UTF-8.
    bool lost = false;
    const QByteArray ansi = LxCodePage::FromUnicode(text, LxCodePage::CP_ACP, &lost);
    if (lost || LxCodePage::ToUnicode(ansi, LxCodePage::CP_ACP) != text)
        narrow = Utf8StoredData(UnescapeBcdDataW(text));
    else
        narrow = UnescapeBcdData(ansi, family == BcdEscapeFamily::Linear);
}

const QString kStyleName = QStringLiteral("barcode:barcodeStyle");
const QString kDataName = QStringLiteral("lx:data");

// An extended protocol fails the file; a document whose printer makes no barcodes takes the
// protocol away after a read (the object remembers it for the next save).
void FinishStoredForm(CBcdObj& obj, const CLxDoc* document, int extBarcode, bool loading)
{
    if (extBarcode >= 0) {
        // Writing leaves the object as it was: the next save fails the same way.
        if (loading)
            obj.m_style.ExtBarcode = -1;
        AfxThrowArchiveException(CArchiveException::badSchema);
    }
    if (!loading || !document)
        return;
    const CLayoutPage* page = document->GetPageList() ? document->GetCurrentPage() : nullptr;
    const CLXPrinter* printer = page ? page->sheet.printer : nullptr;
    const _MODEL_INFO* model = printer ? printer->GetModelInfo() : nullptr;
    if (model && (model->modelFlags & LxModel::Barcode))
        return;
    if (obj.m_style.Protocol != LxBcd::NoProtocol)
        obj.m_nReadProtocol = obj.m_style.Protocol;
    obj.m_style.Protocol = LxBcd::NoProtocol;
}

}  // namespace

int CBcdObj::StoredProtocol() const
{
    return m_style.Protocol == LxBcd::NoProtocol && m_nReadProtocol >= 0 ? m_nReadProtocol : m_style.Protocol;
}

// ---- Archive ------------------------------------------------------------------------------------

void CBcdObj::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const int protocol = StoredProtocol();
        if (ar.GetFormatVersion() < LxFormatVersion::Unicode && IsUnicodeOnlyProtocol(protocol))
            return;
        CLxObj::Serialize(ar);
        ar << kBcdRecordVersion;
        CBcdStyleData style = StoredStyle(*this);
        style.Serialize(ar, kBcdRecordVersion);
        SerializeProtocolRecord(*this, ar, protocol, kBcdRecordVersion);
        const auto ranges = StoredRanges(*this, protocol, m_qrCode.Mbcs, false);
        ar << LONG(ranges.size());
        for (const auto& range : ranges)
            ar << LONG(range[0]) << LONG(range[1]);
        if (LxBcd::IsWideProtocol(protocol))
            ar.WriteAnsiBytes(WideToMultiByte(m_strTextW, nullptr, m_qrCode.Mbcs));
        else
            ar.WriteAnsiBytes(m_strText);
        FinishStoredForm(*this, nullptr, style.ExtBarcode, false);
        return;
    }

    CLxObj::Serialize(ar);
    WORD version = 0;
    ar >> version;
    // A newer record has no length to skip it by: nothing after it could be found.
    if (version > kBcdRecordVersion)
        AfxThrowArchiveException(CArchiveException::badSchema);
    m_nReadProtocol = -1;
    if (HasMergeField())
        m_style.ExtBarcode = -1;
    m_style.Serialize(ar, version);
    const int protocol = m_style.Protocol;
    SerializeProtocolRecord(*this, ar, protocol, version);
    m_nVersion = kBcdRecordVersion;
    LONG count = 0;
    ar >> count;
    if (count < 0 || count > kNumberingRanges)
        AfxThrowArchiveException(CArchiveException::badSchema);
    std::vector<std::array<int32_t, 2>> ranges(size_t(count), std::array<int32_t, 2>{});
    for (auto& range : ranges) {
        LONG begin = 0, end = 0;
        ar >> begin >> end;
        range = {begin, end};
    }
    const QByteArray text = ar.ReadAnsiBytes();
    if (LxBcd::IsWideProtocol(protocol)) {
        m_strTextW = MultiByteToWide(text, m_qrCode.Mbcs);
        m_strText.clear();
    } else {
        m_strText = text;
        m_strTextW.clear();
    }
    TakeStoredRanges(*this, protocol, ranges, m_qrCode.Mbcs, false);
    m_strLookupText.clear();
    m_nLookupState = 0;
    m_nSymbolCount = 0;
    m_nAztecCount = 0;
    BuildWithinBudget();
    FinishStoredForm(*this, dynamic_cast<const CLxDoc*>(ar.m_pDocument), m_style.ExtBarcode, true);
}

// ---- Package element ----------------------------------------------------------------------------

void CBcdObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);
    if (!package || !element)
        return;
    const QString numberingName = QStringLiteral("lx:numbering");
    const QString areaName = QStringLiteral("lx:numArea");
    if (!loading) {
        const int protocol = StoredProtocol();
        CBcdStyleData style = StoredStyle(*this);
        style.XmlSerialize(package->CreateElement(kStyleName, element), TRUE, kBcdRecordVersion);
        XmlSerializeProtocolRecord(*this, package, element, protocol, TRUE);
        package->AddTextElement(kDataName, StoredDataText(*this, protocol), element, QString(), FALSE);
        const auto ranges = StoredRanges(*this, protocol, PackageRangeCodePage(*this, protocol), true);
        if (!ranges.empty()) {
            const LxXmlElement numbering = package->CreateElement(numberingName, element);
            for (const auto& range : ranges) {
                const LxXmlElement area = package->CreateElement(areaName, numbering);
                SetIntAttribute(QStringLiteral("bgn"), range[0], area);
                SetIntAttribute(QStringLiteral("end"), range[1], area);
            }
        }
        FinishStoredForm(*this, nullptr, style.ExtBarcode, false);
        return;
    }

    m_nVersion = kBcdRecordVersion;
    m_nReadProtocol = -1;
    if (HasMergeField())
        m_style.ExtBarcode = -1;
    m_style.XmlSerialize(GetChildElement(kStyleName, element, 0), FALSE, kBcdRecordVersion);
    const int protocol = m_style.Protocol;
    XmlSerializeProtocolRecord(*this, package, element, protocol, FALSE);
    QString text;
    GetChildTextBstr(kDataName, element, text, 0, FALSE);
    UnescapeDataText(protocol, text, m_strTextW, m_strText);
    std::vector<std::array<int32_t, 2>> ranges;
    if (const LxXmlElement numbering = GetChildElement(numberingName, element, 0)) {
        // Areas past the object's limit are not read.
        LxXmlElement area = GetChildElement(areaName, numbering, 0);
        for (int i = 0; i < kNumberingRanges && area; ++i, area = area.NextOfSameName()) {
            ranges.push_back(
                {GetIntAttribute(QStringLiteral("bgn"), area, 0), GetIntAttribute(QStringLiteral("end"), area, 0)});
        }
    }
    TakeStoredRanges(*this, protocol, ranges, PackageRangeCodePage(*this, protocol), true);
    m_strLookupText.clear();
    m_nLookupState = 0;
    m_nSymbolCount = 0;
    m_nAztecCount = 0;
    BuildWithinBudget();
    FinishStoredForm(*this, package->layoutDocument, m_style.ExtBarcode, true);
}
