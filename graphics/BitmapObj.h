// The image object: a picture placed on a label. It keeps the whole picture as one file image
// in memory (a packed DIB, a placeable metafile or an enhanced metafile) and the bytes of the
// JPEG file it came from, so that documents store the compact file. It can be cropped to a
// source rectangle ("trimming") and one of eight shapes, key out a colour and carry an effect.
#pragma once

#include "graphics/ImageObj.h"
#include "graphics/PreparedImage.h"
#include "platform/LxMetafile.h"
#include "resources/CnCommandIds.h"

#include <functional>
#include <utility>
#include <vector>

class CCmdUI;
class LxRegion;

class CBitmapObj : public CImageObj {
    DECLARE_SERIAL(CBitmapObj)
    DECLARE_MESSAGE_MAP()
public:
    // Kinds of picture data, told by their first bytes.
    enum Kind : int { KindNone = -1, KindBitmap = 0, KindPlaceable = 1, KindEnhanced = 3 };
    enum ClipShape : int { Rectangle, Ellipse, Zigzagged, Scalloped, Banner, Explosion, Star, Heart };
    static constexpr int kDefaultNaturalSize = 48;

    CBitmapObj();
    explicit CBitmapObj(const RECT& rect);
    ~CBitmapObj() override;

    void Serialize(CArchive& ar) override;
    void DrawHandles(LxDC* pDC, int mode) override;
    BOOL MoveHandleTo(int handle, int x, int y, int mode) override;
    void GetTypeName(QString& name) const override;
    UINT GetCapabilities(UINT mask) const override;
    int CopyStyle(const CLxObj* source, UINT mask) override;
    LxObjPtr Clone() override;
    BOOL Offset(int dx, int dy) override;
    BOOL SetRectAnchored(const RECT& rect, int mode, int anchor) override;
    BOOL SetRect(const RECT& rect) override;
    BOOL Rotate(int angle) override;
    int Query(int code, intptr_t param, void* out) override;
    int ImportLegacy(QIODevice& file, int version, QByteArrayView header) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;
    int TakeLegacyImageData(const LegacyImage& legacy) override;
    int ImportData(const QMimeData* data, UINT format, int length) override;
    int RenderData(UINT format, QMimeData* out) override;
    int SetMergeField(LxMergeField* field, UINT mask) override;
    void ApplyMergeRecord(LxMergeLink* link, BOOL showNames) override;
    // The document's reinsertion empties the picture when the file is gone.
    BOOL InsertUserInfo() override { return InsertUserInfo(TRUE); }
    BOOL InsertUserInfo(BOOL clear);
    // The first clipboard format (14 enhanced metafile, 3 metafile, 8 DIB, 2 any picture) the
    // data offers, equal to `wanted` when that is not 0; 0 for none.
    static UINT AcceptedClipboardFormat(const QMimeData* data, UINT wanted);

    // ---- Drawing -----------------------------------------------------------------------------
    // The picture alone into `dest` (the address book draws a contact's picture with it).
    void DrawImageData(LxDC* pDC, DWORD flags, const RECT& dest);
    // 0 only without image data or when the monochrome-device path fails.
    int DrawBitmap(LxDC* pDC, DWORD flags, const RECT& dest, const RECT& source);
    // The packed DIB that a draw on this context shows: the monochrome cache (its two colours
    // set from the context) or the colour DIB (effect cache, else the image data).
    QByteArray GetDrawDib(LxDC* pDC, DWORD flags);
    BOOL DrawMonochromeDevice(LxDC* pDC, const RECT& dest);
    // The part `source` of the DIB drawn into `dest` through the prepared image the target needs.
    void DrawPrepared(LxDC* pDC, DWORD flags, const RECT& dest, const QRect& source, const QByteArray& dib,
                      const CPreparedImage::Options& options);
    void DrawBitmapInBands(LxDC* pDC, DWORD flags, const RECT& dest);
    void DrawMetafile(LxDC* pDC, DWORD flags, const QByteArray& data, const RECT& dest);
    // The clip shape fitted into (x, y, x + width, y + height), device pixels; with `within`
    // (not empty) only its part inside that rectangle, whose rows alone are made.
    BOOL CreateClipRegion(LxRegion& region, int x, int y, int width, int height, const QRect& within = QRect()) const;
    void DrawFieldName(LxDC* pDC, const RECT& rect, const QString& text);
    void DrawFrameLine(LxDC* pDC, DWORD flags, const RECT& rect);
    // Band rows used by the banded fallback, as [first, last) pairs counted from the top
    // (tests and the fallback share it).
    static std::vector<std::pair<int, int>> BandRows(int height);
    // Makes DrawBitmap refuse whole draws so that the banded fallback runs (tests).
    static void SetForceBandedDraw(bool force);
    // Bands handed to DrawBitmap by the last banded draw, rows from the top (tests).
    static const std::vector<std::pair<int, int>>& LastBands();

