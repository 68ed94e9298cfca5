/*
 * Reads, writes, copies and answers queries for the base part of image-like objects. Serialize
 * runs the object base first and then SerializeImageBase, which takes either the current fields or
 * a first-generation record. Such a record fills m_legacy, its picture block is expanded or
 * decoded under the picture budget, and m_bLegacyData is set. The ReplaceAfterLoad query later
 * builds the replacement from m_legacy, puts it in the caller's slot and deletes this object. The
 * package path stores just the name and the alignment.
 */
#include "graphics/ImageObj.h"

#include "platform/DibHelpers.h"
#include "platform/ImageFileFormat.h"
#include "graphics/BitmapObj.h"
#include "graphics/ImageFileLoader.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxPictureBudget.h"
#include "layout/GeometryHelpers.h"
#include "layout/LxDoc.h"
#include "layout/LxView.h"
#include "layout/drawing/HandleGeometry.h"
#include "platform/Archive.h"
#include "platform/LxImageBlock.h"
#include "platform/PathHelpers.h"
#include "platform/RuntimeClass.h"
#include "platform/framework/CmdUI.h"
#include "resources/CnCommandIds.h"

#include <QtEndian>

#include <cmath>

IMPLEMENT_SERIAL(CImageObj, CLxObj, VERSIONABLE_SCHEMA | 2)

BEGIN_MESSAGE_MAP(CImageObj, CLxObj)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::Brighter, CnCmd::ImageEffects, OnUpdateImageCommand)
    ON_UPDATE_COMMAND_UI_RANGE(CnCmd::EffectNone, CnCmd::EffectPhoto, OnUpdateImageCommand)
END_MESSAGE_MAP()

void CImageObj::OnUpdateImageCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(FALSE);
}

RECT CImageObj::ReadRect(CArchive& ar)
{
    BYTE b[16];
    ar.EnsureRead(b, sizeof(b));
    const auto at = [&](int i) {
        // Each byte is widened to unsigned before its shift, so a high byte of 0x80 or more does
        // not overflow a signed int. Negative edges survive: FF FF FF FF gives -1.
        return LONG(quint32(b[i]) | quint32(b[i + 1]) << 8 | quint32(b[i + 2]) << 16 | quint32(b[i + 3]) << 24);
    };
    return RECT(at(0), at(4), at(8), at(12));
}

// The position of a name is its value, and archives store the number while packages store the
// name. A name inserted in the middle would change the meaning of alignments already archived.
const QString CImageObj::kAlignInTextNames =
    QStringLiteral("NONE,LEFT,RIGHT,TOP,MIDDLE,CENTER,BOTTOM,TEXTTOP,ABSMIDDLE,BASELINE,ABSBOTTOM");

namespace {

constexpr UINT kCurrentSchema = 42;
constexpr int kRop2NotCopyPen = 4;
constexpr int kActiveInflate = 6;
constexpr int kInactiveInflate = 1;

LONG RoundHalfUp(double v)
{
    // Halves go towards positive infinity, for negative values too: 2.5 gives 3 and -2.5 gives -2.
    // Truncation would instead change direction at zero.
    return LONG(std::floor(v + 0.5));
}

}  // namespace

RECT MapRectBetweenRects(const RECT& rect, const RECT& from, const RECT& to)
{
    const double fw = double(from.right) - from.left, fh = double(from.bottom) - from.top;
    // Guards the two divisions below; one empty axis is enough to give up on both.
    if (fw == 0 || fh == 0)
        return from;
    // With `from` spanning 0 to 100 and `to` spanning 50 to 250, the factor is 2 and a left edge
    // of 25 lands on 50 + 25 * 2 = 100. The widths are signed, so a reversed rectangle mirrors the
    // result.
    const double sx = (double(to.right) - to.left) / fw, sy = (double(to.bottom) - to.top) / fh;
    return RECT(RoundHalfUp(to.left + (double(rect.left) - from.left) * sx),
                RoundHalfUp(to.top + (double(rect.top) - from.top) * sy),
                RoundHalfUp(to.left + (double(rect.right) - from.left) * sx),
                RoundHalfUp(to.top + (double(rect.bottom) - from.top) * sy));
}

