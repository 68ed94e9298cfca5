/*
 * Works out which barcode protocols can be offered and moves the default settings to and from the
 * archive and the profile. The constructor settles the availability flags; the protocol check, the
 * archive and both profile passes then read them, so they must be final before any of these run.
 * The barcode fonts are added on construction and removed on destruction.
 */
#include "barcode/BcdPanel.h"

#include "barcode/LxCode2D.h"
#include "layout/DataFolders.h"
#include "platform/Archive.h"
#include "platform/LxCodePage.h"
#include "platform/LxProfile.h"
#include "platform/LxResourceStrings.h"
#include "platform/text/LxFontCatalog.h"

IMPLEMENT_SERIAL(CBcdPanel, CLxPanel, 1)

namespace {

// The barcode font files delivered beside the program.
constexpr UINT kIdsBarcodeBitmapFontFile = 9516;
constexpr UINT kIdsBarcodeOutlineFontFile = 9517;
// The face the human-readable text of linear barcodes names.
const QString kBarcodeTextFace = QStringLiteral("QU-OCRB");

const QString kBcdPanelStyleSection = QStringLiteral("Objects\\Barcode\\Barcode");

constexpr int kBcdJapaneseCodePage = 932;
// Written by every record of the panel's archive form.
constexpr int kBcdPanelRecordVersion = 2;
// The default protocol steps over the engine's codes up to this one.
constexpr int kBcdLastSearchedProtocol = 22;

namespace BcdPanelProtocol {
// 18 lies inside the range the default search steps through, yet IsProtocolAvailable answers it
// from a flag and does not ask the engine.
constexpr int Rss = 18;
constexpr int Customer = 269;
constexpr int Pdf417 = 782;
constexpr int QrCode = 783;
constexpr int DataMatrix = 784;
constexpr int MaxiCode = 787;
constexpr int Gs1Composite = 788;
constexpr int Aztec = 789;
}  // namespace BcdPanelProtocol

}  // namespace

CBcdPanel::CBcdPanel()
{
    // Has to come first: it sets the availability flags to 1, and the steps below copy or
    // overwrite them. Run later, it would wipe out the result of the probe.
    InitAvailability();
    AddBarcodeFonts();
    // The postal-code lookup is built into the program: nothing to load.
    m_bPostalLibrary = m_bCustomerAvailable;
    LoadEngine();
    m_bControlAvailable = ProbeCodeControl();
    m_bPdf417Available = m_bControlAvailable;
}

CBcdPanel::~CBcdPanel()
{
    RemoveBarcodeFonts();
}

void CBcdPanel::InitAvailability()
{
    m_bRssAvailable = 1;
    m_bGs1CompositeAvailable = 1;
    m_bMaxiCodeAvailable = 1;
    m_bControlAvailable = 1;
    m_bAztecAvailable = 1;
    m_bPdf417Available = 1;
    m_bCustomerAvailable = 1;
    m_bDoubleByte = 0;
    const int ansi = LxCodePage::Ansi();
    // 0x81 leads a character in every double-byte code page.
    const bool doubleByte = LxCodePage::IsLeadByte(ansi, 0x81);
    // Being double-byte is not enough: code page 936 gives 0 here, 932 gives 1.
    m_bJapanese = doubleByte && ansi == kBcdJapaneseCodePage ? 1 : 0;
}

void CBcdPanel::AddBarcodeFonts()
{
    m_strBitmapFontPath = GetProgramFolderFile(LxResourceStrings::LoadString(kIdsBarcodeBitmapFontFile));
    m_strOutlineFontPath = GetProgramFolderFile(LxResourceStrings::LoadString(kIdsBarcodeOutlineFontFile));
    // The bitmap font is not delivered; its add fails without a word, as any missing font does.
    LxFontCatalog::AddFontFile(m_strBitmapFontPath);
    LxFontCatalog::AddFontFile(m_strOutlineFontPath, kBarcodeTextFace);
}

void CBcdPanel::RemoveBarcodeFonts()
{
    // Uses the paths stored by AddBarcodeFonts, so they must stay unchanged while the panel lives.
    LxFontCatalog::RemoveFontFile(m_strBitmapFontPath);
    LxFontCatalog::RemoveFontFile(m_strOutlineFontPath);
}

void CBcdPanel::LoadEngine()
{
    m_bEngineLoaded = m_engine.LoadFromProgramFolder() ? 1 : 0;
}

