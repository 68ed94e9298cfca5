// A background pattern: a short text or a picture repeated in rows and columns over the label,
// the grid turned by an angle, rows staggered by an offset, with spacing between the
// repetitions. For continuous tape a seamless mode adjusts the spacing so that the pattern
// repeats exactly over the tape length. The page background owns one and draws it; the object
// never stands in an object list by itself.
#pragma once

#include "layout/LxUserPattern.h"
#include "platform/LxMetafile.h"
#include "text/FontObj.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QTransform>

#include <memory>
#include <utility>
#include <vector>

class CUserPatternPanel;

class CUserPatternObj : public CFontObj, public LxUserPattern {
    DECLARE_SERIAL(CUserPatternObj)
public:
    CUserPatternObj();
    explicit CUserPatternObj(const RECT& rect);
    ~CUserPatternObj() override;
    CUserPatternObj(const CUserPatternObj&) = delete;
    CUserPatternObj& operator=(const CUserPatternObj&) = delete;

    // The older archive carries no pattern.
    void Serialize(CArchive& ar) override;
    CLxPanel* GetPanel() const override;
    int CopyStyle(const CLxObj* source, UINT mask) override;
    int LoadStyleFromPanel(UINT flags, int mask = 0, CLxPanel* panel = nullptr) override;
    int StoreStyleToPanel(UINT flags, int value = 0, CLxPanel* panel = nullptr) override;
    LxObjPtr Clone() override;
    BOOL Offset(int dx, int dy) override;
    BOOL SetRect(const RECT& rect) override;
    void GetText(QString& text) const override;
    void SetText(const QString& text, int flag) override;
    void XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL loading) override;

    // LxUserPattern
    int GetPatternId() const override { return patternId; }
    void SetPatternId(int id) override { patternId = id; }
    BOOL GetTextFlag() const override { return isText; }
    void SetTextFlag(BOOL text) override { isText = text ? 1 : 0; }
    void CopyPatternFrom(const CLxObj* other) override;

    using CLxObj::CopyFrom;
    void CopyFrom(const CUserPatternObj& source);
    // Without a document -1; else 1 when the current sheet's printer is of the seamless
    // family, 0 otherwise.
    void UpdateSeamlessFromPrinter();
    // Takes a picture (a packed DIB, a placeable or an enhanced metafile); `original` is the
    // file as loaded, written back to the package (empty: the picture itself).
    void SetPicture(const QByteArray& picture, const QByteArray& original = QByteArray());

    // The bytes a picture block claims by its own header: the DIB file size, the placeable
    // metafile's words, the enhanced metafile's byte count; 0 for anything else and for a
    // claim past the end of the block.
    static qsizetype PictureDataSize(QByteArrayView data);
    // Whether every pixel of the picture is grey. The block is looked at where it lies, never
    // copied.
    static bool IsGreyscalePicture(const QByteArray& data);

    // Measures one text repetition (runWidth, runHeight and the glyph positions).
    void MeasureRun();
    // Changes the spacing so that the pattern repeats exactly over `tapeLength`; `turned` for a
    // sheet in portrait orientation.
    void AdjustSeamless(int tapeLength, bool turned);
    // The size of one picture tile in layout units.
    SIZE PictureTileSize() const;

    // The tile grid of the current spacing, in layout units relative to the frame's corner
    // (text: the offset of each repetition's guide line from the guide line; picture: each
    // tile's top-left corner before the turn about the frame's centre).
    struct TileGrid {
        double columnPitch = 0;
        double rowPitch = 0;
        int columns = 0;  // tiles drawn per row
        int rows = 0;
        std::vector<POINT> origins;
    };
    TileGrid TextTiles() const;
    TileGrid PictureTiles() const;
    // The guide line of the first repetition for the frame (layout units); false when the
    // frame gives none.
    bool TextGuidePoints(POINT& from, POINT& to) const;

    LxObjPtr guideLine;  // a line object reached through LxGuideShape
    int isText = 1;
    int patternId = 0;
    QString fileName;
    int angle = 0;
    int colorDepth = 70;
    int watermarkDepth = 70;
    int textColumnSpace = 20;
    int textLineSpace = 10;
    int pictureColumnSpace = 0;
    int pictureLineSpace = 0;
    int offset = 75;
    int charSpace = 0;
    int vertical = 0;
    int seamless = -1;
    int savedSeamless = -1;
    int watermark = 0;
    int seamlessImpossible = 0;
    QByteArray pictureData;
    QByteArray monoPicture;
    QByteArray originalBytes;
    int greyscale = 0;
    std::vector<int> advances;
    QString text;
    std::vector<WORD> glyphs;
    std::vector<GOFFSET> glyphOffsets;
    int glyphIndexFlag = 0;
    int runWidth = 0;
    int runHeight = 0;
    int seamlessPending = 1;
    std::vector<WORD> clusters;
    double textColumnPitch = 20;
    double textLinePitch = 10;
    double pictureColumnPitch = 0;
    double pictureLinePitch = 0;

    // Per glyph: its place along a repetition in thousandths and its cell advance.
    std::vector<int> glyphThousandths;

protected:
    bool DrawContent(LxDC* pDC, DWORD flags) override;

private:
    void InitFromPanel();
    void ShapeText();
    // CJK text in a single-byte font takes the multi-byte font; answers whether it did.
    bool CheckTextFont();
    void SyncPitches();
    void RebuildGuideLine();
    bool DrawText(LxDC& mem, LxDC* target, DWORD flags, COLORREF ink, COLORREF paper);
    bool DrawPictures(LxDC& mem, LxDC* target, DWORD flags, COLORREF ink, COLORREF paper);
    // The parts `parts` (in the picture's pixels) of the picture as drawn, one image each:
    // colour depth, monochrome copy, decoded into an image.
    std::vector<QImage> PreparedPictures(LxDC* target, DWORD flags, COLORREF ink, COLORREF paper,
                                         const std::vector<QRect>& parts);
    QImage MakePreparedPicture(LxDC* target, DWORD flags, COLORREF ink, COLORREF paper, COLORREF sheetInk,
                               COLORREF sheetPaper, bool tinted, const QRect& part);
    // The part of a picture of `size` pixels that a tile at `origin` shows of `area` (layout
    // units), with a pixel around it for the smoothing of its edges; empty when it shows none.
    static QRect ShownPicturePart(POINT origin, SIZE tile, const QRectF& area, const QSize& size);
    // The tiles of a raster picture: each tile's part of the picture, made only as far as the
    // area shows it, and the rectangle (layout units) it covers.
    struct PictureParts {
        std::vector<QImage> images;
        std::vector<std::pair<QRectF, int>> tiles;  // where, and which image
    };
    PictureParts ShownPictureParts(LxDC* target, DWORD flags, COLORREF ink, COLORREF paper, const TileGrid& grid,
                                   SIZE tile, const QTransform& place, const QRectF& shown);
    void WritePicturePart(CLayoutPackage* package, LxXmlElement detail) const;
    void ReadPicturePart(CLayoutPackage* package);
    int TapeLength(DWORD flags) const;
    bool SheetTurned() const;

public:
    struct PreparedTile;

private:
    // The image last drawn and what it was made of. The backgrounds of many pages name one
    // picture block: they are handed the same image while any of them holds it.
    std::shared_ptr<const PreparedTile> prepared;
    // What the last play of a metafile picture decoded, shared with the patterns drawing it alike.
    LxMetafile::Decodes metafileDecodes;
};
