// The defaults of new barcodes: the linear style and the settings of every two-dimensional
// symbology ("Objects\Barcode\..." in the profile). The panel also decides, once per run,
// which protocols can be offered: it binds the linear barcode engine from the program folder,
// looks for the two-dimensional code layer and adds the barcode fonts for the run.
#pragma once

#include "barcode/BcdAztecData.h"
#include "barcode/BcdDataMatrixData.h"
#include "barcode/BcdGs1CompositeData.h"
#include "barcode/BcdMaxiCodeData.h"
#include "barcode/BcdPdf417Data.h"
#include "barcode/BcdQrCodeData.h"
#include "barcode/BcdRssData.h"
#include "barcode/BcdStyleData.h"
#include "barcode/LxBarcodeEngine.h"
#include "layout/LxPanel.h"

#include <QString>

#include <cstdint>

class CBcdPanel : public CLxPanel {
    DECLARE_SERIAL(CBcdPanel)
public:
    CBcdPanel();
    ~CBcdPanel() override;
    CBcdPanel(const CBcdPanel&) = delete;
    CBcdPanel& operator=(const CBcdPanel&) = delete;

    // The base part, the style record (version 2), then the PDF417, QR Code (version 2) and
    // Aztec records, each only when its symbology is available.
    void Serialize(CArchive& ar) override;
    // The style record and every available symbology's record; not the base part.
    void SaveProfile() override;
    // The records as saving writes them, then the base part, then a protocol that can be
    // offered, then "RemoveCtlcodeUnderchar".
    void LoadProfile() override;

    // Whether the protocol can be offered: the program's own and the two-dimensional
    // protocols by their flags, any other code by asking the engine.
    BOOL IsProtocolAvailable(int protocol) const;
    // Replaces a default protocol that cannot be offered: the factory protocol, then the
    // next ones the engine knows, and QR Code when there is no engine.
    void EnsureAvailableProtocol();

    // The bound engine; not loaded when m_bEngineLoaded is 0.
    const LxBarcodeEngine& Engine() const { return m_engine; }
    // Full paths of the two barcode font files in the program folder.
    const QString& BitmapFontPath() const { return m_strBitmapFontPath; }
    const QString& OutlineFontPath() const { return m_strOutlineFontPath; }

    CBcdStyleData& StyleData() { return m_style; }
    const CBcdStyleData& StyleData() const { return m_style; }
    CBcdPdf417Data& Pdf417Data() { return m_pdf417; }
    const CBcdPdf417Data& Pdf417Data() const { return m_pdf417; }
    CBcdQrCodeData& QrCodeData() { return m_qrCode; }
    const CBcdQrCodeData& QrCodeData() const { return m_qrCode; }
    CBcdAztecData& AztecData() { return m_aztec; }
    const CBcdAztecData& AztecData() const { return m_aztec; }
    CBcdDataMatrixData& DataMatrixData() { return m_dataMatrix; }
    const CBcdDataMatrixData& DataMatrixData() const { return m_dataMatrix; }
    CBcdRssData& RssData() { return m_rss; }
    const CBcdRssData& RssData() const { return m_rss; }
    CBcdGs1CompositeData& Gs1CompositeData() { return m_gs1Composite; }
    const CBcdGs1CompositeData& Gs1CompositeData() const { return m_gs1Composite; }
    CBcdMaxiCodeData& MaxiCodeData() { return m_maxiCode; }
    const CBcdMaxiCodeData& MaxiCodeData() const { return m_maxiCode; }

    // Read from the linear style key at load and never written: control characters are left
    // out of the human-readable text.
    int32_t m_bRemoveCtlCode = 1;
    int32_t m_bRssAvailable = 1;
    int32_t m_bGs1CompositeAvailable = 1;
    int32_t m_bMaxiCodeAvailable = 1;
    // The two-dimensional code layer (QR Code and Data Matrix).
    int32_t m_bControlAvailable = 1;
    int32_t m_bAztecAvailable = 1;
    int32_t m_bPdf417Available = 1;
    int32_t m_bCustomerAvailable = 1;
    // Passed to the data checks; always 0.
    int32_t m_bDoubleByte = 0;
    // The ANSI code page is the double-byte code page 932.
    int32_t m_bJapanese = 0;
    int32_t m_bEngineLoaded = 0;
    // The postal-code lookup is part of the program, so it is present whenever the customer
    // barcode is offered.
    int32_t m_bPostalLibrary = 0;

private:
    void InitAvailability();
    void AddBarcodeFonts();
    void RemoveBarcodeFonts();
    void LoadEngine();
    BOOL ProbeCodeControl() const;

    LxBarcodeEngine m_engine;
    QString m_strBitmapFontPath;
    QString m_strOutlineFontPath;
    CBcdStyleData m_style;
    CBcdPdf417Data m_pdf417;
    CBcdQrCodeData m_qrCode;
    CBcdAztecData m_aztec;
    CBcdDataMatrixData m_dataMatrix;
    CBcdRssData m_rss;
    CBcdGs1CompositeData m_gs1Composite;
    CBcdMaxiCodeData m_maxiCode;
};
