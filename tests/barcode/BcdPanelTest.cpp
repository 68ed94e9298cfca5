// The barcode defaults: which protocols are offered with and without the engine and the
// two-dimensional layer, the default protocol of a first run, the archive and profile forms,
// the fonts added for the run, and the printer checks of the barcode code.
#include "BcdTestSupport.h"
#include "common/PrinterModels.h"
#include "common/SettingsSandbox.h"

#include "barcode/BcdPanel.h"
#include "barcode/BcdPrinterSupport.h"
#include "layout/LayoutPage.h"
#include "layout/LxDoc.h"
#include "layout/LxDocShell.h"
#include "layout/LxPanelList.h"
#include "layout/ProcessValues.h"
#include "platform/LxCodePage.h"
#include "platform/LxIniFile.h"
#include "platform/LxProfile.h"
#include "platform/text/LxFontCatalog.h"
#include "platform/text/LxFontMatcher.h"
#include "printer/LXPrinter.h"
#include "printer/ModelInfo.h"
#include "printer/PrinterList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The engine the panel binds comes from the program folder, set for the panel's lifetime.
class PanelEngineFolder {
public:
    // m_previous is filled in the initializer list, before the body changes the folder, so it
    // holds the old value. Scopes made inside one another unwind in reverse order. Declare this
    // before the panel that is to bind the engine.
    explicit PanelEngineFolder(const QString& folder) : m_previous(ProgramFolder()) { SetProgramFolder(folder); }
    ~PanelEngineFolder() { SetProgramFolder(m_previous); }
    PanelEngineFolder(const PanelEngineFolder&) = delete;
    PanelEngineFolder& operator=(const PanelEngineFolder&) = delete;

private:
    QString m_previous;
};

QString PanelStubFolder(const char* name)
{
    return QStringLiteral(LXBCD_STUB_DIR "/") + QString::fromLatin1(name);
}

const QString kPanelRealEngine = QStringLiteral(LXBCD_ENGINE_DIR);

// 16-bit little-endian words.
QByteArray PanelShorts(std::initializer_list<int> values)
{
    QByteArray out;
    // The low byte goes first: 13 becomes 0D 00, and -1 becomes FF FF. Bits above the sixteenth
    // are dropped without notice.
    for (int v : values)
        out += char(v & 0xFF), out += char((v >> 8) & 0xFF);
    return out;
}

std::string PanelHex(const QByteArray& bytes)
{
    // Compared as spaced hex text, so a failing check prints bytes that can be read against the
    // goldens.
    return bytes.toHex(' ').toStdString();
}

// The settings of the records' own golden-bytes tests.
void SetKnownRecords(CBcdPanel& panel)
{
    CBcdStyleData& style = panel.StyleData();
    style.Protocol = 8;
    style.ExtBarcode = 3;
    style.Length = 20;
    style.Width = 3;
    style.Ratio = 1;
    style.Align = 2;
    style.Char = 0;
    style.CheckDigit = 1;
    style.LengthAuto = 0;
    style.ZeroFill = 1;
    style.StartStop = 7;
    style.SameLengthBar = 1;
    style.BearerBar = 1;
    style.Margin = 0;
    style.RemoveParenthesis = 0;

    CBcdPdf417Data& pdf = panel.Pdf417Data();
    pdf.Col = 7;
    pdf.Row = 20;
    pdf.Eccl = 5;
    pdf.ColAuto = 0;
    pdf.RowAuto = 0;
    pdf.Truncate = 2;
    pdf.Width = 8;
    pdf.Aspect = 4;
    // The reserved words are archived too: kPanelPdf417Golden has 0, 0, 77, 0, 0 between Aspect
    // (4) and JointData (9). A nonzero value at index 2 shows that they keep their place and are
    // not written as plain zeros.
    pdf.reserved[2] = 77;
    pdf.JointData = 9;
    pdf.JointSpace = 11;
    pdf.JointFlag = 1;
    pdf.JointVert = 1;

    CBcdQrCodeData& q = panel.QrCodeData();
    q.Model = 2;
    q.Level = 3;
    q.CellSize = 5;
    q.SeparateFlag = 1;
    q.SeparateKind = 32;
    // Two characters that take four bytes in code page 932, 93 FA 96 7B, which is how
    // kPanelQrGolden spells them. Mbcs must stay 932 for those bytes to come out.
    q.SeparateChar = QStringLiteral("\u65e5\u672c");
    q.Mbcs = 932;
    q.JointFlag = 1;
    q.JointData = 5;
    q.JointSpace = 8;
    q.JointVert = 1;
    q.VersionAuto = 0;
    q.Version = 7;
    q.VersionByMouse = 1;

    CBcdAztecData& aztec = panel.AztecData();
    aztec.Model = 1;
    aztec.CellSize = 2;
    aztec.EccPercent = 40;
    aztec.SymbolSize = 3;
    aztec.SymbolSizeAutoMinimize = 0;
    aztec.SymbolSizeChangeByMouse = 1;
    aztec.SeparateFlag = 1;
    aztec.SeparateKind = 36;
    aztec.SeparateChar = QStringLiteral("\u00e9x");
    aztec.Append = 1;
    aztec.AppendSpace = 12;
    aztec.AppendVert = 1;
    aztec.AppendBlocksAuto = 0;
    aztec.AppendBlocks = 26;
    aztec.MessageID = QStringLiteral("ID");
}

