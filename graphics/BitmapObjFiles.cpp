// How the image object is stored: its archive record (the picture compressed behind the block
// marker) and its package element with the picture as a part file of its own format.
#include "graphics/BitmapObj.h"
#include "resources/CnCommandIds.h"

#include "platform/DibHelpers.h"
#include "platform/ImageFileFormat.h"
#include "graphics/ImageFileLoader.h"
#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxPictureBudget.h"
#include "layout/GeometryHelpers.h"
#include "platform/Archive.h"
#include "platform/LxImageBlock.h"
#include "platform/LxMetafile.h"

#include <QLocale>

namespace {

constexpr UINT kBitmapArchiveSchema = 42;
// Packages from this version on store bitmaps unturned with their angle.
constexpr double kTurnedPartsVersion = 1.1;

void WriteRect(CArchive& ar, const RECT& r)
{
    ar << LONG(r.left) << LONG(r.top) << LONG(r.right) << LONG(r.bottom);
}

QByteArray CutToKind(const QByteArray& data)
{
    const qint64 size = CBitmapObj::GetDataSize(data);
    return size > 0 ? data.left(qsizetype(size)) : QByteArray();
}

// What a load keeps of each picture part for the next object that names it.
const QString kPictureTag = QStringLiteral("picture");
const QString kOriginalTag = QStringLiteral("original");
const QString kKindTag = QStringLiteral("kind");
const QString kTurnedTag = QStringLiteral("turned");

}  // namespace

QByteArray CBitmapObj::PictureBytesToStore() const
{
    if (!m_originalBytes.isEmpty() && IsJpegFormat(DetectImageDataFormat(m_originalBytes)))
        return m_originalBytes;
    return CutToKind(m_imageData);
}

void CBitmapObj::TurnImageData()
{
    if (m_nAngle == 0 || m_nAngle % 90 != 0 || GetImageKind() != KindBitmap)
        return;
    LxPackedDib turned = RotateDib(LxPackedDib(m_imageData), m_nAngle / 90 % 4);
    if (!turned.IsNull())
        m_imageData = turned.Bytes();
}

// ---- Archive -------------------------------------------------------------------------------

void CBitmapObj::Serialize(CArchive& ar)
{
    UINT schema = ar.IsLoading() ? ar.GetObjectSchema() : kBitmapArchiveSchema;
    // A record serialised directly carries no schema: it is the current one.
    if (schema == UINT(-1))
        schema = kBitmapArchiveSchema;
    CLxObj::Serialize(ar);
    SerializeImageBase(ar, schema);
    if (ar.IsStoring()) {
        ar << WORD(1) << DWORD(m_clrTransparent) << WORD(m_bTrimming) << DWORD(m_nClipShape) << WORD(1);
        WriteRect(ar, m_rcPlacement);
        ar << WORD(0);
        WriteRect(ar, m_rcSource);
        const QByteArray picture = PictureBytesToStore();
        const QByteArray block = picture.isEmpty() ? QByteArray() : LxImageBlock::Compress(picture);
        ar << DWORD(block.size());
        ar.Write(block.constData(), UINT(block.size()));
        ar << DWORD((m_bTransparent ? 1u : 0u) | (DWORD(m_nPhotoIndex & 0xF) << 4));
        ar << DWORD(m_nEffect) << DWORD(m_nBrightness) << DWORD(m_nContrast) << WORD(m_bFirstMerge);
        const QByteArray mono = m_mono.ToBytes();
        ar.Write(mono.constData(), UINT(mono.size()));
        return;
    }
    WORD w = 0;
    DWORD d = 0;
    ar >> w >> d;
    m_clrTransparent = d;
    ar >> w;
    m_bTrimming = w;
    ar >> d;
    m_nClipShape = int32_t(d);
    WORD frame = 0;
    ar >> frame;
    if (!frame)
        m_pen.lopnStyle = PS_NULL;
    m_brush.lbStyle = BS_HOLLOW;
    m_nFillKind = 0;
    m_rcPlacement = ReadRect(ar);
    ar >> w;
    m_rcSource = ReadRect(ar);
    DWORD length = 0;
    ar >> length;
    QByteArray block;
    // A length beyond the archive raises end of file before anything is allocated.
    ar.ReadBytes(block, length);
    ReadPictureBlock(block);
    DWORD flags = 0, effect = 0, brightness = 0, contrast = 0;
    ar >> flags >> effect >> brightness >> contrast;
    m_bTransparent = int32_t(flags & 1);
    m_nPhotoIndex = int32_t((flags >> 4) & 0xF);
    m_nEffect = int32_t(effect);
    m_nBrightness = int32_t(brightness);
    m_nContrast = int32_t(contrast);
    ar >> w;
    m_bFirstMerge = w;
    QByteArray mono(_MONO_SETTINGS::StoredSize, '\0');
    ar.EnsureRead(mono.data(), UINT(mono.size()));
    m_mono = _MONO_SETTINGS::FromBytes(mono).value_or(_MONO_SETTINGS());
    m_effectCache.clear();
    m_monoCache.clear();
    m_rcSaved = m_rect;
    ChargeEffectWork();
}