    // ---- Effects -------------------------------------------------------------------------------
    void OnUpdateBrightnessContrast(CCmdUI* pCmdUI);
    void OnUpdateEffect(CCmdUI* pCmdUI);
    // Answers 1 when the value moved.
    int OnBrightnessContrast(UINT id);
    // 1 when the object changed (or a 1-bit picture ignored the command), 0 when nothing could
    // be done or the photo dialog was cancelled.
    int ApplyEffect(UINT id);
    // 0 only for bitmap data whose placeholder query answers 0.
    BOOL IsTrimmingDisabled();
    void EnsureEffectCache();
    // The effect is made when the picture is first drawn: the pixels it will work on, and its
    // own drawn image, are charged to the picture budget where the picture and its effect are
    // read or merged, so that a layout can be refused before any of it is made. Past the budget
    // the picture is dropped.
    void ChargeEffectWork();
    // The effect processing of a packed DIB; bitmap data only, other data comes back as it is.
    QByteArray ApplyEffectToDib(QByteArray dib);
    // The preset applied to the region (inflated by one pixel) of the DIB; the rest of the
    // picture is button face. Null when it cannot be made.
    static QByteArray PhotoEnhanceRegion(const QByteArray& dib, const RECT& region, int preset);
    // The part of the picture that effects and the photo dialog work on.
    RECT EffectRegion() const;
    // The photo dialog, replaceable by tests: answers the chosen preset or -1 for Cancel.
    using PhotoChooser = std::function<int(CBitmapObj*)>;
    static void SetPhotoChooser(PhotoChooser chooser);

    // ---- Picture data ------------------------------------------------------------------------
    // Asks for a file when `path` is null. Shows 6030 and answers 0 when the file cannot be
    // read or decoded, leaving the picture and its name as they were.
    int LoadFromFile(const QString* path);
    // The quiet load of the return-address picture (no progress, same message on failure).
    int LoadFromPath(const QString& path);
    // A picture from a bitmap (paste, camera, address book, a page picture) put into the given
    // frame; `dimension`, the bitmap's size in 0.1 mm, gives the picture its resolution.
    int SetFromBitmapHandle(const QImage& bitmap, POINT topLeft, POINT bottomRight, LxSize dimension = {});
    // Refreshes the original bytes after the image data changed: the JPEG file just loaded
    // when `jpegBytes` holds one, else a copy of the image data. Answers 0 when the natural size
    // has a zero side.
    int UpdateOriginalData(BOOL fit, const QByteArray& jpegBytes = QByteArray());
    void FitFrameToImage();
    void FreeImageData();
    // Replaces the image data (only usable data is kept) and drops the effect cache.
    void SetImageData(QByteArray data);

    // Kind and size by kind of a block (the object's own data when null). A size that the
    // block cannot hold makes the data unusable: kind -1, size 0.
    static int GetImageKind(const QByteArray& data);
    static qint64 GetDataSize(const QByteArray& data);
    // The pixels of a bitmap block whose rows check (0 for other data): what the picture
    // budget counts.
    static qint64 PictureArea(const QByteArray& data);
    int GetImageKind() const { return GetImageKind(m_imageData); }
    qint64 GetDataSize() const { return GetDataSize(m_imageData); }
    LxSize GetImageSize() const;
    LxSize GetImageResolution() const;
    int GetPrinterResolution() const;

