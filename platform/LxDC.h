// A device context with the graphics semantics that layouts were designed against: integer
// mapping modes with the platform's rounding, a save/restore stack, pens, brushes, text and
// background colours, raster operations, clip regions, paths and bitmap transfers. Every call
// works out device pixels itself and issues device-space QPainter calls, so that the screen,
// print bands, printers, PDF files and tests all get the same picture.
//
// Targets: an image (the screen's back buffer, print bands, thumbnails, PNG tests) and a
// vector device (QPdfWriter, QPrinter). Raster operations other than copying and inverting run
// only on images; their fixed two-pass uses are offered as one call (DrawMasked, BlitMasked)
// that gives the same result on every target.
#pragma once

#include "platform/LxBrush.h"
#include "platform/LxPen.h"
#include "platform/LxRegion.h"
#include "platform/LxTypes.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QGlyphRun;
class QPagedPaintDevice;

class LxDC {
public:
    // A context that draws into the image; the image must outlive the context and be a 32-bit
    // format (RGB32, ARGB32 or ARGB32_Premultiplied). The resolutions are the device's as the
    // drawing code sees them, independent of the image's own.
    static LxDC ForImage(QImage& image, int dpiX, int dpiY);
    // A context that draws into a printer or PDF writer whose device pixels are dpiX x dpiY per
    // inch; the device must outlive the context. The context is marked as printing. As a
    // printer's own context does, it starts at the printable corner: `origin` is where that
    // corner lies on the page, in device pixels, and the device's size (HORZRES, VERTRES)
    // runs from there to the page's far edges.
    static LxDC ForPrinter(QPagedPaintDevice& device, int dpiX, int dpiY, QPoint origin = QPoint());
    ~LxDC();
    LxDC(const LxDC&) = delete;
    LxDC& operator=(const LxDC&) = delete;

    // The device.
    bool IsValid() const;
    // Printer targets: ends the page and starts the next one; the drawing state is kept.
    bool NewPage();
    bool IsImage() const { return m_image != nullptr; }
    bool IsPrinting() const { return m_printing; }
    void SetPrinting(bool printing) { m_printing = printing; }
    bool IsPreview() const { return m_preview; }
    void SetPreview(bool preview) { m_preview = preview; }
    // HORZRES, VERTRES (device pixels), LOGPIXELSX, LOGPIXELSY, BITSPIXEL, PLANES; 0 for others.
    int GetDeviceCaps(int index) const;
    // Whether mask, merge and exclusive-or operations run as real raster operations (image
    // targets). Turning it off makes an image render as a vector target does.
    bool UsesRasterOps() const { return m_image && m_rasterOpsAllowed; }
    void SetRasterOpsAllowed(bool allowed) { m_rasterOpsAllowed = allowed; }
    const QImage* Image() const { return m_image; }

    // The state stack. SaveDC answers the new depth (0 on failure); RestoreDC takes a depth
    // or, when negative, a count relative to the top.
    int SaveDC();
    bool RestoreDC(int savedDC);

    // Mapping. Only MM_TEXT and MM_ANISOTROPIC are supported; other modes are refused (0).
    int SetMapMode(int mode);
    int GetMapMode() const { return m_s.mapMode; }
    LxSize SetWindowExt(int cx, int cy);
    LxSize SetViewportExt(int cx, int cy);
    LxSize GetWindowExt() const { return m_s.windowExt; }
    LxSize GetViewportExt() const { return m_s.viewportExt; }
    LxPoint SetWindowOrg(int x, int y);
    LxPoint SetViewportOrg(int x, int y);
    LxPoint OffsetWindowOrg(int dx, int dy);
    LxPoint OffsetViewportOrg(int dx, int dy);
    LxPoint GetWindowOrg() const { return m_s.windowOrg; }
    LxPoint GetViewportOrg() const { return m_s.viewportOrg; }
    // Conversions round half away from zero, point by point.
    void LPtoDP(LxPoint* points, int count) const;
    void LPtoDP(LxRect& rect) const;
    LxPoint LPtoDP(const LxPoint& point) const;
    void DPtoLP(LxPoint* points, int count) const;
    void DPtoLP(LxRect& rect) const;
    LxPoint DPtoLP(const LxPoint& point) const;
    // A logical length along x or y as device pixels (magnitude) and back.
    int LPtoDPX(int length) const;
    int LPtoDPY(int length) const;
    int DPtoLPX(int length) const;
    int DPtoLPY(int length) const;