void CBitmapObj::ReadPictureBlock(const QByteArray& block)
{
    // What is made of a block depends on its bytes and the angle it is turned by.
    const QByteArray how = "bitmap block " + QByteArray::number(m_nAngle);
    QList<QByteArray> made;
    if (!LxPictureBudget::FindMade(how, block, made)) {
        MakePictureOfBlock(block);
        LxPictureBudget::KeepMade(how, block, {m_imageData, m_originalBytes, QByteArray::number(m_nAngle)});
        return;
    }
    m_imageData = made.value(0);
    m_originalBytes = made.value(1);
    m_nAngle = made.value(2).toInt();
    m_effectCache.clear();
    m_nGreyTest = 0;
}

void CBitmapObj::MakePictureOfBlock(const QByteArray& block)
{
    m_imageData.clear();
    m_originalBytes.clear();
    // A read refused for its pictures expands no more of them.
    if (LxPictureBudget::Exceeded())
        return;
    if (LxImageBlock::HasMarker(block)) {
        qint64 estimate = 0;
        QByteArray raw = ExpandCharged(block, estimate);
        LxPictureBudget::GiveBack(estimate);
        // A block that does not expand leaves the picture empty; the document still opens.
        if (raw.isNull())
            return;
        if (IsJpegFormat(DetectImageDataFormat(raw))) {
            m_originalBytes = std::move(raw);
        } else {
            SetImageData(raw);
            m_originalBytes = CutToKind(m_imageData);
            // Such pictures were stored already turned.
            m_nAngle = 0;
        }
    } else {
        SetImageData(block);
    }
    if (m_originalBytes.isEmpty() || !IsJpegFormat(DetectImageDataFormat(m_originalBytes))) {
        // The picture as stored, and the image it is drawn through. A metafile's check charges
        // its pictures; one that is damaged stays as it was stored and plays what it can.
        const int kind = GetImageKind(m_imageData);
        const bool refused = kind == KindPlaceable || kind == KindEnhanced
                                 ? !LxMetafile::CheckChain(m_imageData) && LxPictureBudget::Exceeded()
                                 : !LxPictureBudget::Charge(2 * PictureArea(m_imageData));
        if (refused)
            FreeImageData();
        return;
    }
    // The decode, the image it is drawn through and a turn, charged before anything is decoded.
    const bool turns = m_nAngle != 0 && m_nAngle % 90 == 0;
    SetImageData(DecodeRasterData(m_originalBytes, nullptr, turns ? 3 : 2));
    TurnImageData();
}

// ---- Package -------------------------------------------------------------------------------

void CBitmapObj::XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading)
{
    CLxObj::XmlSerialize(package, element, loading);
    const QString styleName = QStringLiteral("image:imageStyle");
    if (!loading) {
        if (!package)
            return;
        LxXmlElement style = package->CreateElement(styleName, element);
        XmlImageAttributes(style, FALSE);
        SetBoolAttribute(QStringLiteral("firstMerge"), m_bFirstMerge ? TRUE : FALSE, style);
        WritePicturePart(package, style);
        XmlStyleChildren(package, style, FALSE);
        return;
    }
    LxXmlElement style = GetChildElement(styleName, element, 0);
    if (style.IsNull())
        return;
    XmlImageAttributes(style, TRUE);
    m_bFirstMerge = GetBoolAttribute(QStringLiteral("firstMerge"), style, TRUE) ? 1 : 0;
    XmlStyleChildren(package, style, TRUE);
    const QString part = GetStringAttribute(QStringLiteral("fileName"), style, QString());
    FreeImageData();
    if (!part.isEmpty() && package)
        ReadPicturePart(package, part);
    m_effectCache.clear();
    m_rcSaved = m_rect;
    ChargeEffectWork();
}