// Format version 80: the QR Code record's code page is stored, its strings are ANSI.
constexpr int kPanelArchiveFormat = 80;

const QByteArray kPanelBaseGolden = Words({6, 5, 5, 0, 1, 0, 0, 0xFFFFFF}) + PanelShorts({13, 0, 0});
// Before format version 81 the start/stop code d is stored as D.
const QByteArray kPanelStyleGolden = Words({0x1008, 20, 16, 1, 2, 0, 1, 0x10000, 0x30000, 1, 1, 0, 0});
const QByteArray kPanelPdf417Golden = Words({7, 20, 5, 0, 0, 2, 8, 4, 0, 0, 77, 0, 0, 9, 11, 1, 1});
const QByteArray kPanelQrGolden =
    Words({2, 3, 4, -1, 5, 1, 32}) + ShortAnsi("\x93\xfa\x96\x7b") + Words({1, 5, 0}) + Words({8, 1, 0, 7, 1, 0, 932});
// The words follow the order in which SetKnownRecords sets the Aztec fields, with each string
// standing between them where its field belongs. The escape \xe9 ends before x, which is no hex
// digit, so the first string is the two bytes E9 78.
const QByteArray kPanelAztecGolden =
    Words({1, 2, 40, 3, 0, 1, 1, 36}) + ShortAnsi("\xe9x") + Words({1, 12, 1, 0, 26}) + ShortAnsi("ID");

LOGFONTW PanelFontRecord(const QString& face)
{
    LOGFONTW lf;
    // By the Windows convention a negative height asks for the character height, not the height of
    // the line cell.
    lf.lfHeight = -240;
    lf.lfWeight = FW_NORMAL;
    // LF_FACESIZE is 32, so at most 31 UTF-16 units are copied and the last element is left alone.
    // A longer name is cut.
    for (int i = 0; i < face.size() && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = face.at(i).unicode();
    return lf;
}

class CodePageScope {
public:
    explicit CodePageScope(int codePage) : m_previous(LxCodePage::Ansi()) { LxCodePage::SetAnsi(codePage); }
    ~CodePageScope() { LxCodePage::SetAnsi(m_previous); }
    CodePageScope(const CodePageScope&) = delete;
    CodePageScope& operator=(const CodePageScope&) = delete;

private:
    int m_previous;
};

}  // namespace

TEST(BcdPanel, AFirstRunTakesTheFirstProtocolTheEngineOffers)
{
    struct Row {
        const char* label;
        QString folder;
        int saved;  // -1: nothing in the profile
        int engineLoaded;
        int protocol;
    };
    // The last row differs from the fourth only in the engine: 789 is kept when the engine offers
    // it and gives way to 783 when none is loaded. Protocol 10 is replaced even though it was
    // saved, so a saved number counts only if it is available.
    const Row rows[] = {
        {"engine of the build", kPanelRealEngine, -1, 1, 0},
        {"engine knowing only EAN-13", PanelStubFolder("v220"), -1, 1, 4},
        {"engine too old: QR Code", PanelStubFolder("v219"), -1, 0, 783},
        {"a saved available protocol stays", kPanelRealEngine, 789, 1, 789},
        {"protocol 10 is never offered", kPanelRealEngine, 10, 1, 0},
        {"Micro QR Code is the engine's to offer", kPanelRealEngine, 785, 1, 785},
        {"without an engine QR Code whatever was saved", PanelStubFolder("v219"), 789, 0, 783},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        // Made anew for each row and before the write below, so that a protocol saved for one row
        // does not decide the next.
        SettingsSandbox box;
        if (r.saved >= 0)
            LxProfile::Instance().WriteProfileInt(QStringLiteral("Objects\\Barcode\\Barcode"),
                                                  QStringLiteral("Protocol"), r.saved);
        // The folder must be set before the panel is constructed. Locals are destroyed in reverse
        // order, so the panel also goes before the folder is put back.
        PanelEngineFolder folder(r.folder);
        CBcdPanel panel;
        panel.LoadProfile();
        EXPECT_EQ(panel.m_bEngineLoaded, r.engineLoaded);
        EXPECT_EQ(panel.StyleData().Protocol, r.protocol);
    }
}

