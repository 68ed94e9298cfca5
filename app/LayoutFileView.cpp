/*
 * Lists a folder's layout files as cells and draws their thumbnails on demand. FillFromFolder
 * stores and sorts the names and resets the thumbnails, which share their index with the item
 * texts. No layout is opened until OnDrawItem meets a cell that is NotRendered; it then calls
 * RenderThumbnail, which has RenderLayoutFile open and draw the layout in memory and adds the
 * caption. The outcome is cached as Rendered or Failed, so later paints just copy the image or
 * fill the cell.
 */
#include "app/LayoutFileView.h"

#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/LxObjCodes.h"
#include "platform/LxDC.h"
#include "platform/LxSysColor.h"
#include "platform/PathHelpers.h"
#include "platform/framework/WaitCursor.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

IMPLEMENT_DYNAMIC(CLayoutFileView, CMultiCell)

namespace {

constexpr int kColumns = 2, kRows = 2;
// The band left for the caption under a relatively tall layout.
constexpr int kCaptionBand = 24;
// What a thumbnail leaves out of each object's drawing: the profile's decorations, link
// badges and merge-field marks.
constexpr DWORD kThumbnailDropMask = 0x200000 | LxDraw::LinkBadge | LxDraw::MergeMark;
// Open flag: the linked database is not searched for.
constexpr UINT kOpenWithoutDatabase = 4;

struct Pattern {
    const char* suffix;
    int kinds;
};
const Pattern kPatterns[] = {{"*.lbx", 3}, {"*.lbl", 3}, {"*.mbl", 3}, {"*.lbp", 4}};

CLayoutFileView::DocumentMaker& Maker()
{
    static CLayoutFileView::DocumentMaker maker;
    return maker;
}

QColor ToColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The files of the folder for the mask, pattern by pattern from the last to the first.
QStringList ListLayoutFiles(const QString& folder, int kindMask)
{
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    QStringList names;
    for (const QString& pattern : LayoutFilePatterns(kindMask))
        names += dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    return names;
}

}  // namespace

QStringList LayoutFilePatterns(int kindMask)
{
    QStringList patterns;
    for (auto it = std::rbegin(kPatterns); it != std::rend(kPatterns); ++it) {
        // One shared bit is enough: mask 2 meets 3 and gives *.mbl, *.lbl, *.lbx in that order,
        // while mask 4 gives *.lbp alone.
        if (it->kinds & kindMask)
            patterns << QString::fromLatin1(it->suffix);
    }
    return patterns;
}

int CountLayoutFiles(const QString& folder, int kindMask)
{
    return int(ListLayoutFiles(folder, kindMask).size());
}

CLayoutFileView::CLayoutFileView()
{
    // An empty list has no current item.
    SetCurSel(-1);
}

CLayoutFileView::~CLayoutFileView() = default;

CLayoutFileView::DocumentMaker CLayoutFileView::SetDocumentMaker(DocumentMaker maker)
{
    // The previous maker goes back to the caller, who can reinstall it later; an empty one makes
    // RenderLayoutFile use a plain CLxDoc.
    return std::exchange(Maker(), std::move(maker));
}

int CLayoutFileView::FillFromFolder(const QString* newFolder, const QString* name)
{
    // The folder is compared by its path text and a match returns before the disk is read, so the
    // list, the thumbnails and the current item stay as they are.
    if (!newFolder || *newFolder == folder)
        return m_nCount;
    ClearThumbnails();
    const QStringList files = ListLayoutFiles(*newFolder, kindMask);
    const int n = int(files.size());
    m_rcCell = RECT();
    SetItemCount(n, kColumns, kRows, TRUE);
    folder = *newFolder;
    if (n > 0) {
        for (int i = 0; i < n; ++i)
            AddItemText(i, files.at(i));
        // The items are QString pointers kept as integers, so sorting moves pointers and not
        // texts. It has to come before an item is looked up or selected, because thumbnails and
        // selection go by index.
        std::stable_sort(m_arrItemData.begin(), m_arrItemData.end(), [](uintptr_t a, uintptr_t b) {
            return CompareItemText(reinterpret_cast<const QString*>(a), reinterpret_cast<const QString*>(b)) < 0;
        });
        thumbnails.assign(size_t(n), Thumbnail());
        if (name)
            FindItemText(*name);
        else
            SetCurSel(0);
    } else {
        SetCurSel(-1);
    }
    update();
    return n;
}

