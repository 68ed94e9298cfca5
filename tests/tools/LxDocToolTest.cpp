// The lxdoc tool on fixtures made here: conversions between the two saved formats keep
// everything its dump shows (a table loses only what the older format cannot hold), the oldest
// format imports, and damaged files of every format end in the program's message with nothing
// written.
#include "barcode/BcdObj.h"
#include "common/BoundPassingLines.h"
#include "common/GoldenImage.h"
#include "common/MessageRecorder.h"
#include "common/PrinterModels.h"
#include "common/ToolRun.h"
#include "decor/ArrangeObj.h"
#include "layout/EveryClassLayout.h"
#include "layout/files/LegacyLayoutBuilder.h"

#include "layout/LayoutPage.h"
#include "layout/LayoutPageList.h"
#include "layout/LayoutSheet.h"
#include "layout/LxDoc.h"
#include "layout/LxObj.h"
#include "layout/LxObjCodes.h"
#include "graphics/GrpObj.h"
#include "graphics/PolyObj.h"
#include "graphics/RectObj.h"
#include "layout/LxPanelList.h"
#include "layout/files/LxSymbolBudget.h"
#include "layout/files/SummaryInfo.h"
#include "platform/LxResourceStrings.h"
#include "platform/LxZipArchive.h"
#include "platform/RuntimeClass.h"
#include "resources/CnStringIds.h"
#include "table/CableObj.h"
#include "table/TableCell.h"
#include "table/TableObj.h"
#include "text/TextObj.h"
#include "text/TextTestSupport.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string_view>
#include <tuple>

