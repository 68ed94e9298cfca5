// The archive and package forms of arranged text.
#include "decor/ArrangeObj.h"

#include "decor/ArrangeScreenFont.h"
#include "layout/LxDoc.h"
#include "layout/files/ElementClassTable.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "platform/Archive.h"
#include "platform/ArchiveException.h"
#include "platform/LxCodePage.h"
#include "platform/LxFormatVersion.h"

namespace {

// This number follows the text in the archive. Serialize reads it past without comparing it; the
// archive's format version alone decides which fields come after.
constexpr WORD kArrangeSchema = 300;
// The names in these three lists stand in the order of the enumerator values, so RECTANGLE is at
// position 3 as in Category. In kVerticalNames the word for MIDDLE is CENTER. Reordering a list
// would change the meaning of stored layouts.
const QString kCategoryNames = QStringLiteral("LINE,POLYLINE,CIRCLE,RECTANGLE,ARC,SINE");
const QString kAlignmentNames = QStringLiteral("LEFT,CENTER,RIGHT,JUSTIFY");
const QString kVerticalNames = QStringLiteral("TOP,CENTER,BOTTOM");
// XML read defaults of the range, as layouts have always been read.
constexpr int kXmlBeginOfRange = 270;
// Both range defaults differ from the 0 and 100 that the fields start with, so a layout without
// these attributes does not get the range of a new object.
constexpr int kXmlEndOfRange = 90;

// Must stay in step with ReadArrangeRect, which expects left, top, right and bottom as four 32-bit
// values, 16 bytes in all.
void WriteArrangeRect(CArchive& ar, const RECT& r)
{
    ar << LONG(r.left) << LONG(r.top) << LONG(r.right) << LONG(r.bottom);
}

RECT ReadArrangeRect(CArchive& ar)
{
    BYTE bytes[16];
    ar.EnsureRead(bytes, sizeof bytes);
    // Joins four bytes with the lowest first, whatever the byte order of the machine: 64 00 00 00
    // (hex) gives 100. Each byte is widened to unsigned before the shift, because a top byte of
    // 0x80 or more would not fit a signed int when moved up by 24.
    auto at = [&](int i) {
        return LONG(uint32_t(bytes[i]) | (uint32_t(bytes[i + 1]) << 8) | (uint32_t(bytes[i + 2]) << 16) |
                    (uint32_t(bytes[i + 3]) << 24));
    };
    return RECT(at(0), at(4), at(8), at(12));
}

// Text of one line: every line break becomes a space.
QString FlattenLineBreaks(const QString& in)
{
    QString flat = in;
    // The two-character breaks go before the single ones, so that "A\r\nB" becomes "A B" with one
    // space instead of two.
    flat.replace(QStringLiteral("\n\r"), QStringLiteral(" "));
    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return flat;
}

// Keeps 0 to 5 and turns anything else, such as -1 or 6, into 0, so an orientation read from a
// file is one of the known modes.
int KnownOrient(int value)
{
    return value >= 0 && value < CArrangeObj::kOrientCount ? value : 0;
}

}  // namespace