void CLayoutFileView::ClearThumbnails()
{
    thumbnails.clear();
}

QString CLayoutFileView::GetItemText(int index) const
{
    if (index < 0 || size_t(index) >= m_arrItemData.size())
        return QString();
    const auto* text = reinterpret_cast<const QString*>(m_arrItemData[size_t(index)]);
    return text ? *text : QString();
}

CLayoutFileView::ThumbState CLayoutFileView::GetThumbState(int index) const
{
    return index >= 0 && size_t(index) < thumbnails.size() ? thumbnails[size_t(index)].state : ThumbState::NotRendered;
}

BOOL CLayoutFileView::OnDrawItem(DRAWITEMSTRUCT* dis)
{
    if (!dis || !dis->hDC)
        return FALSE;
    LxDC& dc = *dis->hDC;
    const RECT& cell = dis->rcItem;
    const size_t index = dis->itemID;
    const QImage* shown = nullptr;
    if (index < thumbnails.size()) {
        Thumbnail& thumb = thumbnails[index];
        const QSize size(cell.Width(), cell.Height());
        // A resized cell drops its image and is rendered anew in this same call. A Failed entry is
        // not compared and stays Failed at the new size.
        if (thumb.state == ThumbState::Rendered && thumb.image.size() != size)
            thumb = Thumbnail();
        if (thumb.state == ThumbState::NotRendered) {
            // RenderThumbnail is virtual and gets the cell's own context through dis, so the
            // context's state is saved around the call.
            const int saved = dc.SaveDC();
            QImage image = RenderThumbnail(dis);
            dc.RestoreDC(saved);
            // A layout that cannot be drawn is not tried again while the folder stays.
            thumb.state = image.isNull() ? ThumbState::Failed : ThumbState::Rendered;
            thumb.image = std::move(image);
        }
        if (thumb.state == ThumbState::Rendered)
            shown = &thumb.image;
    }
    if (shown)
        dc.BitBlt(cell.left, cell.top, cell.Width(), cell.Height(), *shown, 0, 0, SRCCOPY);
    else
        dc.FillSolidRect(cell, GetSysColor(COLOR_BTNFACE));
    DrawCellSelection(dis);
    return TRUE;
}

QImage CLayoutFileView::RenderThumbnail(DRAWITEMSTRUCT* dis)
{
    CWaitCursor wait;
    const QString path = MakePath(folder, GetItemText(int(dis->itemID)));
    const RECT& item = dis->rcItem;
    if (path.isEmpty() || item.Width() <= 0 || item.Height() <= 0)
        return QImage();
    QImage image(item.Width(), item.Height(), QImage::Format_RGB32);
    image.fill(ToColor(GetSysColor(COLOR_APPWORKSPACE)));
    const RECT cell(0, 0, item.Width(), item.Height());
    BOOL drawn = FALSE;
    {
        // The inner block ends this context before the caption's QPainter opens on the same image,
        // since a Qt paint device takes one active painter at a time.
        LxDC memory = LxDC::ForImage(image, 96, 96);
        drawn = RenderLayoutFile(path, &memory, cell, kindMask);
    }
    if (!drawn)
        return QImage();
    QPainter painter(&image);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    painter.setFont(font);
    painter.setPen(ToColor(GetSysColor(COLOR_HIGHLIGHTTEXT)));
    const QRect caption = QRect(0, 0, item.Width(), item.Height()).adjusted(2, 3, -2, -3);
    const QString text = QFontMetrics(font).elidedText(GetFileBaseName(path), Qt::ElideRight, caption.width());
    painter.drawText(caption, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, text);
    return image;
}