TEST(BcdPanel, AvailabilityFollowsTheEngineAndTheTwoDimensionalLayer)
{
    PanelEngineFolder folder(kPanelRealEngine);
    CBcdPanel panel;
    EXPECT_EQ(panel.m_bControlAvailable, 1);
    EXPECT_EQ(panel.m_bPdf417Available, 1);
    EXPECT_EQ(panel.m_bPostalLibrary, 1);
    EXPECT_EQ(panel.m_bDoubleByte, 0);

    struct Row {
        int protocol;
        BOOL available;
        BOOL withoutLayer;
    };
    // Only 782, 783 and 784 differ between the two columns; these depend on the layer. 785 keeps
    // its value because the engine offers it, and 10, 13 and 786 are refused either way.
    const Row rows[] = {
        {0, TRUE, TRUE},   {4, TRUE, TRUE},     {10, FALSE, FALSE}, {12, TRUE, TRUE},   {13, FALSE, FALSE},
        {18, TRUE, TRUE},  {269, TRUE, TRUE},   {782, TRUE, FALSE}, {783, TRUE, FALSE}, {784, TRUE, FALSE},
        {785, TRUE, TRUE}, {786, FALSE, FALSE}, {787, TRUE, TRUE},  {788, TRUE, TRUE},  {789, TRUE, TRUE},
    };
    for (const Row& r : rows)
        EXPECT_EQ(panel.IsProtocolAvailable(r.protocol), r.available) << r.protocol;

    // The flags are cleared on the same panel, without loading again: IsProtocolAvailable has to
    // consult them at each call rather than keep an answer from construction.
    panel.m_bControlAvailable = 0;
    panel.m_bPdf417Available = 0;
    for (const Row& r : rows)
        EXPECT_EQ(panel.IsProtocolAvailable(r.protocol), r.withoutLayer) << r.protocol << " without the layer";
}

TEST(BcdPanel, WithoutEngineAndLayerNothingReplacesTheFactoryProtocol)
{
    SettingsSandbox box;
    PanelEngineFolder folder(PanelStubFolder("v219"));
    CBcdPanel panel;
    // Cleared after construction, which sets the flags, and before LoadProfile, which picks the
    // protocol. With the flags left on, this engine folder would give 783, as in the first-run
    // table.
    panel.m_bControlAvailable = 0;
    panel.m_bPdf417Available = 0;
    panel.LoadProfile();
    // Protocol 0 remains although the panel reports it as unavailable, so a loaded protocol is no
    // proof that it can be used.
    EXPECT_EQ(panel.StyleData().Protocol, 0);
    EXPECT_FALSE(panel.IsProtocolAvailable(0));
}

TEST(BcdPanel, TheJapaneseFlagNeedsCodePage932)
{
    // 936 is a double-byte code page as well and still gives 0, so the flag stands for 932 alone
    // and not for multi-byte text in general.
    const std::pair<int, int> rows[] = {{932, 1}, {936, 0}, {1252, 0}};
    for (const auto& [codePage, japanese] : rows) {
        // The code page has to be in place before the panel is constructed, because the flag is
        // read straight afterwards with no load in between.
        CodePageScope scope(codePage);
        CBcdPanel panel;
        EXPECT_EQ(panel.m_bJapanese, japanese) << codePage;
    }
}

TEST(BcdPanel, ArchiveFormHoldsTheRecordsOfTheAvailableSymbologies)
{
    PanelEngineFolder folder(kPanelRealEngine);
    CBcdPanel panel;
    SetKnownRecords(panel);
    const QByteArray all = StoreBytes(kPanelArchiveFormat, [&](CArchive& ar) { panel.Serialize(ar); });
    // The records follow one another without a tag or a gap: base, style, PDF417, QR Code, Aztec.
    // A reader therefore has to expect the same set of records as the writer.
    EXPECT_EQ(PanelHex(all),
              PanelHex(kPanelBaseGolden + kPanelStyleGolden + kPanelPdf417Golden + kPanelQrGolden + kPanelAztecGolden));

    CBcdPanel back;
    ASSERT_EQ(LoadBytes(all, kPanelArchiveFormat, [&](CArchive& ar) { back.Serialize(ar); }), 0);
    // Storing the loaded panel again compares every archived field at once. Comparing bytes also
    // allows for values that this format stores in a changed form, such as the start/stop code.
    EXPECT_EQ(PanelHex(StoreBytes(kPanelArchiveFormat, [&](CArchive& ar) { back.Serialize(ar); })), PanelHex(all));
    EXPECT_EQ(back.StyleData().Protocol, 8);
    EXPECT_EQ(back.QrCodeData().Version, 7);
    EXPECT_EQ(back.AztecData().MessageID, QStringLiteral("ID"));

    // Without the layer neither PDF417 nor QR Code is archived.
    panel.m_bControlAvailable = 0;
    // The bytes left are exactly the earlier ones with the two records cut out; the Aztec record
    // moves up directly behind the style record.
    panel.m_bPdf417Available = 0;
    EXPECT_EQ(PanelHex(StoreBytes(kPanelArchiveFormat, [&](CArchive& ar) { panel.Serialize(ar); })),
              PanelHex(kPanelBaseGolden + kPanelStyleGolden + kPanelAztecGolden));
}

