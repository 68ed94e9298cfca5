// lxstyles: writes the layout styles the installation ships into the shared layout-style
// folder beside the program: for each installed printer description, an "Address" category
// of address layouts for every media the printer takes (die-cut labels as pages of their
// size, continuous rolls as labels as long as their text; cleaning sheets have none), in the
// folder of the printer's media kind. Without them the layout tree of a fresh installation
// would be empty and nothing could be printed.
//
//   lxstyles OUTPUT-FOLDER
//
// OUTPUT-FOLDER/<media kind>/Address <media name>/<style>.lbx is written; existing files are
// replaced.
#include "layout/DataFolders.h"
#include "layout/LayoutPage.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxObjCodes.h"
#include "platform/LxMessageBox.h"
#include "platform/LxResourceLibrary.h"
#include "platform/PathHelpers.h"
#include "printer/LXPrinter.h"
#include "printer/LxPrinterDescription.h"
#include "printer/ModelInfo.h"
#include "text/TextObj.h"

#include <QDir>
#include <QGuiApplication>
#include <QSet>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Contact fields by their index in the address-book field list.
enum Field : int {
    FirstName = 1,
    LastName = 4,
    Company = 8,
    Department = 10,
    Street = 12,
    City = 13,
    PostCode = 15,
    Country = 16
};

struct Cell {
    int target;  // LxTemplateMerge target
    int field;
};
using Line = std::vector<Cell>;

struct Style {
    const char* name;
    std::vector<Line> lines;
};

constexpr int kBook = LxTemplateMerge::AddressBook;
constexpr int kUserInfo = LxTemplateMerge::UserInfo;

const Style kStyles[] = {
    {"Name", {{{kBook, FirstName}, {kBook, LastName}}}},
    {"Name and Address",
     {{{kBook, FirstName}, {kBook, LastName}},
      {{kBook, Street}},
      {{kBook, PostCode}, {kBook, City}},
      {{kBook, Country}}}},
    {"Company",
     {{{kBook, Company}},
      {{kBook, Department}},
      {{kBook, FirstName}, {kBook, LastName}},
      {{kBook, Street}},
      {{kBook, PostCode}, {kBook, City}}}},
    // The user's own address (the return address), then the contact's.
    {"Return Address",
     {{{kUserInfo, 0}},
      {{kBook, FirstName}, {kBook, LastName}},
      {{kBook, Street}},
      {{kBook, PostCode}, {kBook, City}}}},
};

// The display name of the field.
QString TemplateFieldName(const Cell& cell)
{
    CTextObj probe;
    probe.m_nTemplateMerge = LxTemplateMerge::Make(cell.target, LxTemplateMerge::Field, cell.field);
    return probe.GetTemplateMergeName();
}

// A text object for the field, showing the field's name until a contact fills it in. Its frame
// is its band and stays so: a value longer than the band shrinks into it, a shorter one keeps
// its size.
CTextObj* MakeField(CLxDoc& doc, const Cell& cell, const RECT& rect, int pointSize10, int align)
{
    auto* text = new CTextObj(rect);
    text->m_nLock = 0;
    text->SetTextMode(2);  // fixed frame, shrink, keep aspect
    text->horizontalAlignment = align;
    // A new object takes its frame from its first layout; this one keeps the band it is given.
    text->layoutPending = 0;
    text->m_nTemplateMerge = LxTemplateMerge::Make(cell.target, LxTemplateMerge::Field, cell.field);
    text->fontInfo.SetFaceName(u"Liberation Sans");
    text->fontInfo.logFont.lfWeight = FW_NORMAL;
    text->fontInfo.SetSize(pointSize10);
    text->fontInfo.Resolve();
    text->SetDocument(&doc);
    WCHAR previous = 0xFFFF;
    for (QChar c : text->GetTemplateMergeName()) {
        text->InsertChar(c.unicode(), nullptr, previous);
        previous = c.unicode();
    }
    text->RecalcLayout(TRUE, TRUE, 0);
    return text;
}

