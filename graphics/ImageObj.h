// The common base of the image-like objects (the image object and clip art). It keeps the
// original name with its alignment in text, and it is the class that first-generation layout
// records name: such an object holds its whole picture in a legacy block until the load has
// finished, and then replaces itself with an image or a clip-art object built from it.
#pragma once

#include "platform/MonoConversion.h"
#include "layout/LxObj.h"
#include "resources/CnCommandIds.h"

#include <QByteArray>
#include <QString>

#include <vector>

class CCmdUI;

class CImageObj : public CLxObj {
    DECLARE_SERIAL(CImageObj)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr int kLegacyClipArtKind = 2;

    // The picture fields of a first-generation record, as read.
    struct LegacyImage {
        DWORD reserved[2] = {0, 0};
        COLORREF transparentColor = 0xFFFFFF;
        int trimming = 0;
        int clipShape = 0;
        RECT placement;
        RECT second;
        RECT source;
        QByteArray imageData;
        int kind = 0;
        DWORD reserved2 = 0;
        QByteArray originalBytes;
        int effect = CnCmd::EffectNone;
        int brightness = 50;
        int contrast = 50;
        int photoIndex = 4;
        int transparent = 0;
        _MONO_SETTINGS mono;
    };

    CImageObj();
    explicit CImageObj(const RECT& rect);
    ~CImageObj() override;

    void Serialize(CArchive& ar) override;
    UINT GetCapabilities(UINT mask) const override;
    int CopyStyle(const CLxObj* source, UINT mask) override;
    LxObjPtr Clone() override;
    BOOL Offset(int dx, int dy) override;
    BOOL SetRectAnchored(const RECT& rect, int mode, int anchor) override;
    BOOL SetRect(const RECT& rect) override;
    int Query(int code, intptr_t param, void* out) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;

    // Takes the picture of a first-generation record; the base takes nothing and answers 0.
    virtual int TakeLegacyImageData(const LegacyImage& legacy);

    QString GetFileName() const { return m_strOriginalName; }
    // Angle, original name and the object base.
    void CopyBaseFrom(const CImageObj& other);

    // The 224 colours that image drawing selects on 8-bit screens: the 6 x 6 x 6 cube, then
    // eight system colours.
    static const std::vector<PALETTEENTRY>& SharedPalette();
    // Alignment names of the package, values 0 to 10.
    static const QString kAlignInTextNames;

    int32_t m_nAlignInText = 0;
    int32_t m_bLegacyData = 0;
    LegacyImage m_legacy;
    QString m_strOriginalName;

protected:
    // The part every image-like class writes after the object base: storing writes the version,
    // the original name and the alignment; loading reads them for schema 42 and the
    // first-generation record for schemas -1 to 2.
    void SerializeImageBase(CArchive& ar, UINT schema);
    // The attributes "originalName" and "alignInText" on the class's style element.
    void XmlImageAttributes(LxXmlElement style, BOOL loading);
    // A rectangle stored as four little-endian 32-bit edges, as the legacy image records keep it.
    static RECT ReadRect(CArchive& ar);
    // The bytes of a compressed picture block, charged to the picture budget before they are
    // expanded by the fewest pixels they can hold (four bytes a pixel); `estimate` is what was
    // charged, to be given back once the picture is charged in full. Null past the budget.
    static QByteArray ExpandCharged(const QByteArray& block, qint64& estimate);
    // Whether the object is an image object without merge field (its name is then written as
    // the file-name part only).
    virtual bool WritesShortOriginalName() const { return false; }
    bool IsRotatable() const override;
    int InvalidateMargin(CLxView* view) override;

    // The picture commands are the image object's own: disabled for every other image kind.
    void OnUpdateImageCommand(CCmdUI* pCmdUI);

private:
    void ReadLegacyImageRecord(CArchive& ar, UINT schema);
    // The picture of a stored block, made once a read for every object that stores the same;
    // MakeLegacyPicture answers whether it decoded a file.
    void ReadLegacyPicture(const QByteArray& block);
    bool MakeLegacyPicture(const QByteArray& block);
};

// Maps `rect` from the space of `from` into the space of `to`, each axis scaled linearly and
// every coordinate rounded half up; `from` without width or height gives `from` itself.
RECT MapRectBetweenRects(const RECT& rect, const RECT& from, const RECT& to);