TEST(BcdPanel, ProfileKeepsEachAvailableRecordUnderItsKey)
{
    SettingsSandbox box;
    PanelEngineFolder folder(kPanelRealEngine);
    LxProfile& profile = LxProfile::Instance();
    const QString styleKey = QStringLiteral("Objects\\Barcode\\Barcode");
    // Written as 0 before the panel loads. The panel's own value is later set to 1, so a 0 still
    // in the file after SaveProfile shows that the panel did not write it.
    profile.WriteProfileInt(styleKey, QStringLiteral("RemoveCtlcodeUnderchar"), 0);
    {
        CBcdPanel panel;
        panel.LoadProfile();
        EXPECT_EQ(panel.m_bRemoveCtlCode, 0);
        SetKnownRecords(panel);
        panel.MaxiCodeData().Model = 3;
        // Only this flag is cleared. m_bPdf417Available stays set, which is why PDF417 is still
        // expected among the saved sections.
        panel.m_bControlAvailable = 0;  // QR Code and Data Matrix are then not saved
        panel.m_bRemoveCtlCode = 1;
        panel.SaveProfile();
    }
    const LxIniFile ini(profile.IniFilePath());
    for (const char* saved : {"Barcode", "PDF417", "AZTECCODE", "RSS", "Gs1Composite", "Maxicode"})
        EXPECT_FALSE(ini.KeyNames(QStringLiteral("Objects\\Barcode\\") + QLatin1String(saved)).isEmpty()) << saved;
    EXPECT_TRUE(ini.KeyNames(QStringLiteral("Objects\\Barcode\\QRCODE")).isEmpty());
    EXPECT_TRUE(ini.KeyNames(QStringLiteral("Objects\\Barcode\\DataMatrix")).isEmpty());
    // Neither the base values nor the control-code switch are the panel's to write.
    EXPECT_EQ(ini.Value(styleKey, QStringLiteral("RemoveCtlcodeUnderchar")).value_or(QString()), QStringLiteral("0"));
    EXPECT_TRUE(ini.KeyNames(QStringLiteral("Objects")).isEmpty());

    CBcdPanel again;
    again.LoadProfile();
    // The numbers checked here differ from the defaults, for example Length 20 against 48 and the
    // MaxiCode Model 3 against 2, so they can only come from the saved sections.
    EXPECT_EQ(again.StyleData().Protocol, 8);
    EXPECT_EQ(again.StyleData().Length, 20);
    EXPECT_EQ(again.Pdf417Data().Col, 7);
    EXPECT_EQ(again.AztecData().EccPercent, 40);
    EXPECT_EQ(again.MaxiCodeData().Model, 3);
    EXPECT_EQ(again.QrCodeData().Version, 1);  // not saved: the defaults
}

TEST(BcdPanel, TheListCreatesOnePanelWhichFindsTheBarcodeFaceWhileItLives)
{
    SettingsSandbox box;
    PanelEngineFolder folder(kPanelRealEngine);
    const QString face = QStringLiteral("QU-OCRB");
    // The face must be missing at the start; otherwise finding it later would not show that the
    // panel added it.
    ASSERT_TRUE(LxFontCatalog::FindFace(face).isEmpty());
    CBcdPanel* panel = CLxPanelList::Instance().Singleton<CBcdPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(CLxPanelList::Instance().Singleton<CBcdPanel>(), panel);
    EXPECT_EQ(panel->StyleData().Protocol, 0);  // loaded: the first run's protocol
    EXPECT_EQ(LxFontCatalog::FindFace(face), QStringLiteral("OCR B"));
    const LxFontMatch match = LxFontMatcher::Match(PanelFontRecord(face));
    EXPECT_TRUE(match.faceFound);
    EXPECT_EQ(match.file, panel->OutlineFontPath());
    // The bitmap font is not delivered.
    EXPECT_EQ(LxFontCatalog::FaceOfFile(panel->BitmapFontPath(), 0), nullptr);
    // This destroys the panel, so the pointer must not be used below. It runs while the engine
    // folder and the sandbox are still in place.
    CLxPanelList::Instance().DeleteAll();
    EXPECT_TRUE(LxFontCatalog::FindFace(face).isEmpty());
}