// Stores or reads the text in one of two forms, chosen by the format version: a Unicode string, or
// a counted array of 16-bit words in the system code page. In the older form each word holds one
// character, with a double-byte character's lead byte in the high half.
void CArrangeObj::SerializeText(CArchive& ar)
{
    const bool unicode = ar.GetFormatVersion() >= LxFormatVersion::Unicode;
    const int codePage = LxCodePage::Ansi();
    if (ar.IsStoring()) {
        if (unicode) {
            ar << text;
            return;
        }
        // Characters that the code page cannot hold do not stop the save; the archive is told of
        // the loss.
        bool lost = false;
        const QByteArray bytes = LxCodePage::FromUnicode(text, LxCodePage::CP_ACP, &lost);
        if (lost)
            ar.NoteLostCharacters();
        std::vector<WORD> words;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto b = uint8_t(bytes[i]);
            // The bytes 41 81 40 (hex), where 81 is a lead byte, become the two words 0041 and
            // 8140. The length test keeps a lead byte at the very end from reading past the array;
            // it is stored as a word of its own.
            if (LxCodePage::IsLeadByte(codePage, b) && i + 1 < bytes.size())
                words.push_back(WORD((b << 8) | uint8_t(bytes[++i])));
            else
                words.push_back(b);
        }
        // The count is in words, not bytes, and the reader relies on that.
        ar.WriteCount(DWORD(words.size()));
        for (WORD w : words)
            ar << w;
        return;
    }
    if (unicode) {
        text = ar.ReadString();
        return;
    }
    const DWORD count = ar.ReadCount();
    // The count comes from the file, so it is held against the bytes left before the loop starts.
    // The product is taken in 64 bits, since a count of 0x80000000 doubled would wrap to 0 in 32.
    // A negative remainder means the size is unknown, and the test is left out.
    const qint64 remaining = ar.KnownRemaining();
    if (remaining >= 0 && qint64(count) * 2 > remaining)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    QByteArray bytes;
    for (DWORD i = 0; i < count; ++i) {
        WORD w = 0;
        ar >> w;
        // Undoes the packing: a high half other than 0 is a lead byte and goes first, while a
        // single-byte character adds just its low half.
        if (w >> 8)
            bytes.append(char(w >> 8));
        bytes.append(char(w & 0xFF));
    }
    // As the text would be set: on one line. A locked object keeps its text all the same.
    text = FlattenLineBreaks(LxCodePage::ToUnicode(bytes, LxCodePage::CP_ACP));
}

// Reads one guide and takes ownership of it. A null guide is a valid result, as a missing guide is
// stored too. The category must already have been read, because MakeGuide builds the object to
// compare with from it.
LxObjPtr CArrangeObj::ReadGuide(CArchive& ar) const
{
    LxObjPtr guide(static_cast<CLxObj*>(ar.ReadOwnedObject(RUNTIME_CLASS(CLxObj))));
    if (!guide)
        return guide;
    // The guide must be of the class the category makes.
    const LxObjPtr expected = MakeGuide();
    // The classes must be identical; a class derived from the expected one is refused as well.
    if (!expected || guide->GetRuntimeClass() != expected->GetRuntimeClass())
        AfxThrowArchiveException(CArchiveException::badClass);
    return guide;
}

// Storing and loading must keep the same order of fields, as nothing in the stream names them. The
// text comes first, then the settings, then each guide's rectangle ahead of its guide; the newer
// format adds the vertical alignment and the centre guide at the end.
void CArrangeObj::Serialize(CArchive& ar)
{
    CFontObj::Serialize(ar);
    const bool newer = ar.GetFormatVersion() >= LxFormatVersion::Unicode;
    // The older format keeps the offset of turned glyphs without the screen ascent.
    const int ascent = !newer && orient == 1 ? CArrangeScreenFont::AscentRatio() : 0;
    if (ar.IsStoring()) {
        SerializeText(ar);
        ar << kArrangeSchema << DWORD(category) << DWORD(alignment) << LONG(orient) << LONG(beginOfRange)
           << LONG(endOfRange) << LONG(charGap) << LONG(charWidth) << LONG(offsetFromBaseline - ascent)
           << LONG(reverse);
        WriteArrangeRect(ar, baseRect);
        ar.WriteObject(baseGuide.get());
        WriteArrangeRect(ar, subRect);
        ar.WriteObject(subGuide.get());
        // Two reserved words hold the place of 8 bytes in both formats. The loading side reads and
        // drops them, so removing them would shift the vertical alignment and the centre guide.
        ar << DWORD(0) << DWORD(0);
        if (newer) {
            ar << DWORD(verticalAlignment);
            WriteArrangeRect(ar, centerRect);
            ar.WriteObject(centerGuide.get());
        }
        return;
    }
    SerializeText(ar);
    // The locals have the types used when storing, so each extraction takes the same number of
    // bytes as was written, and the values go to the fields afterwards.
    WORD schema = 0;
    DWORD cat = 0, align = 0;
    LONG o = 0, begin = 0, end = 0, gap = 0, width = 0, offset = 0, rev = 0;
    ar >> schema >> cat >> align >> o >> begin >> end >> gap >> width >> offset >> rev;
    category = int32_t(cat);
    alignment = int32_t(align);
    // The orientation is brought into range here, before the test for mode 1 at the end of the
    // load.
    orient = KnownOrient(o);
    beginOfRange = begin;
    endOfRange = end;
    charGap = gap;
    charWidth = width;
    offsetFromBaseline = offset;
    reverse = rev;
    baseRect = ReadArrangeRect(ar);
    baseGuide = ReadGuide(ar);
    subRect = ReadArrangeRect(ar);
    subGuide = ReadGuide(ar);
    DWORD reserved = 0;
    ar >> reserved >> reserved;
    if (newer) {
        DWORD vertical = 0;
        ar >> vertical;
        verticalAlignment = int32_t(vertical);
        centerRect = ReadArrangeRect(ar);
        centerGuide = ReadGuide(ar);
    } else {
        // The older format ends with the reserved words, so the vertical alignment is set to
        // BOTTOM, the field's initial value.
        verticalAlignment = BOTTOM;
    }
    // Glyphs, advances and clusters are not archived; they are made again from the text and font
    // just read.
    ShapeText();
    // Puts back what storing took off: with an ascent ratio of 80, an offset of 50 was written as
    // -30 and is 50 again here. The ratio is asked for anew because the one at the top was chosen
    // by the orientation held before the load.
    if (!newer && orient == 1)
        offsetFromBaseline += CArrangeScreenFont::AscentRatio();
}

