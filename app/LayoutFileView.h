// The thumbnails of the layout files of one folder, two by two per page: each cell a small
// rendering of the layout with the file's name under it. The layout style dialog holds one in
// place of its style list; the style lookup shares its table of file patterns.
#pragma once

#include "platform/framework/MultiCell.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CLxDoc;
class CLxObj;
class LxDC;

// The file patterns of a kind mask: ".lbx", ".lbl" and ".mbl" carry kind bits 1 and 2,
// ".lbp" kind bit 4. In the order the list visits them: from the last to the first.
QStringList LayoutFilePatterns(int kindMask);
// The files (not folders) of the folder that match the patterns of the mask; 0 for an empty
// folder path.
int CountLayoutFiles(const QString& folder, int kindMask);

class CLayoutFileView : public CMultiCell {
    DECLARE_DYNAMIC(CLayoutFileView)
public:
    // The layout style dialog's mask: layouts, not layout parts.
    static constexpr int kStyleMask = 2;

    // What is known of a cell's thumbnail.
    enum class ThumbState { NotRendered, Failed, Rendered };
    struct Thumbnail {
        ThumbState state = ThumbState::NotRendered;
        QImage image;
    };

    CLayoutFileView();
    ~CLayoutFileView() override;

    // Lists the folder's files (null: the folder shown now) sorted by name ignoring case and
    // makes `name` (ignoring case; the first item without a match) current. The folder shown
    // now changes nothing. Answers the number of items.
    int FillFromFolder(const QString* folder, const QString* name);
    // Forgets every thumbnail.
    void ClearThumbnails();
    // Draws one cell: its cached thumbnail, rendered first when it has none of the cell's
    // size and has not failed before, then the selection look.
    BOOL OnDrawItem(DRAWITEMSTRUCT* dis);
    // The cell's thumbnail: the layout drawn into a cell-sized image with its name under it;
    // a null image when the layout cannot be drawn.
    virtual QImage RenderThumbnail(DRAWITEMSTRUCT* dis);

    // The item's text (the file name), empty past the items.
    QString GetItemText(int index) const;
    ThumbState GetThumbState(int index) const;
    const QString& GetFolder() const { return folder; }

    // Draws the layout file into the cell of the context; `kind` 2 shows field names in
    // place of the contents. FALSE when the file cannot be opened or drawn.
    static BOOL RenderLayoutFile(const QString& path, LxDC* dc, const RECT& cell, int kind);
    // Maps one inch of layout units so that the paper fits the cell, centred, leaving a
    // caption band at the bottom when the paper is relatively taller than the cell.
    static void SetupThumbnailMapping(LxDC* dc, const RECT& paper, const RECT& cell);
    // Turns the current page into a picture of its fields.
    static void ShowFieldNames(CLxDoc* doc);
    // The object's merge field name, else its preset or own name, else its type name.
    static QString GetFieldCaption(CLxObj* obj);

    // The document thumbnails open layouts into: the address-book layout document once the
    // application installs its maker; a plain layout document until then.
    using DocumentMaker = std::function<std::unique_ptr<CLxDoc>()>;
    static DocumentMaker SetDocumentMaker(DocumentMaker maker);

    int kindMask = kStyleMask;
    QString folder;
    std::vector<Thumbnail> thumbnails;

protected:
    BOOL OnReflectedDrawItem(DRAWITEMSTRUCT* dis) override { return OnDrawItem(dis); }
};