BOOL CBcdPanel::ProbeCodeControl() const
{
    // The two-dimensional code layer is part of the program; it answers for the symbol type
    // every two-dimensional build starts with.
    LxCode2D probe;
    // This one answer also decides Data Matrix and, through the constructor, PDF417.
    return probe.SetSymbolType(LxCode2D::qrCode) ? TRUE : FALSE;
}

BOOL CBcdPanel::IsProtocolAvailable(int protocol) const
{
    switch (protocol) {
    case BcdPanelProtocol::Rss: return m_bRssAvailable;
    case BcdPanelProtocol::Customer: return m_bCustomerAvailable;
    case BcdPanelProtocol::Pdf417: return m_bPdf417Available;
    case BcdPanelProtocol::QrCode:
    case BcdPanelProtocol::DataMatrix: return m_bControlAvailable;
    case BcdPanelProtocol::MaxiCode: return m_bMaxiCodeAvailable;
    case BcdPanelProtocol::Gs1Composite: return m_bGs1CompositeAvailable;
    case BcdPanelProtocol::Aztec: return m_bAztecAvailable;
    // The loaded flag is tested first, so an engine that did not load is not asked.
    default: return m_bEngineLoaded && m_engine.CheckProtocol(protocol) ? TRUE : FALSE;
    }
}

void CBcdPanel::EnsureAvailableProtocol()
{
    if (!IsProtocolAvailable(m_style.Protocol))
        m_style.SetDefaults();
    // Steps on from the protocol SetDefaults left. If that were 16 and the engine refused 16 and
    // 17, the search would stop at 18, which the RSS flag answers.
    while (!IsProtocolAvailable(m_style.Protocol) && m_bEngineLoaded && m_style.Protocol < kBcdLastSearchedProtocol)
        ++m_style.Protocol;
    // Does not depend on the checks above: with no engine, a loaded 789 also becomes 783.
    if (!m_bEngineLoaded && m_bControlAvailable)
        m_style.Protocol = BcdPanelProtocol::QrCode;
}

void CBcdPanel::Serialize(CArchive& ar)
{
    CLxPanel::Serialize(ar);
    m_style.Serialize(ar, kBcdPanelRecordVersion);
    // No mark is written for a skipped record, so reading needs the same flags as writing;
    // otherwise the records after it are read from the wrong place. Data Matrix, RSS, GS1
    // Composite and MaxiCode settings are kept in the profile only.
    if (m_bPdf417Available)
        m_pdf417.Serialize(ar);
    if (m_bControlAvailable)
        m_qrCode.Serialize(ar, kBcdPanelRecordVersion);
    if (m_bAztecAvailable)
        m_aztec.Serialize(ar);
}

void CBcdPanel::SaveProfile()
{
    m_style.SaveProfile();
    // A symbology that is switched off is passed over, not reset, so this leaves its stored values
    // as they were.
    if (m_bPdf417Available)
        m_pdf417.SaveProfile();
    if (m_bControlAvailable) {
        m_qrCode.SaveProfile();
        m_dataMatrix.SaveProfile();
    }
    if (m_bAztecAvailable)
        m_aztec.SaveProfile();
    if (m_bRssAvailable)
        m_rss.SaveProfile();
    if (m_bGs1CompositeAvailable)
        m_gs1Composite.SaveProfile();
    if (m_bMaxiCodeAvailable)
        m_maxiCode.SaveProfile();
}

void CBcdPanel::LoadProfile()
{
    m_style.LoadProfile();
    if (m_bPdf417Available)
        m_pdf417.LoadProfile();
    if (m_bControlAvailable) {
        m_qrCode.LoadProfile();
        m_dataMatrix.LoadProfile();
    }
    if (m_bAztecAvailable)
        m_aztec.LoadProfile();
    if (m_bRssAvailable)
        m_rss.LoadProfile();
    if (m_bGs1CompositeAvailable)
        m_gs1Composite.LoadProfile();
    if (m_bMaxiCodeAvailable)
        m_maxiCode.LoadProfile();
    CLxPanel::LoadProfile();
    // Has to follow the style's load, because it tests and may replace the protocol just read.
    EnsureAvailableProtocol();
    m_bRemoveCtlCode =
        LxProfile::Instance().GetProfileInt(kBcdPanelStyleSection, QStringLiteral("RemoveCtlcodeUnderchar"), 1);
}