    // ---- Copying and geometry ------------------------------------------------------------------
    void CopyFrom(const CBitmapObj& other);
    // The one place where the frame changes; mode 2 is a trimming drag.
    void SetFrame(POINT topLeft, POINT bottomRight, int mode);
    void RotateGeometry(int newAngle, const RECT& imageBefore);
    // The picture bytes that documents store: the JPEG file when there is one, else the image
    // data by its size.
    QByteArray PictureBytesToStore() const;

    // The screen resolution that "ImageSize" 0 doubles; tests set it, zero asks the screen.
    static void SetScreenResolution(LxSize dpi);

    // Effect names of the package in command order (the names do not follow the meanings).
    static const QString kEffectNames;
    static const QString kClipShapeNames;

    RECT m_rcSaved;
    QByteArray m_imageData;
    QByteArray m_effectCache;
    QByteArray m_monoCache;
    QByteArray m_originalBytes;
    RECT m_rcPlacement;
    RECT m_rcSource;
    int32_t m_nEffect = CnCmd::EffectNone;
    int32_t m_nBrightness = 50;
    int32_t m_nContrast = 50;
    int32_t m_nPhotoIndex = 4;
    int32_t m_bTrimming = 0;
    int32_t m_nClipShape = Rectangle;
    int32_t m_bTransparent = 0;
    COLORREF m_clrTransparent = 0xFFFFFF;
    _MONO_SETTINGS m_mono;
    int32_t m_bFirstMerge = 1;
    int32_t m_nGreyTest = 0;
    // The drawn form of the colour or monochrome DIB, or of a tinted metafile, kept between draws.
    CPreparedImage m_prepared;
    // The small play of a metafile its grey test looks at, held so that the objects showing the
    // same picture play and look at it once.
    CPreparedImage m_thumbnail;
    // What the last play of a metafile picture decoded, shared with the objects drawing it alike.
    LxMetafile::Decodes m_metafileDecodes;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;
    bool WritesShortOriginalName() const override { return m_pMergeField == nullptr; }

private:
    RECT ImageRect() const;
    // The frame size of the natural size in layout units; false when a resolution is 0.
    bool NaturalFrameSize(LxSize& size) const;
    // Shared by both file loads: decodes, keeps the data and answers the JPEG bytes read.
    bool LoadPicture(const QString& path, bool show, QByteArray& jpegBytes);
    // The picture of a stored block, made once a read for every object that stores the same.
    void ReadPictureBlock(const QByteArray& block);
    void MakePictureOfBlock(const QByteArray& block);
    void WritePicturePart(CLayoutPackage* package, LxXmlElement style);
    // A part as a load keeps it for every object that names it: the picture, the bytes kept as
    // the original, whether it was stored as it is drawn (a bitmap or metafile) or decoded, and
    // whether it can be turned (not a metafile).
    struct PartPicture {
        QByteArray picture;
        QByteArray original;
        bool stored = false;
        bool turnable = false;
    };
    static PartPicture DecodePicturePart(CLayoutPackage* package, const QString& name);
    void ReadPicturePart(CLayoutPackage* package, const QString& name);
    void TurnImageData();
    void XmlStyleChildren(CLayoutPackage* package, LxXmlElement style, BOOL loading);
    // Reads or sets the grey test of the picture; true when the tint applies to this draw.
    bool UsesGreyTint(LxDC* pDC, DWORD flags, const QByteArray& dib);
    bool SheetColours(COLORREF& fore, COLORREF& back) const;
    // Saves the context and narrows its clip to the clip shape over `dest`; answers the saved
    // state to restore, 0 when no region could be made.
    int SelectTrimmingClip(LxDC* pDC, const RECT& dest) const;
    void DrawPlaceholderClipped(LxDC* pDC);
    bool CanApplyEffects();
    void RecordChange();
    // Replaces the picture with a merged or pasted one and fits it (the merge's steps).
    bool TakeMergedPicture(QByteArray data);
};