namespace {

// Runs the program built at LXDOC_PATH. Each call is a run of its own, so one call hands its
// result to the next only through the files in the test's folder.
ToolRun Lxdoc(const QStringList& args)
{
    return RunTool(QStringLiteral(LXDOC_PATH), args);
}

// A missing file and an empty one both give an empty array, so a caller that must tell them apart
// has to ask QFile::exists as well.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One member of a zip archive, through a scratch folder.
std::optional<QByteArray> ZipMember(const QString& archive, const QString& name)
{
    // The folder and the extracted member vanish when this goes out of scope, which is why the
    // bytes are returned and not a path.
    QTemporaryDir scratch;
    if (!scratch.isValid() || !LxZipArchive::ExtractMembers(archive, scratch.path(), {name}, LxZipArchive::Limits()))
        return std::nullopt;
    QFile f(scratch.filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

// The fixture gives each test a new folder of its own, deleted with everything in it at the end,
// so the tests can reuse short names such as "a.lbl".
class LxDocToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UsePrinterModels();
        ASSERT_TRUE(dir.isValid());
    }
    // Text objects made in this process bring panels into a list shared by all tests; emptying it
    // keeps the options of one test from reaching the next.
    void TearDown() override { CLxPanelList::Instance().DeleteAll(); }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
};

TEST_F(LxDocToolTest, ConversionsThroughBothFormatsKeepTheWholeDump)
{
    // Stand-in objects would not survive a conversion: a layout without objects goes round.
    SaveEveryClassLayout(Path("a.lbl"), false);
    // The file goes from the archive format to the package and back, so the comparisons below
    // cover both readers and both writers.
    ASSERT_EQ(Lxdoc({QStringLiteral("convert"), Path("a.lbl"), Path("b.lbx")}).exitCode, 0);
    ASSERT_EQ(Lxdoc({QStringLiteral("convert"), Path("b.lbx"), Path("c.lbl")}).exitCode, 0);
    const ToolRun a = Lxdoc({QStringLiteral("dump"), Path("a.lbl")});
    const ToolRun b = Lxdoc({QStringLiteral("dump"), Path("b.lbx")});
    const ToolRun c = Lxdoc({QStringLiteral("dump"), Path("c.lbl")});
    ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
    EXPECT_EQ(a.out.toStdString(), c.out.toStdString());
    EXPECT_EQ(a.out.toStdString(), b.out.toStdString());
    EXPECT_TRUE(a.out.startsWith(QStringLiteral("document currentSheet=\"Sheet2\" pages=2\n")));
    EXPECT_TRUE(a.out.contains(QStringLiteral("useDefFields [\"Name\", \"a,b\"]")));
    EXPECT_TRUE(a.out.contains(QStringLiteral("cutline pitch=1440 cuts=[720 2000]")));

    // The package names the program that wrote it: title, file version, platform word.
    const std::optional<QByteArray> label = ZipMember(Path("b.lbx"), QStringLiteral("label.xml"));
    // ASSERT, because the next check reads through the optional.
    ASSERT_TRUE(label.has_value());
    EXPECT_TRUE(label->contains("generator=\"Lumarix Address Book 1.2.001 Windows\"")) << label->toStdString();

    // A package saved under another name is still a package when it is opened again.
    ASSERT_EQ(Lxdoc({QStringLiteral("convert"), Path("b.lbx"), Path("d.mbl")}).exitCode, 0);
    EXPECT_EQ(Lxdoc({QStringLiteral("dump"), Path("d.mbl")}).out.toStdString(), a.out.toStdString());

    // Every class in both formats reads to the same dump.
    SaveEveryClassLayout(Path("all.lbl"));
    SaveEveryClassLayout(Path("all.lbx"));
    const ToolRun archive = Lxdoc({QStringLiteral("dump"), Path("all.lbl")});
    const ToolRun package = Lxdoc({QStringLiteral("dump"), Path("all.lbx")});
    ASSERT_EQ(archive.exitCode, 0) << archive.err.toStdString();
    // The archive's format knows no cable labels: only the package keeps the cable, and without
    // it (and the object counts) the two read the same.
    static const QRegularExpression cableBlock(QStringLiteral("    CCableObj rect=.*\\n(      .*\\n)*"));
    // The count lines differ by the cable the archive lacks, so they are taken out of both dumps
    // and not only of one.
    static const QRegularExpression counts(QStringLiteral("  objects \\d+\\n"));
    // The copy is needed because remove changes the string in place, and the untouched dump is
    // used again below.
    const QString packageOut = QString(package.out).remove(cableBlock);
    // Proves that the pattern really matched a cable block; if the dump changed its layout, the
    // removal would otherwise do nothing.
    EXPECT_NE(packageOut, package.out);
    EXPECT_EQ(QString(archive.out).remove(counts).toStdString(), QString(packageOut).remove(counts).toStdString());
    // Opened and saved again, the date keeps its frame: it refits it to its text as it is
    // opened, and a fitted frame fits already.
    ASSERT_EQ(Lxdoc({QStringLiteral("convert"), Path("all.lbl"), Path("again.lbl")}).exitCode, 0);
    static const QRegularExpression dateFrame(QStringLiteral("CDateTimeObj rect=\\([0-9,-]+\\)"));
    const QString frame = dateFrame.match(archive.out).captured();
    // Two empty captures would compare equal, so a dump without a date object must stop the test
    // here.
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_EQ(dateFrame.match(Lxdoc({QStringLiteral("dump"), Path("again.lbl")}).out).captured().toStdString(),
              frame.toStdString());
    for (const char* name : kEveryClass) {
        const QString line = QString::fromLatin1(name) + QStringLiteral(" rect=");
        // Expects the line for each class but CCableObj in the archive, and for that one expects
        // that it is absent.
        EXPECT_EQ(archive.out.contains(line), std::string_view(name) != "CCableObj") << name;
        EXPECT_TRUE(package.out.contains(line)) << name;
    }
    EXPECT_TRUE(archive.out.contains(QStringLiteral("name=\"Object 17\"")));
    // The image object without a picture: no kind, the placeholder's natural size.
    EXPECT_TRUE(archive.out.contains(
        QStringLiteral("image kind=-1 natural=48x48 effect=36211 trimming=0 shape=0 source=(0,0,0,0)")));
}

namespace {

// Text objects in every text mode, vertical, numbered, in a right-to-left document.
void SaveTextLayout(const QString& path)
{
    // Lays out nine text objects down one page, 800 units apart and 600 high: for mode 2 the frame
    // runs from 1700 to 2300.
    CLxDoc doc;
    // Inside a helper ASSERT leaves only the helper; the calling test goes on and then fails at
    // its first conversion for want of a file.
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    doc.m_bRightToLeft = 1;
    CLayoutPage* page = doc.GetPageList()->GetAt(0);
    for (int mode = 0; mode <= 8; ++mode) {
        auto* t = new CTextObj(RECT(100, 100 + 800 * mode, 2600, 700 + 800 * mode));
        t->fontInfo.SetFaceName(u"Liberation Sans");
        t->fontInfo.SetSize(160);
        t->fontInfo.Resolve();
        // The ninth object has mode 8, which wraps to mode 0, so that mode occurs both upright and
        // vertical.
        t->SetTextMode(mode % 8);
        // The remainders by 5 and 3 pair the alignments differently from object to object, so two
        // fields mixed up on saving are likely to show in the dump.
        t->horizontalAlignment = mode % 5;
        t->verticalAlignment = mode % 3;
        t->lineSpace = mode * 10;
        page->objects.AddTail(t);
        t->SetDocument(&doc);
        if (mode == 8) {
            t->vertical = 1;
            t->m_nAngle = 90;
        }
        TypeText(*t, QStringLiteral("Mode %1 text that wraps in the frame of this object\rNo.0042").arg(mode));
        // Each run holds its own direction and its angle in tenths of a degree, so the object's 90
        // degrees become 900 here.
        for (CLxString* run : t->RunPointers()) {
            run->angle = t->m_nAngle * 10;
            run->SetVertical(t->vertical);
        }
        // The last four characters are "0042". Each text is 58 characters long: 50 up to "object",
        // one for the line end, three for "No." and four digits, which gives the area 54 to 58
        // that the dump is searched for.
        t->selStart = t->length - 4;
        t->selEnd = t->length;
        t->AddNumberingArea();
        t->layoutPending = 0;
        // Comes last, after text, angle and alignment are set, so that the line ends written to
        // the file belong to the finished object.
        t->RecalcLayout(TRUE, TRUE, 0);
    }
    WriteLayoutFile(doc, path);
}

}  // namespace

TEST_F(LxDocToolTest, TextLayoutsConvertBothWaysWithTheSameDump)
{
    SaveTextLayout(Path("text.lbl"));
    ASSERT_EQ(Lxdoc({QStringLiteral("convert"), Path("text.lbl"), Path("text.lbx")}).exitCode, 0);
    ASSERT_EQ(Lxdoc({QStringLiteral("convert"), Path("text.lbx"), Path("back.lbl")}).exitCode, 0);
    const ToolRun a = Lxdoc({QStringLiteral("dump"), Path("text.lbl")});
    const ToolRun b = Lxdoc({QStringLiteral("dump"), Path("text.lbx")});
    const ToolRun c = Lxdoc({QStringLiteral("dump"), Path("back.lbl")});
    ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
    EXPECT_EQ(a.out.toStdString(), b.out.toStdString());
    EXPECT_EQ(a.out.toStdString(), c.out.toStdString());
    // The blank behind the number in the pattern marks its end, so a longer number with the same
    // first digit would not match.
    for (int mode = 0; mode <= 7; ++mode)
        EXPECT_TRUE(a.out.contains(QStringLiteral("textObj mode=%1 ").arg(mode))) << mode;
    EXPECT_TRUE(a.out.contains(QStringLiteral("vertical=1")));
    EXPECT_TRUE(a.out.contains(QStringLiteral("numbering [54-58]"))) << a.out.toStdString();
    EXPECT_TRUE(a.out.contains(QStringLiteral("run \"No.0042\" face=\"Liberation Sans\" size=160")));
    // Wrapped text shows where its lines end.
    EXPECT_TRUE(a.out.contains(QRegularExpression(QStringLiteral("breaks \\[\\d+"))));
}

TEST_F(LxDocToolTest, CableLabelsOfEveryKindConvertWithTheSameDump)
{
    {
        // The inner scope ends the document before the tool opens the file it wrote.
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        // One cable for each kind, 700 units apart and 600 high, so that no frame overlaps the
        // next.
        for (int kind = 0; kind < CCableObj::kKindCount; ++kind) {
            const RECT frame(100, 100 + kind * 700, 3100, 700 + kind * 700);
            auto cable = MakeLxObj<CCableObj>(frame);
            cable->CableType = kind;
            cable->FontName = QStringLiteral("Liberation Sans");
            // The three values below sit in the records of different kinds, so a record that is
            // saved only for the active kind would lose them and change the dump.
            cable->m_facePlate.BlockNum = 3;
            cable->m_punchDown.SequenceType = 2;
            cable->m_patchPanel.Multipliers[1] = 25;
            // The order matters: the frames of the kinds exist before one is overwritten, the kind
            // is applied from its record, and grid and cells are built before GetCellAt can hand
            // out a cell.
            cable->InitKindFrames(frame);
            cable->GetRecord(kind)->Frame = frame;
            cable->ApplyKind(kind);
            cable->InitGrid(0, 0, 0);
            cable->RebuildCells();
            auto* text = new CTextObj(RECT(0, 0, 300, 200));
            text->SetText(QStringLiteral("Port %1").arg(kind), 0);
            // The cell takes over the text object through the LxObjPtr; the layout that follows
            // then sees the content.
            cable->GetCellAt(1, 1)->SetContent(LxObjPtr(text));
            cable->Relayout(0);
            doc.AddObject(cable.release(), FALSE);
        }
        // Saved as a package because the archive format cannot hold a cable, as the test of the
        // whole set of classes shows.
        ASSERT_TRUE(doc.SaveLbx(Path("cables.lbx"), FALSE));
    }
    ASSERT_EQ(Lxdoc({QStringLiteral("convert"), Path("cables.lbx"), Path("again.lbx")}).exitCode, 0);
    const ToolRun a = Lxdoc({QStringLiteral("dump"), Path("cables.lbx")});
    const ToolRun b = Lxdoc({QStringLiteral("dump"), Path("again.lbx")});
    ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
    EXPECT_EQ(a.out.toStdString(), b.out.toStdString());
    for (int kind = 0; kind < CCableObj::kKindCount; ++kind) {
        EXPECT_TRUE(a.out.contains(QStringLiteral("cable kind=%1 fontName=\"Liberation Sans\"").arg(kind))) << kind;
        EXPECT_TRUE(a.out.contains(QStringLiteral("text=\"Port %1\"").arg(kind))) << kind;
    }
    EXPECT_TRUE(a.out.contains(QStringLiteral("fields=[425 4 0 1 0 10 25 10"))) << a.out.toStdString();
}

namespace {

// A table of three columns and three rows under a red pen, on a label shown in colour: texts, a
// cell two columns wide, a cell two rows high, a pattern on a yellow background behind one cell
// and a library pattern behind another.
void SaveTableLayout(const QString& path)
{
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    // Colour display is switched on here because the test later looks for yellow pixels; the dump
    // shows the value as monochrome=0.
    doc.GetCurrentSheet()->monochromeDisplay = 0;
    auto table = MakeLxObj<CTableObj>(RECT(150, 100, 3050, 580));
    // A COLORREF holds red in its lowest byte, so 0x0000FF is red, and the dump prints the same
    // digits.
    table->m_pen = LOGPEN{PS_SOLID, {20, 20}, 0x0000FF};
    table->m_nColumns = 3;
    table->m_nRows = 3;
    table->InitGrid(0, 0, 0);
    table->BuildCells();
    // Cells covered by a neighbour must not exist: column 2 of row 1 lies under the cell two
    // columns wide, and column 3 of row 3 under the one two rows high. They go before the spans
    // are set.
    std::erase_if(table->m_cells, [](const std::unique_ptr<CTableCell>& c) {
        return (c->m_nColumn == 2 && c->m_nRow == 1) || (c->m_nColumn == 3 && c->m_nRow == 3);
    });
    table->GetCellAt(1, 1)->m_nColumnSpan = 2;
    table->GetCellAt(3, 2)->m_nRowSpan = 2;
    table->GetCellAt(2, 2)->m_brush = LOGBRUSH{BS_PATTERN, 0x800000, 7};
    // Red and green in the two low bytes make yellow, the one value in this table that the older
    // format drops.
    table->GetCellAt(2, 2)->m_clrBack = 0x00FFFF;
    table->GetCellAt(1, 3)->m_brush = LOGBRUSH{BS_DIBPATTERN, 0x008000, 3};
    // The covered cells are left out, and so are the two with patterns, whose backgrounds stay
    // free of text.
    const struct {
        int column, row;
        const char* chars;
    } texts[] = {{1, 1, "Wide"}, {3, 1, "C3"}, {1, 2, "A2"}, {3, 2, "Tall"}, {2, 3, "B3"}};
    for (const auto& t : texts) {
        auto* text = new CTextObj(RECT(0, 0, 600, 150));
        text->fontInfo.SetFaceName(u"Liberation Sans");
        text->fontInfo.SetSize(80);
        text->fontInfo.Resolve();
        text->SetText(QString::fromLatin1(t.chars), 0);
        table->GetCellAt(t.column, t.row)->SetContent(LxObjPtr(text));
    }
    // The document is set before the layout runs; AddObject afterwards takes the table over from
    // its smart pointer.
    table->SetDocument(&doc);
    table->Relayout(0);
    doc.AddObject(table.release(), FALSE);
    WriteLayoutFile(doc, path);
}

// A run that wrote no picture gives a null image, which the caller has to check. Bringing each
// picture to one pixel format lets whole images be compared with ==.
QImage Rendered(const ToolRun& run, const QString& png)
{
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// A table goes from a package to an older layout and back: the older format holds no cell
// background colour, so the pattern's yellow turns white and nothing else changes, in what
// is read and in what is drawn.
TEST_F(LxDocToolTest, TablesGoThroughTheOlderFormatAndBackLosingOnlyTheCellBackground)
{
    SaveTableLayout(Path("a.lbx"));
    ASSERT_EQ(Lxdoc({QStringLiteral("convert"), Path("a.lbx"), Path("b.lbl")}).exitCode, 0);
    ASSERT_EQ(Lxdoc({QStringLiteral("convert"), Path("b.lbl"), Path("c.lbx")}).exitCode, 0);
    // The second package comes straight from the first, without the older format between, and
    // shows that a loss in the others is due to that format.
    ASSERT_EQ(Lxdoc({QStringLiteral("convert"), Path("a.lbx"), Path("d.lbx")}).exitCode, 0);
    const ToolRun a = Lxdoc({QStringLiteral("dump"), Path("a.lbx")});
    const ToolRun b = Lxdoc({QStringLiteral("dump"), Path("b.lbl")});
    const ToolRun c = Lxdoc({QStringLiteral("dump"), Path("c.lbx")});
    const ToolRun d = Lxdoc({QStringLiteral("dump"), Path("d.lbx")});
    ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
    const std::string written = a.out.toStdString();
    for (const char* line :
         {"table columns=3 rows=3", "pen style=0 width=20 color=#0000FF", "cell 1,1 span=2x1 brush style=1",
          "cell 3,2 span=1x2 brush style=1", "cell 2,2 span=1x1 brush style=3 color=#800000 hatch=7 back=#00FFFF",
          "cell 1,3 span=1x1 brush style=5 color=#008000 hatch=3 back=#FFFFFF", "monochrome=0", "text=\"Wide\"",
          "text=\"Tall\""})
        EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
    // The two covered cells must not come back when the file is read.
    EXPECT_EQ(written.find("cell 2,1 "), std::string::npos);
    EXPECT_EQ(written.find("cell 3,3 "), std::string::npos);
    EXPECT_EQ(d.out.toStdString(), written);
    // Just one cell has this background, so the replacement below alters a single place and cannot
    // hide a second loss.
    ASSERT_EQ(a.out.count(QStringLiteral("back=#00FFFF")), 1);
    // The older format's save also names an untitled layout after its first text.
    const std::string lost =
        QString(a.out)
            .replace(QStringLiteral("back=#00FFFF"), QStringLiteral("back=#FFFFFF"))
            .replace(QStringLiteral("summary title=\"\""), QStringLiteral("summary title=\"Wide\""))
            .toStdString();
    EXPECT_EQ(b.out.toStdString(), lost);
    EXPECT_EQ(c.out.toStdString(), lost);

    // The same comparison runs for the screen picture and for the printed one, since each could
    // lose the background on its own.
    for (const bool print : {false, true}) {
        QImage images[3];
        const char* names[] = {"a.lbx", "b.lbl", "c.lbx"};
        for (int i = 0; i < 3; ++i) {
            const QString png = Path(names[i]) + QStringLiteral(".png");
            QStringList args{QStringLiteral("render"), Path(names[i]), png, QStringLiteral("--dpi"),
                             QStringLiteral("144")};
            if (print)
                args.append(QStringLiteral("--print"));
            images[i] = Rendered(Lxdoc(args), png);
            ASSERT_FALSE(images[i].isNull()) << names[i];
        }
        // Once the colour is gone nothing more may change, so the older layout and the package
        // made from it must match pixel for pixel.
        EXPECT_EQ(images[1], images[2]) << print;
        // ASSERT, because the loop below reads the second image at the coordinates of the first.
        ASSERT_EQ(images[0].size(), images[1].size());
        // Where the package drew yellow the older layout draws white; every other pixel is the
        // same.
        int yellow = 0;
        int turnedWhite = 0;
        int others = 0;
        for (int y = 0; y < images[0].height(); ++y) {
            for (int x = 0; x < images[0].width(); ++x) {
                // The mask drops the top byte, which is no colour. QRgb holds red in the high
                // byte, so yellow is 0xFFFF00 here although the cell's COLORREF is 0x00FFFF.
                const QRgb before = images[0].pixel(x, y) & 0xFFFFFF;
                const QRgb after = images[1].pixel(x, y) & 0xFFFFFF;
                if (before == 0xFFFF00) {
                    ++yellow;
                    turnedWhite += after == 0xFFFFFF ? 1 : 0;
                } else if (before != after) {
                    ++others;
                }
            }
        }
        // Without a lower limit the next check would also pass with no yellow drawn at all, as 0
        // equals 0.
        EXPECT_GT(yellow, 500) << print;
        EXPECT_EQ(turnedWhite, yellow) << print;
        EXPECT_EQ(others, 0) << print;
    }
}

// The older format knows no cable labels and no DataBar, MaxiCode, Composite or Aztec symbols:
// before such a save the user hears which objects it leaves out and may cancel; the tool says
// so on stderr and saves.
TEST_F(LxDocToolTest, AnOlderLayoutSaveNamesTheObjectsItLeavesOut)
{
    // Each row tells whether the older format keeps the symbol; both the expected list in the
    // question and the one on stderr are built from this table.
    struct Symbol {
        int protocol;
        const char* data;
        bool kept;
    } symbols[] = {
        {18, "0123456789012", false}, {787, "MAXI 787", false}, {788, "0123456789012\r\n10ABC", false},
        {789, "AZTEC 789", false},    {783, "QR 783", true},
    };
    {
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        auto cable = MakeLxObj<CCableObj>(RECT(100, 100, 3100, 700));
        cable->InitKindFrames(cable->m_rect);
        cable->InitGrid(0, 0, 0);
        cable->RebuildCells();
        auto* port = new CTextObj(RECT(0, 0, 300, 200));
        port->SetText(QStringLiteral("Port 7"), 0);
        cable->GetCellAt(1, 1)->SetContent(LxObjPtr(port));
        cable->Relayout(0);
        doc.AddObject(cable.release(), FALSE);
        for (const Symbol& s : symbols) {
            auto* barcode = new CBcdObj(RECT(100, 800, 100, 800));  // NOLINT(cppcoreguidelines-owning-memory)
            // The document takes over the barcode, and the pointer stays usable for the settings
            // that follow.
            doc.AddObject(barcode, FALSE);
            barcode->m_style.Protocol = s.protocol;
            barcode->SetText(QString::fromLatin1(s.data), 0);
        }
        // A table keeps its cells; a symbol the format cannot hold leaves its cell empty.
        auto table = MakeLxObj<CTableObj>(RECT(100, 2600, 3100, 3200));
        table->m_nColumns = 2;
        table->m_nRows = 1;
        table->InitGrid(0, 0, 0);
        table->BuildCells();
        // A symbol inside a cell cannot go the way of one on the page: the question must name it
        // too, while the table and the other cell stay.
        auto* cellSymbol = new CBcdObj(RECT(0, 0, 300, 300));  // NOLINT(cppcoreguidelines-owning-memory)
        cellSymbol->m_style.Protocol = 789;
        cellSymbol->SetText(QStringLiteral("AZTEC IN TABLE"), 0);
        table->GetCellAt(1, 1)->SetContent(LxObjPtr(cellSymbol));
        auto* slot = new CTextObj(RECT(0, 0, 300, 200));  // NOLINT(cppcoreguidelines-owning-memory)
        slot->SetText(QStringLiteral("Slot 2"), 0);
        table->GetCellAt(2, 1)->SetContent(LxObjPtr(slot));
        table->Relayout(0);
        doc.AddObject(table.release(), FALSE);
        auto* kept = new CTextObj(RECT(100, 2000, 2000, 2400));
        doc.AddObject(kept, FALSE);
        kept->SetText(QStringLiteral("Rack 4"), 0);
        ASSERT_TRUE(doc.SaveLbx(Path("new.lbx"), FALSE));
    }
    // Asked of the program and not written out, so the expected lines follow whatever name the
    // class goes by.
    const QString barcodeName = CBcdObj(RECT(0, 0, 10, 10)).GetTypeNameText();
    // The list the question shows: each object on a line of its own, as the user knows it.
    const auto listed = [&](const QString& text) {
        // The cable is known by the text in its first cell, and it leads the list because it was
        // added to the page first.
        QStringList lines{QStringLiteral("Port 7")};
        for (const Symbol& s : symbols) {
            if (!s.kept)
                lines << barcodeName + QStringLiteral(": ") + QString::fromLatin1(s.data).simplified();
        }
        lines << barcodeName + QStringLiteral(": AZTEC IN TABLE");
        // The blank lines before and after belong to the match, so a missing, extra or reordered
        // entry fails.
        return text.contains(QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n"));
    };
    {
        CLxDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(Path("new.lbx")));
        // Answers the question with Cancel and records it.
        MessageRecorder cancel(IDCANCEL);
        // A cancelled save reports failure and leaves no file behind, not even an empty one.
        EXPECT_FALSE(doc.OnSaveDocument(Path("old.lbl")));
        EXPECT_FALSE(QFile::exists(Path("old.lbl")));
        ASSERT_EQ(cancel.messages.size(), 1u);
        const QString text = cancel.messages[0].text;
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("This file format cannot keep these objects; they will be left out "
                                           "of the file:\n\n")))
            << text.toStdString();
        EXPECT_TRUE(listed(text)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("\n\nSave anyway?"))) << text.toStdString();
        EXPECT_EQ(cancel.messages[0].type, UINT(MB_OKCANCEL | MB_ICONEXCLAMATION));
        // A package keeps them all: no question.
        EXPECT_TRUE(doc.OnSaveDocument(Path("again.lbx")));
        // Still the one message from the cancelled save, so the package was written without a
        // question.
        EXPECT_EQ(cancel.messages.size(), 1u);
    }
    const ToolRun kept = Lxdoc({QStringLiteral("convert"), Path("new.lbx"), Path("copy.lbx")});
    EXPECT_EQ(kept.exitCode, 0);
    // Even stderr must be empty, since a warning on a save that loses nothing would mislead the
    // user.
    EXPECT_EQ(kept.err, QString());
    const ToolRun old = Lxdoc({QStringLiteral("convert"), Path("new.lbx"), Path("old.lbl")});
    // The tool has nobody to ask, so the warning goes to stderr and the save counts as a success.
    EXPECT_EQ(old.exitCode, 0) << old.err.toStdString();
    EXPECT_TRUE(old.err.startsWith(QStringLiteral("lxdoc: warning: This file format cannot keep these objects")))
        << old.err.toStdString();
    EXPECT_TRUE(listed(old.err)) << old.err.toStdString();
    const ToolRun dump = Lxdoc({QStringLiteral("dump"), Path("old.lbl")});
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    EXPECT_TRUE(dump.out.contains(QStringLiteral("text=\"Rack 4\""))) << dump.out.toStdString();
    // The QR Code stands for the symbols the older format does hold, and must come through the
    // same save that drops the others.
    EXPECT_TRUE(dump.out.contains(QStringLiteral("QR 783"))) << dump.out.toStdString();
    EXPECT_FALSE(dump.out.contains(QStringLiteral("CCableObj"))) << dump.out.toStdString();
    EXPECT_FALSE(dump.out.contains(QStringLiteral("AZTEC 789"))) << dump.out.toStdString();
    // The cell beside the emptied one keeps its text, so the table was saved and not dropped as a
    // whole.
    EXPECT_TRUE(dump.out.contains(QStringLiteral("text=\"Slot 2\""))) << dump.out.toStdString();
    EXPECT_FALSE(dump.out.contains(QStringLiteral("AZTEC IN TABLE"))) << dump.out.toStdString();
}