    // Drawing objects and attributes. Select calls answer the previous object.
    LxPen SelectPen(const LxPen& pen);
    const LxPen& GetPen() const { return m_s.pen; }
    // The width in device pixels that the current pen draws with (0 for the null pen).
    int GetPenDeviceWidth() const;
    LxBrush SelectBrush(const LxBrush& brush);
    const LxBrush& GetBrush() const { return m_s.brush; }
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_s.textColor; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_s.bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_s.bkMode; }
    int SetROP2(int rop);
    int GetROP2() const { return m_s.rop2; }
    // The brush origin in device pixels.
    LxPoint SetBrushOrg(int x, int y);
    LxPoint GetBrushOrg() const { return m_s.brushOrg; }
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const { return m_s.polyFillMode; }
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return m_s.stretchMode; }

    // Clipping. Regions are in device pixels; rectangles here are logical. Calls answer the
    // kind of the new clip region (RGN_ERROR on a bad argument).
    int SelectClipRgn(const LxRegion* region);
    int SelectClipRgn(const LxRegion* region, int mode);
    int IntersectClipRect(const LxRect& rect);
    int ExcludeClipRect(const LxRect& rect);
    // The logical bounding box of what can be drawn (clip region and device).
    int GetClipBox(LxRect& rect) const;
    bool GetClipRgn(LxRegion& region) const;
    bool PtVisible(int x, int y) const;
    bool RectVisible(const LxRect& rect) const;

    // Lines and shapes in logical units. Lines leave out their last pixel; a rectangle's pen
    // of one pixel runs on its edge pixels and the right and bottom edges are exclusive;
    // without a pen the filled area is one pixel smaller to the right and bottom.
    LxPoint MoveTo(int x, int y);
    LxPoint GetCurrentPosition() const { return m_s.position; }
    bool LineTo(int x, int y);
    bool Polyline(const LxPoint* points, int count);
    bool PolylineTo(const LxPoint* points, int count);
    // 3n + 1 points: a start point and three points per curve.
    bool PolyBezier(const LxPoint* points, int count);
    // 3n points continuing from the current position.
    bool PolyBezierTo(const LxPoint* points, int count);
    bool Polygon(const LxPoint* points, int count);
    bool PolyPolygon(const LxPoint* points, const int* counts, int polygonCount);
    bool Rectangle(const LxRect& rect);
    bool Ellipse(const LxRect& rect);
    bool RoundRect(const LxRect& rect, int ellipseWidth, int ellipseHeight);
    // Fills with a brush regardless of the drawing mode.
    void FillRect(const LxRect& rect, const LxBrush& brush);
    // Fills with one colour; like the framework's, it leaves that colour as background colour.
    void FillSolidRect(const LxRect& rect, COLORREF color);
    // A border one logical unit wide (at least one pixel) in the brush.
    void FrameRect(const LxRect& rect, const LxBrush& brush);
    // PATCOPY, PATINVERT, DSTINVERT, BLACKNESS or WHITENESS over a logical rectangle.
    bool PatBlt(int x, int y, int width, int height, DWORD rop);
    // PatBlt of each rectangle with one resolution of the brush and clip: the pixels of as many
    // PatBlt calls, where a symbol of thousands of modules would otherwise pay for each. A
    // vector device gets a solid brush's rectangles as one path, filled once.
    bool PatBltRects(const std::vector<LxRect>& rects, DWORD rop);
    bool FillRgn(const LxRegion& region, const LxBrush& brush);
    // The region in the current brush and drawing mode.
    bool PaintRgn(const LxRegion& region);

    // Paths. Between BeginPath and EndPath the line and shape calls add figures in device
    // pixels instead of drawing; the path is used up by the calls that draw or clip with it.
    bool BeginPath();
    bool EndPath();
    bool AbortPath();
    bool CloseFigure();
    bool StrokePath();
    bool FillPath();
    bool StrokeAndFillPath();
    bool SelectClipPath(int mode);
    LxRegion PathToRegion();

    // Bitmap transfers to a logical rectangle. Sources are read in their own pixels; parts
    // outside the source read as 0 (black, or 0 bits). A 1-bit source takes the text colour for
    // 0 bits and the background colour for 1 bits; colour sources are opaque. Supported
    // operations: SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, SRCERASE, NOTSRCCOPY, NOTSRCERASE,
    // MERGEPAINT, and the pattern-only and destination-only operations of PatBlt. Opposite
    // signs of the source and destination sizes mirror the picture. Shrinking averages in the
    // HALFTONE stretch mode and drops pixels otherwise; enlarging repeats pixels.
    bool BitBlt(int x, int y, int width, int height, const QImage& source, int sx, int sy, DWORD rop);
    bool BitBlt(int x, int y, int width, int height, const LxDC& source, int sx, int sy, DWORD rop);
    bool StretchBlt(int x, int y, int width, int height, const QImage& source, int sx, int sy, int sw, int sh,
                    DWORD rop);
    bool StretchBlt(int x, int y, int width, int height, const LxDC& source, int sx, int sy, int sw, int sh,
                    DWORD rop);
    // A copy in which pixels of the transparent colour leave the destination unchanged.
    bool TransparentBlt(int x, int y, int width, int height, const QImage& source, int sx, int sy, int sw, int sh,
                        COLORREF transparent);
    // The two-pass masked drawing of layout objects as one call. `draw` draws a shape with the
    // current pen and brush. On images with raster operations it runs with text colour black,
    // background white and firstPassRop (R2_MASKPEN or R2_MERGENOTPEN), then, with secondPass,
    // with the previous text colour, background black and R2_MERGEPEN; colours and drawing
    // mode are restored. Elsewhere it draws once with the net effect of the pair: pen, brush
    // and hatch lines in their colours, 0 bits of 1-bit patterns in the text colour, and
    // hatch backgrounds, styled-pen gaps and 1 bits left unchanged. A first pass alone is drawn
    // as it looks on white paper.
    void DrawMasked(int firstPassRop, bool secondPass, const std::function<void()>& draw);
    // The same for a bitmap: a copy with SRCAND, then with SRCPAINT; the net effect paints the
    // 0 bits of a 1-bit source in the text colour and leaves its 1 bits unchanged.
    void BlitMasked(int x, int y, int width, int height, const QImage& source, int sx, int sy, bool secondPass);

    // Imaging with alpha and smoothing, in logical units mapped without integer rounding; a
    // destination that runs against the device's axes mirrors the picture.
    void DrawImage(const LxRect& dest, const QImage& image, const QRect& source, bool smooth);
    void FillAlpha(const QPainterPath& path, COLORREF color, int alpha, bool antialias);
    void StrokeAlpha(const QPainterPath& path, COLORREF color, int alpha, double deviceWidth, bool antialias);
    // Glyphs as text: `frame` maps the run's space to logical units. A vector device keeps
    // them as text (a PDF embeds the face); an image takes the window system's cached glyph
    // images, smoothed. The text layer decides which runs may go this way.
    void DrawGlyphRun(const QGlyphRun& run, const QTransform& frame, COLORREF color);
    // Logical units to the painted device's pixels.
    QTransform DeviceTransform() const;

    // ---- The work of one page's drawing ------------------------------------------------
    // Each drawing call counts the work it does where it does it, in steps of about 40 ns of
    // one core: the call; the vertices of its outlines and figures, the pixels its pen walks
    // and the rows its fills cross; the pixels it fills and writes of pictures; each glyph
    // drawn as text, each row of glyph pixels written straight, and each rectangle of a
    // batch (LxDCShared.h gives each its weight). Past the bound the page stops: the call
    // that would pass it and every later drawing call draw nothing, so that a page asking for
    // far more than any real layout is cut short instead of drawing for minutes. Only drawing
    // counts; the attributes, the mapping and the clip never stop.
    //
    // About 1.3 s of one core's drawing in the release build: pages past it stopped within
    // 0.6-1.9 s (20,000 calendars, 3,000 framed or dashed objects, barcodes, ellipses, wide-pen
    // polylines). The costliest real pages take a quarter of it or less: a full A4 sheet of 24
    // address labels, each with text, a Code 128, a QR Code and a photo, 2.0 million steps on
    // the screen, 0.48 and 0.87 million printed at 300 and 600 dpi, 0.94 million into a PDF; a
    // 62 mm x 1 m tape of 28 such labels 2.4, 0.52, 0.89 and 0.90 million; an A4 sheet of dense
    // 7 pt text (11,400 glyphs) 6.4 million on the screen and 0.53 million or less printed; the
    // shipped address layouts and the test fixtures 80,000 or less.
    static constexpr qint64 kMaxPageWork = qint64(1) << 25;

    // The page's drawing passed its bound and stopped.
    bool Stopped() const { return m_work->stopped; }
    // Steps counted on the page so far.
    qint64 PageWork() const { return m_work->steps; }
    // A new page: nothing counted and drawing again (NewPage does it).
    void ResetPageWork();
    // This context draws part of another's page (a print band, an object drawn off-screen
    // first): its work counts on that page and stops with it.
    void CountWorkOn(const LxDC& page) { m_work = page.m_work; }
    // The bound of the pages whose drawing starts from now on, kMaxPageWork unless set (tests
    // make it small); answers the previous one.
    static qint64 SetPageWorkBound(qint64 steps);
    // Items a caller paints itself through DevicePainter (pattern tiles), each a call, with
    // the pixels they write in all: false, and nothing is to be painted, when they would pass
    // the page's bound or the page has stopped.
    bool CountDeviceItems(qint64 items, qint64 pixels = 0);
    // Rows of a region that a caller makes itself (a pattern fill's shape) from `vertices`
    // vertices: false, and the region is not to be made, when they would pass the page's bound
    // or the page has stopped.
    bool CountRegionRows(qint64 rows, qint64 vertices);
    // The device pixels the clip and the device leave, as one rectangle: what a shape far
    // larger than the page is cut to before its rows are made or walked.
    QRect ClipBounds() const;