CImageObj::CImageObj() { SharedPalette(); }

CImageObj::CImageObj(const RECT& rect) : CLxObj(rect) { SharedPalette(); }

CImageObj::~CImageObj() = default;

const std::vector<PALETTEENTRY>& CImageObj::SharedPalette()
{
    // Built once, on the first call, which the constructors make; later calls return the same
    // vector. The reserve of 224 is 216 cube colours plus 8 extra ones.
    static const std::vector<PALETTEENTRY> palette = [] {
        std::vector<PALETTEENTRY> p;
        p.reserve(224);
        // Six levels in steps of 51 run from 0 to 255. Blue changes fastest, so a colour sits at
        // 36r + 6g + b: levels 1, 2, 3 are entry 51, the colour (51, 102, 153).
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    p.push_back({BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0});
        const BYTE extra[8][3] = {{0, 0, 128}, {0, 128, 0},   {0, 128, 128}, {128, 0, 0},
                                  {128, 0, 128}, {128, 128, 0}, {128, 128, 128}, {192, 192, 192}};
        for (const auto& e : extra)
            p.push_back({e[0], e[1], e[2], 0});
        return p;
    }();
    return palette;
}

// ---- Archive -------------------------------------------------------------------------------

void CImageObj::Serialize(CArchive& ar)
{
    // As in MFC, the schema is asked for once and before anything else is read, then handed on to
    // SerializeImageBase.
    const UINT schema = ar.IsLoading() ? ar.GetObjectSchema() : kCurrentSchema;
    CLxObj::Serialize(ar);
    SerializeImageBase(ar, schema);
}

void CImageObj::SerializeImageBase(CArchive& ar, UINT schema)
{
    if (ar.IsStoring()) {
        // The loading branch for schema 42 reads these three values back in the same order and
        // ignores the version, so a change of layout here has to be matched there.
        ar << WORD(1);
        ar.WriteUnicodeString(m_strOriginalName);
        ar << DWORD(m_nAlignInText);
        return;
    }
    if (schema == kCurrentSchema) {
        WORD version = 0;
        ar >> version;
        m_strOriginalName = ar.ReadString();
        DWORD align = 0;
        ar >> align;
        m_nAlignInText = int32_t(align);
        return;
    }
    // UINT(-1) is the largest unsigned value and would fail the comparison with 2, so it is let
    // through by name. Schemas 3 to 41 and those above 42 throw.
    if (schema != UINT(-1) && schema > 2)
        AfxThrowArchiveException(CArchiveException::badSchema);
    if (schema != 2) {
        // Older records kept pen widths at twice the scale.
        m_pen.lopnWidth.x /= 2;
        m_pen.lopnWidth.y /= 2;
    }
    ReadLegacyImageRecord(ar, schema);
}