void CBitmapObj::XmlStyleChildren(CLayoutPackage* package, LxXmlElement style, BOOL loading)
{
    const QString transparent = QStringLiteral("image:transparent"), trimming = QStringLiteral("image:trimming"),
                  orgPos = QStringLiteral("image:orgPos"), effect = QStringLiteral("image:effect"),
                  mono = QStringLiteral("image:mono");
    const QString flag = QStringLiteral("flag"), color = QStringLiteral("color"), shape = QStringLiteral("shape"),
                  trimX = QStringLiteral("trimOrgX"), trimY = QStringLiteral("trimOrgY"),
                  trimW = QStringLiteral("trimOrgWidth"), trimH = QStringLiteral("trimOrgHeight"),
                  x = QStringLiteral("x"), y = QStringLiteral("y"), width = QStringLiteral("width"),
                  height = QStringLiteral("height"), effectName = QStringLiteral("effect"),
                  brightness = QStringLiteral("brightness"), contrast = QStringLiteral("contrast"),
                  photoIndex = QStringLiteral("photoIndex"), operationKind = QStringLiteral("operationKind"),
                  reverse = QStringLiteral("reverse"), ditherKind = QStringLiteral("ditherKind"),
                  threshold = QStringLiteral("threshold"), gamma = QStringLiteral("gamma"),
                  ditherEdge = QStringLiteral("ditherEdge"), red = QStringLiteral("rgbconvProportionRed"),
                  green = QStringLiteral("rgbconvProportionGreen"), blue = QStringLiteral("rgbconvProportionBlue"),
                  reversed = QStringLiteral("rgbconvProportionReversed");
    const QString operationNames = QStringLiteral("DITHER,ERRORDIFFUSION,EDGE,BINARY");
    const QString ditherNames = QStringLiteral("STANDARD,MESH,SWIRL");
    if (!loading) {
        LxXmlElement e = package->CreateElement(transparent, style);
        SetBoolAttribute(flag, m_bTransparent ? TRUE : FALSE, e);
        SetColorAttribute(color, m_clrTransparent, e);
        e = package->CreateElement(trimming, style);
        SetBoolAttribute(flag, m_bTrimming ? TRUE : FALSE, e);
        SetEnumAttribute(shape, m_nClipShape, e, kClipShapeNames);
        SetStringAttribute(trimX, FormatLength(m_rcSource.left), e);
        SetStringAttribute(trimY, FormatLength(m_rcSource.top), e);
        SetStringAttribute(trimW, FormatLength(m_rcSource.right - m_rcSource.left), e);
        SetStringAttribute(trimH, FormatLength(m_rcSource.bottom - m_rcSource.top), e);
        e = package->CreateElement(orgPos, style);
        SetStringAttribute(x, FormatLength(m_rcPlacement.left), e);
        SetStringAttribute(y, FormatLength(m_rcPlacement.top), e);
        SetStringAttribute(width, FormatLength(m_rcPlacement.right - m_rcPlacement.left), e);
        SetStringAttribute(height, FormatLength(m_rcPlacement.bottom - m_rcPlacement.top), e);
        e = package->CreateElement(effect, style);
        SetEnumAttribute(effectName, m_nEffect - CnCmd::EffectNone, e, kEffectNames);
        SetIntAttribute(brightness, m_nBrightness, e);
        SetIntAttribute(contrast, m_nContrast, e);
        SetIntAttribute(photoIndex, m_nPhotoIndex, e);
        e = package->CreateElement(mono, style);
        SetEnumAttribute(operationKind, m_mono.nOperation, e, operationNames);
        SetIntAttribute(reverse, m_mono.bReverse, e);
        SetEnumAttribute(ditherKind, m_mono.nDitherKind, e, ditherNames);
        SetIntAttribute(threshold, m_mono.wThreshold, e);
        SetIntAttribute(gamma, m_mono.nGamma, e);
        SetIntAttribute(ditherEdge, m_mono.bDitherEdge, e);
        SetIntAttribute(red, m_mono.byRed, e);
        SetIntAttribute(green, m_mono.byGreen, e);
        SetIntAttribute(blue, m_mono.byBlue, e);
        SetIntAttribute(reversed, m_mono.byProportionReversed, e);
        return;
    }
    // A missing child leaves the fields it carries as they are.
    if (LxXmlElement e = GetChildElement(transparent, style, 0); !e.IsNull()) {
        m_bTransparent = GetBoolAttribute(flag, e, FALSE) ? 1 : 0;
        m_clrTransparent = GetColorAttribute(color, e, 0xFFFFFF);
    }
    if (LxXmlElement e = GetChildElement(trimming, style, 0); !e.IsNull()) {
        m_bTrimming = GetBoolAttribute(flag, e, FALSE) ? 1 : 0;
        m_nClipShape = GetEnumAttribute(shape, e, kClipShapeNames, Rectangle);
        const int left = ParseLength(GetStringAttribute(trimX, e, QStringLiteral("0pt")));
        const int top = ParseLength(GetStringAttribute(trimY, e, QStringLiteral("0pt")));
        const int w = ParseLength(GetStringAttribute(trimW, e, QStringLiteral("0pt")));
        const int h = ParseLength(GetStringAttribute(trimH, e, QStringLiteral("0pt")));
        m_rcSource = StoredRect(left, top, int64_t(left) + w, int64_t(top) + h);
    }
    if (LxXmlElement e = GetChildElement(orgPos, style, 0); !e.IsNull()) {
        const int left = ParseLength(GetStringAttribute(x, e, QStringLiteral("10pt")));
        const int top = ParseLength(GetStringAttribute(y, e, QStringLiteral("10pt")));
        const int w = ParseLength(GetStringAttribute(width, e, QStringLiteral("100pt")));
        const int h = ParseLength(GetStringAttribute(height, e, QStringLiteral("100pt")));
        m_rcPlacement = StoredRect(left, top, int64_t(left) + w, int64_t(top) + h);
    } else if (m_rcPlacement.IsRectNull()) {
        // A picture stored without its placement lies in its frame, as a new one does: an empty
        // placement would draw nothing.
        m_rcPlacement = m_rect;
    }
    if (LxXmlElement e = GetChildElement(effect, style, 0); !e.IsNull()) {
        // Names map back by their value: "GLAYSCALE" is the second command, Monochrome.
        m_nEffect = CnCmd::EffectNone + GetEnumAttribute(effectName, e, kEffectNames, 0);
        m_nBrightness = GetIntAttribute(brightness, e, 50);
        m_nContrast = GetIntAttribute(contrast, e, 50);
        m_nPhotoIndex = GetIntAttribute(photoIndex, e, 4);
    }
    if (LxXmlElement e = GetChildElement(mono, style, 0); !e.IsNull()) {
        m_mono.nOperation = GetEnumAttribute(operationKind, e, operationNames, MONO_DITHER);
        m_mono.bReverse = GetIntAttribute(reverse, e, 0);
        m_mono.nDitherKind = GetEnumAttribute(ditherKind, e, ditherNames, DITHER_MESH);
        m_mono.wThreshold = uint16_t(GetIntAttribute(threshold, e, 128));
        m_mono.nGamma = GetIntAttribute(gamma, e, 100);
        m_mono.bDitherEdge = GetIntAttribute(ditherEdge, e, 0);
        m_mono.byRed = BYTE(GetIntAttribute(red, e, 11));
        m_mono.byGreen = BYTE(GetIntAttribute(green, e, 59));
        m_mono.byBlue = BYTE(GetIntAttribute(blue, e, 30));
        m_mono.byProportionReversed = BYTE(GetIntAttribute(reversed, e, 0));
        m_mono.dwReserved = 0;
    }
}