namespace {

// Shows one layout document as the program's active one.
class PanelDocShell : public LxDocShell {
public:
    // Members are initialized in the order they are declared, so m_document is set before Install
    // makes this shell the active one. Swapping the two declarations would break that.
    explicit PanelDocShell(CLxDoc* document) : m_document(document), m_previous(LxDocShell::Install(this)) {}
    ~PanelDocShell() override { LxDocShell::Install(m_previous); }
    PanelDocShell(const PanelDocShell&) = delete;
    PanelDocShell& operator=(const PanelDocShell&) = delete;
    CLxDoc* GetActiveLayoutDocument() override { return m_document; }

private:
    // Not owned; the document has to outlive the shell.
    CLxDoc* m_document;
    LxDocShell* m_previous;
};

// The document binds its page to a fixture printer when it is made.
struct PanelPrinterModels {
    PanelPrinterModels() { UsePrinterModels(); }
};

class BcdPrinterSupport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(label300.Open(kLabelPrinter));
        ASSERT_TRUE(tape180.Open(kTapePrinter));
        ASSERT_TRUE(noBarcodes.Open(kLabelPrinter));
        // label300 is opened from the same model and must stay usable, so this relies on each
        // opened printer having model information of its own.
        noBarcodes.GetModelInfo()->modelFlags &= ~LxModel::Barcode;
    }
    // The printers are declared after doc and so are destroyed before it. Putting the original
    // back here keeps the page from pointing at a printer that is gone.
    void TearDown() override { page()->sheet.printer = original; }
    CLayoutPage* page() { return doc.GetCurrentPage(); }

    // The order of these members matters: the fixture models must exist before doc is made, and
    // original must be read from the page before a test replaces its printer.
    PanelPrinterModels models;
    PanelEngineFolder engine{kPanelRealEngine};
    CLxDoc doc;
    CLXPrinter* const original = doc.GetCurrentPage()->sheet.printer;
    CLXPrinter label300, tape180, noBarcodes;
    CLXPrinter unopened;  // its tables are not loaded
};

}  // namespace

TEST_F(BcdPrinterSupport, TheShownDocumentsPrinterMustSupportBarcodes)
{
    struct Row {
        const char* label;
        CLXPrinter* printer;
        bool usable;
        bool highResolution;
    };
    // The two answers are independent: the model without barcodes is still high resolution. A
    // missing printer counts as high resolution, while a printer whose tables are not loaded does
    // not.
    const Row rows[] = {
        {"300 dpi label printer", &label300, true, true},
        {"180 dpi tape printer", &tape180, true, false},
        {"model without barcodes", &noBarcodes, false, true},
        {"tables not loaded", &unopened, false, false},
        {"no printer", nullptr, false, true},
    };
    PanelDocShell shell(&doc);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        page()->sheet.printer = r.printer;
        EXPECT_EQ(IsBarcodeEngineUsable(), r.usable);
        EXPECT_EQ(IsHighResolutionPrinter(&doc), r.highResolution);
        EXPECT_EQ(IsHighResolutionPrinter(nullptr), r.highResolution);  // the shown document
    }
}

TEST_F(BcdPrinterSupport, WithoutADocumentThePrinterListsCurrentPrinterDecides)
{
    // No shell is installed and no printer selected yet. This is not the "no printer" row above,
    // where a document is shown and the answer is true.
    EXPECT_FALSE(IsHighResolutionPrinter(nullptr));
    CPrinterList& list = CPrinterList::Instance();
    ASSERT_TRUE(list.SelectDefault(kLabelPrinter));
    CLXPrinter* current = list.FindPrinter(list.GetCurrentName(), 0);
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(IsBarcodeEngineUsable());
    const DWORD flags = current->GetModelInfo()->modelFlags;
    current->GetModelInfo()->modelFlags &= ~LxModel::Barcode;
    EXPECT_FALSE(IsBarcodeEngineUsable());
    // The list is a singleton and outlives the test, so the flag has to be restored. The check
    // before it is an EXPECT, which does not return on failure; an ASSERT there could skip this
    // line.
    current->GetModelInfo()->modelFlags = flags;
}