void CImageObj::ReadLegacyImageRecord(CArchive& ar, UINT schema)
{
    // The reads below follow the stored layout field by field, so none may be dropped or moved,
    // even where the value is unused: the first word is read and then overwritten.
    LegacyImage& l = m_legacy;
    WORD w = 0;
    DWORD d = 0;
    ar >> w;
    ar >> l.reserved[0] >> l.reserved[1];
    ar >> d;
    l.transparentColor = d;
    ar >> w;
    l.trimming = w;
    ar >> d;
    l.clipShape = int(d);
    WORD frame = 0;
    ar >> frame;
    // A record without a frame still got a pen from the object base; the null style keeps it from
    // being drawn. The fill is switched off in either case.
    if (!frame)
        m_pen.lopnStyle = PS_NULL;
    m_brush.lbStyle = BS_HOLLOW;
    m_nFillKind = 0;
    l.placement = ReadRect(ar);
    l.second = ReadRect(ar);
    l.source = ReadRect(ar);
    ar >> d;
    l.kind = int(d);
    DWORD length = 0;
    ar >> length;
    QByteArray block;
    // A length beyond the archive raises end of file before anything is allocated.
    ar.ReadBytes(block, length);
    m_strOriginalName = ar.ReadString();
    ar >> l.reserved2;
    // Eight bytes that are not kept, read to bring the archive to the flags.
    BYTE ignored[8];
    ar.EnsureRead(ignored, sizeof(ignored));
    DWORD flags = 0;
    ar >> flags;
    // Bit 0 is the transparency and bits 4 to 7 the photo index: flags of 0x31 give transparent 1
    // and index 3.
    l.transparent = int(flags & 1);
    l.photoIndex = int((flags >> 4) & 0xF);
    if (schema == 1 || schema == 2) {
        ar >> d;
        m_nAlignInText = int32_t(d);
    }
    if (schema == 2) {
        DWORD effect = 0, brightness = 0, contrast = 0;
        ar >> effect >> brightness >> contrast;
        l.effect = int(effect);
        l.brightness = int(brightness);
        l.contrast = int(contrast);
        QByteArray mono(_MONO_SETTINGS::StoredSize, '\0');
        ar.EnsureRead(mono.data(), UINT(mono.size()));
        // Settings that do not parse fall back to the defaults and do not fail the load.
        l.mono = _MONO_SETTINGS::FromBytes(mono).value_or(_MONO_SETTINGS());
    } else {
        // Records before schema 2 have no effect fields. The transparency and photo index just
        // taken from the flags are overwritten here as well, and an inverted picture is recognised
        // by the object's raster operation.
        l.brightness = 50;
        l.contrast = 50;
        l.transparent = 0;
        l.photoIndex = 4;
        l.effect = m_nRop2 == kRop2NotCopyPen ? CnCmd::EffectInvert : CnCmd::EffectNone;
    }
    // Comes after all the fields because decoding may set `kind` to 0, which must not be
    // overwritten by the stored one. It also needs m_nAngle.
    ReadLegacyPicture(block);
    m_bLegacyData = 1;
}

void CImageObj::ReadLegacyPicture(const QByteArray& block)
{
    LegacyImage& l = m_legacy;
    // What is made of a block depends on its bytes and the angle it is turned by.
    const QByteArray how = "legacy block " + QByteArray::number(m_nAngle);
    QList<QByteArray> made;
    // The list holds the image data, the original bytes and a marker that is non-empty when a file
    // was decoded. The marker repeats the change of `kind` that MakeLegacyPicture would have made,
    // so a reused picture yields the same class of object.
    if (LxPictureBudget::FindMade(how, block, made)) {
        l.imageData = made.value(0);
        l.originalBytes = made.value(1);
        if (!made.value(2).isEmpty())
            l.kind = 0;
        return;
    }
    const bool decoded = MakeLegacyPicture(block);
    LxPictureBudget::KeepMade(how, block, {l.imageData, l.originalBytes, decoded ? QByteArray("d") : QByteArray()});
}