void CBitmapObj::WritePicturePart(CLayoutPackage* package, LxXmlElement style)
{
    // The picture as loaded: the JPEG file, or the bitmap or metafile before any turning.
    const QByteArray bytes = !m_originalBytes.isEmpty() ? m_originalBytes : CutToKind(m_imageData);
    QString extension;
    DetectImageDataFormat(bytes, &extension);
    if (bytes.isEmpty() || extension.isEmpty())
        return;
    SetStringAttribute(QStringLiteral("fileName"), package->WritePartFile(bytes, extension), style);
}

CBitmapObj::PartPicture CBitmapObj::DecodePicturePart(CLayoutPackage* package, const QString& name)
{
    PartPicture part;
    // What is made of the bytes is kept for the next object, not the bytes themselves.
    QByteArray bytes = package->ReadPart(name, false);
    if (bytes.isNull())
        return part;
    const int format = DetectImageDataFormat(bytes);
    // A picture no reader here takes would show as an empty frame: the layout is refused, and
    // the message names the part.
    if (format == IMAGE_FORMAT_UNKNOWN && !UnusablePictureFormat(bytes).isEmpty()) {
        LxPictureBudget::RefuseUnusable(name);
        return part;
    }
    part.stored = format == IMAGE_FORMAT_BMP || format == IMAGE_FORMAT_WMF || format == IMAGE_FORMAT_EMF;
    part.turnable = format != IMAGE_FORMAT_WMF && format != IMAGE_FORMAT_EMF;
    if (part.stored) {
        if (format == IMAGE_FORMAT_BMP) {
            // Parts are outside data: they enter as clipboard pictures do.
            // The picture as taken in and the image it is drawn through, before either is made.
            const auto layout = LxPackedDib(bytes).Check();
            const bool taken = layout && LxPictureBudget::Charge(2 * qint64(layout->width) * layout->height);
            bytes = taken ? NormalizeImportedDib(LxPackedDib(bytes)).Bytes() : QByteArray();
        } else if (!LxMetafile::CheckChain(bytes)) {
            bytes.clear();
        }
        part.picture = CutToKind(bytes);
        part.original = CutToKind(part.picture);
    } else {
        // The decode and the image it is drawn through, made once for every object that draws
        // the part.
        part.picture = CutToKind(DecodeRasterData(bytes, nullptr, 2));
        part.original = IsJpegFormat(format) ? bytes : CutToKind(part.picture);
    }
    return part;
}