private:
    // What the contexts drawing one page count together.
    struct Work {
        qint64 steps = 0;
        qint64 bound = PageWorkBound();
        bool stopped = false;
        // The pictures a vector device has been given on the page (their cache keys).
        std::unordered_set<qint64> pictures;
        // Counts `steps` more: false once they would pass the bound, and ever after.
        bool Take(qint64 more)
        {
            if (!stopped && more <= bound - steps) {
                steps += more;
                return true;
            }
            stopped = true;
            return false;
        }
    };

public:
    // Rows of pixels written straight into an image in one opaque colour, clipped, as an
    // aliased fill of that colour would set them. Each row is a step of the page's work.
    // Valid while the context's clip stays.
    class SpanSink {
    public:
        void Fill(int y, int x, int length) const;

    private:
        friend class LxDC;
        Work* m_work = nullptr;
        uchar* m_bits = nullptr;
        qsizetype m_bytesPerLine = 0;
        std::vector<QRect> m_clip;
        QRect m_bounds;
        QRgb m_rgb = 0;
    };
    // False where pixels cannot be written straight (not an opaque 32-bit image painted at
    // one device pixel a unit).
    bool BeginSpans(COLORREF color, SpanSink& sink) const;

    // The painter in device pixels with the current clip, copy mode and no antialiasing, for
    // platform helpers that draw what this class has no call for.
    QPainter& DevicePainter();

    // What is drawn until EndInkBounds lies inside `logical`. While it does, the clip is set on
    // the painter only when it would cut that area otherwise: a vector device then writes no
    // clip for text that lies inside its frame, or writes the outer clip once for a page of
    // such text instead of one clip for each line.
    void BeginInkBounds(const LxRect& logical);
    void EndInkBounds() { m_inkBounds = QRect(); }

    // The result of a binary raster operation on 24-bit colours (destination, pen).
    static COLORREF ApplyRop2(int rop, COLORREF dest, COLORREF pen);