TEST_F(LxDocToolTest, ALayoutThatLostRecordsIsNotConvertedAndNothingIsWritten)
{
    // An oldest-format layout with a record of line art, which no class reads.
    LegacyLayoutBuilder::Object plain;
    LegacyLayoutBuilder::Object lineArt;
    // The default object is one the importer reads; only this type makes the layout incomplete,
    // which the document must remember until it is asked to save.
    lineArt.type = 8;
    {
        QFile f(Path("old.lbl"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(LegacyLayoutBuilder::OnePage({plain, lineArt}));
    }
    const QString message = QStringLiteral(
        "This layout holds objects that this version cannot save without losing them.\nThe layout was not saved.");
    // Both formats are refused, and so is the source file itself, where writing would destroy the
    // only copy that still holds the record.
    for (const char* target : {"out.lbx", "out.lbl", "old.lbl"}) {
        // Empty for the two targets that do not exist yet; the checks at the end make sure that no
        // empty file was created for them either.
        const QByteArray before = ReadBytes(Path(target));
        const ToolRun r = Lxdoc({QStringLiteral("convert"), Path("old.lbl"), Path(target)});
        EXPECT_EQ(r.exitCode, 1) << target;
        EXPECT_EQ(r.err.trimmed(), message) << target;
        EXPECT_EQ(ReadBytes(Path(target)), before) << target;
    }
    // Opening, dumping and drawing stay as they were.
    EXPECT_EQ(Lxdoc({QStringLiteral("dump"), Path("old.lbl")}).exitCode, 0);
    EXPECT_EQ(Lxdoc({QStringLiteral("render"), Path("old.lbl"), Path("lost.png")}).exitCode, 0);
    EXPECT_FALSE(QImage(Path("lost.png")).isNull());
    EXPECT_FALSE(QFile::exists(Path("out.lbx")));
    EXPECT_FALSE(QFile::exists(Path("out.lbl")));
}

TEST_F(LxDocToolTest, DumpOfNestedGroupsGrowsWithTheObjectsNotWithTheirDepth)
{
    // Chains of nested groups around one rectangle: a shallow one, indented as ever, and deep
    // ones, whose output per object must not grow with their depth.
    const auto dumpChain = [this](int levels, const char* name) {
        CLxDoc doc;
        EXPECT_TRUE(doc.InitNewDocument(FALSE));
        CLxObj* inner = new CRectObj(RECT(100, 100, 300, 300));  // NOLINT(cppcoreguidelines-owning-memory)
        for (int i = 0; i < levels; ++i) {
            auto group = MakeLxObj<CGrpObj>();
            group->AddObject(inner);
            // The new group already holds the previous object, so only the outermost pointer is
            // carried on and finally given to the document.
            inner = group.release();
        }
        doc.AddObject(inner, FALSE);
        WriteLayoutFile(doc, Path(name));
        const ToolRun r = Lxdoc({QStringLiteral("dump"), Path(name)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.out;
    };
    // A rectangle inside n groups sits at depth 2n + 2, as each group adds two: 6 groups give 14,
    // that is 28 blanks, and 40 groups give 82, the number expected in brackets.
    const QString shallow = dumpChain(6, "shallow.lbx");
    const QString deep = dumpChain(40, "deep.lbx");
    const QString deeper = dumpChain(120, "deeper.lbx");
    // Ordinary depths keep two spaces a level: the rectangle in six groups sits at depth 14.
    EXPECT_TRUE(
        shallow.contains(QStringLiteral("\n") + QString(28, QLatin1Char(' ')) + QStringLiteral("CRectObj rect=")))
        << shallow.toStdString();
    // Past depth 16 the indent stops growing and the depth is written out.
    EXPECT_TRUE(
        deep.contains(QStringLiteral("\n") + QString(32, QLatin1Char(' ')) + QStringLiteral("[82] CRectObj rect=")))
        << deep.toStdString().substr(0, 2000);
    // The widest indent is 16 levels of two blanks, so 33 in a row may not occur at any depth.
    EXPECT_FALSE(deeper.contains(QString(33, QLatin1Char(' '))));
    // Bytes per object (the groups and the rectangle): three times the depth, the same.
    const double deepPerObject = double(deep.size()) / 41;
    const double deeperPerObject = double(deeper.size()) / 121;
    // A tenth is left for the depth numbers, which get longer with more groups; an indent that
    // went on growing would pass that limit by far.
    EXPECT_LT(deeperPerObject, deepPerObject * 1.1) << deepPerObject << " " << deeperPerObject;
}

TEST_F(LxDocToolTest, DumpShowsEachBarcodesProtocolStateDataAndRectangle)
{
    {
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        auto* barcode = new CBcdObj(RECT(10, 10, 400, 200));  // NOLINT(cppcoreguidelines-owning-memory)
        doc.AddObject(barcode, FALSE);
        // Set after the barcode joined the document and before its text, so that SetText already
        // works with this protocol.
        barcode->m_style.Protocol = LxBcd::Code128;
        barcode->SetText(QStringLiteral("DUMP 7"), 0);
        WriteLayoutFile(doc, Path("barcode.lbx"));
    }
    const ToolRun r = Lxdoc({QStringLiteral("dump"), Path("barcode.lbx")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Left and top are fixed, while right and bottom match any number, since the frame takes its
    // size from the symbol and not from the rectangle given above.
    EXPECT_TRUE(r.out.contains(QRegularExpression(
        QStringLiteral("\\n +barcode protocol=7 state=7 data=\"DUMP 7\" rect=\\(10,10,[0-9]+,[0-9]+\\)\\n"))))
        << r.out.toStdString();
}

// Puts one symbol of each protocol on a page of its own, saves and converts the file, and then has
// an independent reader decode the printed pages, so an error in storing or drawing cannot hide
// behind the program's own view of the data.
TEST_F(LxDocToolTest, BarcodesOfEveryProtocolSurviveSavingAndPrintReadably)
{
    using F = ZXing::BarcodeFormat;
    struct Symbol {
        int protocol;
        const char* text;
        F format;  // None: no independent reader for it
        // What the reader returns, check digits included. For UPC-A, 03600029145 weighs 3 x 14 +
        // 16 = 58, which needs a 2 to reach 60, so 036000291452 is read.
        const char* read;
    } symbols[] = {
        {0, "ABC-123", F::Code39, "ABC-123"},
        {1, "12345678", F::ITF, "12345678"},
        {2, "03600029145", F::UPCA, "036000291452"},
        {3, "123456", F::UPCE, "01234565"},
        {4, "590123412345", F::EAN13, "5901234123457"},
        {5, "9638507", F::EAN8, "96385074"},
        {6, "A123A", F::Codabar, "123"},  // the reader leaves the start and stop out
        {7, "Cardeno-128", F::Code128, "Cardeno-128"},
        {8, "(01)04912345123459", F::None, ""},
        {9, "12345", F::None, ""},
        {10, "1234", F::None, ""},  // the engine makes none: without a symbol it is not saved
        {11, "97801234567812", F::None, ""},
        {12, "97801234567854321", F::None, ""},
        {18, "0123456789012", F::DataBar, "01234567890128"},
        {269, "1234567-1-2", F::None, ""},
        {782, "PDF417 printed", F::PDF417, "PDF417 printed"},
        {783, "QR printed", F::QRCode, "QR printed"},
        {784, "Data 784", F::DataMatrix, "Data 784"},
        {785, "12345", F::MicroQRCode, "12345"},
        {787, "MAXI", F::None, ""},
        {788, "0123456789012\r\n10ABC", F::None, ""},
        {789, "Aztec printed", F::Aztec, "Aztec printed"},
    };
    // Kept only for the failure message of the reader check, to show the frame of a symbol that
    // could not be read.
    std::vector<RECT> frames;
    {
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        CLayoutPageList* pages = doc.GetPageList();
        int n = 0;
        for (const Symbol& s : symbols) {
            // The first symbol uses the page a new document already has. Page numbers start at 1,
            // so symbol i ends up on page i + 1, which the render call below relies on.
            CLayoutPage* page = n == 0 ? pages->GetAt(0) : pages->AddPage(std::make_unique<CLayoutPage>(n + 1));
            if (n > 0) {
                pages->lastNumber = n + 1;
                // An added page gets the printer of the first one, so that all of them are
                // rendered for the same device.
                page->sheet.printer = pages->GetAt(0)->sheet.printer;
            }
            auto* barcode = new CBcdObj(RECT(40, 40, 40, 40));  // NOLINT(cppcoreguidelines-owning-memory)
            page->objects.AddTail(barcode);
            barcode->SetDocument(&doc);
            barcode->m_style.Protocol = s.protocol;
            barcode->m_style.Width = 0;
            barcode->SetText(QString::fromLatin1(s.text), 0);
            // SetText may move or resize the frame, so the shift is worked out afterwards; it
            // brings the top left corner to 100,100.
            barcode->Offset(100 - barcode->m_rect.left, 100 - barcode->m_rect.top);
            barcode->m_nRangeCount = 1;
            // A range that no default supplies, so that the comparison of the dumps covers the
            // stored ranges too.
            barcode->m_ranges[0] = {1, 3};
            frames.push_back(barcode->m_rect);
            ++n;
        }
        MessageRecorder messages;
        ASSERT_TRUE(doc.OnSaveDocument(Path("every.lbx")));
        // The package holds all these protocols, so saving them must bring up no message.
        EXPECT_TRUE(messages.ids().empty());
    }
    ASSERT_EQ(Lxdoc({QStringLiteral("convert"), Path("every.lbx"), Path("again.lbx")}).exitCode, 0);
    const ToolRun first = Lxdoc({QStringLiteral("dump"), Path("every.lbx")});
    const ToolRun again = Lxdoc({QStringLiteral("dump"), Path("again.lbx")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(again.out.toStdString(), first.out.toStdString());
    for (const Symbol& s : symbols) {
        // Each marker has the number 1, so a single arg call fills both: a symbol that was built
        // reports its protocol as its state.
        const bool built = first.out.contains(QStringLiteral("barcode protocol=%1 state=%1 ").arg(s.protocol));
        EXPECT_TRUE(built || s.protocol == 10) << s.protocol << "\n" << first.out.toStdString();
    }

    for (size_t i = 0; i < std::size(symbols); ++i) {
        const Symbol& s = symbols[i];
        // Symbols without an independent reader end here; for them the dump comparison above is
        // the whole check.
        if (s.format == F::None)
            continue;
        SCOPED_TRACE(s.protocol);
        const QString png = Path("page.png");
        // Renders the converted file and not the first one, so a readable symbol also proves that
        // its settings came through loading and saving.
        const ToolRun r =
            Lxdoc({QStringLiteral("render"), Path("again.lbx"), png, QStringLiteral("--page"), QString::number(i + 1),
                   QStringLiteral("--dpi"), QStringLiteral("300"), QStringLiteral("--print")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // One byte for each pixel, as the Lum format given to the reader expects.
        const QImage page = QImage(png).convertToFormat(QImage::Format_Grayscale8);
        ASSERT_FALSE(page.isNull());
        ZXing::DecodeHints hints;
        // Only the expected format is allowed, so a symbol drawn in another one counts as
        // unreadable.
        hints.setFormats(s.format);
        hints.setTryHarder(true);
        hints.setTryRotate(true);
        // The row length is passed on because QImage pads its rows to four bytes, so it can be
        // larger than the width.
        const ZXing::Result result = ZXing::ReadBarcode(
            {page.constBits(), page.width(), page.height(), ZXing::ImageFormat::Lum, int(page.bytesPerLine())}, hints);
        EXPECT_TRUE(result.isValid()) << frames[i].Width() << "x" << frames[i].Height();
        EXPECT_EQ(result.text(), s.read);
    }
}

TEST_F(LxDocToolTest, APackageLoadClearsLinksThatLostTheirPartner)
{
    {
        // Two links have no partner, the child with id 5 and the parent with id 6; the pair with
        // id 7 is complete. Only the lone ones must read 0/0, while the pair keeps status 2 for
        // the parent and 1 for the child.
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        struct Link {
            const char* name;
            int status, id;
        } links[] = {{"orphan", LxLink::Child, 5},
                     {"childless", LxLink::Parent, 6},
                     {"parent", LxLink::Parent, 7},
                     {"child", LxLink::Child, 7}};
        for (const Link& l : links) {
            auto* obj = new CRectObj(RECT(0, 0, 100, 100));
            doc.AddObject(obj, FALSE);
            // Name and link are set after AddObject, so nothing done on adding can change the
            // values this test depends on.
            obj->m_strName = QString::fromLatin1(l.name);
            obj->m_nLinkStatus = l.status;
            obj->m_nLinkID = l.id;
        }
        WriteLayoutFile(doc, Path("links.lbx"));
    }
    const ToolRun r = Lxdoc({QStringLiteral("dump"), Path("links.lbx")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* expected :
         {"name=\"orphan\" templateMerge=0 link=0/0", "name=\"childless\" templateMerge=0 link=0/0",
          "name=\"parent\" templateMerge=0 link=2/7", "name=\"child\" templateMerge=0 link=1/7"})
        EXPECT_TRUE(r.out.contains(QString::fromLatin1(expected))) << expected << "\n" << r.out.toStdString();
}

TEST_F(LxDocToolTest, AnOldestFormatFileImportsWhateverItsName)
{
    LegacyLayoutBuilder b;
    LegacyLayoutBuilder::Page page;
    page.labelWidth = 360;
    page.labelLength = 720;
    page.paperColor = 0x00FFFF;
    page.colors[0] = 0xFF0000;
    LegacyLayoutBuilder::Object rect;
    // The right and bottom edges double on import: 180 by 90 becomes the 360 by 180 expected
    // below.
    rect.rect[2] = 180;
    rect.rect[3] = 90;
    page.objects = {rect};
    b.pages = {page};
    // The name has the suffix of a package although the content is the oldest format, so the
    // reader must go by the content.
    QFile f(Path("old.lbx"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b.Build());
    // Closing writes out what is still buffered, so the tool finds the whole file.
    f.close();
    const ToolRun r = Lxdoc({QStringLiteral("dump"), Path("old.lbx")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("CRectObj rect=(0,0,360,180)"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("paper=#00FFFF ink=#FF0000")));
}

namespace {

// Lowest byte first. The shift works on the unsigned value, so -2 becomes the bytes FE FF FF FF.
void PutLe32(QByteArray& bytes, qsizetype at, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((uint32_t(value) >> (8 * i)) & 0xFF);
}

int32_t GetLe32(const QByteArray& bytes, qsizetype at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(bytes[at + i]);
    return int32_t(v);
}

// A compound file whose small-stream chain starts one sector past its end, as in a file cut
// short: the root entry (first in the first directory sector) starts there, and the first
// allocation table ends the chain there.
QByteArray ChainPastTheEnd(QByteArray bytes)
{
    constexpr int kSector = 512;
    // The header takes the first 512 bytes, so sector n starts at 512 + 512 n. A file of 10752
    // bytes has 20 sectors, 0 to 19, and the value 20 names the first one past the end.
    const int sectors = int((bytes.size() - kSector) / kSector);
    const int directory = GetLe32(bytes, 48);
    const int table = GetLe32(bytes, 76);
    // An allocation table sector holds 128 entries of four bytes. The new entry must lie in the
    // first such sector, so the fixture has to stay below 128 sectors.
    EXPECT_LT(sectors, kSector / 4);
    PutLe32(bytes, kSector + directory * kSector + 116, sectors);
    // The entry for the missing sector marks the end of a chain, so the table alone looks
    // consistent and only a check against the file size can tell. With 20 sectors it lies 80 bytes
    // into the table.
    PutLe32(bytes, kSector + table * kSector + 4 * sectors, -2);
    return bytes;
}

}  // namespace

TEST_F(LxDocToolTest, DamagedFilesEndInTheirMessageWithNothingWritten)
{
    SaveEveryClassLayout(Path("good.lbl"));
    SaveEveryClassLayout(Path("good.lbx"));
    QFile lbl(Path("good.lbl")), lbx(Path("good.lbx"));
    ASSERT_TRUE(lbl.open(QIODevice::ReadOnly) && lbx.open(QIODevice::ReadOnly));
    const QByteArray archive = lbl.readAll(), package = lbx.readAll();
    LegacyLayoutBuilder legacy;
    // A resolution of 0 cannot serve as a divisor when coordinates are scaled, so this layout must
    // be refused although its structure is complete.
    legacy.resolution = 0;
    legacy.pages = {LegacyLayoutBuilder::Page()};

    // Only the two damaged archives are still recognised as layouts, and their message names the
    // file; packages, the oldest format, empty files and plain text end in the general one.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"cut.lbl", archive.left(archive.size() / 2), "cut.lbl has a bad format."},
        {"chain.lbl", ChainPastTheEnd(archive), "chain.lbl has a bad format."},
        {"cut.lbx", package.left(package.size() / 2), "Failed to open document."},
        {"zeroed.lbx", package.left(40) + QByteArray(package.size() - 40, '\0'), "Failed to open document."},
        {"noresolution.lbl", legacy.Build(), "Failed to open document."},
        {"empty.lbl", QByteArray(), "Failed to open document."},
        {"text.lbl", QByteArray("plain text, no layout"), "Failed to open document."},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        // Closed before the tool reads it, and opened again below to compare the bytes.
        f.close();
        const QString out = path + QStringLiteral(".out.lbx");
        const ToolRun r = Lxdoc({QStringLiteral("convert"), path, out});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        // The message alone: what the compound-file library says of a damaged file is ours.
        EXPECT_EQ(r.err.trimmed(), QString::fromLatin1(c.message)) << c.name;
        // The output must not exist at all, since a half-written file would look like a finished
        // conversion.
        EXPECT_FALSE(QFile::exists(out)) << c.name;
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The input has to come through a failed run unchanged, byte for byte.
        EXPECT_EQ(f.readAll(), c.bytes) << c.name;
        f.close();
    }
    const ToolRun missing = Lxdoc({QStringLiteral("dump"), Path("missing.lbl")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.trimmed(), QStringLiteral("Failed to open document."));
}

TEST_F(LxDocToolTest, ALayoutWithNoWorkingFolderEndsInThatMessage)
{
    // Both fixtures are written while TMPDIR still points to a usable folder, so the failures
    // below belong to the tool alone.
    SaveEveryClassLayout(Path("good.lbx"));
    SaveEveryClassLayout(Path("good.lbl"));
    // A temporary folder that is a file: no working folder can be made in it, whoever runs this.
    QFile notAFolder(Path("tmp"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    // A variable that is not set gives a null array, which the code below tells from one set to
    // nothing, so the environment is put back exactly.
    const QByteArray tmp = qgetenv("TMPDIR");
    // The tool inherits the environment of this process, so this has to come before the two runs.
    // No check stands between here and the restoring, so a failure cannot leave the variable
    // changed for later tests.
    qputenv("TMPDIR", QFile::encodeName(notAFolder.fileName()));
    const ToolRun open = Lxdoc({QStringLiteral("render"), Path("good.lbx"), Path("good.png")});
    const ToolRun save = Lxdoc({QStringLiteral("convert"), Path("good.lbl"), Path("saved.lbx")});
    if (tmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
    const QString message = LxResourceStrings::LoadString(CnStr::NoWorkingFolder);
    // An empty message would match an empty stderr and make the comparisons below worthless.
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(open.exitCode, 1);
    EXPECT_EQ(open.err.trimmed(), message);
    EXPECT_EQ(save.exitCode, 1);
    EXPECT_EQ(save.err.trimmed(), message);
}

TEST_F(LxDocToolTest, ALayoutOverTheSymbolBudgetEndsInItsMessage)
{
    // Copies of a QR Code forced to version 40, one more than the budget takes.
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    // A version 40 symbol is 177 modules on each side, so each copy costs 31329 plus the fixed
    // share. Division rounds down, and one more copy goes over the limit: with a limit of 100 and
    // a cost of 30 it would be 3 + 1 = 4 copies, 120 in all.
    const qint64 copies = LxSymbolBudget::kMaxCost / (LxSymbolBudget::kObjectCost + 177 * 177) + 1;
    for (qint64 i = 0; i < copies; ++i) {
        auto* obj = new CBcdObj(RECT(100, 100, 1000, 1000));  // NOLINT(cppcoreguidelines-owning-memory)
        obj->m_style.Protocol = LxBcd::QrCode;
        // Four digits would fit the smallest symbol, so the automatic choice has to be off for
        // version 40 to count.
        obj->m_qrCode.VersionAuto = 0;
        obj->m_qrCode.Version = 40;
        obj->m_strTextW = QStringLiteral("7777");
        doc.AddObject(obj, FALSE);
    }
    // The budget must hold for both saved formats, since each has a reader of its own.
    for (const char* name : {"many.lbx", "many.lbl"}) {
        SCOPED_TRACE(name);
        WriteLayoutFile(doc, Path(name));
        const QString out = Path(name) + QStringLiteral(".out.lbx");
        const ToolRun r = Lxdoc({QStringLiteral("convert"), Path(name), out});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.trimmed(),
                  QStringLiteral("The barcodes of this layout are too large together to open or print. Put less "
                                 "data in them, choose smaller symbol sizes or fewer symbols in a series, or "
                                 "spread them over several layouts."));
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_F(LxDocToolTest, RenderOfAPageThatPassesItsDrawingBoundKeepsWhatWasDrawnAndFails)
{
    // A group of a blue square, wide lines of as many points as a line may hold zigzagging over
    // it (their joins alone pass the bound) and a red square.
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    CLayoutSheet* sheet = doc.GetCurrentSheet();
    sheet->autoLength = 0;
    auto group = MakeLxObj<CGrpObj>();
    // Adds a filled square to the group, which takes it over. Members are added in drawing order,
    // so the lines lie between the two squares.
    const auto square = [&group](const RECT& rect, COLORREF colour) {
        auto* obj = new CRectObj(rect);  // NOLINT(cppcoreguidelines-owning-memory)
        obj->m_brush = LOGBRUSH{BS_SOLID, colour, 0};
        group->AddObject(obj);
    };
    square(RECT(100, 100, 300, 300), RGB(0, 0, 255));
    for (CPolyObj* line : BoundPassingLines(100, 200, 100, 200, RGB(0, 255, 0)))
        group->AddObject(line);
    // Comes after the lines that use up the bound, so this square must be missing from the
    // picture.
    square(RECT(400, 100, 600, 300), RGB(255, 0, 0));
    doc.AddObject(group.release(), FALSE);
    WriteLayoutFile(doc, Path("stop.lbx"));
    const ToolRun r = Lxdoc({QStringLiteral("render"), Path("stop.lbx"), Path("stop.png"), QStringLiteral("--print")});
    // The run fails although it writes a picture, so a script that looks only at the file would
    // miss that the page is incomplete.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(),
              QStringLiteral("lxdoc: This layout has more to draw than one page can take, so it is shown only in part "
                             "and cannot be printed. Remove some objects or make them simpler, or spread them over "
                             "several layouts."));
    // The page as far as it was drawn (at 96 dpi a layout unit is 2/15 pixel): the first
    // square, not the last.
    const QImage image(Path("stop.png"));
    ASSERT_FALSE(image.isNull());
    // True if any pixel in the rectangle, given in layout units, is not white: the unit 310, for
    // example, falls on pixel 41.
    const auto inkIn = [&image](const RECT& r) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (image.pixel(x * 2 / 15, y * 2 / 15) != qRgb(255, 255, 255))
                    return true;
        return false;
    };
    // Each area reaches 10 units past its square, a little more than one pixel, to allow for
    // rounding at the edges.
    EXPECT_TRUE(inkIn(RECT(90, 90, 310, 310)));
    EXPECT_FALSE(inkIn(RECT(390, 90, 610, 310)));
}

TEST_F(LxDocToolTest, RenderDrawsTheChosenPageAtItsPaperSize)
{
    SaveEveryClassLayout(Path("r.lbl"));
    const ToolRun r = Lxdoc({QStringLiteral("render"), Path("r.lbl"), Path("r.png"), QStringLiteral("--page"),
                             QStringLiteral("2"), QStringLiteral("--dpi"), QStringLiteral("144")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QImage image(Path("r.png"));
    ASSERT_FALSE(image.isNull());
    // Page 2 asks for 1000 units across the tape (200 dots at 144 dpi), wider than the tape
    // printer's widest tape: it keeps its own label rather than being squeezed onto other
    // media. The sheet lies in landscape.
    EXPECT_TRUE(image.width() == 200 || image.height() == 200) << image.width() << "x" << image.height();

    const ToolRun missing =
        Lxdoc({QStringLiteral("render"), Path("r.lbl"), Path("s.png"), QStringLiteral("--page"), QStringLiteral("3")});
    EXPECT_EQ(missing.exitCode, 1);
    // The layout has two pages, so page 3 is the first number out of range. It is refused by name,
    // and no picture of another page is written instead.
    EXPECT_TRUE(missing.err.contains(QStringLiteral("no page 3")));
    EXPECT_FALSE(QFile::exists(Path("s.png")));
}

TEST_F(LxDocToolTest, RenderDrawsThePageAsTheViewShowsItOrAsThePrinterGetsIt)
{
    {
        // A label with wide margins, and a link parent that shows its badge on the screen.
        CLxDoc doc;
        // The same file is rendered twice, once as on the screen and once as for the printer, and
        // each result has a reference picture of its own.
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        CLayoutSheet* sheet = doc.GetCurrentSheet();
        sheet->margins = RECT(120, 120, 120, 120);
        // This rectangle is the only object on the paper, so its badge is one of the few things in
        // which the two pictures can differ.
        auto* parent = new CRectObj(RECT(200, 200, 600, 400));
        parent->m_nLinkStatus = LxLink::Parent;
        parent->m_nLinkID = 1;
        doc.AddObject(parent, FALSE);
        // Its child lies off the paper: a parent without one loses its link when loaded.
        auto* child = new CRectObj(RECT(-3000, -3000, -2900, -2900));
        // The child shares id 1 with its parent, which makes the pair complete when the file is
        // loaded.
        child->m_nLinkStatus = LxLink::Child;
        child->m_nLinkID = 1;
        doc.AddObject(child, FALSE);
        WriteLayoutFile(doc, Path("v.lbx"));
    }
    const ToolRun screen = Lxdoc(
        {QStringLiteral("render"), Path("v.lbx"), Path("screen.png"), QStringLiteral("--dpi"), QStringLiteral("192")});
    ASSERT_EQ(screen.exitCode, 0) << screen.err.toStdString();
    const ToolRun print = Lxdoc({QStringLiteral("render"), Path("v.lbx"), Path("print.png"), QStringLiteral("--dpi"),
                                 QStringLiteral("192"), QStringLiteral("--print")});
    ASSERT_EQ(print.exitCode, 0) << print.err.toStdString();
    EXPECT_TRUE(GoldenImage::Matches(QImage(Path("screen.png")), QStringLiteral(CARDENO_TEST_DATA),
                                     QStringLiteral("lxdoc_render_screen"), {16, 0.003}));
    EXPECT_TRUE(GoldenImage::Matches(QImage(Path("print.png")), QStringLiteral(CARDENO_TEST_DATA),
                                     QStringLiteral("lxdoc_render_print"), {16, 0.003}));
}

}  // namespace

TEST_F(LxDocToolTest, RenderDrawsTheTextOfTextObjectsOnScreenAndInPrint)
{
    // Two labels alike but for the text of their text object.
    for (const char* name : {"text.lbx", "blank.lbx"}) {
        // A new document for each name; the two objects get the same frame, font and mode, so that
        // the text is all that tells the files apart.
        CLxDoc doc;
        ASSERT_TRUE(doc.InitNewDocument(FALSE));
        auto* t = new CTextObj(RECT(150, 150, 900, 400));
        t->fontInfo = TestFont(u"Liberation Sans", 120);
        t->SetTextMode(3);
        t->layoutPending = 0;
        // No outline, so the dark pixels of the object come from its text.
        t->m_pen.lopnStyle = PS_NULL;
        // Compared as QByteArray because == on two char pointers would compare addresses and not
        // characters.
        if (QByteArray(name) == "text.lbx")
            TypeText(*t, QStringLiteral("Printed label"));
        // Runs for the blank object too, so both files are saved in the same, laid out state.
        t->RecalcLayout(TRUE, TRUE, 0);
        doc.AddObject(t, FALSE);
        WriteLayoutFile(doc, Path(name));
    }
    // Counts the dark pixels of a rendered page. Each call writes over the same picture file,
    // which is read again before the next call.
    auto ink = [&](const char* layout, bool print) {
        QStringList args{QStringLiteral("render"), Path(layout), Path("ink.png"), QStringLiteral("--dpi"),
                         QStringLiteral("300")};
        if (print)
            args << QStringLiteral("--print");
        const ToolRun r = Lxdoc(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QImage image(Path("ink.png"));
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qGray(image.pixel(x, y)) < 100;
        return n;
    };
    for (const bool print : {false, true})
        EXPECT_GT(ink("text.lbx", print) - ink("blank.lbx", print), 1000) << print;
}

namespace {

// Every kind of arranged text, upright and turned by a quarter, with a drawn pen so that the
// guides show.
void SaveArrangeLayout(const QString& path)
{
    CLxDoc doc;
    ASSERT_TRUE(doc.InitNewDocument(FALSE));
    for (int category = 0; category < 6; ++category) {
        for (int turned = 0; turned < 2; ++turned) {
            // Three columns 230 units apart and four rows 160 apart, the lower two for turned
            // objects: category 4 turned has column 1 and row 1 + 2 = 3, so x is 250 and y is 500.
            const LONG x = 20 + (category % 3) * 230, y = 20 + (category / 3 + turned * 2) * 160;
            // A turned object is made upright on the turned frame, so that all twelve lie alike.
            auto* obj = new CArrangeObj(turned ? RECT(x + 35, y - 35, x + 165, y + 165) : RECT(x, y, x + 200, y + 130));
            obj->category = category;
            obj->m_pen = LOGPEN{PS_SOLID, {6, 0}, 0x000000};
            obj->fontInfo.SetFaceName(u"Liberation Sans");
            doc.AddObject(obj, FALSE);
            // The document is set before the guides and the text are made, and the turn comes
            // last, so that it has finished guides and glyphs to carry along.
            obj->SetDocument(&doc);
            obj->CreateGuides();
            obj->SetText(QStringLiteral("Arc"), 0);
            if (turned)
                obj->Rotate(90);
        }
    }
    WriteLayoutFile(doc, path);
}

}  // namespace

TEST_F(LxDocToolTest, ArrangedTextDumpsItsGuidesAndDrawsThem)
{
    SaveArrangeLayout(Path("arrange.lbx"));
    const ToolRun dump = Lxdoc({QStringLiteral("dump"), Path("arrange.lbx")});
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    // Six categories, each upright and turned.
    EXPECT_EQ(dump.out.count(QStringLiteral("arrange category=")), 12);
    EXPECT_TRUE(
        dump.out.contains(QStringLiteral("arrange category=CIRCLE align=1 vAlign=2 orient=0 reverse=0 charGap=0 "
                                         "charWidth=100 range=0-100 offset=0 glyphs=3")))
        << dump.out.toStdString();
    // This is category 2 upright, whose frame runs from 480,20 to 680,150. A quarter of the width
    // is 50, giving 530 to 630; a quarter of the height is 32.5, giving 52 to 117 once the halves
    // are dropped.
    EXPECT_TRUE(dump.out.contains(QStringLiteral("guide base CRectObj rect=(530,52,630,117) percent=(25,25,75,75)")))
        << dump.out.toStdString();
    EXPECT_TRUE(dump.out.contains(QStringLiteral("guide center CSineObj")));

    const ToolRun render = Lxdoc({QStringLiteral("render"), Path("arrange.lbx"), Path("arrange.png"),
                                  QStringLiteral("--dpi"), QStringLiteral("288")});
    ASSERT_EQ(render.exitCode, 0) << render.err.toStdString();
    // The dump shows only stored values, so the picture is what proves that guides and letters are
    // drawn in place, turned ones included.
    EXPECT_TRUE(GoldenImage::Matches(QImage(Path("arrange.png")), QStringLiteral(CARDENO_TEST_DATA),
                                     QStringLiteral("lxdoc_arrange_guides"), {16, 0.003}));
}