bool CImageObj::MakeLegacyPicture(const QByteArray& block)
{
    LegacyImage& l = m_legacy;
    l.imageData.clear();
    l.originalBytes.clear();
    // A read refused for its pictures expands no more of them.
    if (LxPictureBudget::Exceeded())
        return false;
    if (LxImageBlock::HasMarker(block)) {
        qint64 estimate = 0;
        QByteArray raw = ExpandCharged(block, estimate);
        // The estimate covers the expansion alone. The picture is charged by its real area further
        // down, and keeping both would count it twice.
        LxPictureBudget::GiveBack(estimate);
        // A block that does not expand leaves the picture empty.
        if (raw.isNull())
            return false;
        // The stored bytes alone tell the format: the name would send us to a file on this
        // machine that has nothing to do with the block.
        if (IsJpegFormat(DetectImageDataFormat(raw)))
            l.originalBytes = std::move(raw);
        else
            l.imageData = std::move(raw);
    } else {
        l.imageData = block;
    }
    if (l.originalBytes.isEmpty()) {
        // The picture as stored, and the image it is drawn through.
        if (!LxPictureBudget::Charge(2 * CBitmapObj::PictureArea(l.imageData)))
            l.imageData.clear();
        return false;
    }
    // Only whole quarter turns are applied to the pixels. They raise the charge from 2 to 3 times
    // the area: the decode, the image drawn through, and the turn.
    const bool turns = m_nAngle != 0 && m_nAngle % 90 == 0;
    QByteArray dib = DecodeRasterData(l.originalBytes, nullptr, turns ? 3 : 2);
    if (dib.isNull())
        return false;
    l.kind = 0;
    if (turns) {
        // Full circles drop out: 450 / 90 % 4 is 1, one quarter turn. If the turn fails, the
        // unturned picture is kept.
        LxPackedDib turned = RotateDib(LxPackedDib(dib), m_nAngle / 90 % 4);
        if (!turned.IsNull())
            dib = turned.Bytes();
    }
    l.imageData = std::move(dib);
    return true;
}

QByteArray CImageObj::ExpandCharged(const QByteArray& block, qint64& estimate)
{
    estimate = 0;
    // The size is checked before the 32-bit value after the marker is read. A value of 4,000,000
    // is charged as 1,000,000 pixels; a shorter block is charged nothing and left to Expand.
    if (block.size() >= LxImageBlock::HeaderSize)
        estimate = qFromLittleEndian<quint32>(block.constData() + LxImageBlock::MarkerSize) / 4;
    if (!LxPictureBudget::Charge(estimate))
        return QByteArray();
    return LxImageBlock::Expand(block);
}

// ---- Package -------------------------------------------------------------------------------

void CImageObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);
    if (loading) {
        XmlImageAttributes(GetChildElement(QStringLiteral("image:imageStyle"), element, 0), TRUE);
    } else if (package) {
        XmlImageAttributes(package->CreateElement(QStringLiteral("image:imageStyle"), element), FALSE);
    }
}

void CImageObj::XmlImageAttributes(LxXmlElement style, BOOL loading)
{
    const QString originalName = QStringLiteral("originalName");
    const QString alignInText = QStringLiteral("alignInText");
    if (loading) {
        m_strOriginalName = GetStringAttribute(originalName, style, QString());
        m_nAlignInText = GetEnumAttribute(alignInText, style, kAlignInTextNames, 1);
        return;
    }
    // A name that begins with "http" is kept whole, since its last part alone would no longer lead
    // to the picture.
    const bool shortName = WritesShortOriginalName() && !m_strOriginalName.startsWith(QStringLiteral("http"));
    SetStringAttribute(originalName, shortName ? m_strOriginalName.mid(FindFileName(m_strOriginalName)) : m_strOriginalName,
                       style);
    SetEnumAttribute(alignInText, m_nAlignInText, style, kAlignInTextNames);
}

// ---- Copying and geometry ------------------------------------------------------------------

void CImageObj::CopyBaseFrom(const CImageObj& other)
{
    m_nAngle = other.m_nAngle;
    m_strOriginalName = other.m_strOriginalName;
    // The alignment in text travels too: a converted first-generation object would lose it.
    m_nAlignInText = other.m_nAlignInText;
    CLxObj::CopyFrom(other);
}

LxObjPtr CImageObj::Clone()
{
    // The legacy record and its flag are not copied, so a clone does not answer ReplaceAfterLoad
    // with a replacement.
    auto copy = MakeLxObj<CImageObj>(m_rect);
    copy->CopyBaseFrom(*this);
    return copy;
}

UINT CImageObj::GetCapabilities(UINT) const
{
    return 0;
}