// The style's lines spread over the label of the tape: equal bands, the fields of a line side
// by side. A continuous tape's label takes its length from its text.
bool WriteStyle(CLXPrinter& printer, const _TAPELIST& tape, const Style& style, const QString& path)
{
    CLxDoc doc;
    if (!doc.InitNewDocument(FALSE))
        return false;
    CLayoutPage* page = doc.GetCurrentPage();
    page->sheet.printer = &printer;
    page->sheet.media = printer.GetModelInfo()->defaultMediaKind;
    page->sheet.SyncWithPrinter(0);
    page->sheet.SyncWithPrinter(page->sheet.SetAttribute(LxSheetAttr::Media, tape.id, TRUE, nullptr));
    RECT paper, label;
    doc.GetSheetRects(&paper, &label, FALSE);
    const bool continuous = !(tape.flags & LxTape::DieCutKinds);
    if (continuous) {
        // The block is laid out on a label half as long as the tape is wide (at least an inch),
        // from which the automatic length keeps what the text takes.
        const int across = std::min(paper.Width(), paper.Height());
        page->sheet.SetAttribute(LxSheetAttr::AutoLength, FALSE, FALSE, nullptr);
        page->sheet.SetAttribute(LxSheetAttr::Length, std::max(across / 2, 720), FALSE, nullptr);
        doc.GetSheetRects(&paper, &label, FALSE);
    }
    // Fifteen hundredths of the shorter side in from each edge: the corners of the block stay
    // inside a round label too.
    const int inset = std::min(label.Width(), label.Height()) * 15 / 100;
    label.InflateRect(-inset, -inset);
    const int lines = int(style.lines.size());
    // One size for the whole block: two thirds of a line's share of the height, narrow enough
    // for the longest field name of a line (a character is taken as 0.6 of the size wide),
    // between 4 and 14 points.
    int size = label.Height() * 2 / (3 * lines);
    for (const Line& line : style.lines) {
        for (const Cell& cell : line) {
            const int chars = int(TemplateFieldName(cell).size()) + 1;
            size = std::min(size, label.Width() * 10 / (6 * chars * int(line.size())));
        }
    }
    size = std::clamp(size, 40, 140);
    // The lines one and a half sizes apart, the block centred on the label.
    const int pitch = std::min(label.Height() / lines, size * 3 / 2);
    int top = label.top + (label.Height() - pitch * lines) / 2;
    // A line's fields meet at its middle a space's width apart (a lone field is centred), so
    // that a first and a last name read as two words whatever their lengths.
    const int gap = size * 3 / 10;
    for (const Line& line : style.lines) {
        const int cells = int(line.size());
        const int width = (label.Width() - gap * (cells - 1)) / cells;
        int left = label.left;
        for (int i = 0; i < cells; ++i) {
            const int align = cells == 1 ? CTextObj::CENTER : i == 0 ? CTextObj::RIGHT : CTextObj::LEFT;
            page->objects.AddTail(
                MakeField(doc, line[size_t(i)], RECT(left, top, left + width, top + pitch), size, align));
            left += width + gap;
        }
        top += pitch;
    }
    if (continuous)
        page->sheet.SetAttribute(LxSheetAttr::AutoLength, TRUE, FALSE, nullptr);
    const bool saved = QDir().mkpath(QFileInfo(path).absolutePath()) && doc.SaveLbx(path, FALSE);
    page->sheet.printer = nullptr;
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    LxResourceLibrary resources;
    if (!resources.LoadFromProgramFolder()) {
        std::fprintf(stderr, "lxstyles: %s\n", qPrintable(resources.ErrorString()));
        return 1;
    }
    resources.Install();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    QStringList messages;
    LxMessageBox::SetHandler([&messages](const LxMessage& m) {
        messages << m.text;
        return IDOK;
    });
    const QStringList args = QGuiApplication::arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: lxstyles OUTPUT-FOLDER\n");
        return 2;
    }
    const QString out = args.first();
    QSet<QString> categories;
    int written = 0;
    for (const LxPrinterDescription& description : LxPrinterDescription::Installed()) {
        if (!description.HasModel())
            continue;
        CLXPrinter printer;
        if (!printer.Open(description.PrinterName()) || !printer.GetModelInfo())
            continue;
        // The media kind names the folder the program looks in; each media of the printer gets
        // a category of its own there, and a media two printers share is written once.
        const QString kind = GetMediaKindName(&printer);
        if (kind.isEmpty())
            continue;
        for (const _TAPELIST& tape : printer.GetModelInfo()->tapes) {
            if (tape.flags & LxTape::NotSelectable)
                continue;
            const QString media = StripInvalidFileNameChars(tape.MetricName()).trimmed();
            const QString category =
                kind + QStringLiteral("/Address") + (media.isEmpty() ? QString() : QStringLiteral(" ") + media);
            if (categories.contains(category))
                continue;
            categories.insert(category);
            for (const Style& style : kStyles) {
                const QString path = out + QLatin1Char('/') + category + QLatin1Char('/') +
                                     QString::fromLatin1(style.name) + QStringLiteral(".lbx");
                if (!WriteStyle(printer, tape, style, path)) {
                    std::fprintf(stderr, "lxstyles: cannot write %s\n", qPrintable(path));
                    for (const QString& m : messages)
                        std::fprintf(stderr, "  %s\n", qPrintable(m));
                    return 1;
                }
                ++written;
            }
        }
    }
    if (written == 0) {
        std::fprintf(stderr, "lxstyles: no printer description with a model\n");
        return 1;
    }
    return 0;
}