// Writes or reads the element of one guide inside its line element, under the name the document
// gives the guide, or the class table's when the package has no document. Note that `storing` is
// the opposite of the `loading` flag that XmlSerialize takes.
void CArrangeObj::XmlSerializeGuide(CLayoutPackage* package, LxXmlElement element, BOOL storing, CLxObj* guide)
{
    if (!package || !element || !guide)
        return;
    const CLxDoc* document = package->layoutDocument;
    const QString name = document ? document->GetElementQName(guide) : ElementClassTable::QualifiedName(guide);
    const QString uri = document ? document->GetElementNamespace(guide) : ElementClassTable::NamespaceURI(guide);
    // A guide without a name or namespace is skipped, in both directions, without an error.
    if (name.isEmpty() || uri.isEmpty())
        return;
    if (storing) {
        guide->XmlSerialize(package, package->CreateElement(name, element, uri), FALSE);
        return;
    }
    if (LxXmlElement child = GetChildElement(name, element, 0))
        guide->XmlSerialize(package, child, TRUE);
}

void CArrangeObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CFontObj::XmlSerialize(package, element, loading);
    static const QString kLineNames[3] = {QStringLiteral("text:guideLine"), QStringLiteral("text:subLine"),
                                          QStringLiteral("text:centerLine")};
    // Pointers to the members let the same table serve both directions; its order must match
    // kLineNames.
    LxObjPtr* guides[3] = {&baseGuide, &subGuide, &centerGuide};
    if (!loading) {
        if (!package)
            return;
        package->AddTextElement(QStringLiteral("lx:data"), text, element, QString(), FALSE);
        LxXmlElement style = package->CreateElement(QStringLiteral("text:arrangeTextStyle"), element);
        SetEnumAttribute(QStringLiteral("category"), category, style, kCategoryNames);
        SetEnumAttribute(QStringLiteral("alignment"), alignment, style, kAlignmentNames);
        SetEnumAttribute(QStringLiteral("verticalAlignment"), verticalAlignment, style, kVerticalNames);
        SetIntAttribute(QStringLiteral("orient"), orient, style);
        SetBoolAttribute(QStringLiteral("reverse"), reverse, style);
        SetIntAttribute(QStringLiteral("charGap"), charGap, style);
        SetIntAttribute(QStringLiteral("charWidth"), charWidth, style);
        LxXmlElement position = package->CreateElement(QStringLiteral("text:arrangeTextPosition"), element);
        SetIntAttribute(QStringLiteral("beginOfRange"), beginOfRange, position);
        SetIntAttribute(QStringLiteral("endOfRange"), endOfRange, position);
        SetIntAttribute(QStringLiteral("offsetFromBaseline"), offsetFromBaseline, position);
        LxXmlElement param = package->CreateElement(QStringLiteral("text:guideLineParam"), element);
        SetIntAttribute(QStringLiteral("baseLeft"), baseRect.left, param);
        SetIntAttribute(QStringLiteral("baseTop"), baseRect.top, param);
        SetIntAttribute(QStringLiteral("baseRight"), baseRect.right, param);
        SetIntAttribute(QStringLiteral("baseBottom"), baseRect.bottom, param);
        SetIntAttribute(QStringLiteral("subLeft"), subRect.left, param);
        SetIntAttribute(QStringLiteral("subTop"), subRect.top, param);
        SetIntAttribute(QStringLiteral("subRight"), subRect.right, param);
        SetIntAttribute(QStringLiteral("subBottom"), subRect.bottom, param);
        // A line element is written for each of the three guides, even a missing one, and hasLine
        // tells the reader which it is.
        for (int i = 0; i < 3; ++i) {
            LxXmlElement line = package->CreateElement(kLineNames[i], element);
            CLxObj* guide = guides[i]->get();
            SetBoolAttribute(QStringLiteral("hasLine"), guide ? TRUE : FALSE, line);
            if (guide)
                XmlSerializeGuide(package, line, TRUE, guide);
        }
        return;
    }
    QString data;
    GetChildText(QStringLiteral("lx:data"), data, element, 0, FALSE);
    text = data;
    LxXmlElement style = GetChildElement(QStringLiteral("text:arrangeTextStyle"), element, 0);
    // The category has to be known before the guides are made below. Absent attributes give LEFT
    // and TOP for the alignments, not the CENTER and BOTTOM that the fields start with.
    category = GetEnumAttribute(QStringLiteral("category"), style, kCategoryNames, LINE);
    alignment = GetEnumAttribute(QStringLiteral("alignment"), style, kAlignmentNames, LEFT);
    verticalAlignment = GetEnumAttribute(QStringLiteral("verticalAlignment"), style, kVerticalNames, TOP);
    orient = KnownOrient(GetIntAttribute(QStringLiteral("orient"), style, 0));
    reverse = GetBoolAttribute(QStringLiteral("reverse"), style, FALSE) ? 1 : 0;
    charGap = GetIntAttribute(QStringLiteral("charGap"), style, 0);
    charWidth = GetIntAttribute(QStringLiteral("charWidth"), style, 100);
    LxXmlElement position = GetChildElement(QStringLiteral("text:arrangeTextPosition"), element, 0);
    beginOfRange = GetIntAttribute(QStringLiteral("beginOfRange"), position, kXmlBeginOfRange);
    endOfRange = GetIntAttribute(QStringLiteral("endOfRange"), position, kXmlEndOfRange);
    offsetFromBaseline = GetIntAttribute(QStringLiteral("offsetFromBaseline"), position, 0);
    LxXmlElement param = GetChildElement(QStringLiteral("text:guideLineParam"), element, 0);
    baseRect = RECT(GetIntAttribute(QStringLiteral("baseLeft"), param, 0),
                    GetIntAttribute(QStringLiteral("baseTop"), param, 0),
                    GetIntAttribute(QStringLiteral("baseRight"), param, 0),
                    GetIntAttribute(QStringLiteral("baseBottom"), param, 0));
    subRect = RECT(
        GetIntAttribute(QStringLiteral("subLeft"), param, 0), GetIntAttribute(QStringLiteral("subTop"), param, 0),
        GetIntAttribute(QStringLiteral("subRight"), param, 0), GetIntAttribute(QStringLiteral("subBottom"), param, 0));
    for (int i = 0; i < 3; ++i) {
        LxXmlElement line = GetChildElement(kLineNames[i], element, 0);
        // Without its element or with hasLine false, a guide member is left as it was.
        if (!line || !GetBoolAttribute(QStringLiteral("hasLine"), line, FALSE))
            continue;
        // The guide's class follows from the category, not from the name of the stored element.
        LxObjPtr guide = MakeGuide();
        if (!guide)
            continue;
        guide->SetDocument(m_pDocument);
        // FALSE means reading here. If no element of the guide's name is found, the guide is still
        // taken, in the state MakeGuide gave it.
        XmlSerializeGuide(package, line, FALSE, guide.get());
        *guides[i] = std::move(guide);
    }
    // Shaping comes last, when the text and the base part are in place.
    ShapeText();
}