private:
    // BeginPath opens a path that the drawing calls add to; EndPath closes it for use.
    enum class PathState { None, Open, Closed };
    struct State {
        int mapMode = MM_TEXT;
        LxPoint windowOrg;
        LxPoint viewportOrg;
        LxSize windowExt{1, 1};
        LxSize viewportExt{1, 1};
        LxPen pen;
        LxBrush brush;
        COLORREF textColor = RGB(0, 0, 0);
        COLORREF bkColor = RGB(255, 255, 255);
        int bkMode = OPAQUE;
        int rop2 = R2_COPYPEN;
        int polyFillMode = ALTERNATE;
        int stretchMode = BLACKONWHITE;
        LxPoint brushOrg;
        bool hasClip = false;
        QRegion clip;
        LxPoint position;
        PathState pathState = PathState::None;
        QPainterPath path;
    };
    struct Ink;
    struct Fill;
    struct DevicePen;
    class LineWalker;
    struct PixelTarget;

    LxDC(QPaintDevice* device, QImage* image, QPagedPaintDevice* paged, int dpiX, int dpiY, QSize deviceSize,
         QPoint origin = QPoint());

    // A printer page's size from the printable corner on, in device pixels.
    static QSize PrintableSize(const QPagedPaintDevice& device, int dpiX, int dpiY, QPoint origin);
    // Mapping helpers.
    static int Scale(qint64 value, int num, int den);
    QTransform LogicalTransform() const;
    QRect DeviceRect(const LxRect& logical) const;
    // A logical path for filling, in device pixels.
    QPainterPath DeviceFillPath(const QPainterPath& logical) const;
    QRegion DeviceBounds() const;
    QRegion EffectiveClip() const;

    void ClipChanged() { m_clipDirty = true; }

    // Painting helpers in device pixels. ApplyClip also gives the painter back the device
    // transform and no pen; UpdateClip keeps a text run's until the clip changes.
    void ApplyClip();
    void UpdateClip();
    void SetPaintClip(bool hasClip, const QRegion& clip);
    void EndTextState();
    Ink ResolveInk(COLORREF color, int rop) const;
    Fill ResolveFill(const LxBrush& brush, int rop) const;
    // The fill of a pattern or destination-only raster operation of the bitmap transfers;
    // false for any other operation.
    bool ResolvePatternFill(DWORD rop, Fill& fill) const;
    DevicePen ResolvePen() const;
    // The colour with which a raster operation leaves the destination as it was, if any.
    static std::optional<QRgb> RopKeepsDestination(int rop);
    QImage MapColours(const QImage& rgb, int rop) const;
    void PaintFill(const Fill& fill, const QRect* rect, const QPainterPath* path, const QRegion* region);
    // A rectangle of a fill; on an image, in bands.
    void FillDeviceRect(const QRect& rect, const QBrush& brush);
    void PaintRects(const std::vector<QRect>& rects, const Ink& ink);
    // Whether a pen's pixels may be written straight into the image (a solid one-pixel pen
    // that covers what it meets, a clip of one rectangle); fills in where and what.
    bool DirectPixels(const DevicePen& pen, PixelTarget& target) const;
    // The area a wide pen's stroke covers; a styled pen is dashed only along what comes near
    // `visible` (device pixels; empty: everywhere).
    static QPainterPath WidePenArea(const QPainterPath& path, const DevicePen& pen, const QRect& visible = QRect());
    void StrokeDevicePath(const QPainterPath& path, const DevicePen& pen);
    void StrokeOutline(const QPainterPath& centred, bool curve, const DevicePen& pen,
                       const std::function<void(const QRegion&)>& beforePaint, const std::vector<qint64>& along = {});
    void DrawShape(const QRegion* fillArea, const QPainterPath& fillPath, const QPainterPath& strokePath, bool curve,
                   const std::vector<qint64>& along = {});
    // The one-pixel outline of the region LxRegion::RoundRect(shape, ew, eh): a closed loop of
    // neighbouring pixels in drawing order, each row's run going on from where the row before
    // ended, so that the loop is thin, has no gaps and is as symmetric as the shape. Only the
    // pieces of the loop in the rows `fromRow` to `toRow` are made, each with the number of
    // loop pixels before it, so that a style pattern runs along them as along the whole loop.
    struct OutlinePiece {
        qint64 along = 0;
        QPolygon points;
    };
    static std::vector<OutlinePiece> RoundOutline(const LxRect& shape, int ew, int eh, int fromRow, int toRow);
    void DrawDeviceImage(const QRect& dest, const QImage& image, bool smooth, QPainter::CompositionMode mode);
    // What DrawDeviceImage puts down for `image` over `dest`, and the putting down.
    QImage DevicePicture(const QRect& dest, const QImage& image, bool smooth) const;
    void PutDevicePicture(const QRect& dest, const QImage& picture, QPainter::CompositionMode mode);
    const QImage& SameAsDrawn(const QImage& image);
    QImage PrepareSource(const QImage& source, const QRect& sourceRect, int rop2, bool& skip) const;
    bool Blit(const QRect& dest, bool mirrorX, bool mirrorY, const QImage& source, const QRect& sourceRect,
              DWORD rop);
    bool DevicePoints(const LxPoint* points, int count, QPolygon& out) const;
    void AddToPath(const QPainterPath& figure);
    static qint64 PageWorkBound();
    // Counting: false once the page has stopped or when the steps would pass its bound.
    bool Charge(qint64 steps) const;
    // What a figure (device pixels, a move starting a new one) makes a drawing do: its
    // vertices, the pixels along its edges and the rows they cross, each edge counted at most
    // across the device.
    struct Figure {
        qint64 vertices = 0;
        qint64 walked = 0;
        qint64 rows = 0;
    };
    Figure MeasureFigure(const QPolygon& device) const;
    Figure MeasureFigure(const QPainterPath& device) const;
    // The steps of the current pen along a figure, and of filling one that lies in `bounds`.
    qint64 PenSteps(const Figure& figure) const;
    qint64 FillSteps(const Figure& figure, const QRect& bounds, bool antialias) const;
    // The steps of a picture written over `dest` from `sourcePixels` pixels of `source`,
    // `converted` (copied into a new picture first) or drawn as it is, `scaled` or one pixel
    // to one.
    qint64 PictureSteps(const QImage& source, qint64 sourcePixels, const QRect& dest, bool converted,
                        bool scaled) const;
    // The pixels of `device` that the clip and the device leave (image targets only).
    qint64 VisiblePixels(const QRect& device) const;

    QPainter m_painter;
    QImage* m_image = nullptr;
    QPagedPaintDevice* m_paged = nullptr;
    QTransform m_deviceToPaint;
    QSize m_deviceSize;
    QPoint m_printableOrigin;  // a printer context's corner on the page, device pixels
    int m_dpiX = 96;
    int m_dpiY = 96;
    bool m_printing = false;
    bool m_preview = false;
    bool m_rasterOpsAllowed = true;
    bool m_clipDirty = true;
    // The clip the painter holds, when this class set it last (`m_paintClipKnown`).
    bool m_paintClipKnown = true;
    bool m_paintHasClip = false;
    QRegion m_paintClip;
    // Device pixels the drawing lies in (BeginInkBounds), or empty.
    QRect m_inkBounds;
    // The painter holds the last text run's transform and pen: runs in a row share them, and
    // a vector device writes one state for them instead of one for each run.
    bool m_textState = false;
    // Masked painting without raster operations: 0 bits take this colour, gaps stay unpainted.
    bool m_masked = false;
    COLORREF m_maskColor = 0;
    State m_s;
    std::vector<State> m_saved;
    // Shared by the contexts that draw one page.
    std::shared_ptr<Work> m_work = std::make_shared<Work>();
    struct CachedTexture {
        QString key;
        QImage texture;
        qreal scale;
    };
    mutable std::vector<CachedTexture> m_textureCache;
    // A vector device's blit pictures, by all that makes them; the oldest make room.
    struct PreparedPicture {
        qint64 source;
        QRect part;
        QSize size;
        int op;
        COLORREF text, back, mask;
        bool masked, mirrorX, mirrorY, smooth;
        QImage picture;
        bool SameAs(const PreparedPicture& other) const;
    };
    std::deque<PreparedPicture> m_prepared;
    // A vector device's images drawn whole, by their pixels; the oldest make room. The images
    // found to hold the same pixels are known by their keys after that, without hashing again.
    struct DrawnImage {
        size_t hash;
        QImage image;
        std::vector<qint64> keys;
    };
    std::deque<DrawnImage> m_drawn;
    std::unordered_map<qint64, const QImage*> m_drawnKeys;
    qint64 m_drawnBytes = 0;
};