BOOL CLayoutFileView::RenderLayoutFile(const QString& path, LxDC* dc, const RECT& cell, int kind)
{
    if (!dc)
        return FALSE;
    std::unique_ptr<CLxDoc> doc = Maker() ? Maker()() : std::make_unique<CLxDoc>();
    if (!doc)
        return FALSE;
    doc->m_bPreview = TRUE;
    try {
        if (!doc->OpenLayoutFile(path, kOpenWithoutDatabase))
            return FALSE;
        if (kind == kStyleMask)
            ShowFieldNames(doc.get());
        // The field names must already be in place here, because the fonts, the sheet rectangles
        // and the drawing below all work on the document as it now stands.
        doc->UpdateFontObjects();
        const int saved = dc->SaveDC();
        RECT paper, label;
        doc->GetSheetRects(&paper, &label, TRUE);
        SetupThumbnailMapping(dc, paper, cell);
        doc->DrawLayout(dc, &label, LxDraw::DottedFrame, kThumbnailDropMask);
        dc->RestoreDC(saved);
    } catch (const std::exception&) {
        // An exception while opening or drawing counts like a file that does not open: the cell
        // ends up Failed instead of the error leaving the paint handler.
        return FALSE;
    }
    return TRUE;
}

void CLayoutFileView::SetupThumbnailMapping(LxDC* dc, const RECT& paper, const RECT& cell)
{
    int w = cell.Width(), h = cell.Height(), top = 0;
    const qint64 pw = std::max(1, paper.Width()), ph = std::max(1, paper.Height());
    if (w > 32 && h > 32) {
        w -= 2;
        h -= 2;
        // The products compare proportions without dividing. A 720 x 1440 paper in a 150 x 200
        // cell starts from 148 x 198, and 720 * 174 is less than 1440 * 148, so h becomes 174 and
        // top 12. The scale is then min(148, 87) = 87, the drawing 87 x 174 pixels and its origin
        // (30, 12).
        if (pw * (h - kCaptionBand) < ph * w) {
            h -= std::min(kCaptionBand, h - 1);
            top = kCaptionBand / 2;
        }
    }
    // The number of pixels that 720 layout units cover, from the tighter direction so that both
    // fit. It is at least 1, since a zero extent would leave no usable mapping; 64 bits keep the
    // products from overflowing.
    const qint64 s = std::max<qint64>(1, std::min(qint64(w) * 720 / pw, qint64(h) * 720 / ph));
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(720, 720);
    dc->SetViewportExt(int(s), int(s));
    dc->SetWindowOrg(paper.left, paper.top);
    const int dw = int(pw * s / 720), dh = int(ph * s / 720);
    dc->SetViewportOrg(std::max(0, (w - dw) / 2), std::max(0, (h - dh) / 2) + top);
}

void CLayoutFileView::ShowFieldNames(CLxDoc* doc)
{
    if (!doc || !doc->GetCurrentPage())
        return;
    // A copy of the pointers, because RemoveObject changes the page's list during the walk.
    const std::vector<CLxObj*> objects(doc->GetCurrentPageObjList()->begin(), doc->GetCurrentPageObjList()->end());
    for (CLxObj* obj : objects) {
        // Embedded items of other programs have no fields to show.
        if (std::string_view(obj->GetRuntimeClass()->m_lpszClassName) == "CLxOleObj") {
            doc->RemoveObject(obj, TRUE);
            continue;
        }
        // Objects with either lock bit keep their own contents in the picture.
        if (obj->m_nLock & (LxLock::User | LxLock::Created))
            continue;
        if (obj->QueryContentKind() == LxContentKind::Image)
            obj->ImportData(nullptr, 0, 0);
        else if (obj->QueryInt(LxQuery::AutoContentReplaceable))
            obj->SetText(GetFieldCaption(obj), 0);
    }
}

QString CLayoutFileView::GetFieldCaption(CLxObj* obj)
{
    if (!obj)
        return QString();
    QString caption = obj->GetTemplateMergeName().replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    if (caption.isEmpty())
        caption = obj->GetObjectName();
    if (caption.isEmpty())
        caption = obj->GetTypeNameText();
    return caption;
}