void CBitmapObj::ReadPicturePart(CLayoutPackage* package, const QString& name)
{
    bool parsed = false;
    const double version = QLocale::c().toDouble(package->formatVersion, &parsed);
    const bool turnedParts = parsed && version >= kTurnedPartsVersion;
    // A part is read and decoded once a load: every object that names it shares the picture.
    PartPicture part;
    QByteArray kind;
    if (package->FindDerived(name, kKindTag, kind)) {
        package->FindDerived(name, kPictureTag, part.picture);
        package->FindDerived(name, kOriginalTag, part.original);
        part.stored = kind.contains('s');
        part.turnable = kind.contains('t');
    } else {
        part = DecodePicturePart(package, name);
        package->KeepDerived(name, kPictureTag, part.picture);
        package->KeepDerived(name, kOriginalTag, part.original);
        package->KeepDerived(name, kKindTag, QByteArray(part.stored ? "s" : "d") + (part.turnable ? "t" : ""));
    }
    if (part.picture.isEmpty())
        return;
    m_imageData = part.picture;
    m_effectCache.clear();
    m_nGreyTest = 0;
    m_originalBytes = part.original;
    if (part.stored && !turnedParts) {
        m_nAngle = 0;
        return;
    }
    const int turns = m_nAngle % 90 == 0 ? m_nAngle / 90 % 4 : 0;
    if (!part.turnable || turns == 0 || GetImageKind() != KindBitmap)
        return;
    // Objects at the same angle share the turned picture too.
    const QString tag = kTurnedTag + QString::number(turns);
    QByteArray turned;
    if (!package->FindDerived(name, tag, turned)) {
        if (LxPictureBudget::Charge(PictureArea(m_imageData))) {
            turned = RotateDib(LxPackedDib(m_imageData), turns).Bytes();
            // A turn that cannot be made leaves the picture as stored.
            if (turned.isEmpty())
                turned = m_imageData;
        }
        package->KeepDerived(name, tag, turned);
    }
    if (turned.isEmpty())
        FreeImageData();
    else
        m_imageData = turned;
}