int CImageObj::CopyStyle(const CLxObj* source, UINT mask)
{
    // A mask with the top bit set, other than all ones, copies nothing: 0x80000001 is skipped,
    // 0x00000001 and 0xFFFFFFFF reach the base. The answer is 1 either way.
    if (mask == 0xFFFFFFFFu || !(mask & 0x80000000u))
        CLxObj::CopyStyle(source, mask);
    return 1;
}

BOOL CImageObj::SetRect(const RECT& rect)
{
    m_rect = rect;
    return TRUE;
}

BOOL CImageObj::Offset(int dx, int dy)
{
    CLxObj::Offset(dx, dy);
    return TRUE;
}

BOOL CImageObj::SetRectAnchored(const RECT& rect, int mode, int anchor)
{
    if (mode != 2)
        return CLxObj::SetRectAnchored(rect, mode, anchor);
    RECT fitted;
    // Uses the current m_rect, so it must run before SetRect overwrites it. SetRect is virtual,
    // and a derived class sees the fitted rectangle.
    FitAspectRect(rect, m_rect, fitted, 0);
    return SetRect(fitted);
}

// Image-like objects turn by quarter turns without the rotation attribute group.
bool CImageObj::IsRotatable() const
{
    return true;
}

// Half the pen reaches outside the frame; placeholders play no part here.
int CImageObj::InvalidateMargin(CLxView* view)
{
    // A pen 9 wide gives 4 + 6 = 10 in an active view and 4 + 1 = 5 in an inactive one. The view
    // must not be null.
    return int(m_pen.lopnWidth.x / 2) + (view->m_bActive ? kActiveInflate : kInactiveInflate);
}

// ---- Queries -------------------------------------------------------------------------------

int CImageObj::Query(int code, intptr_t param, void* out)
{
    switch (code) {
    case 2:
    case 3:
    case 5:
    case 14:
    case 16:
    case 19:
    case 23:
    case 27:
    case 33:
        return 0;
    case 17:
    case 26:
    case 34:
        return 1;
    case LxQuery::ContentKind:
        return LxContentKind::Image;
    case LxQuery::SourceName:
        if (out)
            *static_cast<QString*>(out) = m_strOriginalName;
        return 1;
    case LxQuery::ReplaceAfterLoad: {
        // `param` carries the address of the caller's pointer. Nothing is replaced unless that
        // pointer still holds this object and a legacy record was read to its end.
        auto** slot = reinterpret_cast<CLxObj**>(param);
        if (!m_bLegacyData || !slot || *slot != this)
            return 1;
        // A block decoded from a JPEG has had `kind` set to 0, so it becomes a CBitmapObj even if
        // the record said clip art.
        std::unique_ptr<CObject> made(m_legacy.kind == kLegacyClipArtKind ? CRuntimeClass::CreateObject("CClipartObj")
                                                                          : CRuntimeClass::CreateObject("CBitmapObj"));
        auto* replacement = dynamic_cast<CImageObj*>(made.get());
        if (!replacement) {
            // A class made by name that is no image object (a program built without the clip-art
            // class) takes the frame and the base fields.
            auto* plain = dynamic_cast<CLxObj*>(made.get());
            if (!plain)
                return 1;
            plain->CopyFrom(*this);
            plain->m_nAngle = m_nAngle;
            *slot = plain;
            static_cast<void>(made.release());
            Delete();
            return 1;
        }
        replacement->CopyBaseFrom(*this);
        replacement->TakeLegacyImageData(m_legacy);
        *slot = replacement;
        // The slot's holder owns the replacement from here. Delete follows last, because the
        // replacement is filled from this object's members.
        static_cast<void>(made.release());
        Delete();
        return 1;
    }
    default:
        return CLxObj::Query(code, param, out);
    }
}

int CImageObj::TakeLegacyImageData(const LegacyImage&)
{
    return 0;
}
